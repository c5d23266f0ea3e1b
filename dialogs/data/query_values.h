#pragma once
// What a query line compares with, as text and as the query editor's
// controls: quoted strings, numbers as typed, true and false, dates and
// date-times in braces with "*" and "@" for "any" and "this" month, day or
// year. The editor's controls are held here as plain values (list
// positions and typed texts), so that writing a line's value text from
// them and reading it back into them is worked out without widgets.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kz::data {

// The subject field's type as the editor tells its controls apart.
enum class QueryValueType { Character, Memo, Numeric, Logical, Date, DateTime, Time };
// The type of a field entry's type bits.
QueryValueType queryValueTypeOf(std::uint32_t fieldFlags);

// The date and time settings one editor dialog reads once.
struct QueryClock {
    char separator = '/';
    bool monthFirst = true;
    bool hours24 = false;
    // The year that decides the century of a year typed with two digits
    // (0: this year by the clock).
    int currentYear = 0;
};

// List positions of the month and day lists: blank, "Any", "This", then
// the numbers from 1 (position = number + 2).
inline constexpr int kDateBlank = 0, kDateAny = 1, kDateThis = 2;
// The year list: "1600" to "2001", the blank item, "Any", "This", "2002"
// to "2999".
inline constexpr int kYearBlankPosition = 402;
std::vector<std::string> yearListItems();
std::vector<std::string> monthListItems();
std::vector<std::string> dayListItems();
// The hour list: position = hour of the day (0 to 23) on either clock.
std::vector<std::string> hourListItems(bool hours24);
// Minutes and seconds: "00" to "59".
std::vector<std::string> sixtyListItems();

// One date row: month and day list positions (-1 no selection) and the
// year list's text (it accepts typing).
struct DateRow {
    int month = -1;
    int day = -1;
    std::string year;
    bool operator==(const DateRow&) const = default;
};
// One time row: hour, minute and second list positions (-1 none).
struct TimeRow {
    int hour = -1;
    int minute = -1;
    int second = -1;
    bool operator==(const TimeRow&) const = default;
};

// formatQueryDate: the date of a row without braces ("12/*/2001"); none
// when month or day is blank or unchosen, or the year is blank or outside
// 1600 to 2999. A year typed with one or two digits is widened to four as
// typed dates are. listForm: the year test of the value list's Add, which
// takes only upper-case "A" and "T" for "Any" and "This".
std::optional<std::string> formatQueryDate(const DateRow& row, const QueryClock& clock, bool listForm = false);
// formatQueryTime: " h:mm:ss" (24-hour) or " h:mm:ssam" (12-hour; the
// value list's items carry a blank before "am"/"pm"); none when a list has
// no selection.
std::optional<std::string> formatQueryTime(const TimeRow& row, const QueryClock& clock, bool listForm = false);
// setDateCombos: the row a date text (after its "{") selects.
DateRow readQueryDate(std::string_view text, const QueryClock& clock);
// setTimeCombos: the row a time text selects (from the blank before its
// hour); none, and the row unchanged, when it does not read.
std::optional<TimeRow> readQueryTime(std::string_view text);

// A text in double quotes, or in single quotes when it holds a double
// quote; none when it holds both.
std::optional<std::string> quoteQueryText(std::string_view text);

// The editor's value controls.
struct QueryValues {
    bool trueChecked = false;
    bool falseChecked = false;
    std::string value;  // box 1079
    std::string from;   // box 1016 (also the list's entry box)
    std::string to;     // box 1015
    DateRow valueDate, fromDate, toDate;
    TimeRow valueTime, fromTime, toTime;
    std::vector<std::string> list;  // the value list's items
    bool operator==(const QueryValues&) const = default;
};

// What building a value text refused with: a message id, or 0 for a
// refusal without a message (a list item holding both quotes).
struct QueryValueRefusal {
    unsigned message = 0;
};

// Builds the value text from the controls (no compared-to field chosen):
// the text, or the refusal.
struct QueryValueText {
    std::string text;
    std::optional<QueryValueRefusal> refused;
};
QueryValueText buildQueryValueText(QueryValueType type, int op, const QueryValues& values, const QueryClock& clock);

// loadQueryValues: the controls a line's value text sets.
QueryValues loadQueryValues(QueryValueType type, int op, std::string_view text, const QueryClock& clock);

// The value list's buttons. Add: a date row (for date-times with its time)
// read as the list keeps it, added when it reads; other types the entry
// box's text, added when not empty, and the box emptied.
void addQueryListItem(QueryValueType type, QueryValues& values, const QueryClock& clock);
// Edit: dates put the item back into the entry row and keep it; other
// types move it into the entry box.
void editQueryListItem(QueryValueType type, QueryValues& values, int selected, const QueryClock& clock);
// Delete: the item goes.
void deleteQueryListItem(QueryValues& values, int selected);

// Empties every value control (the year lists on their blank item).
void clearQueryValues(QueryValues& values);

}  // namespace kz::data
