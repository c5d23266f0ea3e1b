/*
 * Reads a text definition of a report and builds the report in an open document. ReadReportScript
 * cuts the file into lines for a Reader, which changes section at a heading and, at a key, stores
 * a setting or places an object on the band line made by the last band heading. Work on the record
 * model goes through a ScriptHost; ModelScriptHost finds and creates fields there and keeps an
 * object's formats in its entry. Order matters: a heading comes before its keys, and an offset
 * counts from the object before it. A refused line ends the reading, and what earlier lines set
 * stays.
 */
#include "document/report_script.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"
#include "document/doc_strings.h"
#include "document/kz_doc.h"
#include "document/label_stocks.h"
#include "expr/definitions/field_definition.h"
#include "expr/definitions/field_dictionary.h"
#include "expr/compile/sizing.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "platform/codepage/codepage.h"
#include "platform/codepage/outside_text.h"
#include "platform/files/path_names.h"
#include "platform/printers/paper_sizes.h"
#include "services/units.h"
#include "sql/sql_tables.h"

namespace kz::doc {

namespace {

// The most places a number field takes, its decimals included.
constexpr int kWidestNumber = 20;

// The tables below turn a key's name into one of these codes, and apply and fieldKey switch on
// them. A new key needs a code here, a row in its section's table and a case in one of the two; a
// code without a case ends in fieldKey's default and is refused.
enum Key : int {
    kKeyMasterTable = 0,
    kKeyMenu = 1,
    kKeyPageSize = 2,
    kKeyTopMargin = 3,
    kKeyBottomMargin = 4,
    kKeyLeftMargin = 5,
    kKeyRightMargin = 6,
    kKeyLandscape = 7,
    kKeyInterline = 8,
    kKeyAveryLabel = 9,
    kKeyRecordsAcross = 10,
    kKeyRecordWidth = 11,
    kKeyRecordHeight = 12,
    kKeyCompress = 13,
    kKeySuppress = 14,
    kKeySemicolon = 15,
    kKeyHeadFoot = 16,
    kKeyBreak = 17,
    kKeyCharField = 18,
    kKeyNumField = 19,
    kKeyTextField = 20,
    kKeyCalcChar = 21,
    kKeyCalcNum = 22,
    kKeyDateField = 23,
    kKeyCalcDate = 24,
    kKeyPreviewZoom = 25,
    kKeyPrintColsAcross = 26,
    kKeyDateTimeField = 27,
    kKeyTimeField = 28,
    kKeyCalcDateTime = 29,
    kKeyCalcTime = 30,
    kKeyPointSize = 31,
    kKeyTextFile = 32,
    kKeyReportName = 34,
    kKeyNewPage = 35,
    kKeyDataSource = 36,  // the SQL edition's logon: read by whoever connects
};

struct KeyName {
    const char* name;
    int code;
};
constexpr KeyName kReportKeys[] = {{"MasterTable", kKeyMasterTable}, {"TextFile", kKeyTextFile},
                                   {"ReportName", kKeyReportName},   {"DataSource", kKeyDataSource},
                                   {"UserName", kKeyDataSource},     {"Password", kKeyDataSource}};
constexpr KeyName kActionKeys[] = {{"Menu", kKeyMenu}};
constexpr KeyName kPageKeys[] = {{"PageSize", kKeyPageSize},          {"TopMargin", kKeyTopMargin},
                                 {"BottomMargin", kKeyBottomMargin},  {"LeftMargin", kKeyLeftMargin},
                                 {"RightMargin", kKeyRightMargin},    {"Landscape", kKeyLandscape},
                                 {"InterlineSpacing", kKeyInterline}, {"PreviewZoom", kKeyPreviewZoom}};
constexpr KeyName kRecordKeys[] = {{"AveryLabel", kKeyAveryLabel},           {"RecordsAcross", kKeyRecordsAcross},
                                   {"PrintColsAcross", kKeyPrintColsAcross}, {"RecordWidth", kKeyRecordWidth},
                                   {"RecordHeight", kKeyRecordHeight},       {"CompressRecordGroup", kKeyCompress},
                                   {"SuppressRecordLines", kKeySuppress},    {"BeginLineOnSemi", kKeySemicolon},
                                   {"HeadFootSummary", kKeyHeadFoot},        {"BreakRecordArea", kKeyBreak}};
constexpr KeyName kBandKeys[] = {{"CharField", kKeyCharField}, {"NumField", kKeyNumField},
                                 {"DateField", kKeyDateField}, {"TextField", kKeyTextField},
                                 {"CalcChar", kKeyCalcChar},   {"CalcNum", kKeyCalcNum},
                                 {"CalcDate", kKeyCalcDate},   {"DateTimeField", kKeyDateTimeField},
                                 {"TimeField", kKeyTimeField}, {"CalcDateTime", kKeyCalcDateTime},
                                 {"CalcTime", kKeyCalcTime},   {"PointSize", kKeyPointSize},
                                 {"NewPage", kKeyNewPage}};

// Picks the table that Reader::key searches, so a known name under the wrong heading is refused.
// The [Sort] and [Group] headings share kSecSort, which has no table: sortKey takes those names
// apart itself, because they end in a level digit.
enum SectionKind { kSecReport, kSecActions, kSecPage, kSecRecordFormat, kSecBand, kSecSort };

// Indexed by the number written in the script, so the order of the entries is part of the script's
// format. dateFormat admits 0 to 23, timeFormat 0 to 8 and the number keys 0 to 5, matching the
// lengths of these three tables; a longer table needs its check raised as well.
constexpr std::uint32_t kDateCodes[24] = {1,     17,    4,     5,     21,    278,   279,   280,
                                          265,   266,   4096,  4112,  8192,  8208,  12288, 12304,
                                          16384, 16400, 20480, 24576, 28672, 32768, 36864, 40960};
constexpr std::uint32_t kTimeCodes[9] = {2, 6, 3, 7, 0, 4, 1, 5, 32768};
constexpr std::uint32_t kNumberCodes[6] = {5, 1, 6, 7, 2, 4};

using kz::codepage::equalNoCase;

bool startsNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && equalNoCase(s.substr(0, prefix.size()), prefix);
}

std::string_view skipBlanks(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    return s;
}

// Parameters separated by commas; a comma inside double quotes does not separate.
std::vector<std::string> splitParams(std::string_view value) {
    // The quotes stay in the result, since fieldKey and calcSource recognise a text or an
    // expression by them. "City, State",T,1.5 gives three parameters, A,,B gives an empty one in
    // the middle, and an empty value gives one empty parameter.
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false;
    for (char c : value) {
        if (c == '"') quoted = !quoted;
        if (c == ',' && !quoted) {
            out.push_back(std::string(skipBlanks(cur)));
            cur.clear();
            continue;
        }
        cur.push_back(c);
    }
    out.push_back(std::string(skipBlanks(cur)));
    return out;
}

std::optional<bool> parseTF(std::string_view p) {
    if (p.size() != 1) return std::nullopt;
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
    if (c == 'T') return true;
    if (c == 'F') return false;
    return std::nullopt;
}

std::optional<unsigned> parseUnsigned(std::string_view p) {
    // Empty text has no digit to refuse and gives 0, so callers read an omitted code or width as
    // 0. The cap is tested after each digit, which keeps the next multiplication far below the
    // range of unsigned.
    unsigned v = 0;
    for (char c : p) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<unsigned>(c - '0');
        if (v > 1000000) return std::nullopt;
    }
    return v;
}

// Digits with an optional '.', at most `decimals` after it, scaled.
std::optional<int> parseDecimal(std::string_view p, int decimals) {
    // The digits build a whole number that is padded at the end: with two decimals "1.5" reaches
    // 15 and the last loop makes it 150, while "7" becomes 700. Too many decimals, a second point
    // or an empty text is refused, not rounded. The cap of 10000000 leaves room for the padding in
    // a 32-bit long, and the final limit makes 327.67 the largest value with two decimals.
    long v = 0;
    int after = -1;
    if (p.empty()) return std::nullopt;
    for (char c : p) {
        if (c == '.') {
            if (after >= 0) return std::nullopt;
            after = 0;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        if (after >= 0 && ++after > decimals) return std::nullopt;
        v = v * 10 + (c - '0');
        if (v > 10000000) return std::nullopt;
    }
    for (int i = std::max(after, 0); i < decimals; ++i) v *= 10;
    if (v > 32767) return std::nullopt;
    return static_cast<int>(v);
}

std::string param(const std::vector<std::string>& ps, std::size_t i) { return i < ps.size() ? ps[i] : std::string(); }

// Holds the state that outlives a line: the section, the band line being filled and where its last
// object ended. header and key answer whether they took the line. After a refusal the reason is in
// why, or bandLineFailed is set when no band line could be made.
class Reader {
public:
    Reader(CKzDoc& d, ScriptHost& h, ScriptResult& r) : doc(d), host(h), res(r) {}

    CKzDoc& doc;
    ScriptHost& host;
    ScriptResult& res;
    SectionKind section = kSecReport;
    std::uint8_t band = 0;
    int bandLine = -1;
    int position = 0;  // tenths of an inch: end of the last object on the line
    // The layout pixel where the last object on the line ends, and whether
    // it prints trimmed: a trimmed object placed relative to it continues
    // its text there.
    int lineEnd = -1;
    bool lineEndTrimmed = false;
    // Tenths of a point, with 0 for none given. header does not reset it, so a PointSize holds for
    // the objects after it, in later bands too, until another replaces it.
    int pointSize = 0;
    bool placedInSection = false;
    bool newPageGiven = false;
    bool groupFieldRead = false;
    bool bandLineFailed = false;

    // Why the line being read was refused (the first reason given wins).
    std::string why;
    // Answers false so that a check can refuse and return in one statement. Keeping the first
    // reason lets a precise one from apply survive the general one that key adds on the way out.
    bool refuse(std::string reason) {
        if (why.empty()) why = std::move(reason);
        return false;
    }

    bool header(std::string_view line) {
        if (line.size() < 2 || line.front() != '[' || line.back() != ']')
            return refuse("it is neither a key (name=value) nor a section heading ([name])");
        const std::string_view name = line.substr(1, line.size() - 2);
        struct Sec {
            const char* name;
            SectionKind kind;
            int band;
        };
        // The last number is the band's code, 0 for sections that are no band. Since 0 also counts
        // as found, a match here keeps the loop for the numbered group bands from running.
        static const Sec fixed[] = {{"Report", kSecReport, 0},   {"Actions", kSecActions, 0},
                                    {"PageFormat", kSecPage, 0}, {"RecordFormat", kSecRecordFormat, 0},
                                    {"Title", kSecBand, 5},      {"PageHeader", kSecBand, 10},
                                    {"Record", kSecBand, 60},    {"PageFooter", kSecBand, 120},
                                    {"Summary", kSecBand, 110},  {"Sort", kSecSort, 0},
                                    {"Group", kSecSort, 0}};
        int found = -1;
        SectionKind kind = kSecReport;
        for (const auto& s : fixed)
            if (equalNoCase(name, s.name)) {
                kind = s.kind;
                found = s.band;
            }
        // Group headers 1 to 8 take band codes 20 to 27 and group footers 70 to 77: GroupFooter3
        // gives 69 + 3 = 72.
        for (int n = 1; n <= 8 && found < 0; ++n) {
            if (equalNoCase(name, "GroupHeader" + std::to_string(n))) {
                kind = kSecBand;
                found = 19 + n;
            }
            if (equalNoCase(name, "GroupFooter" + std::to_string(n))) {
                kind = kSecBand;
                found = 69 + n;
            }
        }
        if (found < 0) return refuse("there is no section of that name");
        section = kind;
        // Other sections leave the band state as it was. A band heading starts a fresh line even
        // when the same band had one before, so a band of two lines is written as two sections of
        // the same name, and offsets count from 0 again.
        if (kind != kSecBand) return true;
        band = static_cast<std::uint8_t>(found);
        position = 0;
        lineEnd = -1;
        lineEndTrimmed = false;
        placedInSection = false;
        newPageGiven = false;
        return newBandLine();
    }

    bool newBandLine() {
        int at = 0;
        const bool empty = doc.bandLines[0].band == kBandFree;
        if (!empty) {
            // Both limits are needed: the first keeps the new line inside the table, the second
            // keeps the last line in use from being pushed out by the insert. On failure nothing
            // has been moved yet.
            if (!doc.FindBandLinePos(band, &at, true) || at >= kMaxBandLinesInUse ||
                doc.lastBandLine >= kMaxBandLinesInUse - 1) {
                bandLineFailed = true;
                return false;
            }
            // Objects on the lines from there on move down with them.
            for (auto& p : res.placements)
                if (p.line >= at) ++p.line;
            for (auto& p : doc.fieldPlacements)
                if (p.line >= at) ++p.line;
            for (auto& t : doc.textObjects)
                if (t.layout.line >= at) ++t.layout.line;
            doc.InsertBandLine(at);
        }
        doc.ResetBandLine(at);
        doc.bandLines[at].band = band;
        doc.UpdateLastBandLine();
        bandLine = at;
        return true;
    }

    bool key(std::string_view line) {
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) return false;
        const std::string_view k = line.substr(0, eq);
        const std::string_view value = skipBlanks(line.substr(eq + 1));
        if (section == kSecSort)
            return sortKey(k, value) || refuse("the sort or group level is not 1 to 8, or names no field");
        auto lookup = [&](const auto& table) -> int {
            for (const auto& e : table)
                if (equalNoCase(k, e.name)) return e.code;
            return -1;
        };
        int code = -1;
        switch (section) {
        case kSecReport: code = lookup(kReportKeys); break;
        case kSecActions: code = lookup(kActionKeys); break;
        case kSecPage: code = lookup(kPageKeys); break;
        case kSecRecordFormat: code = lookup(kRecordKeys); break;
        case kSecBand: code = lookup(kBandKeys); break;
        default: break;
        }
        if (code < 0) return refuse("the section has no key of that name");
        return apply(code, value) ||
               refuse(
                   "the value is not one the key takes (a number out of its range, a missing part, or a "
                   "field whose type does not fit the key)");
    }

    void setRecordsAcross(bool downFirst, int n) { SetRecordsAcross(doc, downFirst, n); }

    bool apply(int code, std::string_view value) {
        auto& s = doc.settings;
        const std::string v(value);
        switch (code) {
        // Accepted without effect here. MasterTable does not open a table: fieldKey asks the host
        // whether there is one.
        case kKeyMasterTable:
        case kKeyDataSource: return true;
        case kKeyTextFile:
            return (!v.empty() && host.setTextFile(v)) || refuse("the text file cannot be read as the report's data");
        case kKeyReportName:
            res.reportName = v.substr(0, 30);
            doc.reportName = res.reportName;
            return true;
        case kKeyMenu:
            if (equalNoCase(v, "FilePrintPreview"))
                res.menuActions |= 1;
            else if (equalNoCase(v, "FilePrint"))
                res.menuActions |= 2;
            else
                return refuse("the action is neither FilePrintPreview nor FilePrint");
            return true;
        case kKeyPageSize: {
            // Indexed by the value written, so PageSize=3 gives paper code 9. An empty value is
            // read as 0 and gives code 1.
            static const int codes[4] = {1, 5, 7, 9};
            auto n = parseUnsigned(v);
            if (!n || *n > 3) return false;
            res.paperSize = codes[*n];
            // The report keeps its paper as a size (portrait, tenths of a
            // millimetre): that is what its runs print on.
            const auto paper = printers::paperOfCode(res.paperSize);
            if (!paper) return false;
            s[kz::kRsPageWidth] = paper->widthTenthsMm;
            s[kz::kRsPageLength] = paper->lengthTenthsMm;
            return true;
        }
        case kKeyTopMargin:
        case kKeyBottomMargin:
        case kKeyLeftMargin:
        case kKeyRightMargin:
        case kKeyRecordWidth:
        case kKeyRecordHeight: {
            // Measures are kept in hundredths of the unit written: 0.5 gives 50, and the limit
            // allows up to 99.99. The words do not follow the order of the key codes: the left
            // margin goes to 4 and the right one to 3.
            auto n = parseDecimal(v, 2);
            if (!n || *n > 9999) return false;
            const int word = code == kKeyTopMargin      ? 1
                             : code == kKeyBottomMargin ? 2
                             : code == kKeyLeftMargin   ? 4
                             : code == kKeyRightMargin  ? 3
                             : code == kKeyRecordWidth  ? 5
                                                        : 6;
            s[word] = *n;
            return true;
        }
        case kKeyLandscape: {
            auto b = parseTF(v);
            if (!b) return false;
            s[kz::kRsLandscape] = *b ? 1 : 0;
            return true;
        }
        case kKeyInterline:
        case kKeyCompress:
        case kKeySuppress:
        case kKeySemicolon:
        case kKeyHeadFoot:
        case kKeyBreak: {
            auto b = parseTF(v);
            if (!b) return false;
            const int word = code == kKeyInterline   ? 19
                             : code == kKeyCompress  ? 7
                             : code == kKeySuppress  ? 10
                             : code == kKeySemicolon ? 18
                             : code == kKeyHeadFoot  ? 23
                                                     : 24;
            s[word] = *b ? 0 : 1;  // stored inverted
            return true;
        }
        case kKeyPreviewZoom: {
            auto n = parseUnsigned(v);
            if (!n || *n > 2) return false;
            res.previewZoom = static_cast<int>(*n);
            return true;
        }
        case kKeyAveryLabel:
            if (v.empty()) {
                doc.labelStockName.clear();
                return false;
            }
            return host.applyLabelStock(v);
        case kKeyRecordsAcross: {
            auto n = parseUnsigned(v);
            if (!n || *n >= 1000) return false;
            setRecordsAcross(IsLabelOrderDown(doc), static_cast<int>(*n));
            return true;
        }
        case kKeyPrintColsAcross: {
            auto b = parseTF(v);
            if (!b) return false;
            // The count is read from a different word for each order: as it stands when labels run
            // down first, and less one when they run across first. Three across, stored as 2, is
            // read back as 3, so the new order is set with the same number.
            const int count = IsLabelOrderDown(doc) ? s[kz::kRsColumnsAcross] : s[kz::kRsRecordsAcrossMinus1] + 1;
            setRecordsAcross(!*b, count);
            return true;
        }
        case kKeyPointSize: {
            // Kept in tenths of a point: 10.5 gives 105. Sizes from 4 to 500 points pass, and so
            // does 0, which leaves a field's own size in place. An empty value is refused, because
            // parseDecimal does not read it as 0.
            auto n = parseDecimal(v, 1);
            if (!n || (*n != 0 && (*n < 40 || *n > 5000))) return false;
            pointSize = *n;
            return true;
        }
        case kKeyNewPage: {
            auto b = parseTF(v);
            if (!b) return refuse("the value is neither T nor F");
            // A section with NewPage holds no objects: the key is refused after one, and fieldKey
            // refuses one after the key. NewPage=F counts as given as well. The band's objects go
            // under another heading of the same band, which makes its own line and clears both
            // flags.
            if (placedInSection || newPageGiven) return refuse("NewPage comes once, before the band's objects");
            if (doc.IsPageLevelBand(band)) return refuse("a page header or footer cannot start a new page");
            newPageGiven = true;
            if (*b) doc.bandLines[bandLine].flags |= 0x01;
            return true;
        }
        default: return fieldKey(code, v);
        }
    }

    bool sortKey(std::string_view k, std::string_view value) {
        // The whole key is matched by prefix; the digit after it is the level.
        auto levelOf = [&](std::string_view prefix) -> int {
            if (!startsNoCase(k, prefix) || k.size() != prefix.size() + 1) return -1;
            const char d = k[prefix.size()];
            return d >= '1' && d <= '8' ? d - '0' : -1;
        };
        const std::string v(value);
        if (int n = levelOf("SortField"); n > 0) {
            auto f = host.findField(v);
            if (!f) return false;
            // Levels are written from 1 and stored from 0. Until a GroupField has been read, the
            // sort field also serves as the group field of its level: SortField2 on entry 7 puts 7
            // into sortFields[1] and groups[1]. A GroupField overrides that, and sort keys after
            // it no longer touch the groups.
            doc.sortFields[n - 1] = f->index;
            if (!groupFieldRead) doc.groups[n - 1].field = f->index;
            return true;
        }
        if (int n = levelOf("SortOrder"); n > 0) {
            auto b = parseTF(v);
            if (!b) return false;
            doc.sortDirections[n - 1] = *b ? 1 : 0;
            return true;
        }
        if (int n = levelOf("GroupField"); n > 0) {
            auto f = host.findField(v);
            if (!f) return false;
            doc.groups[n - 1].field = f->index;
            groupFieldRead = true;
            return true;
        }
        return false;
    }

    // The common parameters: name, trim, position, alignment, style.
    struct Common {
        std::string name;
        bool trim = false;
        int position = 0;       // tenths of an inch
        int hundredths = 0;     // the same as written
        bool relative = false;  // written as an offset from the object before it
        int alignment = 0;
        std::uint8_t style = 0;
    };

    // The layout's status bit of an object placed by itself: it starts its
    // own text, as the designer's objects do, rather than continuing the
    // object before it on the line.
    static constexpr std::uint8_t kPlacedApart = 0x02;

    // A position written in hundredths of an inch as layout pixels at the
    // screen's true inch, so that it prints where it is written (the column
    // grid's inch is wider than the true one).
    int inchPixels(int hundredths) const {
        // A document without a screen resolution counts as 96. Adding 50 rounds to the nearest
        // pixel: 33 hundredths at 96 give (3168 + 50) / 100 = 32.
        const int ppi = doc.screenDpiX > 0 ? doc.screenDpiX : 96;
        return (hundredths * ppi + 50) / 100;
    }

    bool common(const std::vector<std::string>& ps, bool wideAlignment, Common& c) {
        // Parameters 0 to 4 mean the same for the object keys, and fieldKey reads the key's own
        // from 5 on. An empty or missing one keeps its default: untrimmed, position 0, alignment
        // 0, plain style.
        c.name = param(ps, 0);
        if (ps.size() > 1 && !ps[1].empty()) {
            auto t = parseTF(ps[1]);
            if (!t) return refuse("the trim flag is neither T nor F");
            c.trim = *t;
        }
        c.position = 0;
        c.hundredths = 0;
        // An omitted position means 0, not the end of the last object; that has to be written as
        // +0.
        if (ps.size() > 2 && !ps[2].empty()) {
            std::string_view p = ps[2];
            const bool relative = p.front() == '+';
            c.relative = relative;
            if (relative) p.remove_prefix(1);
            auto d = parseDecimal(p, 2);
            if (!d) return refuse("the position is not a number of inches");
            // position is where the last object ended, in tenths, so with 12 there +0.25 gives 12
            // + 2 = 14 tenths and 120 + 25 = 145 hundredths. The tenths lose the odd 5 and serve
            // the limit and the columns; the hundredths keep it for the pixels.
            c.position = *d / 10 + (relative ? position : 0);
            c.hundredths = *d + (relative ? position * 10 : 0);
        }
        if (c.position >= 254) return refuse("the position is past the widest report (25.3 inches)");
        if (ps.size() > 3 && !ps[3].empty()) {
            auto a = parseUnsigned(ps[3]);
            // Character keys have three more alignments, 3 to 5, which charAlignment turns into
            // format words; place treats them as left.
            if (!a || *a > (wideAlignment ? 5u : 2u))
                return refuse(wideAlignment ? "the alignment is not 0 to 5" : "the alignment is not 0, 1 or 2");
            c.alignment = static_cast<int>(*a);
        }
        const std::string st = param(ps, 4);
        // The limit is on the length, and letters other than B, I, U and S pass without effect.
        // The bits add up: BU gives 1 + 4 = 5.
        if (st.size() >= 5) return refuse("the style has more than four letters");
        for (char ch : st) {
            switch (std::toupper(static_cast<unsigned char>(ch))) {
            case 'B': c.style |= 1; break;
            case 'I': c.style |= 2; break;
            case 'U': c.style |= 4; break;
            case 'S': c.style |= 8; break;
            default: break;
            }
        }
        return true;
    }

    kz::UnitMetrics metrics() const {
        kz::UnitMetrics m;
        m.pixelsPerInchX = doc.screenDpiX > 0 ? doc.screenDpiX : 96;
        m.charsPerInch = doc.CharsPerInch();
        return m;
    }
    static int anchorOffset(int width, int alignment) {
        return alignment == 2 ? width : alignment == 1 ? width / 2 : 0;
    }

    // A trimmed object written at an offset from a trimmed object before it
    // on the line continues that object's text: it prints straight after
    // what that one prints (a label's "City, State" line), not after the
    // room its whole width would take.
    bool continues(const Common& c) const { return c.relative && c.trim && lineEndTrimmed && lineEnd >= 0; }
    void endLine(int pixel, bool trimmed) {
        lineEnd = pixel;
        lineEndTrimmed = trimmed;
    }

    // The column at the report's pitch of a position in tenths of an inch.
    int leftColumn(int tenths) const {
        const int pitch = doc.CharsPerInch();
        return pitch == 10 ? tenths : tenths * pitch / 10;
    }

    // The document places an object by its anchor column: the left edge of
    // a left-aligned object, the middle of a centred one, the right edge of
    // a right-aligned one.
    static int anchorColumn(int left, int width, int alignment) {
        return alignment == 2 ? left + width : alignment == 1 ? left + width / 2 : left;
    }

    // Places the object at the position of the key; answers its measured
    // width in tenths of an inch. Fields go to the document's placements.
    int place(ScriptPlacement p, const Common& c, std::string_view sample) {
        // A text comes with field -1: the call then just measures it and moves position on, and
        // the caller stores the text itself.
        p.line = bandLine;
        p.left = c.position;
        const int pitch = doc.CharsPerInch();
        p.alignment = c.alignment > 2 ? 0 : c.alignment;
        p.style = c.style;
        p.trim = c.trim;
        p.pointSize = pointSize;
        // The sample fills the object's whole width, so the next offset starts after that width
        // even when this object prints trimmed. A measure of 0 or less is replaced by roughly one
        // character, 10 / 12 + 1 = 1 tenth at a pitch of 12, so that position still moves on.
        int w = host.measureTenths(sample, pointSize);
        if (w <= 0) w = 10 / std::max(pitch, 1) + 1;
        position = c.position + w;
        placedInSection = true;
        if (p.field >= 0) {
            const int columns = p.width > 0 ? p.width : (w * pitch + 5) / 10;
            p.column = anchorColumn(leftColumn(c.position), columns, p.alignment);
            const kz::UnitMetrics m = metrics();
            const int width = kz::columnsToPixels(m, std::max(p.width, 1));
            // Hundredths are cut to whole tenths first, so 145 is placed at 140, which is pixel
            // 134 at 96 an inch; a text keeps its hundredths. At position 0 the left edge is
            // worked back from the anchor column on the column grid, and max keeps it from going
            // negative.
            int left = c.position > 0
                           ? inchPixels(c.hundredths - c.hundredths % 10)
                           : std::max(kz::columnsToPixels(m, p.column) - anchorOffset(width, p.alignment), 0);
            // leftPixels is set here just for a field that continues the object before it. This
            // has to come before endLine, which overwrites the end that the field continues from.
            if (continues(c)) p.leftPixels = left = lineEnd;
            endLine(left + width, c.trim);
            host.placed(p);
            res.placements.push_back(p);
            doc.fieldPlacements.push_back(p);
        }
        return w;
    }

    static bool isNumeric(std::uint32_t t) { return t & kz::kFfNumeric; }

    std::optional<ScriptHost::FieldInfo> existingField(const std::string& name) {
        auto f = host.findField(name);
        if (!f) {
            refuse("there is no field or total named " + name);
            return std::nullopt;
        }
        if (f->placed) return host.duplicateField(f->index);  // placed again as a copy
        return f;
    }

    // Number width rules of NumField and CalcNum.
    bool numberFormat(ScriptPlacement& p, int width, int decimals, int format, int alignment) {
        // width counts the places before the point: 8 with 2 decimals gives an object 10 wide.
        // Nothing on either side of the point is refused, as is a sum above 20. The callers check
        // that format is 0 to 5 before it indexes the table here.
        if ((width == 0 && decimals == 0) || width + decimals > kWidestNumber) return false;
        p.width = width + decimals;
        p.decimals = decimals;
        p.picture = (alignment == 1 ? 8192u : alignment == 2 ? 12288u : 4096u) | kNumberCodes[format];
        return true;
    }

    bool dateFormat(ScriptPlacement& p, std::string_view code, int alignment) {
        // An omitted code reads as 0 and takes the first entry. The alignment shares the word with
        // the format: code 2 aligned left gives 256 | 4 = 260.
        auto d = parseUnsigned(code);
        if (!d || *d > 23) return false;
        p.picture = (alignment == 1 ? 512u : alignment == 2 ? 768u : 256u) | kDateCodes[*d];
        p.width = 8;
        return true;
    }

    bool timeFormat(ScriptPlacement& p, std::string_view code, bool withDate) {
        auto t = parseUnsigned(code);
        if (!t || *t > 8) return false;
        p.timePicture = kTimeCodes[*t] | (withDate ? 48u : 0u);
        return true;
    }

    // An expression in double quotes, or a total's five parameters, from
    // parameter `at` on; answers the new field.
    std::optional<ScriptHost::FieldInfo> calcSource(const Common& c, const std::vector<std::string>& ps, std::size_t at,
                                                    std::uint32_t type, std::uint32_t totalType, bool onlyCountMinMax) {
        // An opening quote decides between the two forms. There is no escape, so an expression
        // cannot hold a double quote, and one without a closing quote is refused.
        const std::string first = param(ps, at);
        if (!first.empty() && first.front() == '"') {
            // The expression runs to the next double quote (commas inside were kept).
            const auto end = first.find('"', 1);
            if (end == std::string::npos) return std::nullopt;
            return host.createCalculation(c.name.substr(0, 254), first.substr(1, end - 1), type);
        }
        auto kind = parseUnsigned(first);
        // The five parameters are the kind, the source field, the reset level, the accumulate
        // level and the running flag. The length test refuses an empty kind, which parseUnsigned
        // reads as 0, and forms such as 03.
        if (!kind || *kind > 6 || first.size() != 1) return std::nullopt;
        if (onlyCountMinMax && *kind != 0 && *kind != 3 && *kind != 4) return std::nullopt;
        auto source = host.findField(param(ps, at + 1));
        if (!source) return std::nullopt;
        ScriptTotal t;
        t.name = c.name.substr(0, 129);
        t.kind = static_cast<int>(*kind);
        t.source = source->index;
        t.typeWord = totalType;
        const std::string reset = param(ps, at + 2), acc = param(ps, at + 3);
        if (reset.size() != 1) return std::nullopt;
        // Levels 1 to 8 are stored as 0 to 7 and the letters as codes far above them, so a letter
        // cannot be taken for a level.
        const char r = static_cast<char>(std::toupper(static_cast<unsigned char>(reset[0])));
        if (r >= '1' && r <= '8')
            t.reset = static_cast<std::uint8_t>(r - '1');
        else if (r == 'G')
            t.reset = 255;
        else if (r == 'P')
            t.reset = 254;
        else
            return std::nullopt;
        if (acc.size() != 1) return std::nullopt;
        const char a = static_cast<char>(std::toupper(static_cast<unsigned char>(acc[0])));
        if (a >= '1' && a <= '8')
            t.accumulate = static_cast<std::uint8_t>(a - '1');
        else if (a == 'A')
            t.accumulate = 252;
        else if (a == 'E')
            t.accumulate = 253;
        else if (a == 'P')
            t.accumulate = 254;
        else
            return std::nullopt;
        auto running = parseTF(param(ps, at + 4));
        if (!running) return std::nullopt;
        t.running = *running;
        auto made = host.createTotal(t);
        if (!made) return std::nullopt;
        // Totals take their size from the source; an SQL integer column's
        // size is its digits (its value is held in the eight bytes of a
        // double whatever its type), so that its sums print whole.
        made->width = source->width;
        if (source->columnDigits > made->width && source->decimals == 0) made->width = source->columnDigits;
        made->decimals = source->decimals;
        made->total = true;
        // The type is the source's even for a count, which is why the callers check the type of an
        // expression but not that of a total.
        made->type = source->type;
        lastTotalKind = t.kind;
        return made;
    }
    // The kind of the total that calcSource made, or -1 when the key gave an expression. fieldKey
    // resets it before its switch, so a total of an earlier key cannot affect the default size in
    // CalcNum.
    int lastTotalKind = -1;

    bool fieldKey(int code, const std::string& value) {
        if (newPageGiven) return refuse("no object may follow NewPage in its band");
        if (!host.hasMasterTable()) return refuse("the report has no master table to take fields from");
        const auto ps = splitParams(value);
        const bool wide = code == kKeyCharField || code == kKeyCalcChar;
        Common c;
        if (!common(ps, wide, c)) return false;
        ScriptPlacement p;
        lastTotalKind = -1;
        switch (code) {
        case kKeyTextField: {
            // A quoted text of 1 to kMaxScriptTextChars characters; anything
            // else is skipped.
            if (c.name.size() < 3 || c.name.size() > kMaxScriptTextChars + 2 || c.name.front() != '"' ||
                c.name.back() != '"')
                return true;
            TextObject t;
            t.text = c.name.substr(1, c.name.size() - 2);
            t.layout.line = static_cast<std::uint8_t>(bandLine);
            const int alignment = c.alignment > 2 ? 2 : c.alignment;
            // The high half holds the alignment counted from 1 and the low half the style bits:
            // centred and bold gives (1 + 1) << 4 | 1 = 0x21.
            t.layout.hatt = static_cast<std::uint8_t>((alignment + 1) << 4 | (c.style & 0x0F));
            t.layout.hlen = static_cast<std::uint8_t>(std::min<std::size_t>(t.text.size(), 255));
            t.layout.hpoints = static_cast<std::uint32_t>(pointSize);
            t.txflags = c.trim ? 0 : 0x02;
            ScriptPlacement none;  // text objects are kept in the document's list
            none.field = -1;
            // The measure sets the width stored below. For a text, place leaves lineEnd as it was,
            // so continues still sees the object before this one; endLine may run only after that
            // test.
            const int tenths = place(none, c, t.text);
            // The layout keeps a text's left edge and width in pixels where
            // they are written, and its anchor column (left edge, middle or
            // right edge).
            const int left = leftColumn(c.position);
            const int columns = std::max((tenths * doc.CharsPerInch() + 5) / 10, 1);
            const bool chained = continues(c);
            t.layout.left = chained ? lineEnd : inchPixels(c.hundredths);
            t.layout.width = std::max(inchPixels(tenths * 10), 1);
            if (!chained) t.layout.status |= kPlacedApart;
            endLine(t.layout.left + t.layout.width, c.trim);
            // The anchor column is kept in one byte, and the clamp stops a text far to the right
            // from wrapping round to a small column.
            t.hrow = static_cast<std::uint8_t>(std::clamp(anchorColumn(left, columns, alignment), 0, 255));
            doc.textObjects.push_back(t);
            return true;
        }
        case kKeyCharField: {
            auto f = existingField(c.name);
            if (!f || isNumeric(f->type) || (f->type & kz::kFfDate)) return false;
            auto w = parseUnsigned(param(ps, 5));
            if (!w || *w > 254) return false;
            p.field = f->index;
            p.width = *w ? static_cast<int>(*w) : f->width;
            charAlignment(p, c.alignment);
            place(p, c, std::string(static_cast<std::size_t>(p.width), 'X'));
            return true;
        }
        case kKeyNumField: {
            auto f = existingField(c.name);
            if (!f || !isNumeric(f->type)) return false;
            const std::string ws = param(ps, 5), ds = param(ps, 6);
            // An omitted number of decimals keeps the field's own, while a written 0 asks for
            // none. The empty text is tested first because parseUnsigned would read it as 0.
            auto dec = ds.empty() ? std::optional<unsigned>(static_cast<unsigned>(f->decimals)) : parseUnsigned(ds);
            if (!dec) return false;
            int width;
            // Without a written width the places before the point are worked out. An SQL column
            // gives its digits less its decimals. Another field's width includes the point: 10
            // wide with 2 decimals leaves 10 - (2 + 1) = 7 places, and numberFormat then makes the
            // object 7 + 2 = 9 wide.
            if (ws.empty() && f->columnDigits > 0) {
                width = f->columnDigits - f->decimals;
            } else if (ws.empty()) {
                width = f->width - (*dec ? static_cast<int>(*dec) + 1 : 0);
            } else {
                auto w = parseUnsigned(ws);
                if (!w) return false;
                width = static_cast<int>(*w);
            }
            auto fmt = parseUnsigned(param(ps, 7));
            if (!fmt || *fmt > 5) return false;
            p.field = f->index;
            if (width < 0 || !numberFormat(p, width, static_cast<int>(*dec), static_cast<int>(*fmt), c.alignment))
                return false;
            place(p, c, std::string(static_cast<std::size_t>(p.width), '9'));
            return true;
        }
        case kKeyDateField:
        case kKeyDateTimeField:
        case kKeyTimeField: {
            auto f = existingField(c.name);
            const std::uint32_t want = code == kKeyDateField       ? kz::kFfDate
                                       : code == kKeyDateTimeField ? kz::kFfDateTime
                                                                   : kz::kFfTime;
            if (!f || (f->type & kz::kFfTypeMask) != want) return false;
            p.field = f->index;
            // The date code is parameter 5 and the time code 6; TimeField has no date and takes
            // its time code from 5. dateFormat sets a width of 8, whereas TimeField uses the width
            // of its field.
            if (code != kKeyTimeField && !dateFormat(p, param(ps, 5), c.alignment)) return false;
            if (code == kKeyDateTimeField && !timeFormat(p, param(ps, 6), true)) return false;
            if (code == kKeyTimeField) {
                if (!timeFormat(p, param(ps, 5), false)) return false;
                p.width = f->width;
            }
            place(p, c, std::string(static_cast<std::size_t>(std::max(p.width, 1)), '9'));
            return true;
        }
        case kKeyCalcChar: {
            auto w = parseUnsigned(param(ps, 5));
            // There is no default, unlike CharField: an omitted width reads as 0 and is refused.
            // The test stands before calcSource, which adds a field to the model.
            if (!w || *w < 1 || *w > 254) return false;
            auto f = calcSource(c, ps, 6, 0, 128, true);
            if (!f || (!f->total && (f->type & kz::kFfTypeMask) != 0)) return false;
            p.field = f->index;
            p.width = static_cast<int>(*w);
            charAlignment(p, c.alignment);
            place(p, c, std::string(*w, 'X'));
            return true;
        }
        case kKeyCalcNum: {
            const std::string ws = param(ps, 5), ds = param(ps, 6);
            auto fmt = parseUnsigned(param(ps, 7));
            if (!fmt || *fmt > 5) return false;
            auto f = calcSource(c, ps, 8, kz::kFfNumeric, 132, false);
            if (!f) return false;
            if (!f->total && !isNumeric(f->type)) return false;
            int dec, width;
            const bool count = lastTotalKind == 0;
            if (ds.empty()) {
                dec = f->total && !count ? f->decimals : (f->total ? 0 : f->decimals);
            } else {
                auto d = parseUnsigned(ds);
                if (!d) return false;
                dec = static_cast<int>(*d);
            }
            if (ws.empty()) {
                // An expression takes its own width as the places before the point. A total starts
                // from its source's width, gives up the decimals and the point unless it is a
                // count, then gains one place, and a second for kind 1, while the whole stays
                // below 20. A source 8 wide with 2 decimals gives 8 - 3 = 5, then 6, and 7 for
                // kind 1.
                width = f->width;
                if (f->total) {
                    if (f->decimals && !count) width -= f->decimals + 1;
                    if (width + dec < 20) ++width;
                    if (lastTotalKind == 1 && width + dec < 20) ++width;
                }
            } else {
                auto w = parseUnsigned(ws);
                if (!w) return false;
                width = static_cast<int>(*w);
            }
            p.field = f->index;
            if (width < 0 || !numberFormat(p, width, dec, static_cast<int>(*fmt), c.alignment)) return false;
            place(p, c, std::string(static_cast<std::size_t>(p.width), '9'));
            return true;
        }
        case kKeyCalcDate:
        case kKeyCalcDateTime:
        case kKeyCalcTime: {
            const std::uint32_t want = code == kKeyCalcDate       ? kz::kFfDate
                                       : code == kKeyCalcDateTime ? kz::kFfDateTime
                                                                  : kz::kFfTime;
            // Where the source starts depends on the key: CalcDate and CalcTime have one format
            // code and their source from parameter 6, CalcDateTime has two and its source from 7.
            std::size_t at = 5;
            ScriptPlacement q;
            if (code != kKeyCalcTime && !dateFormat(q, param(ps, at++), c.alignment)) return false;
            if (code != kKeyCalcDate && !timeFormat(q, param(ps, at++), code == kKeyCalcDateTime)) return false;
            auto f = calcSource(c, ps, at, want, 640, true);
            if (!f || (!f->total && (f->type & kz::kFfTypeMask) != want)) return false;
            q.field = f->index;
            // Needed for CalcTime, which does not go through dateFormat and its width of 8.
            q.width = 8;
            place(q, c, "99/99/99");
            return true;
        }
        default: return false;
        }
    }

    static void charAlignment(ScriptPlacement& p, int alignment) {
        // The first three words are for the plain alignments, the others for alignments 3 to 5 of
        // the character keys: 3 gives 256 | 64 = 320.
        static const std::uint32_t words[6] = {16, 32, 48, 256 | 64, 768 | 64, 512 | 64};
        p.picture = words[std::clamp(alignment, 0, 5)];
    }
};

void invalidLine(CKzDoc& doc, std::string_view text, int number, const std::string& why) {
    std::string shown = kz::messageText(kStrInvalidParameter, {text, static_cast<std::int64_t>(number)});
    if (!why.empty()) shown += "\n" + why;
    doc.MessageDialog(kz::kMsgError, shown);
}

}  // namespace

kz::Outcome ReadReportScript(CKzDoc& doc, const std::filesystem::path& path, ScriptHost& host, ScriptResult* result) {
    ScriptResult local;
    ScriptResult& res = result ? *result : local;
    // A result handed in is cleared, so nothing of an earlier reading shows through. The first
    // band line is marked free before the file is opened; newBandLine takes that as a report
    // without lines, and the mark stays even when the open fails.
    res = ScriptResult{};
    doc.bandLines[0].band = kBandFree;
    doc.UpdateLastBandLine();
    std::ifstream in(path, std::ios::binary);
    if (!in) return kz::Outcome::Failed;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (auto nul = data.find('\0'); nul != std::string::npos) data.resize(nul);  // a NUL ends the file

    Reader r(doc, host, res);
    std::size_t pos = 0;
    int number = 0;
    bool first = true;
    while (pos < data.size()) {
        // A line ends at LF, CR or CR LF.
        std::size_t end = pos;
        while (end < data.size() && data[end] != '\n' && data[end] != '\r') ++end;
        // A definition a Linux editor wrote is UTF-8; the wizard's is ANSI,
        // as every text of the report is.
        std::string line = kz::codepage::ansiFromOutside(std::string_view(data).substr(pos, end - pos));
        pos = end;
        if (pos < data.size() && data[pos] == '\r') {
            ++pos;
            if (pos < data.size() && data[pos] == '\n') ++pos;  // CR LF counts once
        } else if (pos < data.size()) {
            ++pos;
        }
        ++number;
        if (line.size() > kMaxScriptLineChars) {
            if (first) return kz::Outcome::Failed;
            invalidLine(doc, "", number, "the line is longer than a definition's lines may be");
            return kz::Outcome::Failed;
        }
        if (first) {
            // The wizard's script begins with its comment lines: comments and
            // empty lines may stand before the first section line.
            if (line.empty() || line[0] == ';') continue;
            // A key is not tried until a heading has been read, although section starts out as
            // Report, so a key line up here is refused.
            r.why.clear();
            if (!r.header(line)) {
                if (r.bandLineFailed) doc.MessageDialog(kz::kMsgError, kz::messageText(kStrCannotCreateBandLine));
                invalidLine(doc, line, number, r.why);
                return kz::Outcome::Failed;
            }
            first = false;
            continue;
        }
        if (line.empty() || line[0] == ';') continue;
        r.why.clear();
        // key goes first and gives no reason for a line without =, so a heading passes on to
        // header and a bad one gets header's reason. After a refused key header is tried too, but
        // refuse keeps the reason key gave.
        if (r.key(line)) continue;
        if (r.header(line)) continue;
        if (r.bandLineFailed) doc.MessageDialog(kz::kMsgError, kz::messageText(kStrCannotCreateBandLine));
        invalidLine(doc, line, number, r.why);
        return kz::Outcome::Failed;
    }
    // An empty file, or one with nothing but comments and empty lines, is no definition.
    if (first) return kz::Outcome::Failed;
    host.finish();
    // The page, record and label measures the definition set hold for the
    // preview and print of the open report as they do once it is saved.
    doc.UpdatePageLayout();
    doc.modified = true;
    return kz::Outcome::Done;
}

// ---- the host over the record model ----------------------------------------

ScriptHost::FieldInfo ModelScriptHost::infoOf(int index) const {
    FieldInfo f;
    const kz::FieldEntry* e = model_.GetFieldEntry(index);
    if (!e) return f;
    f.index = index;
    f.type = e->fieldFlags & kz::kFfTypeMask;
    f.width = e->width ? e->width : e->displayWidth;
    f.decimals = e->decimals;
    f.derived = e->isDuplicate() || (e->fieldFlags & kz::kFfTotalDerived);
    f.total = e->isTotal();
    // A column of an SQL data source holds its value as a number whatever
    // its digits: its display width gives them.
    const sql::SqlTables* tables = sql::SqlTables::of(model_);
    // columnDigits is filled for plain numeric columns of SQL tables, and NumField takes a value
    // above 0 as the sign to use it. With precision 10, scale 4 and 2 decimals shown, the places
    // are min(10 - 4 + 1, 20 - 2) = 7 and the digits 7 + 2 = 9.
    if (tables && (e->fieldFlags & kz::kFfNumeric) && !(e->fieldFlags & (kz::kFfCalculation | kz::kFfUserDefined)) &&
        !f.total) {
        f.columnDigits = e->displayWidth;
        // A decimal column that shows fewer decimals than its scale rounds
        // its widest values up to one more integer digit: the digits make
        // room for it, within the widest number a field takes.
        if (const auto p = tables->GetColumnPrecision(*e); p && e->decimals < p->scale)
            f.columnDigits = std::min(p->precision - p->scale + 1, kWidestNumber - e->decimals) + e->decimals;
    }
    return f;
}

bool ModelScriptHost::hasMasterTable() const { return model_.Slot(0) != nullptr; }

std::optional<ScriptHost::FieldInfo> ModelScriptHost::findField(std::string_view name) {
    for (std::size_t i = 0; i < model_.fields.size(); ++i) {
        const auto& e = model_.fields[i];
        // Duplicates are passed over, so a name finds the field's own entry and not a copy made
        // for an earlier placement. When two fields share a name, the first in the list wins.
        if (!e->isDuplicate() && equalNoCase(e->name, name)) {
            auto f = infoOf(static_cast<int>(i));
            f.placed = std::find(placed_.begin(), placed_.end(), static_cast<int>(i)) != placed_.end();
            return f;
        }
    }
    return std::nullopt;
}

// The placed object's width, decimals, format words and point size are the
// entry's: each placement of a field is an entry of its own (a second one
// is a duplicate), and the report file keeps them with the entry.
void ModelScriptHost::placed(const ScriptPlacement& p) {
    // findField looks in this list to report a field as placed, which makes the next placement of
    // it a copy.
    placed_.push_back(p.field);
    kz::FieldEntry* e = model_.GetFieldEntry(p.field);
    if (!e) return;
    if (p.width > 0) {
        e->displayWidth = p.width;
        // A field whose width is fixed in the report's unit (a memo, a long
        // text that wraps) wraps at that measure: it takes the placed width
        // at the report's pitch, the width the design view draws.
        if (e->useFlags & 0x05u) doc_.setCharFieldWidth(*e, p.width, true);
    }
    // A format that was not given leaves the entry's own. For decimals that is a negative number,
    // as 0 is a valid count; for the others it is 0.
    if (p.decimals >= 0) e->decimals = static_cast<std::uint8_t>(p.decimals);
    if (p.picture) e->picture = p.picture;
    if (p.timePicture) e->format2 = p.timePicture;
    if (p.pointSize > 0) e->pointSize = p.pointSize;
}

std::optional<ScriptHost::FieldInfo> ModelScriptHost::duplicateField(int index) {
    kz::FieldEntry* e = model_.GetFieldEntry(index);
    if (!e) return std::nullopt;
    kz::FieldEntry* copy = model_.DuplicateFieldEntry(*e);
    if (!copy) {
        doc_.MessageDialog(kz::kMsgError, kz::messageText(kStrNoMemoryField));
        return std::nullopt;
    }
    // The copy shows as its field does until its placement says otherwise.
    e = model_.GetFieldEntry(index);
    // These come from the entry as looked up again above, not through the pointer taken before
    // DuplicateFieldEntry changed the model.
    copy->width = e->width;
    copy->displayWidth = e->displayWidth;
    copy->decimals = e->decimals;
    copy->picture = e->picture;
    copy->format2 = e->format2;
    return infoOf(model_.GetFieldIndex(copy));
}

std::optional<ScriptHost::FieldInfo> ModelScriptHost::createCalculation(std::string_view name,
                                                                        std::string_view expression,
                                                                        std::uint32_t type) {
    if (kz::expr::checkFieldName(model_, name, nullptr) != 0) return std::nullopt;
    kz::FieldEntry* e = model_.AddFieldEntry();
    if (!e) return std::nullopt;
    e->name = std::string(name);
    e->exprText = std::string(expression);
    e->fieldFlags = type | kz::kFfUserDefined | kz::kFfCalculation;
    e->tableSlot = kz::kClassReport;
    const int index = model_.GetFieldIndex(e);
    // After compiling, the entry's type is compared with the one the key asks for, so a CalcNum
    // whose expression is no number fails here. The entry is then deleted, so that a refused
    // calculation does not stay in the model. The width comes after this, as it is computed from
    // the compiled code.
    if (kz::expr::recompileField(model_, *e, true) != 0 || (e->fieldFlags & kz::kFfTypeMask) != type) {
        model_.DeleteFieldEntry(e, 1);
        return std::nullopt;
    }
    kz::expr::computeExpressionWidth(model_, e->code.data(), e->code.size(), *e);
    return infoOf(index);
}

std::optional<ScriptHost::FieldInfo> ModelScriptHost::createTotal(const ScriptTotal& t) {
    const kz::FieldEntry* source = model_.GetFieldEntry(t.source);
    if (!source || kz::expr::checkFieldName(model_, t.name, nullptr) != 0) return std::nullopt;
    kz::FieldEntry* e = model_.AddFieldEntry();
    if (!e) {
        doc_.MessageDialog(kz::kMsgError, kz::messageText(kStrNoMemoryInstant));
        return std::nullopt;
    }
    source = model_.GetFieldEntry(t.source);
    e->name = t.name;
    e->kindFlags = kz::kKfTotal | (t.running ? 0 : kz::kKfPreTotal);
    // A total over a duplicate or over a source already marked as derived gets the mark too, so it
    // carries on through totals of totals.
    e->fieldFlags = t.typeWord | ((source->isDuplicate() || (source->fieldFlags & kz::kFfTotalDerived))
                                      ? static_cast<std::uint32_t>(kz::kFfTotalDerived)
                                      : 0u);
    e->totalKind = static_cast<std::uint8_t>(t.kind);
    e->totalLevel = t.reset;
    e->evalLevel = t.accumulate;
    e->sourceIndex = t.source;
    e->picture = source->picture;
    e->tableSlot = source->tableSlot;
    e->width = source->width;
    e->displayWidth = source->displayWidth;
    e->decimals = source->decimals;
    return infoOf(model_.GetFieldIndex(e));
}

// The file becomes the report's text file, read as Windows text, under the
// alias the record model makes from its name; the change is checked first
// and a refused check leaves the report as it was.
bool ModelScriptHost::setTextFile(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    kz::expr::TextFileRequest request;
    request.path = path;
    request.ansi = 1;
    model_.MakeDefaultAlias(path, request.alias);
    int removed = 0;
    if (kz::expr::checkTextFileChange(model_, request, removed) != kz::EngineError::Ok) {
        kz::expr::cancelTextFileChange(model_);
        return false;
    }
    kz::expr::applyTextFileChange(model_, request);
    // The report file keeps the text file's path, as the text-file command
    // keeps it; its fields are written with the report.
    doc_.content.textFile.emplace();
    doc_.content.textFile->path = path;
    return true;
}
// Across first; the report keeps its paper (no printer's papers are asked
// for while a definition is read).
bool ModelScriptHost::applyLabelStock(const std::string& name) { return ApplyLabelStock(doc_, name, false); }

int ModelScriptHost::measureTenths(std::string_view text, int) {
    // Counts characters at the report's pitch and rounds up, leaving the point size aside: 7
    // characters at pitch 12 are (70 + 11) / 12 = 6 tenths. An empty text gives 0, which place
    // replaces.
    const int pitch = doc_.CharsPerInch();
    return static_cast<int>((text.size() * 10 + static_cast<std::size_t>(pitch) - 1) / static_cast<std::size_t>(pitch));
}

void ModelScriptHost::finish() { model_.BuildEvaluationOrder(); }

}  // namespace kz::doc

namespace kz {

// Reads the definition whose path is kept in the wizard script slot. The caller provides the host
// and may pass null when it does not need the result.
Outcome CKzDoc::ReadReportScript(kz::doc::ScriptHost& host, kz::doc::ScriptResult* result) {
    // The slot names the file as names are kept (ANSI).
    return kz::doc::ReadReportScript(*this, kz::files::resolvePath(paths.get(kz::kPathWizardScript)), host, result);
}

}  // namespace kz
