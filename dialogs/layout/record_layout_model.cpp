/*
 * Converts between the report's stored record layout and the texts, switches and choices of a
 * dialog. start() reads the report into values, chooseStock() alters only those values, and
 * apply() runs check() and then writes to the report. Measures are whole hundredths of the
 * report's unit, and the parse and format functions here turn them from and into text. A stock
 * number counts from 1, with 0 for measures of the user's own.
 */
#include "dialogs/layout/record_layout_model.h"

#include <algorithm>
#include <cstdio>

#include "document/kz_doc.h"
#include "model/composite.h"
#include "platform/printers/paper_sizes.h"

namespace kz::layout {

namespace {

constexpr unsigned kStrInvalidValue = 647, kStrMaxWidthInches = 601, kStrMaxWidthCm = 652;
constexpr unsigned kStrMaxHeightInches = 707, kStrMaxHeightCm = 686, kStrInvalidCopies = 644;
constexpr int kIdColumns = 203, kIdWidth = 205, kIdHeight = 207, kIdCopies = 218, kIdCopiesField = 209;
constexpr int kMaxMeasure = 10000;  // 100.00 of the unit

// The formatting switches in box order: stored as 1 when the box is cleared.
constexpr std::array<std::size_t, 5> kFormattingWords = {kRsCompressLines, kRsSuppressRecordLines, kRsSemicolonNewLine,
                                                         kRsSummaryHeadersFooters, kRsBreakRecordArea};

// Spaces are skipped wherever they stand, a sign or a point refuses the text, and text without a
// digit gives nothing. The value is held at 100000, so a long row of digits can't overflow.
std::optional<int> parseCount(const std::string& text) {
    long value = 0;
    bool digits = false;
    for (char c : text) {
        if (c == ' ') continue;
        if (c < '0' || c > '9') return std::nullopt;
        digits = true;
        value = std::min(value * 10 + (c - '0'), 100000L);
    }
    if (!digits) return std::nullopt;
    return static_cast<int>(value);
}

// Every paper the page codes name: the sheets a label stock may ask for.
std::vector<printers::PaperSize> knownPapers() {
    std::vector<printers::PaperSize> papers;
    for (int code = 1; code <= 68; ++code)
        if (const auto p = printers::paperOfCode(code)) papers.push_back(*p);
    return papers;
}

}  // namespace

// Point and comma both serve as the decimal character, once. "3,5" gives 350, and "2.999" gives
// 299, as digits past the second are dropped without rounding. The whole part is held at 1000000,
// so the result fits an int.
std::optional<int> parseHundredths(const std::string& text) {
    long whole = 0, fraction = 0;
    int fractionDigits = 0;
    bool point = false, digits = false;
    for (char c : text) {
        if (c == ' ') continue;
        if ((c == '.' || c == ',') && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            if (!point)
                whole = std::min(whole * 10 + (c - '0'), 1000000L);
            else if (fractionDigits < 2)
                fraction = fraction * 10 + (c - '0'), ++fractionDigits;
        } else {
            return std::nullopt;
        }
    }
    if (!digits) return std::nullopt;
    for (; fractionDigits < 2; ++fractionDigits) fraction *= 10;
    return static_cast<int>(whole * 100 + fraction);
}

std::string formatHundredths(int value, char decimal) {
    char text[32];
    std::snprintf(text, sizeof text, "%d%c%02d", value / 100, decimal, value % 100);
    return text;
}

// A stored 0 would end the formatted text at the decimal place, so a point is used instead.
char reportDecimal(const CKzDoc& doc) {
    const auto decimal = static_cast<char>(doc.Content().formats.decimal);
    return decimal ? decimal : '.';
}

// Nothing means the text should stay: it is unreadable or already at the limit. With lowest 10,
// 0.15 stepped down gives 0.10, not 0.05; 99.95 stepped up gives 99.99, the most check() accepts.
std::optional<std::string> stepMeasure(const std::string& text, int direction, int lowest) {
    constexpr int kStep = 10, kHighest = 9999;
    const std::optional<int> value = parseHundredths(text);
    if (!value) return std::nullopt;
    // The stepped value keeps the decimal character it was typed with.
    const char decimal = text.find(',') != std::string::npos ? ',' : '.';
    if (direction > 0) {
        if (*value >= kHighest) return std::nullopt;
        return formatHundredths(std::min(std::max(*value + kStep, lowest), kHighest), decimal);
    }
    if (*value <= lowest) return std::nullopt;
    return formatHundredths(std::max(*value - kStep, lowest), decimal);
}

RecordLayoutModel::RecordLayoutModel(CKzDoc& doc, std::vector<doc::LabelStock> stocks)
    : doc_(doc), stocks_(std::move(stocks)), metric_(doc.measuringSystem != 1) {}

RecordLayoutValues RecordLayoutModel::start() const {
    const ReportSettings& w = doc_.settings;
    RecordLayoutValues v;
    v.orderDown = doc::IsLabelOrderDown(doc_);
    // The column count is stored in two places: directly when records run down, and less one when
    // they run across, where a stored 2 means 3 columns.
    v.columns = std::to_string(v.orderDown ? std::max(w[kRsColumnsAcross], 1) : w[kRsRecordsAcrossMinus1] + 1);
    v.width = formatHundredths(std::max(w[kRsRecordWidth], 0), reportDecimal(doc_));
    v.height = formatHundredths(std::max(w[kRsRecordHeight], 0), reportDecimal(doc_));
    // A stock name that is not in the list leaves v.stock at 0, so the report's measures count as
    // the user's own.
    for (std::size_t i = 0; i < stocks_.size(); ++i)
        if (!doc_.labelStockName.empty() && stocks_[i].name == doc_.labelStockName) v.stock = static_cast<int>(i) + 1;
    const std::uint16_t field = doc_.content.page.recordCopiesField;
    v.copiesByField = field != 0xFFFF;
    v.copiesField = v.copiesByField ? field : -1;
    v.copies = std::to_string(std::max(w[kRsRecordCopies], 1));
    // The box is the reverse of the stored word: 0 shows as checked, and apply() turns it back.
    for (std::size_t i = 0; i < kFormattingWords.size(); ++i) v.formatting[i] = w[kFormattingWords[i]] == 0;
    v.printRecords = std::clamp(w[kRsDeletedSelection], 0, 2);
    return v;
}

void RecordLayoutModel::chooseStock(RecordLayoutValues& v, int stock) const {
    v.stock = stock;
    if (stock <= 0 || stock > static_cast<int>(stocks_.size())) {
        v.stock = 0;
        return;
    }
    // A copy is converted, because describe() and apply() pass on the stock with the measures it
    // was read with.
    doc::LabelStock s = stocks_[static_cast<std::size_t>(stock - 1)];
    doc::ConvertLabelMeasures(s, !metric_, doc_.CharsPerInch());
    v.orderDown = false;
    v.columns = std::to_string(s.across);
    v.width = formatHundredths(s.recordWidth, reportDecimal(doc_));
    v.height = formatHundredths(s.recordHeight, reportDecimal(doc_));
}

std::string RecordLayoutModel::describe(int stock) const {
    if (stock <= 0 || stock > static_cast<int>(stocks_.size())) return {};
    return doc::DescribeLabelStock(stocks_[static_cast<std::size_t>(stock - 1)]);
}

// The first fault found is returned, with the control to focus. A label stock skips the measures,
// as apply() then takes them from the stock and not from the texts.
std::optional<LayoutRefusal> RecordLayoutModel::check(const RecordLayoutValues& v) const {
    if (v.stock == 0) {
        const std::optional<int> columns = parseCount(v.columns);
        if (!columns || *columns <= 0) return LayoutRefusal{kStrInvalidValue, kIdColumns};
        const std::optional<int> width = parseHundredths(v.width);
        if (!width || *width <= 0) return LayoutRefusal{kStrInvalidValue, kIdWidth};
        if (*width >= kMaxMeasure) return LayoutRefusal{metric_ ? kStrMaxWidthCm : kStrMaxWidthInches, kIdWidth};
        // Unlike the width, a height of 0 is accepted; 99.99 is the highest for both, since 100.00
        // is refused.
        const std::optional<int> height = parseHundredths(v.height);
        if (!height) return LayoutRefusal{kStrInvalidValue, kIdHeight};
        if (*height >= kMaxMeasure) return LayoutRefusal{metric_ ? kStrMaxHeightCm : kStrMaxHeightInches, kIdHeight};
    }
    if (!v.copiesByField) {
        const std::optional<int> copies = parseCount(v.copies);
        if (!copies || *copies <= 0) return LayoutRefusal{kStrInvalidValue, kIdCopies};
    } else {
        const CKzComposite* model = doc_.RecordModel();
        if (v.copiesField < 0 || !model || !doc::isPlainNumericField(*model, v.copiesField))
            return LayoutRefusal{kStrInvalidCopies, kIdCopiesField};
    }
    return std::nullopt;
}

std::optional<LayoutRefusal> RecordLayoutModel::apply(const RecordLayoutValues& v) {
    if (std::optional<LayoutRefusal> refused = check(v)) return refused;
    // Kept to compare at the end: changed_ tells of a real difference, not merely of an OK.
    const ReportSettings before = doc_.settings;
    const std::uint16_t copiesFieldBefore = doc_.content.page.recordCopiesField;
    const std::string stockBefore = doc_.labelStockName;
    ReportSettings& w = doc_.settings;
    if (v.stock > 0 && v.stock <= static_cast<int>(stocks_.size())) {
        doc::ApplyLabelStock(doc_, stocks_[static_cast<std::size_t>(v.stock - 1)], v.orderDown, knownPapers());
    } else {
        // Checked above: only now is the stock's name let go.
        doc_.labelStockName.clear();
        doc::SetRecordsAcross(doc_, v.orderDown, parseCount(v.columns).value_or(1));
        w[kRsRecordWidth] = parseHundredths(v.width).value_or(0);
        w[kRsRecordHeight] = parseHundredths(v.height).value_or(0);
    }
    if (v.copiesByField) {
        // kRsRecordCopies keeps its old number while a field gives the copies, and start() reads
        // that number again.
        doc_.content.page.recordCopiesField = static_cast<std::uint16_t>(v.copiesField);
    } else {
        doc_.content.page.recordCopiesField = 0xFFFF;
        w[kRsRecordCopies] = parseCount(v.copies).value_or(1);
    }
    for (std::size_t i = 0; i < kFormattingWords.size(); ++i) w[kFormattingWords[i]] = v.formatting[i] ? 0 : 1;
    w[kRsDeletedSelection] = std::clamp(v.printRecords, 0, 2);
    if (CKzComposite* model = doc_.RecordModel()) {
        // The choice 0 reads undeleted records only, 1 deleted only, and 2 both.
        model->engine.readDeleted = w[kRsDeletedSelection] != 0;
        model->engine.readUndeleted = w[kRsDeletedSelection] != 1;
    }
    // Another choice of records makes the sorted records of the last run stale.
    if (w[kRsDeletedSelection] != before[kRsDeletedSelection]) doc_.DiscardSortFile();
    changed_ = before.word != w.word || copiesFieldBefore != doc_.content.page.recordCopiesField ||
               stockBefore != doc_.labelStockName;
    if (changed_) {
        doc_.modified = true;
        // Called only after the settings above are written, so the layout is worked out from the
        // new values.
        doc_.UpdatePageLayout();
    }
    return std::nullopt;
}

}  // namespace kz::layout
