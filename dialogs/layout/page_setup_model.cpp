/*
 * Turns the report's page settings into dialog values and back, with the checks in between.
 * start() reads the report, check() tests a set of values without changing anything, and apply()
 * runs that check, writes the settings and updates the layout if something differs. Margins are
 * kept in hundredths of the report's unit while paper sizes are in tenths of a millimetre, so the
 * two meet only through tenthsOfMm().
 */
#include "dialogs/layout/page_setup_model.h"

#include <algorithm>

#include "document/kz_doc.h"
#include "platform/printers/paper_sizes.h"

namespace kz::layout {

namespace {

constexpr unsigned kStrInvalidValue = 647, kStrMarginsTooTall = 762, kStrMarginsTooWide = 763;

}  // namespace

int tenthsOfMm(int hundredths, bool metric) {
    // A hundredth of a centimetre is a tenth of a millimetre.
    return metric ? hundredths : (hundredths * 254 + 50) / 100;
}

PageSetupModel::PageSetupModel(CKzDoc& doc, PaperList papers)
    : doc_(doc), papers_(std::move(papers)), metric_(doc.measuringSystem != 1) {}

PageSetupValues PageSetupModel::start() const {
    const ReportSettings& w = doc_.settings;
    PageSetupValues v;
    const char decimal = reportDecimal(doc_);
    v.landscape = w[kRsLandscape] != 0;
    // A negative stored margin is shown as zero.
    v.top = formatHundredths(std::max(w[kRsTopMargin], 0), decimal);
    v.bottom = formatHundredths(std::max(w[kRsBottomMargin], 0), decimal);
    v.left = formatHundredths(std::max(w[kRsLeftMargin], 0), decimal);
    v.right = formatHundredths(std::max(w[kRsRightMargin], 0), decimal);
    // Without a paper list there is nothing to match, and the default position stays.
    if (papers_.lines().empty()) return v;
    const int width = w[kRsPageWidth], length = w[kRsPageLength];
    const int code = printers::paperCodeOfSize(width, length);
    if (code != 0 && papers_.contains(code)) {
        v.paper = papers_.PaperIndex(code);
        return v;
    }
    // A paper the codes do not know (the user-defined one) by its size.
    v.paper = 0;
    for (std::size_t i = 0; i < papers_.lines().size(); ++i) {
        const PaperLine& l = papers_.lines()[i];
        // A difference of up to 10 tenths, one millimetre, still counts as the same paper. Lines
        // without a width are passed over, the first match wins, and if none fits the list opens
        // on its first line.
        if (l.width > 0 && std::abs(l.width - width) <= 10 && std::abs(l.length - length) <= 10) {
            v.paper = static_cast<int>(i);
            break;
        }
    }
    return v;
}

// Falls back to the report's present size when the chosen line has none, so the margins can be
// checked in either case.
std::pair<int, int> PageSetupModel::paperSize(const PageSetupValues& v) const {
    if (const auto size = papers_.sizeOf(v.paper)) return *size;
    return {doc_.settings[kRsPageWidth], doc_.settings[kRsPageLength]};
}

std::optional<LayoutRefusal> PageSetupModel::check(const PageSetupValues& v) const {
    const std::pair<const std::string*, int> margins[] = {
        {&v.top, kIdTopMargin}, {&v.bottom, kIdBottomMargin}, {&v.left, kIdLeftMargin}, {&v.right, kIdRightMargin}};
    // All four margins must be readable before the sums below, which use the parsed values without
    // testing them again.
    for (const auto& [text, id] : margins)
        if (!parseHundredths(*text)) return LayoutRefusal{kStrInvalidValue, id};
    auto [width, length] = paperSize(v);
    // Sizes are given for upright paper, so landscape exchanges the sides before the margins are
    // compared.
    if (v.landscape) std::swap(width, length);
    const auto sum = [this](const std::string& a, const std::string& b) {
        return tenthsOfMm(*parseHundredths(a), metric_) + tenthsOfMm(*parseHundredths(b), metric_);
    };
    // Equality is refused too, since it leaves no room to print: on paper 2100 by 2970 in
    // landscape, margins of 10.00 and 11.00 cm add up to the whole 2100.
    if (sum(v.top, v.bottom) >= length) return LayoutRefusal{kStrMarginsTooTall, kIdTopMargin};
    if (sum(v.left, v.right) >= width) return LayoutRefusal{kStrMarginsTooWide, kIdLeftMargin};
    return std::nullopt;
}

std::optional<LayoutRefusal> PageSetupModel::apply(const PageSetupValues& v) {
    if (std::optional<LayoutRefusal> refused = check(v)) return refused;
    const ReportSettings before = doc_.settings;
    const std::string paperNameBefore = doc_.content.paperName;
    // start() reads the settings, so the opening line has to be found before they are overwritten
    // below.
    const int openedOn = start().paper;
    ReportSettings& w = doc_.settings;
    w[kRsTopMargin] = *parseHundredths(v.top);
    w[kRsBottomMargin] = *parseHundredths(v.bottom);
    w[kRsLeftMargin] = *parseHundredths(v.left);
    w[kRsRightMargin] = *parseHundredths(v.right);
    w[kRsLandscape] = v.landscape ? 1 : 0;
    if (v.paper >= 0 && v.paper < static_cast<int>(papers_.lines().size())) {
        // The paper is kept portrait, by its size.
        if (const auto size = papers_.sizeOf(v.paper)) {
            // The smaller side is stored as the width whichever way round the list gives it; the
            // turning is kept in the landscape setting alone.
            w[kRsPageWidth] = std::min(size->first, size->second);
            w[kRsPageLength] = std::max(size->first, size->second);
        }
        // Its name goes with a paper chosen here; the paper the report
        // already had keeps the name it had, or none, so that OK on an
        // unchanged page leaves the report as it was.
        const bool otherPaper =
            v.paper != openedOn || w[kRsPageWidth] != before[kRsPageWidth] || w[kRsPageLength] != before[kRsPageLength];
        const std::string& name = papers_.lines()[static_cast<std::size_t>(v.paper)].name;
        if (otherPaper && !name.empty()) doc_.content.paperName = name;
    }
    // The complete settings are compared with the copy taken above, so rewriting equal values does
    // not mark the report as modified or start a new layout.
    changed_ = before.word != w.word || paperNameBefore != doc_.content.paperName;
    if (changed_) {
        doc_.modified = true;
        doc_.UpdatePageLayout();
    }
    return std::nullopt;
}

}  // namespace kz::layout
