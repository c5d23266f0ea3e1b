/*
 * Trims, pads and compares byte texts, edits file extensions, converts fixed-point numbers and
 * builds display names for bands, totals, field types and time stamps. The display names take
 * their wording from the string and message tables by number, so the ids here must match those
 * tables. The routines keep no state between calls; results are returned or written into the
 * caller's text. Apart from the name pointers and the optional fields, which may be absent by
 * type, char* arguments must point to terminated texts, since they are read without a null test.
 */
#include "services/text_helpers.h"

#include <cstring>

#include "services/calendar.h"
#include "platform/strings/message_text.h"
#include "platform/codepage/codepage.h"
#include "platform/files/path_names.h"
#include "platform/strings/string_table.h"

namespace kz {

namespace {

bool isCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Largest whole value before a digit is added: 3276 keeps hundredths
// within 16 bits (3276.7).
constexpr unsigned kMaxBeforeDigit = 3276;

}  // namespace

const char* skipBlanks(const char* text) { return skipWhiteSpace(text); }

const char* skipWhiteSpace(const char* text) {
    while (isCSpace(*text)) ++text;
    return text;
}

std::size_t trimTrailing(char* text, char c) {
    // An empty text returns before anything is written, whereas trimTrailingChars stores the
    // terminator again.
    if (*text == '\0') return 0;
    return trimTrailingChars(text, c);
}

std::size_t trimTrailing(std::string& text, char c) {
    std::size_t n = text.size();
    while (n > 0 && text[n - 1] == c) --n;
    text.resize(n);
    return n;
}

std::size_t trimTrailingChars(char* text, char c) {
    std::size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == c) --n;
    text[n] = '\0';
    return n;
}

void padRight(std::string& text, char fill, std::size_t n) {
    if (text.size() < n) text.append(n - text.size(), fill);
}

void padRight(char* text, char fill, std::size_t n) {
    std::size_t len = std::strlen(text);
    if (len >= n) return;
    // The fill overwrites the old terminator, so a new one has to be set at n.
    std::memset(text + len, fill, n - len);
    text[n] = '\0';
}

int compareBytes(const void* a, const void* b, std::size_t n) {
    const auto* pa = static_cast<const unsigned char*>(a);
    const auto* pb = static_cast<const unsigned char*>(b);
    for (std::size_t i = 0; i < n; ++i) {
        // Unsigned bytes put accented letters after ASCII: 0xE9 against 'z' gives 233 - 122 = 111,
        // where signed chars would give a negative result.
        if (pa[i] != pb[i]) return static_cast<int>(pa[i]) - static_cast<int>(pb[i]);
    }
    return 0;
}

std::size_t runLength(std::string_view text) {
    if (text.empty()) return 0;
    std::size_t n = 1;
    while (n < text.size() && text[n] == text[0]) ++n;
    return n;
}

std::string_view fileNameOf(std::string_view path) { return files::fileNamePart(path); }

std::size_t fileExtOf(std::string_view path) {
    // A dot of a folder's name is no extension: only the file name's counts.
    const std::size_t nameStart = path.size() - files::fileNamePart(path).size();
    // The search covers the whole path, so the hit must be checked against the name's start. In
    // "C:\a.b\file" the last dot is at 4 and the name starts at 7, so the result is the path's
    // length, 11.
    const std::size_t dot = path.rfind('.');
    return dot == std::string_view::npos || dot < nameStart ? path.size() : dot;
}

// The result tells whether an extension was appended, not whether the path changed: a forced call
// with an empty ext can cut "a.txt" to "a" and still return 0. Pass ext without its dot, which is
// added here.
int setFileExt(std::string& path, std::string_view ext, bool force) {
    if (path.empty() || (ext.empty() && !force)) return 0;
    const std::size_t dot = fileExtOf(path);
    if (dot < path.size()) {
        if (!force) return 0;
        path.resize(dot);
    }
    if (ext.empty()) return 0;
    path += '.';
    path += ext;
    return 1;
}

std::string stripTabsAndLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\t') continue;
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // Steps over the line feed as well; nothing replaces the pair, so "a", CR LF, "b"
            // becomes "ab".
            ++i;
            continue;
        }
        out += c;
    }
    return out;
}

std::string formatFixed(unsigned value, int decimals, char decimalChar) {
    if (decimals <= 0) return std::to_string(value);
    // Nine places is the limit of a 32-bit scale: 10^9 fits, 10^10 does not.
    if (decimals > 9) decimals = 9;
    unsigned scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    std::string frac = std::to_string(value % scale);
    // The remainder loses its leading zeros and needs them back: 105 with 2 decimals leaves 5,
    // padded to "05", for "1.05".
    frac.insert(0, static_cast<std::size_t>(decimals) - frac.size(), '0');
    return std::to_string(value / scale) + decimalChar + frac;
}

// Gathers the digits on both sides of the decimal character into one integer, then scales it to
// the wanted places. out is written only on success. An empty text counts as 0, and with no
// decimals a decimal character is an invalid one.
int strToInt(std::string_view text, std::uint16_t& out, int decimals, char decimalChar) {
    if (decimals < 0) decimals = 0;
    std::string_view digits = text;
    std::size_t point = std::string_view::npos;
    if (decimals > 0) {
        point = digits.find(decimalChar);
        if (point != std::string_view::npos) {
            // Too many places is reported before a second decimal character.
            while (digits.size() > point + 1 && digits.back() == '0') digits.remove_suffix(1);
            // Trailing zeros are gone by now, so "1.500" passes with 2 decimals while "1.255"
            // gives -2. The trimming stops at the decimal character, which keeps this unsigned
            // subtraction from wrapping.
            if (digits.size() - point - 1 > static_cast<std::size_t>(decimals)) return -2;
            if (digits.find(decimalChar, point + 1) != std::string_view::npos) return -1;
        }
    }
    unsigned value = 0;
    int fraction = 0;
    bool afterPoint = false;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const char c = digits[i];
        if (i == point) {
            afterPoint = true;
            continue;
        }
        if (c < '0' || c > '9') return -1;
        // Tested before the multiplication, so value cannot grow beyond 3276 * 10 + 9 = 32769,
        // however long the text is.
        if (value > kMaxBeforeDigit) return -1;
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (afterPoint) ++fraction;
    }
    // Supplies the places the text left out: "1.5" with 2 decimals arrives as 15 with one place
    // and becomes 150. The same limit applies, so "328" with 2 decimals reaches 3280 and is
    // refused.
    for (; fraction < decimals; ++fraction) {
        if (value > kMaxBeforeDigit) return -1;
        value *= 10;
    }
    if (value > 0xFFFF) return -1;
    out = static_cast<std::uint16_t>(value);
    return 0;
}

std::string bandName(int code, const std::optional<std::string>& groupField) {
    switch (code) {
    case 5: return stringTableString(108);
    case 10: return stringTableString(39);
    case 60: return stringTableString(14);
    case 110: return stringTableString(74);
    case 120: return stringTableString(38);
    default: break;
    }
    const bool header = code >= 20 && code <= 27;
    const bool footer = code >= 70 && code <= 77;
    if (!header && !footer) return {};
    // Groups are shown counting from 1: codes 22 and 72 both belong to group 3.
    const std::int64_t group = code - (header ? 20 : 70) + 1;
    // Presence decides the form, not content: an empty name still takes this branch and the text
    // ends after the dash.
    if (groupField) {
        return formatMessage(
            "%d%s-%s", {group, std::string_view(stringTableString(header ? 4 : 66)), std::string_view(*groupField)});
    }
    return formatMessage("%d-%s", {group, std::string_view(stringTableString(header ? 304 : 305))});
}

namespace {

std::string fieldRefText(const FieldRef& f, bool withTables, bool sql) {
    std::string s;
    // A calculated field is shown without a table even if one is set.
    if (withTables && !f.table.empty() && !f.calculated) {
        s = f.table + (sql ? "." : "->");
    }
    s += f.name;
    if (f.calculated) s += "()";
    return s;
}

std::string groupLevelText(int level, const std::optional<FieldRef>& field, bool withTables, bool sql) {
    if (field) return fieldRefText(*field, withTables, sql);
    return formatMessage("%s %d", {std::string_view(stringTableString(132)), std::int64_t{level + 1}});
}

}  // namespace

std::string describeTotal(const TotalDescription& t, bool withTables, bool sqlEdition) {
    // The kind is an offset into the ids 136 to 142; a larger one would reach 143, the status
    // bar's time stamp pattern.
    if (t.kind < 0 || t.kind > 6) return {};
    std::string s = stringTableString(136 + static_cast<unsigned>(t.kind));
    s += '(';
    s += fieldRefText(t.field, withTables, sqlEdition);
    s += ", ";
    // Reset and print levels number their special values differently: 255 reads id 129 here but
    // 131 below, so the two switches cannot share a table.
    switch (t.resetLevel) {
    case 255: s += stringTableString(129); break;
    case 254: s += stringTableString(130); break;
    default: s += groupLevelText(t.resetLevel, t.resetGroupField, withTables, sqlEdition); break;
    }
    s += ", ";
    switch (t.printLevel) {
    case 252: s += stringTableString(32); break;
    case 253: s += stringTableString(133); break;
    case 254: s += stringTableString(130); break;
    case 255: s += stringTableString(131); break;
    default: s += groupLevelText(t.printLevel, t.printGroupField, withTables, sqlEdition); break;
    }
    s += ", ";
    s += stringTableString(t.preProcessed ? 134 : 135);
    if (t.conditional) {
        s += ", ";
        s += stringTableString(319);
    }
    s += ')';
    return s;
}

unsigned fieldTypeTextId(std::uint32_t typeFlags) {
    // The type bits of a field entry's first flag word.
    constexpr std::uint32_t kNumeric = 0x4, kLogical = 0x100, kDate = 0x200, kMemo = 0x2000, kDateTime = 0x10000,
                            kTime = 0x20000;
    // The order decides when several bits are set: 0x4 together with 0x200 gives 8.
    if (typeFlags & kNumeric) return 8;
    if (typeFlags & kLogical) return 11;
    if (typeFlags & kDate) return 10;
    if (typeFlags & kMemo) return 12;
    if (typeFlags & kDateTime) return 800;
    if (typeFlags & kTime) return 801;
    return 9;
}

namespace {

// "%s  %s:%s:%s" of "MM/DD/YYYY" and the two-digit hour, minute and second.
std::string timestampParts(const DateRecord& d, const TimeRecord& t, std::string_view pattern) {
    // The pieces are held in named strings because the final call receives only views of them. The
    // pattern must take four texts: date, hour, minute, second.
    const std::string date =
        formatMessage("%02d/%02d/%04d", {std::int64_t{d.month}, std::int64_t{d.day}, std::int64_t{d.year}});
    const std::string h = formatMessage("%02d", {std::int64_t{t.hour}});
    const std::string m = formatMessage("%02d", {std::int64_t{t.minute}});
    const std::string sec = formatMessage("%02d", {std::int64_t{t.second}});
    return formatMessage(pattern,
                         {std::string_view(date), std::string_view(h), std::string_view(m), std::string_view(sec)});
}

}  // namespace

std::optional<std::string> fileTimestampDialogText(const DateRecord& date, const TimeRecord& time) {
    if (date.year == -1) return std::nullopt;
    return timestampParts(date, time, "%s  %s:%s:%s");
}

std::string fileTimestampStatusText(const DateRecord& date, const TimeRecord& time, std::string_view id) {
    if (date.year == -1) return messageText(227);
    std::string s = timestampParts(date, time, stringTableString(143));
    if (!id.empty()) s += messageText(226, {id});
    return s;
}

unsigned char guillemetChar(bool lineDrawFont, bool left) {
    if (lineDrawFont) return left ? 0xAE : 0xAF;
    return left ? 171 : 187;
}

void convertObjectTextFromOem(std::string& text, int oemPage, unsigned char spaceDot) {
    // This must precede the conversion: 250 marks a blank only in the OEM text, while in
    // Windows-1252 it is a letter.
    for (char& c : text) {
        if (static_cast<unsigned char>(c) == 250) c = ' ';
    }
    codepage::oemToAnsi(oemPage, text.data(), text.size());
    // This must follow the conversion, which would otherwise translate the space-dot byte as an
    // OEM character. Original blanks and former 250 bytes end up alike.
    for (char& c : text) {
        if (c == ' ') c = static_cast<char>(spaceDot);
    }
}

std::string objectTextWithBlanks(std::string_view text, bool lineDrawFont, unsigned char spaceDot) {
    const unsigned char marker = lineDrawFont ? 250 : spaceDot;
    std::string out(text.substr(0, 255));
    for (char& c : out) {
        if (static_cast<unsigned char>(c) == marker) c = ' ';
    }
    return out;
}

}  // namespace kz
