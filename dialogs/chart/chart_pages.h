#pragma once
// The pages of the chart sheet and the rules that tie them to the chart's
// type: which style and data pages a type shows, the Type page's derived
// type and style codes, the style pages' button positions and the pie
// label bits. Plain C++ over the sheet's settings.
#include <vector>

#include "chart/chart_data.h"

namespace kz::chartsheet {

enum class ChartPage {
    Type,
    BarStyle,
    PieStyle,
    LineStyle,
    AreaStyle,
    ScatterStyle,
    OhlcStyle,
    BubbleStyle,
    Data,
    ScatterData,
    OhlcData,
    BubbleData,
    Text,
    Options,
    Font,
};

// The page's template name ("937" the Type page...).
const char* pageTemplate(ChartPage page);

// The pages of a sheet opened on a chart of this type code: Type, the style
// page of the code (none for a code no page names), Data, Text, Options, Font.
std::vector<ChartPage> pagesForChartType(int chartType);
// The pages after the Type page is left with this choice (0 Bar ... 6 Bubble).
std::vector<ChartPage> pagesForTypeIndex(int typeIndex);

// The Type page's choice for a type code; other codes leave current.
int typeIndexOfChartType(int chartType, int current);
// SetTypeCode: the type code and default style of the Type page's choice
// and the 3-D box; a choice out of range changes nothing.
void setTypeCode(chart::CChartData& s);
// The 3-D or a grid box clicked: the type code follows the 3-D box for the
// first four choices; the style stays.
void followThreeD(chart::CChartData& s);
// The Type page's choice: typeIndex and its codes.
void chooseTypeButton(chart::CChartData& s, int typeIndex);
// The grid-line boxes apply to every choice but Pie.
inline bool gridLinesApply(const chart::CChartData& s) { return s.typeIndex != 1; }

// Style button positions: of the bar page (Simple, Stacked, Stacked
// Percentage, Stacked Floating) and of the area page (Absolute, Stacked,
// Stacked Percentage), from a style code and back.
int barStylePosition(int chartStyle);
int barStyleOfPosition(int position);
int areaStylePosition(int chartStyle);
// -1 for a position no button has (the style is left).
int areaStyleOfPosition(int position);

// The pie page's four boxes into the style bits: 1 labels off, 0x4000 no
// connecting lines, 0x2000 coloured as slices, 0x1800 percent values.
int pieStyleFlags(const chart::CChartData& s);

}  // namespace kz::chartsheet
