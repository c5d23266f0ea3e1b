#pragma once
// Why a chart must be edited before it can run: the codes a chart's check
// answers, their texts in the string table, and what the check asks of the
// report (its fields and band lines) through a typed seam.
#include <optional>
#include <string>

namespace kz::chart {

enum ChartStringId : unsigned {
    kStrChartMustBeEdited = 356,
    kStrChartTitleIs = 357,
};

enum class ChartCheck {
    Ok = 0,
    MissingFields = 1,          // no value, label or sort field
    IncompleteSubCategory = 2,  // a sub-category value without its label or sort
    SeveralSeriesWithSubCategory = 3,
    SubCategoryInRecordBand = 4,
    SubCategoryNotDeeper = 5,  // the sub-category's level is not below the value's
    SubCategoryIsValue = 6,
    SeriesLevelsDiffer = 7,
    FieldsMissing = 8,  // fields the report lost since the chart was made
    NotNumeric = 9,
    InPageHeaderOrFooter = 10,
    ShallowerThanHeader = 11,
};

// The string-table id of a code's text (0 for Ok).
unsigned chartCheckText(ChartCheck code);
// Why a run is refused for a chart: "Chart must be edited:", the code's
// text, a line break, then "Chart title is:" and the chart's title.
std::string chartRefusalMessage(ChartCheck code, const std::string& title);

// Band codes a chart's band line can hold.
inline constexpr int kBandTitle = 5;
inline constexpr int kBandPageHeader = 10;
inline constexpr int kBandRecord = 60;
inline constexpr int kBandSummary = 110;
inline constexpr int kBandPageFooter = 120;
inline bool isGroupHeaderBand(int band) { return band >= 20 && band <= 27; }
inline bool isGroupFooterBand(int band) { return band >= 70 && band <= 77; }
// The group level a band stands for: group headers and footers 1 to 8, title
// and summary 0, any other band 9.
int chartBandLevel(int band);

struct BandLineHit {
    int line = 0;
    int bandCode = 0;
};

// What a chart's check and its series need of the report. The defaults
// answer as a report without fields or band lines.
class ChartReportServices {
public:
    virtual ~ChartReportServices() = default;
    virtual bool fieldExists(int /*field*/) const { return false; }
    virtual bool isNumericField(int /*field*/) const { return false; }
    // The group level of a field: 9 for a plain field, a total's reset level
    // (0 per report or page), a calculation's deepest source.
    virtual int fieldLevel(int /*field*/) const { return 9; }
    // The type code of a label or sort key: 0 character, 1 numeric, 2 date,
    // 3 date-time, 4 time, 5 logical.
    virtual int keyTypeCode(int /*field*/) const { return 0; }
    // Marks a value field as a chart's, keeping its level minus 1.
    virtual void markChartField(int /*field*/, int /*chartLevel*/) {}
    // The position in the field list of the first entry not marked removed
    // that was stored under this number in the report file; none when no
    // entry was.
    virtual std::optional<int> fieldOfStoredNumber(int /*number*/) const { return std::nullopt; }
    // The band line holding a layout position (a chart's top or bottom edge).
    virtual std::optional<BandLineHit> bandLineAt(int /*y*/) const { return std::nullopt; }
};
ChartReportServices& noChartReportServices();

}  // namespace kz::chart
