// Connect strings built and taken apart with brace quoting.
#include "sql/connect_string.h"

#include <algorithm>
#include <cctype>

namespace kz::sql {

namespace {

// Brings keys to one form for comparison: white space of any kind is cut at both ends and the rest
// raised to upper case. The casts to unsigned char matter, since the character functions are
// undefined for negative values.
std::string upperTrimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::string quoteConnectValue(std::string_view value) {
    // Blanks count only at the ends, so "my db" stays bare. An empty value stays bare too.
    const bool needs = value.find_first_of(";{}") != std::string_view::npos ||
                       (!value.empty() && (value.front() == ' ' || value.back() == ' '));
    if (!needs) return std::string(value);
    std::string out = "{";
    for (char c : value) {
        out += c;
        // The value a;b} comes out as {a;b}}}: the doubled brace stands for the one inside, and
        // the last closes the value.
        if (c == '}') out += '}';
    }
    out += '}';
    return out;
}

std::string joinConnectString(const ConnectPairs& pairs) {
    std::string out;
    for (const auto& [key, value] : pairs) {
        // Each pair writes at least its "=", so an empty result can only mean that this is the
        // first pair.
        if (!out.empty()) out += ';';
        out += key;
        out += '=';
        out += quoteConnectValue(value);
    }
    return out;
}

ConnectPairs splitConnectString(std::string_view text) {
    ConnectPairs out;
    std::size_t i = 0;
    while (i < text.size()) {
        // Whichever of "=" and ";" comes first decides the kind of item. "A=1;;B" gives A with 1,
        // an empty key with an empty value, and B with an empty value.
        const std::size_t eq = text.find_first_of("=;", i);
        if (eq == std::string_view::npos || text[eq] == ';') {
            const std::size_t end = eq == std::string_view::npos ? text.size() : eq;
            out.emplace_back(std::string(text.substr(i, end - i)), std::string());
            // At the end of the text this lands one past its size, which the loop test accepts as
            // finished.
            i = end + 1;
            continue;
        }
        std::string key(text.substr(i, eq - i));
        std::string value;
        i = eq + 1;
        if (i < text.size() && text[i] == '{') {
            ++i;
            // Inside braces a ";" is ordinary text. If the closing brace is absent, the value runs
            // to the end of the string.
            while (i < text.size()) {
                if (text[i] == '}') {
                    if (i + 1 < text.size() && text[i + 1] == '}') {
                        value += '}';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            // Anything between the closing brace and the next ";" is dropped.
            const std::size_t semi = text.find(';', i);
            i = semi == std::string_view::npos ? text.size() : semi + 1;
        } else {
            const std::size_t semi = text.find(';', i);
            const std::size_t end = semi == std::string_view::npos ? text.size() : semi;
            value = std::string(text.substr(i, end - i));
            i = end + 1;
        }
        out.emplace_back(std::move(key), std::move(value));
    }
    return out;
}

bool isOutsideKeyAllowed(std::string_view key) {
    const std::string k = upperTrimmed(key);
    return !k.empty() && k != "DRIVER" && k != "FILEDSN" && k != "SAVEFILE";
}

bool connectStringForDataSource(std::string_view dataSource, const ConnectPairs& attributes, std::string& out,
                                std::string* error) {
    ConnectPairs pairs{{"DSN", std::string(dataSource)}};
    for (const auto& [key, value] : attributes) {
        if (!isOutsideKeyAllowed(key) || upperTrimmed(key) == "DSN") {
            if (error) *error = "The connect attribute " + key + " cannot be given here";
            return false;
        }
        // A key is written as it stands; one holding "=", ";" or a brace
        // could not be read back as one key.
        if (key.find_first_of("=;{}") != std::string::npos) {
            if (error) *error = "Invalid connect attribute name";
            return false;
        }
        pairs.emplace_back(key, value);
    }
    // The result is written only after every attribute has passed, so a refusal leaves the
    // caller's string as it was.
    out = joinConnectString(pairs);
    return true;
}

std::string connectStringWithoutLogon(std::string_view text) {
    ConnectPairs kept;
    for (auto& [key, value] : splitConnectString(text)) {
        // An item such as "=x" has an empty key as well and also ends the copy.
        if (key.empty()) break;
        const std::string k = upperTrimmed(key);
        if (k == "UID" || k == "PWD") continue;
        kept.emplace_back(std::move(key), std::move(value));
    }
    // Joining quotes the values afresh, and an item without "=" gains one: "DSN=a;UID=b;X" becomes
    // "DSN=a;X=".
    return joinConnectString(kept);
}

std::string appendConnectSuffix(std::string text, std::string_view suffix) {
    if (suffix.empty()) return text;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // "DSN=a; " with ";X=1" and "DSN=a" with "X=1" both give "DSN=a;X=1". An empty text takes the
    // suffix as it stands, a leading ";" included.
    if (suffix.front() == ';') {
        if (!text.empty() && text.back() == ';') text.pop_back();
    } else if (!text.empty() && text.back() != ';') {
        text += ';';
    }
    text += suffix;
    return text;
}

}  // namespace kz::sql
