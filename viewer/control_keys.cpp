/*
 * Sorts control key names into kinds and turns the values that have their own syntax into small
 * result structs. The name tests ignore case and search fixed lists, or match a prefix for the
 * numbered families. The value parsers start from a struct holding its defaults, fill it from left
 * to right and return early once the text ends or breaks a limit. A caller tests ok first, since a
 * refused result may still hold the parts read before the failure. No state is kept between calls,
 * but parseAliasOverride asks the file system whether a name is a folder, so its result can depend
 * on the disk.
 */
#include "viewer/control_keys.h"

#include <array>

#include "platform/codepage/codepage.h"
#include "platform/files/file_ops.h"
#include "platform/files/path_names.h"

namespace kz::viewer {

namespace {

// The last five are the SQL viewer's.
constexpr std::array<std::string_view, 26> kTextKeys = {
    "RI_MASTER",  "RI_LIBRARY", "RI_REPORT",  "RI_OUTFILE", "RI_CHKTIME", "RI_PRINTER", "RI_QUERY",
    "RI_FILTER",  "RI_MEMO",    "RI_FONTFIL", "RI_LOSCOPE", "RI_HISCOPE", "RI_SCOPE",   "RI_MINDEX",
    "RI_PREVIEW", "RI_DBC",     "RI_WPTR",    "RI_WPORT",   "RI_WTITLE",  "RI_EXPDST",  "RI_REPPICK",
    "RI_DSOURCE", "RI_DB",      "RI_INCLUDE", "RI_WHERE",   "RI_REPLACE"};
constexpr std::array<std::string_view, 9> kFlagKeys = {"RI_OUTAPPN", "RI_PEQUIT", "RI_NOESC", "RI_TEST", "RI_DISPERR",
                                                       "RI_STATUS",  "RI_WCTRL",  "RI_WMIN",  "RI_WMAX"};
constexpr std::array<std::string_view, 9> kNumberKeys = {"RI_BEGPAGE", "RI_ENDPAGE", "RI_COPIES",
                                                         "RI_WBORDER", "RI_WHEIGHT", "RI_WLEFT",
                                                         "RI_WPARENT", "RI_WTOP",    "RI_WWIDTH"};

template <std::size_t N>
bool inList(std::string_view name, const std::array<std::string_view, N>& list) {
    for (std::string_view k : list)
        if (codepage::equalNoCase(name, k)) return true;
    return false;
}

// The length test comes first, so a name shorter than the prefix fails instead of being compared
// in part.
bool startsNoCase(std::string_view name, std::string_view prefix) {
    return name.size() >= prefix.size() && codepage::equalNoCase(name.substr(0, prefix.size()), prefix);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Returns a view into the caller's text, not a copy, so it must not outlive that text. Spaces and
// tabs go; line ends stay.
std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool hasNonBlank(std::string_view s) { return !trimBlanks(s).empty(); }

}  // namespace

// The prefix alone decides: RI_SORT and RI_SORTXYZ both pass. aliasKeyNumber is the strict test
// for a usable alias number.
bool hasRepeatedKeyPrefix(std::string_view name) {
    return startsNoCase(name, "RI_ALIAS") || startsNoCase(name, "RI_SORT") || startsNoCase(name, "RI_GROUP");
}

bool isTextKeyName(std::string_view name) { return inList(name, kTextKeys) || hasRepeatedKeyPrefix(name); }
bool isFlagKeyName(std::string_view name) { return inList(name, kFlagKeys); }
bool isNumberKeyName(std::string_view name) { return inList(name, kNumberKeys); }
// Flag and number keys answer false here: RI_COPIES is not a control key by this test, though
// isNumberKeyName accepts it.
bool isControlKeyName(std::string_view name) { return isTextKeyName(name); }

// The flag picks the opposite edition's list, so RI_QUERY gives true with sql set and false
// without it. A name in neither list gives false in both editions.
bool isOtherEditionKey(std::string_view name, bool sql) {
    static constexpr std::array<std::string_view, 6> kXbaseOnly = {"RI_QUERY",   "RI_SCOPE",  "RI_LOSCOPE",
                                                                   "RI_HISCOPE", "RI_MINDEX", "RI_DBC"};
    static constexpr std::array<std::string_view, 5> kSqlOnly = {"RI_INCLUDE", "RI_DSOURCE", "RI_DB", "RI_WHERE",
                                                                 "RI_REPLACE"};
    return sql ? inList(name, kXbaseOnly) : inList(name, kSqlOnly);
}

// An empty value keeps the default destination and counts as valid. Longer text that is not one of
// the six names becomes exportName and leaves the destination at its default.
PrinterKey decodePrinterKey(std::string_view value, bool controlTable) {
    PrinterKey k;
    if (value.empty()) return k;
    // The six names act as their first letter.
    static constexpr std::array<std::string_view, 6> kNames = {"RTF", "MSWORD", "HTML", "CSV", "TXT", "WKS"};
    // After a match the value is one character long, so no later name can match it: "csv" becomes
    // "c" and ends at kDestTextData.
    for (std::string_view n : kNames)
        if (codepage::equalNoCase(value, n)) value = value.substr(0, 1);
    if (value.size() > 1) {
        k.exportName = std::string(value);
        return k;
    }
    // The upper-cased copy drives the switch while c keeps the typed character, so badChar reports
    // it unchanged.
    const char c = value[0];
    const char u = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    switch (u) {
    case '?': k.destination = kDestAsk; return k;
    case 'P': k.destination = kDestPrint; return k;
    case 'D': k.destination = kDestScreen; return k;
    case 'A':
    case 'T': k.destination = kDestText; return k;
    case 'X': k.destination = kDestXbase; return k;
    case 'W': k.destination = kDestWorksheet; return k;
    case 'R': k.destination = kDestRichText; return k;
    case 'M': k.destination = kDestWordMerge; return k;
    case 'C': k.destination = kDestTextData; return k;
    case 'H': k.destination = kDestHtml; return k;
    case 'V': k.destination = kDestViewerDocument; return k;
    case 'L':
        if (controlTable) {
            k.destination = kDestHtml;
            return k;
        }
        break;
    default:
        // A digit is the destination number itself, '3' giving 3, so renumbering the kDest
        // constants changes what such values mean. '9' is refused.
        if (u >= '0' && u <= '8') {
            k.destination = u - '0';
            return k;
        }
        break;
    }
    k.ok = false;
    k.badChar = c;
    return k;
}

// The default names give -1, which must stay distinct from the 0 of an unknown name.
int paperCodeOf(std::string_view name) {
    struct Paper {
        std::string_view name;
        int code;
    };
    static constexpr Paper kPapers[] = {{"Letter", 1}, {"A4", 9},  {"Legal", 5},    {"Statement", 6}, {"Executive", 7},
                                        {"A5", 11},    {"B4", 12}, {"Default", -1}, {"(Default)", -1}};
    for (const Paper& p : kPapers)
        if (codepage::equalNoCase(name, p.name)) return p.code;
    return 0;
}

// "cust.cdx, n ,NAME" gives file "cust.cdx", order 78 (the code of 'N') and tag "NAME".
MasterIndexKey parseMasterIndex(std::string_view value) {
    MasterIndexKey k;
    const std::size_t comma = value.find(',');
    const std::string_view file = value.substr(0, comma);
    // The limit is measured before trimming, so surrounding blanks count towards the 260.
    if (file.size() > 260) {
        k.ok = false;
        return k;
    }
    k.file = std::string(trimBlanks(file));
    if (comma == std::string_view::npos) return k;
    std::size_t i = comma + 1;
    while (i < value.size() && isBlank(value[i])) ++i;
    // An empty order part is allowed: "a.cdx,,NAME" leaves order at -1 and still reads the tag.
    if (i < value.size() && value[i] != ',') {
        char c = value[i++];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        // The unsigned cast keeps characters above 127 positive, so none can be mistaken for the
        // -1 that means no order.
        k.order = c == 'R' ? 0 : static_cast<unsigned char>(c);
        while (i < value.size() && isBlank(value[i])) ++i;
    }
    // Only one order character is read. "a.cdx,NX,NAME" stops at the X and returns file and order
    // without the tag, still ok.
    if (i >= value.size() || value[i] != ',') return k;  // anything else ends the value
    const std::string_view tag = value.substr(i + 1);
    if (tag.size() > 32) {
        k.ok = false;
        return k;
    }
    k.tag = std::string(trimBlanks(tag));
    return k;
}

AliasKey parseAliasOverride(std::string_view value) {
    AliasKey k;
    if (!hasNonBlank(value)) return k;
    k.empty = false;
    while (!value.empty() && isBlank(value.front())) value.remove_prefix(1);
    if (value.size() > 572) value = value.substr(0, 572);
    // Clears the parts already stored, so a refused override carries none of them. The empty flag
    // stays false, which tells a refused value from a blank one.
    auto refuse = [&] {
        k.ok = false;
        k.value = AliasOverride{};
        return k;
    };
    const std::size_t eq = value.find('=');
    if (eq == std::string_view::npos) return refuse();
    const std::string_view alias = trimBlanks(value.substr(0, eq));
    // An alias that no table could bear is refused with the rest.
    if (alias.empty() || alias.size() > 8) return refuse();
    k.value.alias = std::string(alias);
    std::string_view rest = value.substr(eq + 1);
    if (!hasNonBlank(rest)) return k;  // the alias alone

    std::size_t comma = rest.find(',');
    const std::string_view table = rest.substr(0, comma);
    if (table.size() > 260) return refuse();
    if (hasNonBlank(table)) {
        k.value.table = std::string(trimBlanks(table));
        // A folder (or drive) keeps the report's own table file name, taken
        // from there when the report is read: it gets no extension.
        const char last = k.value.table.back();
        // With no folder of that name on disk, "cust" becomes "cust.DBF"; "cust.dat" stays as
        // written.
        const bool folder = files::isSeparator(last) || last == ':' || files::isDirectory(k.value.table);
        if (!folder && files::extensionPart(k.value.table).empty()) k.value.table += ".DBF";
    }
    if (comma == std::string_view::npos) {
        if (!hasNonBlank(table)) return refuse();
        return k;
    }
    rest = rest.substr(comma + 1);
    if (rest.empty()) return k;
    comma = rest.find(',');
    const std::string_view index = rest.substr(0, comma);
    if (index.size() > 260) return refuse();
    // A blank index part is skipped, not refused: "CUST=,,NAME" sets just the alias and the tag.
    if (hasNonBlank(index)) k.value.index = std::string(trimBlanks(index));
    if (comma == std::string_view::npos) return k;
    const std::string_view tag = rest.substr(comma + 1);
    if (tag.size() > 32) return refuse();
    if (hasNonBlank(tag)) k.value.tag = std::string(trimBlanks(tag));
    return k;
}

AliasKey parseSqlAliasOverride(std::string_view value) {
    AliasKey k;
    if (!hasNonBlank(value)) return k;
    k.empty = false;
    while (!value.empty() && isBlank(value.front())) value.remove_prefix(1);
    value = value.substr(0, 279);
    const std::size_t eq = value.find('=');
    // Without an equals sign both parts stay empty, so the single test below refuses that case
    // too.
    std::string_view alias = eq == std::string_view::npos ? std::string_view() : value.substr(0, eq);
    while (!alias.empty() && isBlank(alias.back())) alias.remove_suffix(1);
    std::string_view table = eq == std::string_view::npos ? std::string_view() : value.substr(eq + 1);
    while (!table.empty() && isBlank(table.back())) table.remove_suffix(1);
    if (alias.empty() || alias.size() > 8 || !hasNonBlank(table) || table.size() > 260) {
        k.ok = false;
        return k;
    }
    k.value.alias = std::string(alias);
    // Leading blanks of the table are kept, and they counted towards its 260 characters.
    k.value.table = std::string(table);
    return k;
}

// "RI_ALIAS7" and "RI_ALIAS07" both give 7, so two different names can mean the same override.
// "RI_ALIAS0" and "RI_ALIASX" give 0.
int aliasKeyNumber(std::string_view name) {
    if (!startsNoCase(name, "RI_ALIAS")) return 0;
    const std::string_view digits = name.substr(8);
    if (digits.empty() || digits.size() > 2) return 0;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= kAliasOverrides ? n : 0;
}

bool isBareFileName(std::string_view name) { return name.find_first_of(":\\/") == std::string_view::npos; }

std::string resolveReportPath(ReportPathKind kind, std::string_view name, std::string_view libraryFolder, bool sql) {
    if (name.empty()) return {};
    std::string path;
    if (isBareFileName(name))
        path = files::joinPath(libraryFolder, name);
    else
        path = std::string(name);
    // The extension is sought in the file name part, so a dot in a folder name does not count:
    // "a.b/sales" as a report becomes "a.b/sales.KZD".
    if (files::extensionPart(files::fileNamePart(path)).empty())
        path += kind == ReportPathKind::Library ? (sql ? ".QV6" : ".QV5") : (sql ? ".KQD" : ".KZD");
    return path;
}

}  // namespace kz::viewer
