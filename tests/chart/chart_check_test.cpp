// The check of a chart before a run: its codes, the band it finds, the
// series it drops, and the settings a chart sheet copies.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <vector>

#include "chart/chart_data.h"
#include "chart/chart_type_fields.h"
#include "chart/kz_chart.h"

using namespace kz::chart;

namespace {

// A small report: fields by id (numeric or not, their level) and band lines
// of 100 layout units each.
struct Field {
    bool numeric;
    // A larger number is deeper: a sub-category on level 2 passes under a value on level 1, and
    // the reverse fails.
    int level;
};

// Answers the questions a chart asks of its report. Tests steer the outcome by filling bands, and
// marked keeps the calls the chart makes back.
class SmallReport : public ChartReportServices {
public:
    // Fields 1, 2 and 7 are text; 3 to 6 are numeric, on levels 9, 1, 2 and 0. Any other id, such
    // as 99, is a field that does not exist.
    std::map<int, Field> fields{{1, {false, 9}}, {2, {false, 9}}, {3, {true, 9}}, {4, {true, 1}},
                                {5, {true, 2}},  {6, {true, 0}},  {7, {false, 9}}};
    std::vector<int> bands;  // band code of line i, covering y 100*i to 100*i+99
    std::vector<std::pair<int, int>> marked;

    bool fieldExists(int f) const override { return fields.count(f) != 0; }
    bool isNumericField(int f) const override { return fields.count(f) && fields.at(f).numeric; }
    int fieldLevel(int f) const override { return fields.count(f) ? fields.at(f).level : 9; }
    void markChartField(int f, int chartLevel) override { marked.emplace_back(f, chartLevel); }
    std::optional<BandLineHit> bandLineAt(int y) const override {
        const int line = y / 100;
        if (y < 0 || line >= static_cast<int>(bands.size())) return std::nullopt;
        return BandLineHit{line, bands[line]};
    }
};

// With sub left at -1 the sub-category members keep their defaults. Passing -1 for subSort alone
// gives a sub-category that lacks one field, as the row without sort needs.
ChartList series(int value, int sub = -1, int subLabel = 7, int subSort = 7) {
    ChartList s;
    s.labelField = 1;
    s.sortField = 2;
    s.valueField = value;
    if (sub != -1) {
        s.subValueField = sub;
        s.subLabelField = subLabel;
        s.subSortField = subSort;
    }
    return s;
}

}  // namespace

TEST(ChartValidate, CodesForEachFault) {
    struct Case {
        const char* what;
        int band;
        std::vector<ChartList> series;
        ChartCheck code;
        // Series still in the chart after Validate. In the rows with one series, 0 means the
        // series failed its own field checks and was dropped, while 1 means the fault lies in
        // where the chart stands.
        std::size_t seriesLeft;
    };
    const std::vector<Case> cases = {
        {"no series", 110, {}, ChartCheck::MissingFields, 0},
        {"no label",
         110,
         {[] {
             auto s = series(3);
             s.labelField = -1;
             return s;
         }()},
         ChartCheck::MissingFields,
         0},
        {"a text value", 110, {series(1)}, ChartCheck::NotNumeric, 0},
        {"sub-category is the value", 110, {series(4, 4)}, ChartCheck::SubCategoryIsValue, 0},
        {"sub-category without sort", 110, {series(4, 5, 7, -1)}, ChartCheck::IncompleteSubCategory, 0},
        {"sub-category not deeper", 110, {series(5, 4)}, ChartCheck::SubCategoryNotDeeper, 0},
        {"text sub-category", 110, {series(4, 1)}, ChartCheck::NotNumeric, 0},
        // Several series with a sub-category: 3 whatever the series' checks give.
        {"several with sub-category", 110, {series(4, 5), series(1)}, ChartCheck::SeveralSeriesWithSubCategory, 1},
        {"record band sub-category", 60, {series(4, 5)}, ChartCheck::SubCategoryInRecordBand, 1},
        {"page footer", 120, {series(3)}, ChartCheck::InPageHeaderOrFooter, 1},
        {"page header", 10, {series(3)}, ChartCheck::InPageHeaderOrFooter, 1},
        {"levels differ", 110, {series(4), series(5)}, ChartCheck::SeriesLevelsDiffer, 2},
        {"shallower than its header", 22, {series(4)}, ChartCheck::ShallowerThanHeader, 1},
        {"a good summary chart", 110, {series(4, 5)}, ChartCheck::Ok, 1},
        {"a good header chart", 21, {series(5)}, ChartCheck::Ok, 1},
        // The failing series is dropped; the last check decides.
        {"a bad series among good", 110, {series(1), series(3)}, ChartCheck::Ok, 1},
        {"a good series among bad", 110, {series(3), series(1)}, ChartCheck::NotNumeric, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SmallReport report;
        report.bands = {5, c.band, 110};
        CKzChart chart;
        chart.series.assign(c.series.begin(), c.series.end());
        int bandLine = -1;
        EXPECT_EQ(chart.Validate(report, ChartFrame{0, 150, 400, 260}, bandLine), c.code);
        EXPECT_EQ(chart.series.size(), c.seriesLeft);
    }
}

TEST(ChartValidate, FindsTheBandByTheAnchoredEdgeAndSetsTheLevel) {
    SmallReport report;
    report.bands = {5, 72, 110};
    CKzChart chart;
    chart.series = {series(6)};
    int bandLine = -1;
    EXPECT_EQ(chart.Validate(report, ChartFrame{0, 150, 400, 260}, bandLine), ChartCheck::Ok);
    EXPECT_EQ(bandLine, 1);
    EXPECT_EQ(chart.bandCode, 72);
    // The level comes from the band, 72 giving 3, although the series' own field 6 is on level 0.
    EXPECT_EQ(chart.level, 3);
    // The value field is reported with -1, not with the chart's level. This is compared before the
    // second Validate because marked is not cleared between calls.
    EXPECT_EQ(report.marked, (std::vector<std::pair<int, int>>{{6, -1}}));

    chart.anchor = 1;  // stands on its bottom edge, in the summary
    EXPECT_EQ(chart.Validate(report, ChartFrame{0, 150, 400, 260}, bandLine), ChartCheck::Ok);
    EXPECT_EQ(bandLine, 2);
    EXPECT_EQ(chart.bandCode, 110);
    EXPECT_EQ(chart.level, 0);
}

TEST(ChartValidate, EveryCodeHasItsText) {
    EXPECT_EQ(chartCheckText(ChartCheck::Ok), 0u);
    // MissingFields and FieldsMissing are separate codes with texts of their own, in spite of the
    // similar names.
    EXPECT_EQ(chartCheckText(ChartCheck::MissingFields), 358u);
    EXPECT_EQ(chartCheckText(ChartCheck::FieldsMissing), 365u);
    EXPECT_EQ(chartCheckText(ChartCheck::ShallowerThanHeader), 368u);
}

TEST(ChartObject, AddSeriesNeedsItsFieldsAndAWholeSubCategory) {
    SmallReport report;
    CKzChart chart;
    // Field 99 does not exist, so the result is null and nothing is added; the size of 1 checked
    // at the end counts the second call alone.
    EXPECT_EQ(chart.AddSeries(report, 1, 99, 2, 1, -1, -1, -1, 1), nullptr);
    // The sub-category comes with -1 for one of its three fields. The series is still accepted,
    // but it counts as having no sub-category.
    ChartList* s = chart.AddSeries(report, 1, 3, 2, 0, 7, 4, -1, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->sortAscending, 0);
    EXPECT_FALSE(s->hasSubCategory());
    EXPECT_EQ(chart.series.size(), 1u);
}

TEST(ChartObject, FontSizesAndTheirPositions) {
    // A size in the table gives its position, 150 being at 4. Any other number comes back as it
    // is, so the 7 below is a size that was not found; positions run from 0 to 6.
    EXPECT_EQ(CKzChart::FontSizeIndex(150), 4);
    EXPECT_EQ(CKzChart::FontSizeIndex(7), 7);
    EXPECT_EQ(CKzChart::FontSizeIndex(99), 99);

    CKzChart chart;
    chart.SetFontSizes(0, 6, 7, -1);  // 7 and -1 are outside the table: unchanged
    EXPECT_EQ(chart.titleSize, 25);
    EXPECT_EQ(chart.zAxisSize, 300);
    EXPECT_EQ(chart.labelSize, 100);
    EXPECT_EQ(chart.legendSize, 100);

    chart.labelSize = 99;  // not in the table: the caller's position, bounded
    // These go in as fallbacks and come out as positions. Sizes in the table replace what was
    // passed: 25 gives 0, 300 gives 6, 100 gives 3. The label's 99 is not in the table and its 9
    // is no position, which yields 3 and not the nearest end, 6.
    int title = 0, axis = 0, label = 9, legend = 0;
    chart.GetFontSizeIndexes(title, axis, label, legend);
    EXPECT_EQ(title, 0);
    EXPECT_EQ(axis, 6);
    EXPECT_EQ(label, 3);
    EXPECT_EQ(legend, 3);
}

TEST(ChartData, DefaultsAndTypeChoices) {
    CChartData d;
    EXPECT_EQ(d.chartType, kGraphBar);
    EXPECT_EQ(d.legendFont, "Arial");
    // Font sizes are held here as table positions: 3 is the place of size 100.
    EXPECT_EQ(d.titleSize, 3);
    EXPECT_EQ(d.labelSize, 3);

    struct Case {
        ChartTypeChoice choice;
        bool threeD;
        int type, style;
    };
    for (const Case& c : {Case{ChartTypeChoice::Line, true, 13, 5}, Case{ChartTypeChoice::Scatter, true, 9, 0},
                          Case{ChartTypeChoice::Bar, false, 3, 1}, Case{ChartTypeChoice::Pie, true, 2, 0},
                          Case{ChartTypeChoice::Bubble, false, 12, 0}}) {
        // One object goes through all the choices, so each must set both type and style. Scatter's
        // 0 right after Line's 5 shows that no style is left over.
        d.chooseType(c.choice, c.threeD);
        EXPECT_EQ(d.chartType, c.type);
        EXPECT_EQ(d.chartStyle, c.style);
    }
}

TEST(ChartData, LoadsFromAChartAndAppliesBack) {
    CKzChart chart;
    chart.chartType = kGraphArea3D;
    chart.styleFlags = 0x4000 | 0x1800 | 1;
    chart.titleSize = 200;
    chart.chartTitle = "Totals";
    chart.series = {series(4, 5), series(3)};
    CChartData d;
    d.loadFrom(chart, "DejaVu Sans");
    EXPECT_EQ(d.threeD, 1);
    EXPECT_EQ(d.pieConnectingLines, 0);
    EXPECT_EQ(d.piePercentValues, 1);
    EXPECT_EQ(d.pieLabelsOff, 1);
    EXPECT_EQ(d.pieColoredAsSlices, 0);
    EXPECT_EQ(d.baseFont, "DejaVu Sans");
    EXPECT_EQ(d.titleSize, 5);
    EXPECT_EQ(d.valueFields, (std::vector<int>{4, 3}));
    EXPECT_EQ(d.subValueField, -1);  // the last series' values remain
    // A flag and not a count: two series were loaded.
    EXPECT_EQ(d.seriesDefined, 1);

    chart.chartType = kGraphLine;
    // Loading again into the same object has to clear the threeD that the area chart set.
    d.loadFrom(chart, "X");
    EXPECT_EQ(d.threeD, 0);

    CKzChart copy;
    // Position 5 turns back into size 200 on the way out, and the style flags return whole.
    d.applySettingsTo(copy);
    EXPECT_EQ(copy.chartType, kGraphLine);
    EXPECT_EQ(copy.titleSize, 200);
    EXPECT_EQ(copy.chartTitle, "Totals");
    EXPECT_EQ(copy.styleFlags, chart.styleFlags);
}

TEST(ChartObject, FieldNumbersResolvedReplacedAndDeleted) {
    struct Renumbered : SmallReport {
        std::map<int, int> stored{{11, 1}, {12, 2}, {13, 3}, {14, 4}};  // stored number -> position
        std::optional<int> fieldOfStoredNumber(int n) const override {
            auto it = stored.find(n);
            return it == stored.end() ? std::nullopt : std::optional<int>(it->second);
        }
        // Only field 3 has type 1, so a label type of 1 shows that the type was asked for the
        // resolved field and not for stored number 13.
        int keyTypeCode(int f) const override { return f == 3 ? 1 : 0; }
    } report;
    CKzChart c;
    ChartList s;
    s.valueField = 14;
    s.labelField = 13;
    s.sortField = 12;
    c.series.push_back(s);
    EXPECT_TRUE(c.ResolveSeriesFields(report));
    // This reference is read after each change below, so replacing and deleting must edit the
    // series in place.
    const ChartList& r = c.series.front();
    EXPECT_EQ(std::vector<int>({r.valueField, r.labelField, r.sortField}), std::vector<int>({4, 3, 2}));
    EXPECT_EQ(r.labelType, 1);  // renewed for the field now named

    c.ReplaceSeriesField(report, 3, 2);
    EXPECT_EQ(r.labelField, 2);
    EXPECT_EQ(r.labelType, 0);
    // Before this call the value is field 4, label and sort are field 2. Deleting 3 moves the
    // value to 3 and returns true. Deleting 2 then clears label and sort to -1, moves the value to
    // 2 and returns false, because fields in use were lost.
    EXPECT_TRUE(c.DeleteSeriesField(3));  // unused: fields above move down
    EXPECT_EQ(r.valueField, 3);
    EXPECT_FALSE(c.DeleteSeriesField(2));  // label and sort were field 2
    EXPECT_EQ(std::vector<int>({r.valueField, r.labelField, r.sortField}), std::vector<int>({2, -1, -1}));

    CKzChart lost;
    ChartList l;
    l.valueField = 99;  // no field was stored under 99
    // One number that cannot be resolved does not hold up the others: 99 becomes -1 while 11 still
    // becomes 1.
    l.labelField = l.sortField = 11;
    lost.series.push_back(l);
    EXPECT_FALSE(lost.ResolveSeriesFields(report));
    EXPECT_EQ(lost.series.front().valueField, -1);
    EXPECT_EQ(lost.series.front().labelField, 1);
}

// Scatter, high-low-close and bubble charts keep their data page's fields
// in the reserved values; every renumbering moves them with the series'
// fields, so that a deleted field leaves none pointing at its neighbour.
TEST(ChartObject, TypeFieldsAreStoredAndRenumbered) {
    CChartData d;
    d.chartType = kGraphBubble;
    d.bubbleXField = 2;
    d.bubbleYField = 5;
    d.bubbleSizeField = 7;
    CKzChart c;
    d.applySettingsTo(c);
    // Field numbers are stored plus one, so that 0 can mean no field although 0 is itself a valid
    // field number.
    EXPECT_EQ(c.reserved, (std::array<int, 6>{3, 6, 8, 0, 0, 0}));
    CChartData back;
    back.loadFrom(c, "Arial");
    EXPECT_EQ(std::vector<int>({back.bubbleXField, back.bubbleYField, back.bubbleSizeField}),
              std::vector<int>({2, 5, 7}));
    EXPECT_EQ(back.scatterXField, -1);

    // Field 5 was in use, so its place is cleared and the result is false, while 7 moves down to
    // 6. The list of numbers then skips the cleared place.
    EXPECT_FALSE(c.DeleteSeriesField(5));
    EXPECT_EQ(chartFieldNumbers(c), std::vector<int>({2, 6}));
    c.ReplaceSeriesField(SmallReport(), 6, 4);
    EXPECT_EQ(typeField(c, 2), 4);

    struct Renumbered : SmallReport {
        std::optional<int> fieldOfStoredNumber(int n) const override {
            return n == 2 ? std::optional<int>(9) : std::nullopt;
        }
    } report;
    EXPECT_FALSE(c.ResolveSeriesFields(report));  // stored 4 is gone
    EXPECT_EQ(std::vector<int>({typeField(c, 0), typeField(c, 1), typeField(c, 2)}), std::vector<int>({9, -1, -1}));

    // A high-low-close chart's five fields, and a bar chart whose reserved
    // values are no fields and stay as read.
    d = CChartData();
    d.chartType = kGraphHighLowClose;
    // Field 0 is a real field here. Stored as 1, it is listed below and not taken for an empty
    // place.
    d.openField = 0, d.highField = 1, d.lowField = 2, d.closeField = 3, d.ohlcLabelField = 4;
    CKzChart ohlc;
    d.applySettingsTo(ohlc);
    EXPECT_EQ(chartFieldNumbers(ohlc), std::vector<int>({0, 1, 2, 3, 4}));
    EXPECT_TRUE(ohlc.DeleteSeriesField(9));
    CKzChart bar;
    bar.chartType = kGraphBar;
    // Taken as fields, each 5 would mean field 4 and would drop to a stored 4 when field 1 is
    // deleted.
    bar.reserved = {5, 5, 5, 5, 5, 5};
    CChartData barData;
    barData.loadFrom(bar, "Arial");
    barData.applySettingsTo(bar);
    EXPECT_TRUE(bar.DeleteSeriesField(1));
    EXPECT_EQ(bar.reserved, (std::array<int, 6>{5, 5, 5, 5, 5, 5}));
    EXPECT_TRUE(chartFieldNumbers(bar).empty());
}
