// The sample services: the field list's data view and the sort preview's
// distinct values in order, by the field's type.
#include <gtest/gtest.h>

#include "tests/wizard/wizard_test_support.h"
#include "wizard/samples.h"

namespace kz::wiz {
namespace {

using test::setSamples;
using test::stateWithFields;

TEST(WizardSamples, SortPreviewOrdersByTheFieldsType) {
    WizardState s = stateWithFields({"NAME=0,10", "AMOUNT=1,8,2", "WHEN=2,8"});
    setSamples(
        s,
        {{"B", "10", "12/31/2025"}, {"a", "9", "01/02/2026"}, {"B", "10", ""}, {"", "", "03/01/2025"}, {"A", "", ""}});
    // Empty values are left out and repeated ones shown once. Case counts and capitals come first,
    // so "a" follows "B".
    EXPECT_EQ(SortPreviewValues(s, "NAME", 7), (std::vector<std::string>{"A", "B", "a"}));
    // Compared as numbers; as text "10" would stand before "9".
    EXPECT_EQ(SortPreviewValues(s, "AMOUNT", 7), (std::vector<std::string>{"9", "10"}));
    // Compared by year, month and day; as text 01/02/2026 would come first.
    EXPECT_EQ(SortPreviewValues(s, "WHEN", 7), (std::vector<std::string>{"03/01/2025", "12/31/2025", "01/02/2026"}));
    s.dateOrder = "DMY";
    // Under DMY the second date is 1 February 2026. Dots separate as well as slashes do.
    setSamples(s, {{"x", "1", "31.12.2025"}, {"y", "2", "01.02.2026"}});
    EXPECT_EQ(SortPreviewValues(s, "WHEN", 7), (std::vector<std::string>{"31.12.2025", "01.02.2026"}));
}

// Dates and times of long digit runs order without overflowing (the
// sanitizers watch), and a date shown in the order of the sample dates.
TEST(WizardSamples, LongDigitRunsAndTheDateOrder) {
    WizardState s = stateWithFields({"WHEN=2,8", "AT=6,8", "STAMP=5,19"});
    setSamples(s, {{"20240102", "999999999999:30", "12/31/2025 99999999999:00:00"},
                   {"01/02/2026", "12:30", "12/31/2025 10:00:00"},
                   {"99999999999999", "07:05", "01/01/2025 00:00:01"}});
    // The values without separators come before the real date, although one of them is the larger
    // number.
    EXPECT_EQ(SortPreviewValues(s, "WHEN", 7), (std::vector<std::string>{"20240102", "99999999999999", "01/02/2026"}));
    EXPECT_EQ(SortPreviewValues(s, "AT", 7), (std::vector<std::string>{"07:05", "12:30", "999999999999:30"}));
    // The first value has the earlier day; the other two share theirs and are ordered by the time
    // alone.
    EXPECT_EQ(SortPreviewValues(s, "STAMP", 7),
              (std::vector<std::string>{"01/01/2025 00:00:01", "12/31/2025 10:00:00", "12/31/2025 99999999999:00:00"}));
    // Month 12 and day 6 could each be the other, so a swap would give a valid but different text.
    // The day is padded to two digits.
    const std::pair<const char*, const char*> orders[] = {
        {"MDY", "12/06/2026"}, {"DMY", "06/12/2026"}, {"YMD", "2026/12/06"}};
    for (const auto& [order, shown] : orders) {
        s.dateOrder = order;
        EXPECT_EQ(SampleDateText(s, 2026, 12, 6), shown) << order;
    }
}

TEST(WizardSamples, NumbersUnderACommaLocale) {
    WizardState s = stateWithFields({"AMOUNT=1,8,2"}, ",");
    setSamples(s, {{"10,50"}, {"9,25"}, {"10,5"}});
    // "10,50" and "10,5" are one number and so one entry, here in the spelling of the later row.
    EXPECT_EQ(SortPreviewValues(s, "AMOUNT", 7), (std::vector<std::string>{"9,25", "10,5"}));
}

TEST(WizardSamples, ListsStopAtTheVisibleRows) {
    WizardState s = stateWithFields({"NAME=0,10"});
    std::vector<std::vector<std::string>> rows;
    // Twelve rows with nine distinct names, N0 to N2 occurring twice. The data view counts the
    // repeats, the sort preview does not.
    for (int i = 0; i < 12; ++i) rows.push_back({"N" + std::to_string(i % 9)});
    setSamples(s, rows);
    const double seven = ListVisibleRows(7 * 195 + 30);
    EXPECT_EQ(FieldDataValues(s, 0, seven).size(), 7u);
    // An unwhole row count takes every value.
    EXPECT_EQ(FieldDataValues(s, 0, seven + 0.5).size(), 12u);
    EXPECT_EQ(SortPreviewValues(s, "NAME", 7).size(), 7u);

    // Without samples there is no first record, and both lists are empty rather than an error.
    WizardState empty = stateWithFields({"NAME=0,10"});
    EXPECT_FALSE(FirstSample(empty));
    EXPECT_TRUE(FieldDataValues(empty, 0, seven).empty());
    EXPECT_TRUE(SortPreviewValues(empty, "NAME", 7).empty());
}

TEST(WizardSamples, FieldFactsByType) {
    const WizardState s =
        stateWithFields({"C=0,5", "N=1,8,2", "D=2,8", "L=3,1", "M=4,10", "DT=5,19", "T=6,8", "X=9,1"});
    // A field of unknown type has no alignment at all, while a name that is not in the list is
    // aligned "0" like text.
    struct Case {
        const char* name;
        const char* align;
        const char* kind;
    } const cases[] = {{"C", "0", "Char"}, {"N", "2", "Num"},  {"D", "1", "Date"},
                       {"L", "0", "Char"}, {"M", "3", "Char"}, {"DT", "1", "DateTime"},
                       {"T", "1", "Time"}, {"X", "", ""},      {"nothere", "0", ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(FieldAlignCode(s, c.name), c.align) << c.name;
        // Negative for a name not found, so the sign is tested before the value is used as an
        // index.
        const int i = FieldIndexOf(s, c.name);
        EXPECT_EQ(i < 0 ? std::string() : FieldKindWord(s.fields[static_cast<std::size_t>(i)].type), c.kind) << c.name;
    }
    EXPECT_EQ(FieldIndexOf(s, "c"), -1);  // case counts
}

}  // namespace
}  // namespace kz::wiz
