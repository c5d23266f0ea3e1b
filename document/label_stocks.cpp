/*
 * Turns one line of the label definitions file into a LabelStock and writes that stock into a
 * report's page settings. Text is split into ten items, each is checked and scaled to a whole
 * number, and one bad item rejects the whole stock. Reading by name and listing the section both
 * go through parseLabelStock, so they accept the same values. Applying a stock first converts its
 * measures to the report's unit, then sets record order, sizes and margins, and last adjusts paper
 * or margins by kind. The path of the definitions file is the one piece of state shared by all
 * callers.
 */
#include "document/label_stocks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "document/kz_doc.h"
#include "document/measure.h"
#include "platform/profile/profile.h"
#include "platform/strings/message_text.h"
#include "services/text_helpers.h"
#include "services/work_blocks.h"

namespace kz::doc {

namespace {

// The texts of the list line.
enum LabelStringId : unsigned {
    kStrAcross = 1096,
    kStrDown = 1097,
    kStrMini = 1098,
    kStrPin = 1099,
    kStrUser = 1100,
    kStrInchUnit = 2072,
    kStrCentimetreUnit = 2073,
    kStrLetter = 2233,
    kStrA4 = 2236,
};

// The settings word of the label order: 1 down each column first.
constexpr std::size_t kOrderDownWord = 27;

// Longer text is cut to these limits, not refused: 25 characters for an item, 15 for a stock name,
// 74 for a whole value.
constexpr std::size_t kItemChars = 25;
constexpr std::size_t kNameChars = 15;
constexpr std::size_t kValueChars = 74;
constexpr std::uint16_t kMeasureCap = 9999;

// Both tests take an unsigned char, because a signed char would make bytes above 127 negative and
// so count them as below 33. A comma passes neither test, so skipping leading characters never
// runs past an empty item.
bool skippedBefore(unsigned char c) { return c < 33 || c == '=' || c > 165; }
bool cutAfter(unsigned char c) { return c < '!' || c == ';' || c > 165; }

// Splits the value into its ten items as the file's syntax reads them.
std::optional<std::vector<std::string>> splitItems(std::string_view value) {
    std::vector<std::string> items;
    std::size_t pos = 0;
    for (int i = 0; i < 10; ++i) {
        while (pos < value.size() && skippedBefore(static_cast<unsigned char>(value[pos]))) ++pos;
        std::size_t end = value.find(',', pos);
        // Only the tenth item may end without a comma. If a comma does follow it, the text after
        // that comma is ignored.
        if (end == std::string_view::npos) {
            if (i < 9) return std::nullopt;  // a comma is missing
            end = value.size();
        }
        std::string item(value.substr(pos, std::min(end - pos, kItemChars)));
        // The kind is read by its first letter; every other item loses its
        // trailing blanks, tabs and semicolons (never its first character).
        if (i != 1)
            while (item.size() > 1 && cutAfter(static_cast<unsigned char>(item.back()))) item.pop_back();
        items.push_back(std::move(item));
        pos = end + 1;
    }
    return items;
}

// A number of digits with at most one point, times 10^scale, rounded half
// up and capped; an empty item is 0. Nothing when it is not such a number.
std::optional<std::uint32_t> readScaled(const std::string& item, int scale, std::uint32_t cap) {
    if (item.empty()) return 0u;
    // Only the first point splits the number, so a second one lands in the fraction and fails the
    // digit test. With scale 2, "2.625" gives 2, then 26, then 262, and the next digit 5 rounds it
    // up to 263.
    const std::size_t point = item.find('.');
    const std::string whole = item.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string() : item.substr(point + 1);
    const auto digits = [](const std::string& s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(whole) || !digits(fraction)) return std::nullopt;  // a second point or another character
    std::uint64_t value = 0;
    for (char c : whole) {
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Stopping at the cap keeps a long row of digits from overflowing. The digit test has
        // already run, so a malformed number is still refused and not capped.
        if (value > cap) return cap;
    }
    // Missing fraction digits count as zeros, so "8.5" with scale 2 becomes 850.
    for (int i = 0; i < scale; ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        value = value * 10 + (at < fraction.size() ? static_cast<std::uint64_t>(fraction[at] - '0') : 0);
    }
    if (static_cast<std::size_t>(scale) < fraction.size() && fraction[static_cast<std::size_t>(scale)] >= '5') ++value;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, cap));
}

// An empty item or 0 becomes 1, and a count above the limit becomes the limit. Only an item that
// is not a number gives nothing.
std::optional<std::uint16_t> readCount(const std::string& item, std::uint16_t most) {
    const auto n = readScaled(item, 0, most);
    if (!n) return std::nullopt;
    return static_cast<std::uint16_t>(std::clamp<std::uint32_t>(*n, 1, most));
}

unsigned kindText(LabelKind kind) {
    switch (kind) {
    case LabelKind::Letter: return kStrLetter;
    case LabelKind::A4: return kStrA4;
    case LabelKind::PinFeed: return kStrPin;
    case LabelKind::Mini: return kStrMini;
    case LabelKind::User: break;
    }
    return kStrUser;
}

// The default file arguments in the header are evaluated at each call, so a path set later applies
// to every following call that names no file.
std::string& labelsFile() {
    static std::string path = "kzlabels.ini";
    return path;
}

}  // namespace

const std::string& labelsFilePath() { return labelsFile(); }
void setLabelsFilePath(std::string path) { labelsFile() = std::move(path); }

std::optional<LabelStock> parseLabelStock(std::string_view name, std::string_view value) {
    if (value.empty()) return std::nullopt;
    const auto items = splitItems(value.substr(0, std::min(value.size(), kValueChars)));
    if (!items) return std::nullopt;
    const std::vector<std::string>& it = *items;
    LabelStock s;
    s.name = std::string(name.substr(0, std::min(name.size(), kNameChars)));
    s.description = it[0];
    if (it[1].empty()) return std::nullopt;
    // The position of a letter here is the value of its LabelKind, so the string and the enum must
    // keep the same order. Lower-case letters are accepted too.
    static constexpr std::string_view kKinds = "ULAPM";
    const auto kind = kKinds.find(static_cast<char>(std::toupper(static_cast<unsigned char>(it[1][0]))));
    if (kind == std::string_view::npos) return std::nullopt;
    s.kind = static_cast<LabelKind>(kind);
    // A4 stocks are in millimetres, kept in tenths; the others in inches,
    // kept in hundredths.
    const int scale = s.kind == LabelKind::A4 ? 1 : 2;
    // Indexed by item number minus two. The two null slots stand for across and down, which the
    // loop handles as counts before it reaches the table.
    std::uint16_t* measures[] = {&s.height,    &s.width,      nullptr,        nullptr,
                                 &s.topMargin, &s.sideMargin, &s.recordWidth, &s.recordHeight};
    for (std::size_t i = 0; i < 8; ++i) {
        const std::string& item = it[i + 2];
        if (i == 2 || i == 3) {
            const auto n = readCount(item, i == 2 ? 99 : 999);
            if (!n) return std::nullopt;
            (i == 2 ? s.across : s.down) = *n;
            continue;
        }
        const auto m = readScaled(item, scale, kMeasureCap);
        if (!m) return std::nullopt;
        *measures[i] = static_cast<std::uint16_t>(*m);
    }
    return s;
}

// An empty value is refused by parseLabelStock, so it gives no stock.
std::optional<LabelStock> ReadLabelStock(std::string_view name, const std::string& file) {
    const std::string value = profile::getString(file, "Labels", name, {}, kValueChars + 1);
    return parseLabelStock(name, value);
}

std::vector<LabelStock> ReadLabelStocks(const std::string& file) {
    std::vector<LabelStock> stocks;
    // An entry that does not parse is left out and does not stop the others from being listed.
    for (const auto& [key, value] : profile::sectionEntries(file, "Labels"))
        if (auto s = parseLabelStock(key, value.substr(0, std::min(value.size(), kValueChars)))) stocks.push_back(*s);
    return stocks;
}

// Expects measures still in the stock's own unit, since the unit text follows the kind. Two
// decimals suit both: 2100 tenths of a millimetre reads as 21.00 centimetres, and 263 hundredths
// of an inch as 2.63.
std::string DescribeLabelStock(const LabelStock& s) {
    const bool metric = s.kind == LabelKind::A4;
    char detail[160];
    std::snprintf(detail, sizeof detail, " (%s, %d %s, %d %s, %s x %s %s)", messageText(kindText(s.kind)).c_str(),
                  s.across, messageText(kStrAcross).c_str(), s.down, messageText(kStrDown).c_str(),
                  formatFixed(s.width, 2).c_str(), formatFixed(s.height, 2).c_str(),
                  messageText(metric ? kStrCentimetreUnit : kStrInchUnit).c_str());
    std::string line = s.description;
    // A parsed description has at most 25 characters and the detail at most 159, so the limit
    // matters only for descriptions set some other way.
    if (line.size() + std::char_traits<char>::length(detail) < 334) line += detail;
    return line;
}

// Must run once per stock: the kind stays the same, so a second call would take the converted
// numbers for the original unit. Across and down are counts and are left alone.
void ConvertLabelMeasures(LabelStock& s, bool reportInInches, int pitch) {
    const int from = s.kind == LabelKind::A4 ? 2 : 1;
    const int to = reportInInches ? 1 : 2;
    for (std::uint16_t* m : {&s.height, &s.width, &s.topMargin, &s.sideMargin, &s.recordWidth, &s.recordHeight})
        *m = convertHorzMeasure(*m, to, from, pitch, false);
}

bool SelectPaperBySize(CKzDoc& doc, int height, int width, const std::vector<printers::PaperSize>& papers) {
    for (const printers::PaperSize& p : papers) {
        // Both sides must be within 3 tenths, and the sides are not swapped to find a match. The
        // paper's own size is stored, not the size asked for.
        if (std::abs(p.lengthTenthsMm - height) > 3 || std::abs(p.widthTenthsMm - width) > 3) continue;
        doc.settings[kRsPageLength] = p.lengthTenthsMm;
        doc.settings[kRsPageWidth] = p.widthTenthsMm;
        return true;
    }
    return false;
}

void SetRecordsAcross(CKzDoc& doc, bool orderDown, int across) {
    // Down first: one record a line, the page in columns; across first:
    // the records side by side in one column.
    doc.settings[kOrderDownWord] = orderDown ? 1 : 0;
    // For 3 records across, down first stores 0 here and 3 columns, while across first stores 2
    // here and 1 column. The lower bound keeps an across of 0 from storing -1.
    doc.settings[kRsRecordsAcrossMinus1] = orderDown ? 0 : std::max(across, 1) - 1;
    doc.settings[kRsColumnsAcross] = orderDown ? across : 1;
}

bool IsLabelOrderDown(const CKzDoc& doc) { return doc.settings[kOrderDownWord] == 1; }

// The stock is taken by value, so the conversion leaves the caller's record in its own unit.
void ApplyLabelStock(CKzDoc& doc, LabelStock s, bool orderDown, const std::vector<printers::PaperSize>& papers) {
    doc.labelStockName = s.name;
    ConvertLabelMeasures(s, doc.measuringSystem == 1, doc.CharsPerInch());
    SetRecordsAcross(doc, orderDown, s.across);
    doc.settings[kRsRecordWidth] = s.recordWidth;
    doc.settings[kRsRecordHeight] = s.recordHeight;
    doc.settings[kRsLeftMargin] = doc.settings[kRsRightMargin] = s.sideMargin;
    doc.settings[kRsTopMargin] = doc.settings[kRsBottomMargin] = s.topMargin;
    doc.settings[kRsLandscape] = 0;
    switch (s.kind) {
    // The result is not needed: when no paper matches, the report keeps its page size and the rest
    // of the stock still applies.
    case LabelKind::Letter: SelectPaperBySize(doc, 2794, 2159, papers); break;
    case LabelKind::A4: SelectPaperBySize(doc, 2970, 2100, papers); break;
    case LabelKind::PinFeed: {
        // The labels centred on the form; a stock whose labels are wider
        // than its form gets no margin rather than a negative one.
        const int vertical = (s.recordHeight - s.height) / 2;
        // Here sideMargin is the form's width, so the left and right margins set above are
        // replaced. A form of 950 with 2 across, record width 450 and label width 400 leaves 950 -
        // 450 - 400 = 100, or 50 on each side.
        const int horizontal = (s.sideMargin - (s.across - 1) * s.recordWidth - s.width) / 2;
        doc.settings[kRsTopMargin] = doc.settings[kRsBottomMargin] = std::max(0, vertical);
        doc.settings[kRsLeftMargin] = doc.settings[kRsRightMargin] = std::max(0, horizontal);
        break;
    }
    case LabelKind::User:
    case LabelKind::Mini: break;
    }
}

bool ApplyLabelStock(CKzDoc& doc, std::string_view name, bool orderDown, const std::vector<printers::PaperSize>& papers,
                     const std::string& file) {
    if (name.empty()) {
        doc.labelStockName.clear();
        return false;
    }
    const auto stock = ReadLabelStock(name, file);
    // Returning before anything is written leaves the report with its former stock name and
    // settings.
    if (!stock) return false;
    ApplyLabelStock(doc, *stock, orderDown, papers);
    return true;
}

}  // namespace kz::doc
