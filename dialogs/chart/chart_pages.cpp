// Which pages a chart type shows and the Type and style pages' codes.
#include "dialogs/chart/chart_pages.h"

namespace kz::chartsheet {

using namespace kz::chart;

// Maps chart types to sheet pages and converts between settings, button positions and codes. A
// sheet opens with the page list for its stored type code; once the Type page is left, the list
// for the type index replaces it. Both lists share the style page table and end with the same
// three pages. Type changes go through setTypeCode, which followThreeD wraps to keep the style.
const char* pageTemplate(ChartPage page) {
    switch (page) {
    case ChartPage::Type: return "937";
    case ChartPage::BarStyle: return "932";
    case ChartPage::PieStyle: return "933";
    case ChartPage::LineStyle: return "934";
    case ChartPage::AreaStyle: return "935";
    case ChartPage::ScatterStyle: return "936";
    case ChartPage::OhlcStyle: return "941";
    case ChartPage::BubbleStyle: return "942";
    case ChartPage::Data: return "939";
    case ChartPage::ScatterData: return "955";
    case ChartPage::OhlcData: return "954";
    case ChartPage::BubbleData: return "956";
    case ChartPage::Text: return "938";
    case ChartPage::Options: return "940";
    case ChartPage::Font: return "953";
    }
    return "";
}

namespace {

constexpr ChartPage kStylePages[] = {ChartPage::BarStyle,   ChartPage::PieStyle,     ChartPage::LineStyle,
                                     ChartPage::AreaStyle,  ChartPage::ScatterStyle, ChartPage::OhlcStyle,
                                     ChartPage::BubbleStyle};

std::vector<ChartPage> withCommonPages(std::vector<ChartPage> pages) {
    for (ChartPage p : {ChartPage::Text, ChartPage::Options, ChartPage::Font}) pages.push_back(p);
    return pages;
}

}  // namespace

int typeIndexOfChartType(int chartType, int current) {
    switch (chartType) {
    case kGraphBar:
    case kGraphBar3D: return 0;
    case kGraphPie:
    case kGraphPie3D: return 1;
    case kGraphLine:
    case kGraphLine3D: return 2;
    case kGraphArea:
    case kGraphArea3D: return 3;
    case kGraphScatter: return 4;
    case kGraphHighLowClose: return 5;
    case kGraphBubble: return 6;
    default: return current;
    }
}

std::vector<ChartPage> pagesForChartType(int chartType) {
    std::vector<ChartPage> pages{ChartPage::Type};
    // Passing -1 as the current choice makes an unknown code recognisable, and no style page is
    // added for it.
    const int index = typeIndexOfChartType(chartType, -1);
    if (index >= 0) pages.push_back(kStylePages[index]);
    // The plain Data page is used here for every code, even scatter; pagesForTypeIndex is what
    // picks the special data pages for 4 to 6.
    pages.push_back(ChartPage::Data);
    return withCommonPages(std::move(pages));
}

std::vector<ChartPage> pagesForTypeIndex(int typeIndex) {
    std::vector<ChartPage> pages{ChartPage::Type};
    if (typeIndex >= 0 && typeIndex <= 6) pages.push_back(kStylePages[typeIndex]);
    pages.push_back(typeIndex == 4   ? ChartPage::ScatterData
                    : typeIndex == 5 ? ChartPage::OhlcData
                    : typeIndex == 6 ? ChartPage::BubbleData
                                     : ChartPage::Data);
    return withCommonPages(std::move(pages));
}

void setTypeCode(CChartData& s) {
    if (s.typeIndex < 0 || s.typeIndex > 6) return;
    s.chooseType(static_cast<ChartTypeChoice>(s.typeIndex), s.threeD != 0);
}

void followThreeD(CChartData& s) {
    if (s.typeIndex < 0 || s.typeIndex > 3) return;
    // setTypeCode also sets the type's default style, so without this copy a click on the 3-D box
    // would undo the chosen style.
    const int style = s.chartStyle;
    setTypeCode(s);
    s.chartStyle = style;
}

void chooseTypeButton(CChartData& s, int typeIndex) {
    s.typeIndex = typeIndex;
    setTypeCode(s);
}

// Styles 1 to 4 are positions 0 to 3. Any other style, say 9, becomes position 0, which converts
// back to 1.
int barStylePosition(int chartStyle) { return chartStyle >= 1 && chartStyle <= 4 ? chartStyle - 1 : 0; }
int barStyleOfPosition(int position) { return position >= 0 && position <= 3 ? position + 1 : 1; }

// Styles other than 2 and 3 share position 0, which converts back to 5, so a style of 4 does not
// survive the round trip.
int areaStylePosition(int chartStyle) { return chartStyle == 2 ? 1 : chartStyle == 3 ? 2 : 0; }
int areaStyleOfPosition(int position) {
    static constexpr int kStyles[] = {5, 2, 3};
    return position >= 0 && position <= 2 ? kStyles[position] : -1;
}

// The connecting-lines bit is inverted: it is set when the lines are off. Labels on, no lines,
// plain colours and percent values give 0x4000 | 0x1800 = 0x5800.
int pieStyleFlags(const CChartData& s) {
    return (s.pieLabelsOff ? 1 : 0) | (s.pieConnectingLines ? 0 : 0x4000) | (s.pieColoredAsSlices ? 0x2000 : 0) |
           (s.piePercentValues ? 0x1800 : 0);
}

}  // namespace kz::chartsheet
