/*
 * Reads and edits settings files line by line. A file is split into raw lines, and an index of
 * sections and entries remembers the line number of each. load() answers the parsed file from a
 * cache shared under one mutex, as long as the file's stamp is unchanged. Reading calls look names
 * up in the index; writing calls go through modify(), which uses the index of a private copy to
 * change its lines and then writes them all back. Calls that take a file name turn it into a path
 * first.
 */
#include "platform/profile/profile.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/codepage/codepage.h"
#include "platform/files/file_ops.h"
#include "platform/files/path_names.h"

namespace kz::profile {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && (isBlank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (isBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Names are listed once whatever their case.
void addNameOnce(std::vector<std::string>& names, const std::string& name) {
    for (const auto& n : names)
        if (codepage::equalNoCase(n, name)) return;
    names.push_back(name);
}

// One line of a section that is neither blank nor a ';' comment. The line member is its position
// in Parsed::lines, through which an edit gets back to the text.
struct Entry {
    std::string key;
    std::optional<std::string> value;  // none for a line without '='
    std::size_t line;
};

// Positions are indexes into Parsed::lines. For the lines "[a]", "x=1", "[b]", section a has
// header 0 and end 2, and section b has header 2 and end 3.
struct Section {
    std::string name;
    std::size_t header;
    std::size_t end;  // one past the section's last line
    std::vector<Entry> entries;
};

// The lines are what gets written back; sections is only an index over them and no longer fits
// once a line is added or removed. The two flags keep the file's outer form for serialize().
struct Parsed {
    std::vector<std::string> lines;
    bool crlf = false;
    bool utf8 = false;
    std::vector<Section> sections;

    const Section* find(std::string_view name) const {
        for (const auto& s : sections)
            if (codepage::equalNoCase(s.name, name)) return &s;
        return nullptr;
    }
};

// Takes off one pair only, and only when both ends are the same quote character: a lone quote or a
// mixed pair stays as it is.
std::string stripQuotes(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

// Builds the sections from the lines. Entries above the first header belong to no section and are
// left out of the index, but they stay in the lines and so survive a rewrite.
void index(Parsed& p) {
    p.sections.clear();
    Section* current = nullptr;
    for (std::size_t i = 0; i < p.lines.size(); ++i) {
        std::string_view line = trim(p.lines[i]);
        if (!line.empty() && line.front() == '[') {
            std::size_t close = line.find(']');
            // A header without its closing bracket takes the rest of the line as the name, so
            // "[abc" is section abc.
            std::string_view name = close == std::string_view::npos ? line.substr(1) : line.substr(1, close - 1);
            // The previous section is closed before push_back, which may move the vector's
            // elements and leave current dangling; current is then set afresh. The last section
            // keeps the end it was given, the number of lines.
            if (current) current->end = i;
            p.sections.push_back(Section{std::string(trim(name)), i, p.lines.size(), {}});
            current = &p.sections.back();
            continue;
        }
        if (!current || line.empty() || line.front() == ';') continue;
        // The first '=' splits the line, so "a=b=c" is key a with value "b=c".
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            current->entries.push_back(Entry{std::string(line), std::nullopt, i});
        else
            current->entries.push_back(
                Entry{std::string(trim(line.substr(0, eq))), stripQuotes(trim(line.substr(eq + 1))), i});
    }
}

std::shared_ptr<Parsed> parse(const std::string& raw) {
    auto p = std::make_shared<Parsed>();
    // A file an editor saved as UTF-8 with a byte-order mark is read in the
    // ANSI page and written back as it came.
    const bool utf8 = raw.compare(0, 3, "\xEF\xBB\xBF") == 0;
    p->utf8 = utf8;
    const std::string bytes = utf8 ? codepage::fromUtf8(std::string_view(raw).substr(3)) : raw;
    std::size_t start = 0;
    // A final line break makes no extra empty line: "a\nb\n" gives two lines, and an empty file
    // none.
    while (start < bytes.size()) {
        std::size_t nl = bytes.find('\n', start);
        std::size_t end = nl == std::string::npos ? bytes.size() : nl;
        std::string line = bytes.substr(start, end - start);
        // The carriage return is cut from each line that has one, but only the first line decides
        // which line ending the whole file is written back with.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
            if (p->lines.empty()) p->crlf = true;
        }
        p->lines.push_back(std::move(line));
        start = nl == std::string::npos ? bytes.size() : nl + 1;
    }
    index(*p);
    return p;
}

// Puts the line ending after every line, the last included, so a file that came without a final
// line break gets one when it is rewritten.
std::string serialize(const Parsed& p) {
    std::string out;
    const char* eol = p.crlf ? "\r\n" : "\n";
    for (const auto& line : p.lines) {
        out += line;
        out += eol;
    }
    return p.utf8 ? "\xEF\xBB\xBF" + codepage::toUtf8(out) : out;
}

// A parsed file with the stamp it was read under. The inode tells a file replaced by another of
// the same size and time.
struct CacheEntry {
    struct timespec mtime;
    off_t size;
    ino_t inode;
    std::shared_ptr<const Parsed> parsed;
};

// Guards the cache map. It is not recursive, so forget() and clearCache() must not be called while
// it is held. The parsed files are const and shared, so a reader goes on using its own after the
// entry is replaced or erased.
std::mutex cacheLock;
std::map<std::string, CacheEntry> cache;

// The parsed file; an empty one when it is missing or unreadable.
std::shared_ptr<const Parsed> load(const std::filesystem::path& path) {
    struct stat st;
    std::lock_guard<std::mutex> guard(cacheLock);
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        cache.erase(path.string());
        return std::make_shared<Parsed>();
    }
    auto it = cache.find(path.string());
    if (it != cache.end() && it->second.size == st.st_size && it->second.inode == st.st_ino &&
        it->second.mtime.tv_sec == st.st_mtim.tv_sec && it->second.mtime.tv_nsec == st.st_mtim.tv_nsec)
        return it->second.parsed;
    // The stamp was taken before this read. If the file changes in between, the entry carries the
    // older stamp, and the next load sees the difference and reads again.
    auto bytes = files::readWholeFile(path);
    if (!bytes) return std::make_shared<Parsed>();
    auto parsed = parse(*bytes);
    cache[path.string()] = CacheEntry{st.st_mtim, st.st_size, st.st_ino, parsed};
    return parsed;
}

void forget(const std::filesystem::path& path) {
    std::lock_guard<std::mutex> guard(cacheLock);
    cache.erase(path.string());
}

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// A name that would change the file's structure when written.
bool badKey(std::string_view key) {
    std::string_view t = trim(key);
    return t.empty() || hasLineBreak(key) || key.find('=') != std::string_view::npos || t.front() == '[' ||
           t.front() == ';';
}
// The name is read back only up to the first ']', so "a]b" would return as section a.
bool badSection(std::string_view section) {
    return hasLineBreak(section) || section.find(']') != std::string_view::npos;
}

// Edits a copy of the file and writes it back.
template <typename Edit>
bool modify(const std::filesystem::path& path, Edit edit) {
    auto current = load(path);
    // The cached object may be in use by other readers, so the edit works on a copy. The edit
    // answers whether it changed anything; it should finish its lookups before it moves lines, as
    // the copy is not indexed again and serialize() needs only the lines.
    Parsed copy = *current;
    if (!edit(copy)) return true;  // nothing to change
    forget(path);
    return files::writeFileAtomic(path, serialize(copy));
}

// HOME counts only when it is an absolute path; otherwise the user database is asked, and /tmp is
// the last resort.
std::filesystem::path homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return home;
    struct passwd* pw = ::getpwuid(::geteuid());
    return pw && pw->pw_dir ? std::filesystem::path(pw->pw_dir) : std::filesystem::path("/tmp");
}

}  // namespace

std::filesystem::path profileFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path base = config && *config == '/' ? std::filesystem::path(config) : homeFolder() / ".config";
    std::filesystem::path folder = base / "kzreport";
    // The mode is set only when the folder was not there yet; an existing folder keeps its own.
    if (!files::isDirectory(folder)) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        ::chmod(folder.c_str(), 0700);
    }
    return folder;
}

std::filesystem::path profilePath(std::string_view file) {
    if (file.find_first_of("\\/") == std::string_view::npos && !files::hasDrive(file)) {
        // As on Windows, the name is found without regard to case.
        const std::filesystem::path folder = profileFolder();
        // An exact match wins without a scan. Otherwise the folder is searched, with both names
        // compared in upper case in the ANSI page.
        std::filesystem::path exact = folder / codepage::toUtf8(file);
        if (files::fileExists(exact)) return exact;
        const std::string want = codepage::upper(file);
        std::error_code ec;
        for (std::filesystem::directory_iterator d(folder, ec), end; !ec && d != end; d.increment(ec))
            if (codepage::upper(codepage::fromUtf8(d->path().filename().string())) == want) return d->path();
        // With no match, or when the folder cannot be listed, the name as given is answered, so
        // that a later write creates the file under it.
        return exact;
    }
    return files::resolvePath(file);
}

std::filesystem::path winIniPath() { return profileFolder() / "win.ini"; }

namespace {

const Entry* findEntry(const Parsed& p, std::string_view section, std::string_view key) {
    const Section* s = p.find(section);
    if (!s) return nullptr;
    for (const auto& e : s->entries)
        if (codepage::equalNoCase(e.key, key)) return &e;
    return nullptr;
}

// Leaves room for a closing NUL: size 4 cuts "hello" to "hel". Size 0 is handled first because
// bufSize - 1 would wrap round to the largest number.
std::string cut(std::string value, std::size_t bufSize) {
    if (bufSize == 0) return {};
    if (value.size() > bufSize - 1) value.resize(bufSize - 1);
    return value;
}

}  // namespace

std::string getStringAt(const std::filesystem::path& path, std::string_view section, std::string_view key,
                        std::string_view defaultValue, std::size_t bufSize) {
    auto p = load(path);
    const Entry* e = findEntry(*p, section, key);
    // A line without '=' has no value and gives the default, while "key=" gives an empty text.
    // getIntAt() differs: there the empty value gives the default too.
    if (e && e->value) return cut(*e->value, bufSize);
    while (!defaultValue.empty() && isBlank(defaultValue.back())) defaultValue.remove_suffix(1);
    return cut(std::string(defaultValue), bufSize);
}

int getIntAt(const std::filesystem::path& path, std::string_view section, std::string_view key, int defaultValue) {
    auto p = load(path);
    const Entry* e = findEntry(*p, section, key);
    if (!e || !e->value || e->value->empty()) return defaultValue;
    std::string_view v = *e->value;
    // Blanks can still lead here when the value was quoted, since the quotes come off after the
    // trimming.
    std::size_t i = 0;
    while (i < v.size() && isBlank(v[i])) ++i;
    bool negative = false;
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) negative = v[i++] == '-';
    int base = 10;
    // The prefix counts only after the sign, so "-0x10" gives -16. A bare "0x" has no digits left
    // and gives 0.
    if (i + 1 < v.size() && v[i] == '0' && (v[i + 1] == 'x' || v[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Reading stops at the first character that is no digit in the base: "12abc" gives 12.
    long long n = 0;
    for (; i < v.size(); ++i) {
        int d;
        char c = v[i];
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        // Holding n at 2147483648 after each digit keeps the next step well within long long. One
        // above INT_MAX is allowed so that a minus sign can reach INT_MIN; a positive number is
        // brought down to INT_MAX at the end.
        n = n * base + d;
        if (n > static_cast<long long>(INT_MAX) + 1)
            n = static_cast<long long>(INT_MAX) + 1;  // held at the edge, never wrapped
    }
    if (negative) n = -n;
    if (n > INT_MAX) n = INT_MAX;
    return static_cast<int>(n);
}

// Removes the first matching line only. A missing key counts as success, because modify() answers
// true without writing when the edit changes nothing.
bool deleteKeyAt(const std::filesystem::path& path, std::string_view section, std::string_view key) {
    return modify(path, [&](Parsed& p) {
        const Entry* e = findEntry(p, section, key);
        if (!e) return false;
        p.lines.erase(p.lines.begin() + static_cast<std::ptrdiff_t>(e->line));
        return true;
    });
}

bool writeStringAt(const std::filesystem::path& path, std::string_view section, std::string_view key,
                   std::optional<std::string_view> value) {
    if (!value) return deleteKeyAt(path, section, key);
    if (badKey(key) || badSection(section) || hasLineBreak(*value)) return false;
    return modify(path, [&](Parsed& p) {
        // The value goes in as given. Blanks at its ends are trimmed at the next read unless
        // quotes enclose them.
        std::string line = std::string(trim(key)) + "=" + std::string(*value);
        const Section* s = p.find(section);
        if (!s) {
            // A blank line sets the new section apart, unless the file is empty or already ends
            // with one.
            if (!p.lines.empty() && !trim(p.lines.back()).empty()) p.lines.emplace_back();
            // Appended, not "[" + text: g++ 12 at -O3 misreads the latter as
            // an overlapping copy (-Wrestrict).
            std::string header = "[";
            header.append(section).push_back(']');
            p.lines.push_back(std::move(header));
            p.lines.push_back(line);
            return true;
        }
        for (const auto& e : s->entries) {
            if (codepage::equalNoCase(e.key, key)) {
                line = e.key + "=" + std::string(*value);  // the file's spelling of the key stays
                // An identical line means no write at all. "Key = 5" set to 5 is still rewritten,
                // as "Key=5", because the whole line is compared.
                if (p.lines[e.line] == line) return false;
                p.lines[e.line] = line;
                return true;
            }
        }
        // Steps back over blank lines at the section's end so that they stay in front of the next
        // header. With "[a]", "x=1", "", "[b]", at goes from 3 to 2 and the new line follows
        // "x=1". It stops right below the header when the section holds only blanks.
        std::size_t at = s->end;
        while (at > s->header + 1 && trim(p.lines[at - 1]).empty()) --at;
        p.lines.insert(p.lines.begin() + static_cast<std::ptrdiff_t>(at), line);
        return true;
    });
}

std::string getString(std::string_view file, std::string_view section, std::string_view key,
                      std::string_view defaultValue, std::size_t bufSize) {
    return getStringAt(profilePath(file), section, key, defaultValue, bufSize);
}

int getInt(std::string_view file, std::string_view section, std::string_view key, int defaultValue) {
    return getIntAt(profilePath(file), section, key, defaultValue);
}

bool writeString(std::string_view file, std::string_view section, std::string_view key,
                 std::optional<std::string_view> value) {
    return writeStringAt(profilePath(file), section, key, value);
}

bool deleteKey(std::string_view file, std::string_view section, std::string_view key) {
    return deleteKeyAt(profilePath(file), section, key);
}

// True also for a line without '=', for which getString() gives the default.
bool hasKey(std::string_view file, std::string_view section, std::string_view key) {
    auto p = load(profilePath(file));
    return findEntry(*p, section, key) != nullptr;
}

bool deleteSection(std::string_view file, std::string_view section) {
    return deleteSectionAt(profilePath(file), section);
}

// Erases from the header up to the next header, comments and blank lines included. Only the first
// section of that name goes; a missing one counts as success.
bool deleteSectionAt(const std::filesystem::path& path, std::string_view section) {
    return modify(path, [&](Parsed& p) {
        const Section* s = p.find(section);
        if (!s) return false;
        p.lines.erase(p.lines.begin() + static_cast<std::ptrdiff_t>(s->header),
                      p.lines.begin() + static_cast<std::ptrdiff_t>(s->end));
        return true;
    });
}

std::vector<std::string> keysAt(const std::filesystem::path& path, std::string_view section) {
    auto p = load(path);
    std::vector<std::string> keys;
    if (const Section* s = p->find(section)) {
        for (const auto& e : s->entries) addNameOnce(keys, e.key);
    }
    return keys;
}

std::vector<std::string> sectionsAt(const std::filesystem::path& path) {
    auto p = load(path);
    std::vector<std::string> names;
    for (const auto& s : p->sections) addNameOnce(names, s.name);
    return names;
}

// Unlike keysAt(), this keeps repeated keys, and a line without '=' appears with an empty value.
std::vector<std::pair<std::string, std::string>> sectionEntriesAt(const std::filesystem::path& path,
                                                                  std::string_view section) {
    auto p = load(path);
    std::vector<std::pair<std::string, std::string>> out;
    if (const Section* s = p->find(section))
        for (const auto& e : s->entries) out.emplace_back(e.key, e.value.value_or(""));
    return out;
}

std::vector<std::string> keysOf(std::string_view file, std::string_view section) {
    return keysAt(profilePath(file), section);
}

std::vector<std::string> sectionsOf(std::string_view file) { return sectionsAt(profilePath(file)); }

std::vector<std::pair<std::string, std::string>> sectionEntries(std::string_view file, std::string_view section) {
    return sectionEntriesAt(profilePath(file), section);
}

std::size_t getStringBuffer(std::string_view file, const char* section, const char* key, const char* defaultValue,
                            char* buffer, std::size_t bufSize) {
    if (!buffer || bufSize == 0) return 0;
    if (section && key) {
        // The value comes back with at most bufSize - 1 characters, so the copy and its closing
        // NUL fit.
        std::string v = getString(file, section, key, defaultValue ? defaultValue : "", bufSize);
        std::memcpy(buffer, v.data(), v.size());
        buffer[v.size()] = '\0';
        return v.size();
    }
    std::vector<std::string> names = section ? keysOf(file, section) : sectionsOf(file);
    std::string list;
    for (const auto& n : names) {
        list += n;
        list += '\0';
    }
    // A list needs room for two NULs; a buffer of one gets a single NUL and the answer 0.
    if (bufSize < 2) {
        buffer[0] = '\0';
        return 0;
    }
    // Names "ab" and "c" make a list of 5 characters, needing 6 with the closing NUL. A buffer of
    // 5 gets the first 3, "ab" and its NUL, then two NULs, and the answer is 3.
    if (list.size() + 1 > bufSize) {
        std::memcpy(buffer, list.data(), bufSize - 2);
        buffer[bufSize - 2] = '\0';
        buffer[bufSize - 1] = '\0';
        return bufSize - 2;
    }
    std::memcpy(buffer, list.data(), list.size());
    buffer[list.size()] = '\0';
    // An empty list still ends in two NULs, so a caller walking the names stops at once.
    if (list.empty()) {
        if (bufSize > 1) buffer[1] = '\0';
        return 0;
    }
    return list.size();
}

std::string getProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                             std::size_t bufSize) {
    return getStringAt(winIniPath(), section, key, defaultValue, bufSize);
}

int getProfileInt(std::string_view section, std::string_view key, int defaultValue) {
    return getIntAt(winIniPath(), section, key, defaultValue);
}

bool writeProfileString(std::string_view section, std::string_view key, std::optional<std::string_view> value) {
    return writeStringAt(winIniPath(), section, key, value);
}

void clearCache() {
    std::lock_guard<std::mutex> guard(cacheLock);
    cache.clear();
}

}  // namespace kz::profile
