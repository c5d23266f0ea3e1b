// The steps' models: column slots moved with their headings and totals,
// the sort list's refusals, and the label stock step's stocks, shown
// measurements and box limits under a "." and a "," locale.
#include <gtest/gtest.h>

#include "tests/support/test_support.h"
#include "tests/wizard/wizard_test_support.h"
#include "wizard/column_slots.h"
#include "wizard/label_stock_step.h"
#include "wizard/sort_list.h"

namespace kz::wiz {
namespace {

// Gives one character per slot, the field's name or "." for none, so a whole layout can be
// compared as one text. This works because the fields here have one-letter names; "AEBCD..." is
// eight slots, three of them empty.
std::string order(const ColumnSlots& slots) {
    std::string t;
    for (int i = 0; i < kColumnSlots; ++i) t += slots.field(i).empty() ? "." : slots.field(i);
    return t;
}

// The model works on the state it was built from: totals set directly in s after construction move
// with the columns, and the results are read back from s. The checks run as one sequence, each
// step starting from the layout the step before it left.
TEST(ColumnSlotsModel, ColumnsMoveWithTheirHeadingsAndTotals) {
    WizardState s = test::stateWithFields({"A=1,4,0", "B=0,4", "C=0,4", "D=0,4", "E=1,4,0"});
    ColumnSlots slots(s);
    // The last argument makes the field's name the heading too, which is why slot 1 is headed "E"
    // once that column has moved there.
    for (int i = 0; i < 5; ++i) slots.dropField(i, std::string(1, static_cast<char>('A' + i)), true);
    // A column has two totals, eight entries apart: slot 4 owns entries 4 and 12. After the move
    // to slot 1 they are expected at 1 and 9, which is 1 + 8.
    s.columnTotals[4] = 3;
    s.columnTotals[12] = 3;
    // Moving left pushes the columns between one place right: E goes from slot 4 to 1, and B, C
    // and D end in 2, 3 and 4.
    slots.moveColumn(4, 1);
    EXPECT_EQ(order(slots), "AEBCD...");
    EXPECT_EQ(slots.heading(1), "E");
    EXPECT_EQ(s.columnTotals[1], 3);
    EXPECT_EQ(s.columnTotals[9], 3);
    EXPECT_EQ(s.columnTotals[4], 0);
    // Moving right closes the gap instead: B goes from slot 2 to 4, and C and D each step one
    // place left.
    slots.moveColumn(2, 4);
    EXPECT_EQ(order(slots), "AECDB...");
    // Onto a slot with only a heading: moved there, the heading overwritten.
    slots.setHeading(6, "typed");
    slots.moveColumn(0, 6);
    // Nothing shifts this time, because the target held no field. Slot 0 is left empty and the
    // other columns keep their places.
    EXPECT_EQ(order(slots), ".ECDB.A.");
    EXPECT_EQ(slots.heading(6), "A");
    EXPECT_TRUE(slots.isFree(0));
    // A field dropped on an occupied slot replaces it and its totals; the
    // heading only when field names are the headings.
    slots.dropField(1, "B", false);
    // Slot 1 still held E's total of 3 until this drop. B takes the slot with a total of 0, while
    // the heading "E" stays because the last argument was false.
    EXPECT_EQ(slots.heading(1), "E");
    EXPECT_EQ(s.columnTotals[1], 0);
    EXPECT_TRUE(slots.commit());
    // A was declared with type 1 and B with type 0, so after the commit slot 6 names its numeric
    // field and slot 1 has an empty text.
    EXPECT_EQ(s.columnNumericField[6], "A");
    EXPECT_EQ(s.columnNumericField[1], "");
    // Heading and field are removed separately. With the heading gone the slot still holds A, and
    // it counts as free once the field is gone as well.
    slots.trashHeading(6);
    EXPECT_EQ(slots.field(6), "A");
    slots.trashField(6);
    EXPECT_TRUE(slots.isFree(6));
    // Full slots: no free slot for a double click.
    for (int i = 0; i < kColumnSlots; ++i) slots.setHeading(i, "h");
    // A heading alone occupies a slot, so eight headings are enough to leave no free one, even
    // where there is no field.
    EXPECT_FALSE(slots.firstFreeSlot());
    slots.emptyAll();
    // With no column placed the commit is refused; the earlier one succeeded because fields were
    // in the slots.
    EXPECT_FALSE(slots.commit());
    EXPECT_EQ(SummaryCaption(1, true), "Grnd Sum");
    EXPECT_EQ(SummaryCaption(2, false), "Avg");
    EXPECT_EQ(GroupFooterCaption(4), "Grp Max");
    EXPECT_EQ(GroupFooterCaption(0), "");
}

// A refusal is a false result from add or removeAt, and the list keeps its rows. The plain list
// starts empty, while the grouped one has the group field fixed in row 0.
TEST(SortListModel, RefusesFullListsDuplicatesMemosAndTheGroupRow) {
    WizardState s = test::stateWithFields(
        {"F1=0,1", "F2=0,1", "F3=0,1", "F4=0,1", "F5=0,1", "F6=0,1", "F7=0,1", "F8=0,1", "F9=0,1", "M=4,10"});
    SortList plain;
    EXPECT_FALSE(plain.add(s, "M"));
    // Eight rows are the limit: F1 to F8 are taken and F9 is refused.
    for (int i = 1; i <= 9; ++i) EXPECT_EQ(plain.add(s, "F" + std::to_string(i)), i <= 8) << i;
    EXPECT_FALSE(plain.add(s, "F1"));
    EXPECT_TRUE(plain.removeAt(0));
    EXPECT_EQ(plain.previewField(), "F2");

    SortList grouped(true);
    grouped.clear("F3");
    // F3 is already the group row, so its add is refused as a duplicate. F1, F2 and F4 to F8 fill
    // the seven places left, and F9 finds the list full.
    for (int i = 1; i <= 9; ++i) grouped.add(s, "F" + std::to_string(i));
    EXPECT_EQ(grouped.rows().size(), 8u);  // the group field and seven more
    EXPECT_FALSE(grouped.removeAt(0));
    // F5 is already a sort row here. Making it the group field must put it in front and drop its
    // old row, or it would be sorted on twice.
    grouped.setGroupField("F5");
    EXPECT_EQ(grouped.rows().front(), "F5");
    EXPECT_EQ(std::count(grouped.rows().begin(), grouped.rows().end(), "F5"), 1);
    grouped.clear("F5");
    EXPECT_EQ(grouped.rows(), std::vector<std::string>{"F5"});
}

TEST(LabelStockModel, StocksFromTheDesignersFile) {
    kz::test::TempDir dir;
    kz::test::writeFile(dir / "kzlabels.ini",
                        "; comment\r\n[Labels]\r\n"
                        "L-ADDR=Address label,L,1,2.5,3,10,0.5,0.19,2.75,1\r\n"
                        "A-ADDR=Address,A,38.1,99.1,2,7,15.1,4.6,101.6,38.1\r\n"
                        "NARROW=Narrow,L,1,2.5,3,10,0.5,0.19,2,1\r\n"
                        "BAD=Broken,X,1,1,1,1,1,1,1,1\r\n"
                        "L-ADDR-30=Address,L,1,2.625,3,10,0.5,0.19,2.75,1\r\n");
    bool opened = false;
    const auto stocks = ReadWizardStocks((dir / "kzlabels.ini").string(), &opened);
    ASSERT_TRUE(opened);
    ASSERT_EQ(stocks.size(), 4u);  // the broken one is no stock the designer applies
    for (const std::string sep : {".", ","}) {
        const StockDisplay inch = DescribeStock(stocks[0], sep);
        EXPECT_EQ(inch.frameCaption, "Avery Label Specification (dimensions in inches)");
        // The file's text is "Address label"; the shown type leaves the second word out.
        EXPECT_EQ(inch.labelType, "Address");
        EXPECT_EQ(inch.width, "2" + sep + "500");
        // The gap is the horizontal pitch less the label's width, 2.75 - 2.5 = 0.25, with two
        // decimals where the sizes have three.
        EXPECT_EQ(inch.gap, "0" + sep + "25");
        EXPECT_EQ(inch.across, "3");
        const StockDisplay metric = DescribeStock(stocks[1], sep);
        EXPECT_EQ(metric.frameCaption, "Avery Label Specification (dimensions in centimeters)");
        // Metric stocks are written in millimeters and shown in centimeters: 38.1 becomes 3.810,
        // and the width 99.1 becomes 9.910.
        EXPECT_EQ(metric.height, "3" + sep + "810");
        EXPECT_EQ(metric.width, "9" + sep + "910");
        // The pitch of 2 is smaller than the width of 2.5. The difference of -0.5 is shown as a
        // gap of zero.
        EXPECT_EQ(DescribeStock(stocks[2], sep).gap, "0" + sep + "00");
        // Shown as the stock writes them, not as the designer keeps them
        // (in hundredths of an inch).
        EXPECT_EQ(DescribeStock(stocks[3], sep).width, "2" + sep + "625");
        EXPECT_EQ(UserDefinedDisplay(sep).width, "3" + sep + "5");
    }
    // Starts true so that the check below proves the call itself clears the flag when the file is
    // missing.
    bool none = true;
    EXPECT_TRUE(ReadWizardStocks((dir / "missing.ini").string(), &none).empty());
    EXPECT_FALSE(none);
}

// Values outside a box's range come back as the nearest limit: heights run from 0.125 to 10,
// widths from 0.5 to 7.5 and labels across from 1 to 99. Text that is no number gives the lower
// limit for labels across. Spinning down from a lower limit stays there.
TEST(LabelStockModel, BoxLimitsAndSpinSteps) {
    for (const std::string sep : {".", ","}) {
        EXPECT_EQ(CheckHeight("12", sep), "10");
        EXPECT_EQ(CheckHeight("0", sep), "0" + sep + "125");
        EXPECT_EQ(CheckWidth("0", sep), "0" + sep + "5");
        EXPECT_EQ(CheckWidth("9", sep), "7" + sep + "5");
        EXPECT_EQ(CheckWidth("0" + sep + "75", sep), "0" + sep + "75");
        EXPECT_EQ(CheckAcross("0"), "1");
        EXPECT_EQ(CheckAcross("abc"), "1");
        EXPECT_EQ(CheckAcross("150"), "99");
        EXPECT_EQ(CheckAcross("12"), "12");
        EXPECT_EQ(SpinAcross("1", false), "1");
        EXPECT_EQ(SpinAcross("2", true), "3");
        EXPECT_EQ(SpinHeight("0" + sep + "125", false, sep), "0" + sep + "125");
        // One spin step of the height is an eighth: 2 + 0.125 = 2.125.
        EXPECT_EQ(SpinHeight("2", true, sep), "2" + sep + "125");
        EXPECT_EQ(SpinWidth("0" + sep + "5", false, sep), "0" + sep + "5");
    }
}

}  // namespace
}  // namespace kz::wiz
