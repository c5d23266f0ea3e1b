// The chart sheet's decisions without widgets: the field lines of the data
// pages, the series picker (adding, removing, moving, the combos that follow,
// dragging), the page set of each chart type, the Type and style pages'
// codes, the Text, Options and Font pages, and a round trip of a chart of
// every type through every page back into the same stored record.
#include <gtest/gtest.h>

#include <cfloat>

#include "calc_fixture.h"
#include "chart/chart_record.h"
#include "chart/report_chart_services.h"
#include "dialogs/chart/chart_field_lines.h"
#include "dialogs/chart/chart_page_models.h"
#include "dialogs/chart/chart_pages.h"
#include "dialogs/chart/chart_sheet_model.h"
#include "dialogs/chart/series_picker.h"

namespace kz::chartsheet {
namespace {

using chart::CChartData;
using fields::test::CalcModel;

std::vector<std::string> texts(const std::vector<ChartFieldLine>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.text);
    return out;
}

// Works on CUST with NAME, AMOUNT and the logical PAID, ORD with NAME and QTY, and the calculation
// NET. Tests name fields by these indexes but choose them by line number, where table headings
// count as lines too.
class ChartFields : public ::testing::Test {
protected:
    void SetUp() override {
        net = m.define("NET", "AMOUNT * 2");
        ASSERT_GE(net, 0);
        // A second entry for AMOUNT. The expected lists show AMOUNT once, so building the lines
        // has to pass over duplicates.
        m.model.DuplicateFieldEntry(*m.model.GetFieldEntry(m.amount));
        flag = m.addField("PAID", 0, kFfLogical, 1);
    }
    // The picker works on the caller's settings, so s has to outlive it. The lines are built at
    // this call, so fields added to the model afterwards do not appear in them.
    SeriesPicker picker(CChartData& s) const {
        return SeriesPicker(s, seriesFieldLines(m.model, false),
                            comboFieldLines(m.model, FieldKinds::NotLogical, false),
                            comboFieldLines(m.model, FieldKinds::Numeric, false));
    }
    CalcModel m;
    int net = -1, flag = -1;
};

TEST_F(ChartFields, SeriesListsTableNumbersCombosAddCalculationsUnderTheFirstTable) {
    // NET counts as a number in the combos below, yet it is missing here: the series list offers
    // table fields only.
    EXPECT_EQ(texts(seriesFieldLines(m.model, false)),
              (std::vector<std::string>{"CUST...", "  AMOUNT", "ORD...", "  QTY"}));
    EXPECT_EQ(texts(comboFieldLines(m.model, FieldKinds::NotLogical, false)),
              (std::vector<std::string>{"CUST...", "  NAME", "  AMOUNT", "  NET", "ORD...", "  NAME", "  QTY"}));
    // The last argument sorts the fields by name within each table, moving AMOUNT before NAME; the
    // headings keep their order.
    EXPECT_EQ(texts(comboFieldLines(m.model, FieldKinds::NotLogical, true)),
              (std::vector<std::string>{"CUST...", "  AMOUNT", "  NAME", "  NET", "ORD...", "  NAME", "  QTY"}));
    const auto numbers = comboFieldLines(m.model, FieldKinds::Numeric, false);
    EXPECT_EQ(texts(numbers), (std::vector<std::string>{"CUST...", "  AMOUNT", "  NET", "ORD...", "  QTY"}));
    EXPECT_EQ(numbers[1].field, m.amount);
    // Headings take up positions: CUST is 0, AMOUNT 1, NET 2, ORD 3 and QTY 4. PAID is logical, so
    // it has no line and the search gives -1.
    EXPECT_EQ(findFieldLine(numbers, m.qty), 4);
    EXPECT_EQ(findFieldLine(numbers, flag), -1);
}

TEST_F(ChartFields, AddingSeriesSetsLabelAndSortOnceAndNeverTwice) {
    CChartData s;
    SeriesPicker p = picker(s);
    EXPECT_FALSE(p.canConfirm());
    EXPECT_FALSE(p.add(0));  // a heading: the beep
    EXPECT_FALSE(p.canRemove());
    ASSERT_TRUE(p.add(1));
    EXPECT_EQ(texts(p.selected()), (std::vector<std::string>{"CUST->AMOUNT"}));
    // Remove is offered as soon as there is a series, before one is picked.
    EXPECT_EQ(p.selectedLine(), -1);
    EXPECT_TRUE(p.canRemove());
    EXPECT_EQ(p.label.field(), m.amount);
    EXPECT_EQ(p.sort.field(), m.amount);
    EXPECT_TRUE(p.canConfirm());
    ASSERT_TRUE(p.add(3));
    // True means that the line names a field, not that the list grew: the series stay AMOUNT and
    // QTY.
    EXPECT_TRUE(p.add(1));  // already a series: nothing more
    EXPECT_EQ(texts(p.selected()), (std::vector<std::string>{"CUST->AMOUNT", "ORD->QTY"}));
    // Only the first series fills the label and sort; adding QTY second leaves them on AMOUNT.
    EXPECT_EQ(p.label.field(), m.amount);
    EXPECT_EQ(s.valueFields, (std::vector<int>{m.amount, m.qty}));

    // Removing every series clears the combos; the next field sets them again.
    p.selectLine(1);
    // Removing the second series moves the selection to the first, so the next removal needs no
    // new selectLine call.
    p.removeSelected();
    EXPECT_EQ(p.selectedLine(), 0);
    p.removeSelected();
    EXPECT_FALSE(p.canConfirm());
    EXPECT_FALSE(p.canRemove());
    EXPECT_EQ(p.label.current, -1);
    EXPECT_EQ(p.sort.current, -1);
    ASSERT_TRUE(p.add(3));
    EXPECT_EQ(p.label.field(), m.qty);
    EXPECT_EQ(p.sort.field(), m.qty);
}

TEST_F(ChartFields, UpAndDownReorderTheSeries) {
    m.addField("UNITS", 1, kFfNumeric, 5);
    CChartData s;
    SeriesPicker p = picker(s);
    for (int line : {1, 3, 4}) ASSERT_TRUE(p.add(line));
    p.selectLine(1);
    EXPECT_TRUE(p.canMoveUp());
    // QTY moves from position 1 to 0 and the selection goes with it, which is why moving up is no
    // longer possible.
    p.moveUp();
    EXPECT_EQ(texts(p.selected()), (std::vector<std::string>{"ORD->QTY", "CUST->AMOUNT", "ORD->UNITS"}));
    EXPECT_FALSE(p.canMoveUp());
    EXPECT_TRUE(p.canMoveDown());
    p.selectLine(1);
    // AMOUNT, now at position 1, goes below UNITS to the last place, giving QTY, UNITS, AMOUNT.
    p.moveDown();
    EXPECT_FALSE(p.canMoveDown());
    p.leave();
    EXPECT_EQ(s.valueFields, (std::vector<int>{m.qty, m.indexOf("UNITS"), m.amount}));
}

// Choosing a table heading folds the table's lines away under it, or brings
// them back; in the candidates and in each combo on its own. A field chosen
// in a folded table brings its table back.
TEST_F(ChartFields, ATableFoldsUnderItsHeading) {
    CChartData s;
    SeriesPicker p = picker(s);
    EXPECT_FALSE(p.chooseFieldLine(1));  // a field's line
    ASSERT_TRUE(p.chooseFieldLine(0));
    EXPECT_EQ(texts(p.fields()), (std::vector<std::string>{"CUST...", "ORD...", "  QTY"}));
    ASSERT_TRUE(p.chooseFieldLine(1));
    EXPECT_EQ(texts(p.fields()), (std::vector<std::string>{"CUST...", "ORD..."}));
    EXPECT_FALSE(p.add(1));  // still a heading: the beep
    ASSERT_TRUE(p.chooseFieldLine(0));
    EXPECT_FALSE(p.canRemove());
    ASSERT_TRUE(p.add(1));
    EXPECT_EQ(texts(p.selected()), (std::vector<std::string>{"CUST->AMOUNT"}));
    // Remove is offered as soon as there is a series, before one is picked.
    EXPECT_EQ(p.selectedLine(), -1);
    EXPECT_TRUE(p.canRemove());

    // The label combo folds alone; the heading stays its current line.
    p.chooseLabel(findFieldLine(p.label.lines, m.qty));
    // Choosing the heading does two things to the label combo: it drops QTY as the chosen field
    // and folds CUST, leaving four of the seven lines. The sort combo keeps all seven.
    p.chooseLabel(0);
    EXPECT_EQ(texts(p.label.lines), (std::vector<std::string>{"CUST...", "ORD...", "  NAME", "  QTY"}));
    EXPECT_EQ(p.label.current, 0);
    EXPECT_EQ(p.label.field(), -1);
    EXPECT_EQ(p.sort.lines.size(), 7u);
    // NET belongs under the folded CUST heading, so choosing it by field index has to unfold that
    // table before it can have a line.
    EXPECT_TRUE(p.label.chooseField(net));
    EXPECT_EQ(p.label.lines.size(), 7u);
    EXPECT_EQ(p.label.field(), net);
}

TEST_F(ChartFields, TheLabelMovesTheSortUntilTheUserChoosesOne) {
    CChartData s;
    SeriesPicker p = picker(s);
    const auto& lines = p.label.lines;
    // These positions are taken while nothing is folded. They also fit the sort and sub-category
    // label combos, which are built from the same lines and fold separately.
    const int name = findFieldLine(lines, m.name), ordName = findFieldLine(lines, m.ordName);
    p.chooseLabel(name);
    EXPECT_EQ(p.sort.field(), m.name);
    // From here the sort is the user's own choice, so moving the label to ORD's NAME leaves it on
    // QTY.
    p.chooseSort(findFieldLine(lines, m.qty));
    p.chooseLabel(ordName);
    EXPECT_EQ(p.label.field(), m.ordName);
    EXPECT_EQ(p.sort.field(), m.qty);
    p.chooseLabel(0);  // a heading clears the choice (and folds its table, below)
    EXPECT_EQ(p.label.field(), -1);

    // The sub-category label moves its sort the same way; Clear empties both.
    p.chooseSubLabel(name);
    EXPECT_EQ(p.subSort.field(), m.name);
    // The value combo lists numbers only, so QTY has a different position there (4 instead of 6)
    // and is looked up in its own lines.
    p.chooseSubValue(findFieldLine(p.subValue.lines, m.qty));
    p.leave();
    EXPECT_EQ(s.subValueField, m.qty);
    EXPECT_EQ(s.labelField, -1);  // never chosen: left as it was
    EXPECT_EQ(s.sortField, m.qty);
    // Both are zeroed first, so that the ones found afterwards show that clearing resets them and
    // does not merely leave old values.
    s.subSortAscending = s.subCombineDuplicates = 0;
    p.clearSubCategory();
    p.leave();
    EXPECT_EQ(s.subValueField, -1);
    EXPECT_EQ(s.subLabelField, -1);
    EXPECT_EQ(s.subSortField, -1);
    EXPECT_EQ(s.subSortAscending, 1);
    EXPECT_EQ(s.subCombineDuplicates, 1);
}

TEST_F(ChartFields, ADragFromAHeadingDoesNothingAFieldDroppedAddsOnce) {
    CChartData s;
    SeriesPicker p = picker(s);
    EXPECT_FALSE(p.beginDrag(2));
    p.drop();
    EXPECT_TRUE(p.selected().empty());
    ASSERT_TRUE(p.beginDrag(3));
    p.drop();
    p.drop();  // the drag ended with the first drop
    // This is a real second drag of QTY, but QTY is already a series, so its drop adds nothing
    // either.
    ASSERT_TRUE(p.beginDrag(3));
    p.drop();
    EXPECT_EQ(texts(p.selected()), (std::vector<std::string>{"ORD->QTY"}));
}

TEST_F(ChartFields, AChartBeingEditedShowsItsFieldsAgain) {
    CChartData s;
    // The settings are filled in before the picker is made, because it takes over the existing
    // choices at that point. Label and sort differ on purpose: a sort that merely followed the
    // label would show NAME from CUST.
    s.seriesDefined = 1;
    s.valueFields = {m.qty, m.amount};
    s.labelField = m.name;
    s.sortField = m.ordName;
    SeriesPicker p = picker(s);
    EXPECT_EQ(texts(p.selected()), (std::vector<std::string>{"ORD->QTY", "CUST->AMOUNT"}));
    EXPECT_EQ(p.label.field(), m.name);
    EXPECT_EQ(p.sort.field(), m.ordName);
    // An added field no longer sets the combos the chart chose.
    ASSERT_TRUE(p.add(1));
    EXPECT_EQ(p.label.field(), m.name);
}

TEST(ChartPages, EachTypeShowsItsStyleAndDataPages) {
    using P = ChartPage;
    const std::vector<P> common{P::Text, P::Options, P::Font};
    // Puts the three closing pages after the ones given, so each case lists only what differs
    // between types.
    auto with = [&](std::vector<P> v) {
        v.insert(v.end(), common.begin(), common.end());
        return v;
    };
    struct Case {
        int chartType;
        std::vector<P> pages;
    } cases[] = {
        {3, with({P::Type, P::BarStyle, P::Data})},
        {1, with({P::Type, P::PieStyle, P::Data})},
        {2, with({P::Type, P::PieStyle, P::Data})},
        {13, with({P::Type, P::LineStyle, P::Data})},
        {14, with({P::Type, P::AreaStyle, P::Data})},
        {9, with({P::Type, P::ScatterStyle, P::Data})},
        {5, with({P::Type, P::Data})},
    };
    for (const Case& c : cases) EXPECT_EQ(pagesForChartType(c.chartType), c.pages) << c.chartType;
    EXPECT_EQ(pagesForTypeIndex(3), with({P::Type, P::AreaStyle, P::Data}));
    // Scatter differs between the two lookups: type index 4 ends in ScatterData, while chart type
    // 9 above gives the plain Data page.
    EXPECT_EQ(pagesForTypeIndex(4), with({P::Type, P::ScatterStyle, P::ScatterData}));
    EXPECT_EQ(pagesForTypeIndex(5), with({P::Type, P::OhlcStyle, P::OhlcData}));
    EXPECT_EQ(pagesForTypeIndex(6), with({P::Type, P::BubbleStyle, P::BubbleData}));
}

TEST(ChartPages, TypeButtonsThreeDAndStylesGiveTheirCodes) {
    CChartData s;
    chooseTypeButton(s, 1);
    s.threeD = 1;
    // Setting threeD does not change the type by itself; this call does, taking a pie to type 2.
    // Further down, clearing the flag takes a line chart from 13 to 6 and keeps style 3.
    followThreeD(s);
    EXPECT_EQ(s.chartType, 2);
    EXPECT_EQ(s.chartStyle, 0);
    EXPECT_FALSE(gridLinesApply(s));
    // The flag is still set here, so the line button gives type 13 at once, together with style 5.
    chooseTypeButton(s, 2);
    EXPECT_EQ(s.chartType, 13);
    EXPECT_EQ(s.chartStyle, 5);
    s.threeD = 0;
    s.chartStyle = 3;
    followThreeD(s);
    EXPECT_EQ(s.chartType, 6);
    EXPECT_EQ(s.chartStyle, 3);
    chooseTypeButton(s, 4);
    EXPECT_EQ(s.chartType, 9);
    s.typeIndex = 9;
    setTypeCode(s);  // no such choice: nothing changes
    EXPECT_EQ(s.chartType, 9);
    EXPECT_EQ(typeIndexOfChartType(14, 0), 3);
    // The result for type 7 equals the index passed with it, whereas type 14 gives 3 although 0
    // was passed.
    EXPECT_EQ(typeIndexOfChartType(7, 2), 2);

    // Bar positions are the style less one, and values out of range fall back to the first: style
    // 9 gives position 0 and position 7 gives style 1. Area positions run differently, 0 being
    // style 5, and a position without a style gives -1.
    EXPECT_EQ(barStylePosition(4), 3);
    EXPECT_EQ(barStylePosition(9), 0);
    EXPECT_EQ(barStyleOfPosition(2), 3);
    EXPECT_EQ(barStyleOfPosition(7), 1);
    EXPECT_EQ(areaStylePosition(3), 2);
    EXPECT_EQ(areaStyleOfPosition(0), 5);
    EXPECT_EQ(areaStyleOfPosition(3), -1);

    struct Pie {
        int off, lines, coloured, percent, flags;
    } pies[] = {{1, 0, 0, 0, 0x4001}, {0, 1, 0, 1, 0x1800}, {1, 1, 1, 1, 0x3801}, {0, 0, 0, 0, 0x4000}};
    // Compared row by row, labels off adds 0x0001 and colouring adds 0x2000. With lines and
    // percent both clear 0x4000 is set; with both set, 0x1800 stands in its place. So the third
    // row is 0x2000 + 0x1800 + 0x0001 = 0x3801.
    for (const Pie& p : pies) {
        s.pieLabelsOff = p.off;
        s.pieConnectingLines = p.lines;
        s.pieColoredAsSlices = p.coloured;
        s.piePercentValues = p.percent;
        EXPECT_EQ(pieStyleFlags(s), p.flags);
    }
}

TEST(ChartPages, NewChartLeavingTheTypePageTakesTheTypesStyleAnEditedChartKeepsIt) {
    chart::ChartEntry entry;
    entry.frame = {0, 0, 191, 95};
    ChartSheetModel fresh(entry, true, {});
    // Style 3 is set so that the 1 found after leaving the page can only come from the reset of a
    // new chart.
    fresh.settings.chartStyle = 3;
    fresh.leaveTypePage();
    EXPECT_EQ(fresh.settings.chartStyle, 1);
    entry.chart->chartType = 8;
    entry.chart->chartStyle = 3;
    // The false marks an existing chart. Its type 8 counts as an area chart, and its style 3 shows
    // as position 2 and survives leaving the page.
    ChartSheetModel edited(entry, false, {});
    EXPECT_EQ(edited.pages()[1], ChartPage::AreaStyle);
    EXPECT_EQ(edited.areaStylePosition, 2);
    edited.leaveTypePage();
    EXPECT_EQ(edited.settings.chartStyle, 3);
}

TEST(ChartPages, TheFrameIsMeasuredInHundredthsOfAnInch) {
    UnitMetrics m;
    m.pixelsPerInchX = 96;
    m.charsPerInch = 12;
    m.linesPerInch = 6;
    EXPECT_EQ(frameWidthHundredths(m, 192), 200);
    EXPECT_EQ(hundredthsToWidthPixels(m, 200), 192);
    EXPECT_EQ(frameHeightHundredths(m, 96), 100);
    // At ten characters an inch the column grid's inch is 100 pixels; the
    // page's (and the listing's) is still 96: 291 pixels are 3.03 inches.
    m.charsPerInch = 10;
    // 291 * 100 / 96 is 303.1, giving 303; back again, 303 * 96 / 100 is 290.88, which has to
    // round to 291, as cutting it off would lose a pixel.
    EXPECT_EQ(frameWidthHundredths(m, 291), 303);
    EXPECT_EQ(hundredthsToWidthPixels(m, 303), 291);
}

TEST(ChartTextOptionsFont, DirectionsSettleAndNumbersShowAsTheirEditsDo) {
    struct Dir {
        int stored, button, settled;
    } dirs[] = {{0, 0, 0}, {-3, 0, -3}, {10, 1, 10}, {8, 1, 10}, {6, 2, 6}, {4, 2, 6}, {3, 0, 0}};
    for (const Dir& d : dirs) {
        // directionButton changes its argument as well as returning the button, so it gets a copy:
        // 8 settles to 10, 4 to 6 and 3 to 0, while -3 stays as it is.
        int v = d.stored;
        EXPECT_EQ(directionButton(v), d.button) << d.stored;
        EXPECT_EQ(v, d.settled) << d.stored;
    }
    EXPECT_EQ(rangeText(12.345), "12.34");
    EXPECT_EQ(rangeText(DBL_MAX), "0.00");
    EXPECT_EQ(rangeText(-DBL_MAX), "0.00");  // the blank number of a new chart
    EXPECT_EQ(stepSizeText("2.50", 1), "2.60");
    EXPECT_EQ(stepSizeText("2.50", -1), "2.40");
    // A step past either end gives the text back unchanged: 25.70 does not go up and 0.10 does not
    // go down.
    EXPECT_EQ(stepSizeText("25.70", 1), "25.70");
    EXPECT_EQ(stepSizeText("0.10", -1), "0.10");
    EXPECT_EQ(stepSizeText("2,50", 1, ','), "2,60");
}

TEST(ChartTextOptionsFont, TheSizeChangesOnlyWhenItsTextDoes) {
    CChartData s;
    s.width = s.initialWidth = 250;
    s.height = s.initialHeight = 100;
    OptionsPage p = OptionsPage::of(s);
    EXPECT_EQ(p.widthText, "2.50");
    p.minText = "-4.5";
    p.rangeMode = 1;
    // The range is stored although the size text is untouched, so sizeChanged stays 0. Only the
    // step to 2.60 below gives width 260 and sets it.
    p.storeInto(s);
    EXPECT_EQ(s.sizeChanged, 0);
    EXPECT_EQ(s.rangeMin, -4.5);
    EXPECT_EQ(s.rangeMode, 1);
    p.widthText = stepSizeText(p.widthText, 1);
    p.storeInto(s);
    EXPECT_EQ(s.width, 260);
    EXPECT_EQ(s.sizeChanged, 1);
}

TEST(ChartTextOptionsFont, AnElementKeepsItsOwnFaceAndSize) {
    CChartData s;
    FontPage f(s, {"Arial", "DejaVu Sans", "Liberation Serif"});
    EXPECT_EQ(f.element(), 0);
    EXPECT_EQ(f.nameChoice(), 0);
    // Size and name choices go to the current element, so the element is chosen first. Back on
    // element 0, its own size position 3 and Arial show again.
    f.chooseElement(1);
    f.chooseSize(4);
    f.chooseName(2);
    f.chooseElement(0);
    EXPECT_EQ(s.axisSize, 4);
    EXPECT_EQ(s.axisFont, "Liberation Serif");
    EXPECT_EQ(f.sizeChoice(), 3);
    EXPECT_EQ(f.shownFace(), "Arial");
    s.legendFont = "Gone Face";  // not listed: the selection stays as it was
    f.chooseElement(3);
    EXPECT_EQ(f.shownFace(), "Arial");
    // Palette 11 is refused and leaves 0 in place; 4 is accepted.
    f.choosePalette(11);
    EXPECT_EQ(s.palette, 0);
    f.choosePalette(4);
    EXPECT_EQ(s.palette, 4);
}

// A chart of each type read into the sheet, every page's exchange run and
// the settings applied back: the stored record is the one read.
TEST_F(ChartFields, EveryPageGivesBackTheChartItWasShown) {
    chart::ReportChartServices report(m.model, nullptr);
    struct Case {
        int type, style, flags;
    } cases[] = {{3, 2, 0}, {4, 4, 0},  {1, 0, 0x4001}, {2, 0, 0x3801}, {6, 5, 0}, {13, 3, 0},
                 {8, 2, 0}, {14, 5, 0}, {9, 0, 0},      {11, 0, 0},     {12, 0, 0}};
    for (const Case& c : cases) {
        chart::ChartEntry entry;
        // The edges are inclusive: 239 - 48 + 1 is 192 pixels across, and 105 - 10 + 1 is 96, the
        // height set next.
        entry.frame = {48, 10, 239, 105};
        entry.height = 96;
        entry.flags = chart::kStoredChartFlags;
        chart::CKzChart& k = *entry.chart;
        k.chartType = c.type;
        k.chartStyle = c.style;
        k.styleFlags = c.flags;
        k.chartTitle = "Sales";
        k.valueTitle = "Amount";
        k.valueTitleDirection = 6;
        k.titleFont = "Arial";
        k.axisFont = k.labelFont = k.legendFont = "DejaVu Sans";
        k.SetFontSizes(4, 2, 3, 6);
        k.legend = k.horizontalGrid = 1;
        k.palette = 7;
        k.rangeMin = 0;
        k.rangeMax = 1500;
        k.rangeMode = 1;
        k.anchor = 1;
        ASSERT_NE(k.AddSeries(report, m.name, m.amount, m.name, 0, -1, -1, -1, 1), nullptr);
        ASSERT_NE(k.AddSeries(report, m.name, m.qty, m.name, 0, -1, -1, -1, 1), nullptr);
        // Taken once both series are in and before the sheet exists, so it holds the chart exactly
        // as the sheet receives it.
        const auto before = chart::writeChartRecord(entry);

        ChartSheetSetup setup;
        setup.metrics.charsPerInch = 12;
        setup.metrics.linesPerInch = 6;
        setup.seriesLines = seriesFieldLines(m.model, false);
        setup.labelLines = comboFieldLines(m.model, FieldKinds::NotLogical, false);
        setup.numberLines = comboFieldLines(m.model, FieldKinds::Numeric, false);
        setup.faces = {"Arial", "DejaVu Sans"};
        ChartSheetModel sheet(entry, false, setup);
        CChartData& s = sheet.settings;
        // Type, style, data, text, options and font pages shown and left.
        if (s.typeIndex == 0) s.chartStyle = barStyleOfPosition(sheet.barStylePosition);
        // Bar and area styles are held as list positions while the sheet is open, so they are
        // turned back into codes here; area style 5, for example, comes back from position 0.
        if (s.typeIndex == 3) s.chartStyle = areaStyleOfPosition(sheet.areaStylePosition);
        if (s.typeIndex == 1) {
            EXPECT_EQ(pieStyleFlags(s), c.flags);
        }
        // Making the picker reads the chart's fields into the combos and leave() writes them back,
        // with no choice in between; the options page below does the same in one line.
        SeriesPicker(s, setup.seriesLines, setup.labelLines, setup.numberLines).leave();
        (void)directionButton(s.valueTitleDirection);
        OptionsPage::of(s).storeInto(s);
        FontPage font(s, setup.faces);
        // Visits the other three elements and returns to the first, so each one's face and size is
        // shown and left once.
        for (int e : {1, 2, 3, 0}) font.chooseElement(e);
        s.baseFont.clear();
        // The sheet was opened on an existing chart, so this must not put the type's starting
        // style over the one stored.
        sheet.leaveTypePage();

        chart::ChartEntry after;
        // The settings are applied to a copy, leaving the entry itself alone. Frame, height and
        // flags belong to the entry, not to its chart, so they are copied separately.
        after.frame = entry.frame;
        after.height = entry.height;
        after.flags = entry.flags;
        *after.chart = *entry.chart;
        sheet.applyTo(after, report);
        // Compares whole written records, so a change by a page to any stored value shows up, even
        // one this test does not name.
        EXPECT_EQ(chart::writeChartRecord(after), before) << "type " << c.type;
        EXPECT_EQ(s.sizeChanged, 0);
    }
}

}  // namespace
}  // namespace kz::chartsheet
