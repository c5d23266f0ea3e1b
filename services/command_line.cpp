#include "services/command_line.h"

#include <cstdio>
#include <cstring>

#include "platform/files/file_ops.h"

namespace kz {

std::string_view CommandLineTable::arg(int i) const {
    if (i < 0 || i >= kCmdEntries || entry[i] < 0) return {};
    const char* p = store.data() + entry[i];
    return {p, ::strnlen(p, static_cast<std::size_t>(kCmdStoreSize - entry[i]))};
}

std::string joinArgv(const std::vector<std::string>& args) {
    std::string line;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& a = args[k];
        if (k) line += ' ';
        bool needsQuotes = a.empty() || a.find_first_of(" \t") != std::string::npos;
        // A backslash can never stand directly before a quote that opens or
        // closes a quoted part (the tokenizer would read a literal quote), so
        // trailing backslashes go behind the closing quote.
        std::size_t body = a.size();
        if (needsQuotes)
            while (body > 0 && a[body - 1] == '\\') --body;
        if (needsQuotes) line += '"';
        for (std::size_t i = 0; i < body; ++i) {
            if (a[i] == '"') line += '\\';
            line += a[i];
        }
        if (needsQuotes) line += '"';
        line.append(a, body, std::string::npos);
    }
    return line;
}

bool splitCommandLine(std::string_view text, CommandLineTable& t) {
    t = CommandLineTable();
    std::size_t pos = 0;
    const std::size_t n = text.size();
    while (pos < n && text[pos] == ' ') ++pos;
    int next = 1;
    int used = 0;  // characters of the store in use
    if (pos >= n) {
        t.count = 1;
        return true;
    }
    for (;;) {
        std::string arg;
        while (pos < n && text[pos] != ' ' && text[pos] != '\t') {
            char c = text[pos];
            if (c == '\\' && pos + 1 < n && text[pos + 1] == '"') {
                arg += '"';
                pos += 2;
            } else if (c == '"') {
                ++pos;
                while (pos < n && text[pos] != '"') {
                    if (text[pos] == '\\' && pos + 1 < n && text[pos + 1] == '"') {
                        arg += '"';
                        pos += 2;
                    } else {
                        arg += text[pos++];
                    }
                }
                if (pos < n) ++pos;  // the closing quote
            } else {
                arg += c;
                ++pos;
            }
        }
        if (next > kCmdMaxArgs) return false;
        if (used + static_cast<int>(arg.size()) + 1 > kCmdStoreSize) return false;
        std::memcpy(t.store.data() + used, arg.data(), arg.size());
        t.store[used + arg.size()] = '\0';
        t.entry[next++] = used;
        used += static_cast<int>(arg.size()) + 1;
        if (pos >= n) break;
        ++pos;  // the blank or tab that ended the argument
        int blanks = 0;
        while (pos < n && (text[pos] == ' ' || text[pos] == '\t')) {
            if (text[pos] == ' ') ++blanks;
            ++pos;
        }
        if (pos >= n) break;  // trailing blanks make no argument
        // The extra blanks are kept behind the argument; they must fit the
        // store like the arguments themselves.
        if (used + blanks > kCmdStoreSize) return false;
        std::memset(t.store.data() + used, ' ', static_cast<std::size_t>(blanks));
        used += blanks;
    }
    t.count = next;
    t.entry[next] = -1;
    return true;
}

void joinArguments(CommandLineTable& t) {
    if (t.count < 2) return;
    std::string joined(t.arg(1));
    for (int i = 2; i < t.count; ++i) {
        // Blanks kept behind the previous entry, after its terminating zero.
        int after = t.entry[i - 1] + static_cast<int>(t.arg(i - 1).size()) + 1;
        int kept = 0;
        while (after + kept < t.entry[i] && t.store[after + kept] == ' ') ++kept;
        joined += ' ';
        joined.append(static_cast<std::size_t>(kept), ' ');
        joined += t.arg(i);
    }
    // The joined text is never longer than the stored arguments with their
    // zeros and kept blanks, so it fits the store.
    std::size_t len = joined.size() < static_cast<std::size_t>(kCmdStoreSize - 1)
                          ? joined.size()
                          : static_cast<std::size_t>(kCmdStoreSize - 1);
    std::memcpy(t.store.data(), joined.data(), len);
    t.store[len] = '\0';
    // Every entry now reads the line from its own position to the end.
    t.count = 2;
}

bool hasCompoundSignature(std::string_view path) {
    static const unsigned char kSig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::string p(path);
    std::FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) return false;
    unsigned char head[8] = {};
    bool ok = std::fread(head, 1, 8, f) == 8 && std::memcmp(head, kSig, 8) == 0;
    std::fclose(f);
    return ok;
}

std::string upperExtension(std::string_view name) {
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    std::string ext(name.substr(dot + 1));
    for (char& c : ext)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return ext;
}

bool isAbsolutePathArgument(std::string_view a) {
    if (a.size() < 3 || a[0] != '/') return false;
    std::size_t slash = a.find('/', 1);
    if (slash == std::string_view::npos || slash == 1) return false;
    return files::isDirectory(std::string(a.substr(0, slash)));
}

namespace {

// Records a switch of the designer's table; false refuses it.
bool recordSwitch(CommandLineTable& t, CommandLineOptions& o, Edition edition, int i, bool& stop) {
    char letter = t.arg(i).size() > 1 ? t.arg(i)[1] : '\0';
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    auto advance = [&] { t.entry[i] += 2; };
    // A switch given once: its argument's place, the value past the letter.
    auto take = [&](int& slot) {
        if (slot) return false;
        slot = i;
        advance();
        return true;
    };
    // The same for a switch naming the file to open.
    auto takeFile = [&](int& slot) {
        if (!take(slot)) return false;
        o.fileNamed = true;
        return true;
    };
    switch (letter) {
    case 'D': return take(o.dIndex);
    case 'G': return take(o.gIndex);
    case 'I':
    case 'T':
        if (t.tIndex || t.iIndex) return false;
        return takeFile(letter == 'I' ? t.iIndex : t.tIndex);
    case 'L': return takeFile(t.lIndex);
    case 'R': return takeFile(t.rIndex);
    case 'S':
        if (t.rIndex || t.lIndex || t.tIndex || t.iIndex || !takeFile(t.sIndex)) return false;
        stop = true;
        return true;
    case 'X': o.quietData = true; return true;
    case 'E':
        if (edition != Edition::Sql || !take(o.eIndex)) return false;
        o.connectSuffix = std::string(t.arg(i));
        return true;
    case 'N': return edition == Edition::Sql && take(o.nIndex);
    default: return false;
    }
}

}  // namespace

PlainArgumentKind plainArgumentKind(std::string_view name, Edition edition, const CompoundFileTest& isCompound) {
    const std::string ext = upperExtension(name);
    const bool sql = edition == Edition::Sql;
    if (isCompound && isCompound(name)) return PlainArgumentKind::Report;
    if (ext.size() == 3 && (sql ? (ext == "QV6" || ext == "QV3" || ext == "QX6")
                                : (ext == "QV5" || ext == "QV1" || ext == "QX5" || ext == "QX1")))
        return PlainArgumentKind::Library;
    if (!sql && ext == "DBF") return PlainArgumentKind::Table;
    if (sql && ext == "RWQ") return PlainArgumentKind::Query;
    return PlainArgumentKind::None;
}

std::string notOpenedText(std::string_view path, Edition edition) {
    const bool sql = edition == Edition::Sql;
    const std::string ext = upperExtension(path);
    std::string text(path);
    if (ext == (sql ? "KQD" : "KZD")) return text + " is not a report file: it is not a compound file";
    text += " is not a report: a file named alone must be a report file, a report library (";
    text += sql ? ".QV6, .QV3, .QX6) or a query definition (.RWQ)" : ".QV5, .QV1, .QX5, .QX1) or a table (.DBF)";
    return text;
}

bool parseCommandLine(std::string_view text, Edition edition, CommandLineTable& t, CommandLineOptions& o,
                      const CompoundFileTest& isCompound) {
    o = CommandLineOptions();
    if (!splitCommandLine(text, t)) return false;
    bool userIdGiven = false;
    bool plainSeen = false;
    bool valueSwitchSeen = false;
    for (int i = 1; i < t.count; ++i) {
        std::string_view a = t.arg(i);
        if (!a.empty() && a.front() == '/' && !isAbsolutePathArgument(a)) {
            char letter = a.size() > 1 ? a[1] : '\0';
            if (letter == 'o' || letter == 'O') {
                if (userIdGiven) return false;
                userIdGiven = true;
                t.entry[i] += 2;
                o.userId = std::string(t.arg(i));
                valueSwitchSeen = true;
                continue;
            }
            bool stop = false;
            if (!recordSwitch(t, o, edition, i, stop)) return false;
            if (letter != 'x' && letter != 'X') valueSwitchSeen = true;
            if (stop) return true;
            continue;
        }
        // The plain argument: at most one. After a switch that records a
        // value the re-joined text would no longer line up with that
        // switch's entry, so both would read shifted text: refused.
        if (plainSeen || valueSwitchSeen) return false;
        plainSeen = true;
        joinArguments(t);
        std::string_view name = t.arg(i);
        o.plainName = std::string(name);
        switch (plainArgumentKind(name, edition, isCompound)) {
        case PlainArgumentKind::Report: t.rIndex = i; break;
        case PlainArgumentKind::Library:
            t.lIndex = i;
            o.libraryInUse = true;
            break;
        case PlainArgumentKind::Table: t.iIndex = i; break;
        case PlainArgumentKind::Query: o.queryIndex = i; break;
        case PlainArgumentKind::None: return false;
        }
        o.fileNamed = true;
    }
    return true;
}

}  // namespace kz
