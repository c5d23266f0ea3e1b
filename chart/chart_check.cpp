// Chart check codes, their texts and the band levels.
#include "chart/chart_check.h"

#include "services/res_text.h"

namespace kz::chart {

// Turns check codes into string-table ids and a refusal message, and band codes into group levels.
unsigned chartCheckText(ChartCheck code) {
    const int c = static_cast<int>(code);
    // Code 1 gives 358 and code 11 gives 368; Ok and values outside the enum give 0.
    return c >= 1 && c <= 11 ? 357u + static_cast<unsigned>(c) : 0u;
}

std::string chartRefusalMessage(ChartCheck code, const std::string& title) {
    std::string m = loadResText(kStrChartMustBeEdited, 0);
    m += ' ';
    m += loadResText(chartCheckText(code), 0);
    m += '\n';
    m += loadResText(kStrChartTitleIs, 0);
    m += ' ';
    m += title;
    return m;
}

int chartBandLevel(int band) {
    // Bands 70 to 77 become levels 1 to 8.
    if (isGroupFooterBand(band)) return band - 70 + 1;
    if (isGroupHeaderBand(band)) return band - 20 + 1;
    if (band == kBandTitle || band == kBandSummary) return 0;
    return 9;
}

ChartReportServices& noChartReportServices() {
    // One instance shared by all callers, built on first use.
    static ChartReportServices none;
    return none;
}

}  // namespace kz::chart
