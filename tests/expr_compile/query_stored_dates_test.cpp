// Dates of a stored query shown with two-digit years: decoded, checked and
// encoded again unchanged they give the stored bytes back; a changed line
// keeps the century of the dates still shown as they were stored, and a
// date typed anew takes the current century.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compile_fixture.h"
#include "expr/query/query_lines.h"
#include "model/query_code.h"
#include "services/calendar.h"
#include "tests/expr_compile/query_line_of.h"

namespace kz::expr::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A date as the four-digit picture writes it.
std::string full(const DateRecord& d) {
    return std::to_string(d.month) + "/" + std::to_string(d.day) + "/" + std::to_string(d.year);
}

// The day numbers of the date items of a stored code, in order.
std::vector<DayNumber> storedDays(std::span<const std::uint8_t> code, std::uint32_t fieldCount) {
    std::vector<DayNumber> days;
    QueryCodeReader reader(code, fieldCount);
    QueryCondition c;
    while (reader.next(c)) {
        QueryItemReader items(c.items);
        QueryItem item;
        while (items.next(item))
            if (item.lead == kQueryDate || item.lead == kQueryDateTime) days.push_back(item.dateWord());
    }
    return days;
}

class QueryStoredDates : public ::testing::Test {
protected:
    CompilerModel m;
    QueryEnvironment env;

    QueryStoredDates() { env.intl.shortDate = "M/d/y"; }

    // The lines written with four-digit years, stored.
    Bytes store(std::vector<QueryLine> lines) {
        QueryEnvironment typed = env;
        typed.intl.shortDate = "M/d/yyyy";
        QueryStatus status;
        int index;
        EXPECT_TRUE(ValidateQuery(m.model, typed, lines, status, index)) << int(status);
        QueryEncodeError error;
        bool changed = false;
        EXPECT_TRUE(EncodeQuery(m.model, typed, lines, error, changed));
        return code();
    }
    Bytes code() const {
        const auto b = m.model.query.code.bytes();
        return Bytes(b.begin(), b.end());
    }
    std::vector<QueryLine> decode() {
        std::vector<QueryLine> out;
        EXPECT_TRUE(DecodeQueryCondition(m.model, env, out));
        return out;
    }
    // Check and OK over the lines, as the query list does.
    bool apply(std::vector<QueryLine>& lines, bool& changed) {
        QueryStatus status;
        int index = -1;
        if (!ValidateQuery(m.model, env, lines, status, index)) {
            ADD_FAILURE() << "line " << index << " status " << int(status) << ": "
                          << lines[std::size_t(index)].valueText;
            return false;
        }
        QueryEncodeError error;
        return EncodeQuery(m.model, env, lines, error, changed);
    }
};

TEST_F(QueryStoredDates, ShownWithTwoDigitYearsTheyAreStoredAgainByteForByte) {
    const std::vector<DayNumber> days = {dayFromYmd(1899, 12, 31), dayFromYmd(1950, 6, 15),  dayFromYmd(1995, 1, 1),
                                         dayFromYmd(1999, 12, 31), dayFromYmd(2049, 12, 31), dayFromYmd(2095, 1, 1)};
    for (std::size_t i = 0; i < days.size(); ++i) {
        const std::string d = full(dateOfDay(days[i]));
        const std::string next = full(dateOfDay(days[(i + 1) % days.size()]));
        const std::string low = i + 1 < days.size() ? d : next, high = i + 1 < days.size() ? next : d;
        const std::vector<std::vector<QueryLine>> queries = {
            // A range that crosses a century read in the wrong one is out of order.
            {line(m.due, kQueryInRange, "{" + low + "},{" + high + "}")},
            {line(m.due, kQueryEqual, "{" + d + "}")},
            {line(m.amount, kQueryGreater, "100"), line(m.due, kQueryNotEqual, "{" + d + "}", 2),
             line(m.due, kQueryInList, "{" + d + "},{" + next + "}", 1),
             line(m.stamp, kQueryLess, "{" + d + " 10:15:30}", 2)},
        };
        for (const auto& query : queries) {
            const Bytes stored = store(query);
            std::vector<QueryLine> lines = decode();
            // The picture shows two digits: the year alone does not tell the century.
            ASSERT_EQ(lines.back().valueText.find(std::to_string(dateOfDay(days[i]).year)), std::string::npos)
                << lines.back().valueText;
            bool changed = true;
            ASSERT_TRUE(apply(lines, changed)) << d;
            EXPECT_EQ(code(), stored) << d << " " << lines.back().valueText;
            EXPECT_FALSE(changed) << d;
            // A line moved or given other brackets keeps its values.
            std::swap(lines.front(), lines.back());
            for (QueryLine& l : lines) l.connective = &l == &lines.front() ? 0 : 1;
            lines.front().openBrackets = lines.back().closeBrackets = 1;
            ASSERT_TRUE(apply(lines, changed));
            EXPECT_EQ(storedDays(code(), m.model.fieldCount()).size(), storedDays(stored, m.model.fieldCount()).size());
            for (const DayNumber day : storedDays(code(), m.model.fieldCount()))
                EXPECT_NE(std::find(days.begin(), days.end(), day), days.end()) << d << ": " << full(dateOfDay(day));
        }
    }
}

TEST_F(QueryStoredDates, AnEditedLineKeepsTheCenturyOfTheDatesShownAsStored) {
    store({line(m.due, kQueryInRange, "{12/31/1899},{6/15/1950}"), line(m.amount, kQueryLess, "0.1234567890123", 2),
           line(m.due, kQueryInList, "{6/15/1950},{6/15/2050},{1/1/1995}", 1)});
    std::vector<QueryLine> lines = decode();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].valueText, "{12/31/99},{6/15/50}");
    EXPECT_EQ(lines[2].valueText, "{6/15/50},{6/15/50},{1/1/95}");

    // The range's TO date changed: its FROM date is still the stored one.
    lines[0].valueText = "{12/31/99},{6/16/1950}";
    // The list's last date typed anew with two digits: this century.
    lines[2].valueText = "{6/15/50},{6/15/50},{1/2/95}";
    bool changed = false;
    ASSERT_TRUE(apply(lines, changed));
    EXPECT_TRUE(changed);
    const int century = currentLocalYear() / 100 * 100;
    EXPECT_EQ(storedDays(code(), m.model.fieldCount()),
              (std::vector<DayNumber>{dayFromYmd(1899, 12, 31), dayFromYmd(1950, 6, 16), dayFromYmd(1950, 6, 15),
                                      dayFromYmd(2050, 6, 15), dayFromYmd(century + 95, 1, 2)}));
    // The number no line changed keeps every digit the text does not show.
    const std::vector<QueryLine> back = decode();
    EXPECT_EQ(back[1].stored->items, lines[1].stored->items);

    // A line made anew reads two digits in the current century.
    std::vector<QueryLine> fresh = {line(m.due, kQueryEqual, "{1/1/95}")};
    ASSERT_TRUE(apply(fresh, changed));
    EXPECT_EQ(storedDays(code(), m.model.fieldCount()), (std::vector<DayNumber>{dayFromYmd(century + 95, 1, 1)}));
}

TEST_F(QueryStoredDates, TheEditorReadsTheStoredYearsInFourDigits) {
    store({line(m.due, kQueryInRange, "{12/31/1899},{6/15/1950}"),
           line(m.stamp, kQueryInList, "{1/1/1995 10:15:30},{1/1/2095 0:00:00}", 1),
           line(m.name, kQueryEqual, "\"{1/1/95}\"", 1)});
    std::vector<QueryLine> lines = decode();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(QueryValueTextWithFullYears(env, lines[0]), "{12/31/1899},{6/15/1950}");
    EXPECT_EQ(QueryValueTextWithFullYears(env, lines[1]), "{1/1/1995 10:15:30 am},{1/1/2095 12:00:00 am}");
    // A text that looks like a date is a text.
    EXPECT_EQ(QueryValueTextWithFullYears(env, lines[2]), "\"{1/1/95}\"");
    // Once the text no longer shows the stored date, nothing stands for it.
    lines[0].valueText = "{12/30/99},{6/15/50}";
    EXPECT_EQ(QueryValueTextWithFullYears(env, lines[0]), "{12/30/99},{6/15/1950}");
}

}  // namespace
}  // namespace kz::expr::test
