/*
 * Keeps a tree of keys with named values in an INI-like settings file, one section per key path.
 * Setters normalize the key, escape the name and write the value with a type prefix, "sz:" or
 * "dword:"; getters go through storedValue, check that prefix and undo the escaping. Store holds
 * only the file's path, so each call works on the file itself and nothing is cached between calls.
 * The tree exists only in the section names: keyExists, subKeys and deleteKey find descendants by
 * comparing path prefixes. Writing and reading must therefore use the same normalizing and
 * escaping.
 */
#include "platform/profile/registry.h"

#include <charconv>

#include "platform/codepage/codepage.h"
#include "platform/profile/profile.h"

namespace kz::registry {
namespace {

// Value names and texts are escaped so that any bytes survive the settings
// file: names may not hold '=', texts keep blanks at the ends and line breaks.
const char kHex[] = "0123456789ABCDEF";

// The empty name is stored as "@", so a real "@" is escaped to "%40" and the two cannot collide.
// "a=b" becomes "a%3Db". Blanks are escaped only at either end: " x y" becomes "%20x y".
std::string escapeName(std::string_view name) {
    if (name.empty()) return "@";
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        bool edge = (i == 0 || i + 1 == name.size()) && (c == ' ' || c == '\t');
        if (c < 0x20 || c == '=' || c == '%' || c == '[' || c == ';' || c == '@' || c == '"' || c == '\'' || edge) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A '%' not followed by two hex digits is kept as it stands, so "50%" reads back as "50%" while
// "%41" gives "A".
std::string unescape(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() + 0 && hexDigit(s[i + 1]) >= 0 && hexDigit(s[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string unescapeName(std::string_view stored) { return stored == "@" ? std::string() : unescape(stored); }

// '%' is escaped too, else a text such as "%41" would come back as "A". "50%" is stored as
// "sz:50%25|".
std::string escapeText(std::string_view text) {
    std::string out = "sz:";
    for (unsigned char c : text) {
        if (c < 0x20 || c == '%') {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    // A closing mark keeps trailing blanks from being trimmed on reading.
    out += '|';
    return out;
}

// The separator must follow the prefix directly: "Soft\App" lies above "Soft\App\X" but not above
// "Soft\Apple". A section equal to the key is not a match, so callers that want the key itself
// test for it separately.
bool startsWithKey(std::string_view section, std::string_view key) {
    return section.size() > key.size() && section[key.size()] == '\\' &&
           codepage::equalNoCase(section.substr(0, key.size()), key);
}

}  // namespace

// Leading separators vanish because nothing precedes them: "/A//B\" gives "A\B". Brackets and line
// breaks are dropped because they would break the section header. Case is left alone, so
// comparisons must ignore it.
std::string normalizeKey(std::string_view key) {
    std::string out;
    for (char c : key) {
        if (c == '\\' || c == '/') {
            if (!out.empty() && out.back() != '\\') out += '\\';
        } else if (c != '\r' && c != '\n' && c != '[' && c != ']') {
            out += c;
        }
    }
    while (!out.empty() && out.back() == '\\') out.pop_back();
    return out;
}

Store::Store() : file_(profile::profileFolder() / "registry.ini") {}
Store::Store(std::filesystem::path file) : file_(std::move(file)) {}

// The stored text of a value (its type prefix still on), none when the key
// has no value of that name.
std::optional<std::string> Store::storedValue(std::string_view key, std::string_view name) const {
    const std::string n = escapeName(name);
    // The search compares names in their escaped form, and the first match wins.
    for (auto& [storedName, value] : profile::sectionEntriesAt(file_, normalizeKey(key)))
        if (codepage::equalNoCase(storedName, n)) return std::move(value);
    return std::nullopt;
}

std::optional<std::string> Store::getString(std::string_view key, std::string_view name) const {
    const std::optional<std::string> stored = storedValue(key, name);
    if (!stored) return std::nullopt;
    std::string_view v = *stored;
    if (v.substr(0, 3) != "sz:") return std::nullopt;
    v.remove_prefix(3);
    // Exactly one closing mark is taken off, and before unescaping, so a text that itself ends in
    // '|' keeps its own: "sz:a||" gives "a|".
    if (!v.empty() && v.back() == '|') v.remove_suffix(1);
    return unescape(v);
}

std::optional<std::uint32_t> Store::getDword(std::string_view key, std::string_view name) const {
    const std::optional<std::string> stored = storedValue(key, name);
    if (!stored) return std::nullopt;
    std::string_view v = *stored;
    if (v.substr(0, 6) != "dword:") return std::nullopt;
    v.remove_prefix(6);
    std::uint32_t out = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out, 16);
    // The whole rest must be hex digits that fit 32 bits: "dword:1f" gives 31, while "dword:",
    // "dword:1g" and a nine-digit number such as "dword:100000000" give none.
    if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
    return out;
}

bool Store::setString(std::string_view key, std::string_view name, std::string_view value) {
    const std::string k = normalizeKey(key);
    if (k.empty()) return false;
    return profile::writeStringAt(file_, k, escapeName(name), escapeText(value));
}

bool Store::setDword(std::string_view key, std::string_view name, std::uint32_t value) {
    const std::string k = normalizeKey(key);
    if (k.empty()) return false;
    // A 32-bit value takes at most 8 hex digits, so the conversion cannot run out of room. 255 is
    // written as "dword:ff".
    char buf[16];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, 16);
    return profile::writeStringAt(file_, k, escapeName(name), "dword:" + std::string(buf, end));
}

bool Store::deleteValue(std::string_view key, std::string_view name) {
    return profile::deleteKeyAt(file_, normalizeKey(key), escapeName(name));
}

bool Store::deleteKey(std::string_view key) {
    const std::string k = normalizeKey(key);
    if (k.empty()) return false;
    bool ok = true;
    // The delete call stands before "&& ok", so the remaining sections are still removed after one
    // has failed. A key with no sections counts as deleted.
    for (const auto& section : profile::sectionsAt(file_))
        if (codepage::equalNoCase(section, k) || startsWithKey(section, k))
            ok = profile::deleteSectionAt(file_, section) && ok;
    return ok;
}

bool Store::keyExists(std::string_view key) const {
    const std::string k = normalizeKey(key);
    for (const auto& section : profile::sectionsAt(file_))
        if (codepage::equalNoCase(section, k) || startsWithKey(section, k)) return true;
    return false;
}

std::vector<std::string> Store::subKeys(std::string_view key) const {
    const std::string k = normalizeKey(key);
    std::vector<std::string> out;
    for (const auto& section : profile::sectionsAt(file_)) {
        if (!startsWithKey(section, k)) continue;
        std::string_view rest = std::string_view(section).substr(k.size() + 1);
        // Only the first step below the key is taken: for key "A", the sections "A\B" and "A\B\C"
        // both give "B", listed once in the spelling met first. A key with no section of its own
        // still shows up through those below it.
        std::string child(rest.substr(0, rest.find('\\')));
        bool seen = false;
        for (const auto& c : out) seen = seen || codepage::equalNoCase(c, child);
        if (!seen) out.push_back(child);
    }
    return out;
}

std::vector<std::string> Store::valueNames(std::string_view key) const {
    std::vector<std::string> out;
    for (const auto& name : profile::keysAt(file_, normalizeKey(key))) out.push_back(unescapeName(name));
    return out;
}

}  // namespace kz::registry
