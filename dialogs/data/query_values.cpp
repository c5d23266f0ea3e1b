/*
 * Translates between the editor's control values and the value text of a query line, in both
 * directions. The operator decides the shape (a list, a range or a single value) and the field
 * type decides the form: dates in braces, numbers and times bare, other text in quotes.
 * buildQueryValueText writes the text or refuses with a message, and loadQueryValues takes it
 * apart again. List items pass through the from fields on their way in and out. Text must be read
 * with the separator and the day and month order it was written with, both of which come from
 * QueryClock.
 */
#include "dialogs/data/query_values.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <utility>

#include "expr/compile/typed_year.h"
#include "model/field_entry.h"
#include "services/calendar.h"

namespace kz::data {

namespace {

constexpr unsigned kStrInvalidDateValue = 786, kStrInvalidTimeValue = 787, kStrInvalidCharacterValue = 788,
                   kStrInvalidLogicalValue = 789, kStrListNeedsTwo = 919, kStrValueTooLong = 927;
// The longest value text a line holds.
constexpr std::size_t kValueTextMax = 1325;

// Operators 9 and 10 take a list and 7 and 8 a range; any other operator is handled as taking a
// single value.
bool isList(int op) { return op == 9 || op == 10; }
bool isRange(int op) { return op == 7 || op == 8; }
bool isDateType(QueryValueType t) { return t == QueryValueType::Date || t == QueryValueType::DateTime; }

// Strips blanks only, not tabs, and returns a view into the caller's text, which has to stay
// alive.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// The whole text has to be a number: " 12 " gives 12, while "12a" and an empty text give nothing.
std::optional<int> number(std::string_view s) {
    s = trimmed(s);
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// A month or day list position as its part of the date text.
std::optional<std::string> datePart(int position) {
    if (position == kDateAny) return "*";
    if (position == kDateThis) return "@";
    // Three entries stand before the numbers in the month and day lists, so position 3 is 1 and
    // position 14 is 12. A blank entry or no selection is refused here.
    if (position < 3) return std::nullopt;
    return std::to_string(position - 2);
}

// The first letter alone decides between any and this. The lower-case letters count only outside
// the list form.
std::optional<std::string> yearPart(std::string_view year, bool listForm, const QueryClock& clock) {
    year = trimmed(year);
    if (year.empty()) return std::nullopt;
    const char c = year.front();
    if (c == '*' || c == 'A' || (!listForm && c == 'a')) return "*";
    if (c == '@' || c == 'T' || (!listForm && c == 't')) return "@";
    // Only the first four characters are read. A two-digit year is widened around the clock's
    // current year, or the local one when that is 0; three digits such as 199 fall below 1600 and
    // are refused.
    std::optional<int> y = number(year.substr(0, 4));
    // The list holds four-digit years only; two digits are typed.
    if (y && *y >= 0 && year.size() <= 2)
        y = expr::widenTypedYear(*y, clock.currentYear ? clock.currentYear : currentLocalYear(), false);
    if (!y || *y < 1600 || *y > 2999) return std::nullopt;
    return std::to_string(*y);
}

// A month or day part of a date text as its list position.
int datePosition(std::string_view part) {
    part = trimmed(part);
    if (part == "*") return kDateAny;
    if (part == "@") return kDateThis;
    const std::optional<int> n = number(part);
    // The reverse of datePart: "7" becomes position 9, and "32" becomes -1. The limit is the
    // day's; readQueryDate narrows it for months.
    return n && *n >= 1 && *n <= 31 ? *n + 2 : -1;
}

// The items of a value text written between quotes, in order: each from
// its opening quote to the matching one.
std::vector<std::string> quotedItems(std::string_view text) {
    std::vector<std::string> items;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char open = text[pos];
        const char close = open == '[' ? ']' : open;
        // Anything but an opening quote or bracket ends the reading, and the items found so far
        // are kept.
        if (open != '"' && open != '\'' && open != '[') break;
        const std::size_t end = text.find(close, pos + 1);
        // A quote that is never closed takes the rest of the text as its item.
        if (end == std::string_view::npos) {
            items.emplace_back(text.substr(pos + 1));
            break;
        }
        // Commas inside the quotes belong to the item: "a,b",'c' gives the two items a,b and c.
        items.emplace_back(text.substr(pos + 1, end - pos - 1));
        pos = end + 1;
        if (pos < text.size() && text[pos] == ',') ++pos;
    }
    return items;
}

std::vector<std::string> splitAtCommas(std::string_view text) {
    std::vector<std::string> parts;
    for (;;) {
        const std::size_t comma = text.find(',');
        // Without a comma the count is npos, which takes all that is left. An empty text therefore
        // gives one empty item, and "1,,2" gives three items.
        parts.emplace_back(text.substr(0, comma));
        if (comma == std::string_view::npos) return parts;
        text.remove_prefix(comma + 1);
    }
}

// The braced items of a date or date-time text, without their braces.
std::vector<std::string> bracedItems(std::string_view text) {
    std::vector<std::string> items;
    for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
        const std::size_t close = text.find('}', open + 1);
        // A missing closing brace passes npos on as the length, so the item runs to the end of the
        // text.
        items.emplace_back(text.substr(open + 1, close == std::string_view::npos ? close : close - open - 1));
    }
    return items;
}

// A date text split into its date and the time after it: the date ends
// with the first blank after its year has begun (the parts may be padded
// with blanks), or at the closing brace.
std::pair<std::string_view, std::string_view> splitDateTime(std::string_view text, char separator) {
    if (!text.empty() && text.front() == '{') text.remove_prefix(1);
    text = text.substr(0, text.find('}'));
    const std::size_t a = text.find(separator);
    const std::size_t b = a == std::string_view::npos ? a : text.find(separator, a + 1);
    // With fewer than two separators there is no year to look for, so the whole text counts as
    // date and the time is empty.
    if (b == std::string_view::npos) return {text, {}};
    // Blanks before the year are skipped first, so padding there does not end the date early. With
    // "/" as separator, "{5/ 7/ 1998 10:30:00}" splits into "5/ 7/ 1998" and " 10:30:00".
    std::size_t pos = b + 1;
    while (pos < text.size() && text[pos] == ' ') ++pos;
    while (pos < text.size() && text[pos] != ' ') ++pos;
    return {text.substr(0, pos), text.substr(pos)};
}

// A date item (without braces) into a date row and, for a date-time, the
// time after its first blank into a time row.
void readDateItem(std::string_view item, bool withTime, const QueryClock& clock, DateRow& date, TimeRow& time) {
    date = readQueryDate(item, clock);
    if (!withTime) return;
    const std::string_view rest = splitDateTime(item, clock.separator).second;
    // A missing or unreadable time leaves the time row as the caller had it, while the date row
    // has already been replaced.
    if (trimmed(rest).empty()) return;
    if (std::optional<TimeRow> t = readQueryTime(rest)) time = *t;
}

}  // namespace

// The first matching flag wins, so the order decides when several are set; date-time is tested
// before plain date and time. With no match the field is treated as character.
QueryValueType queryValueTypeOf(std::uint32_t fieldFlags) {
    const std::uint32_t t = fieldFlags & kFfTypeMask;
    if (t & kFfMemo) return QueryValueType::Memo;
    if (t & kFfLogical) return QueryValueType::Logical;
    if (t & kFfDateTime) return QueryValueType::DateTime;
    if (t & kFfDate) return QueryValueType::Date;
    if (t & kFfTime) return QueryValueType::Time;
    if (t & kFfNumeric) return QueryValueType::Numeric;
    return QueryValueType::Character;
}

// The blank, Any and This sit between 2001 and 2002, so an index does not give the year by a fixed
// offset: 1600 is at 0, 2001 at 401, the blank at 402 and 2002 at 405. Date rows hold the year as
// text for the same list.
std::vector<std::string> yearListItems() {
    std::vector<std::string> items;
    for (int y = 1600; y <= 2001; ++y) items.push_back(std::to_string(y));
    items.emplace_back(" ");
    items.emplace_back("Any");
    items.emplace_back("This");
    for (int y = 2002; y <= 2999; ++y) items.push_back(std::to_string(y));
    return items;
}

// The three leading entries are what datePart and datePosition count on: "01" stands at index 3.
// The leading zero is for display only, since formatQueryDate writes the month without it.
std::vector<std::string> monthListItems() {
    std::vector<std::string> items = {" ", "Any", "This"};
    char buf[8];
    for (int m = 1; m <= 12; ++m) {
        std::snprintf(buf, sizeof buf, "%.2d", m);
        items.emplace_back(buf);
    }
    return items;
}

// Laid out like the month list, with day 1 at index 3 and day 31 at index 33, whatever the month.
std::vector<std::string> dayListItems() {
    std::vector<std::string> items = {" ", "Any", "This"};
    for (int d = 1; d <= 31; ++d) items.push_back(std::to_string(d));
    return items;
}

// The index is the hour from 0 to 23 in both forms; only the text differs. In the 12-hour form
// index 0 reads "12 am", 12 reads "12 pm" and 13 reads "01 pm".
std::vector<std::string> hourListItems(bool hours24) {
    std::vector<std::string> items;
    char buf[16];
    for (int h = 0; h < 24; ++h) {
        if (hours24)
            std::snprintf(buf, sizeof buf, "%2d", h);
        else
            std::snprintf(buf, sizeof buf, "%.2d %s", h % 12 == 0 ? 12 : h % 12, h < 12 ? "am" : "pm");
        items.emplace_back(buf);
    }
    return items;
}

// The index equals the number shown, so a selection can serve directly as minutes or seconds.
std::vector<std::string> sixtyListItems() {
    std::vector<std::string> items;
    char buf[8];
    for (int i = 0; i < 60; ++i) {
        std::snprintf(buf, sizeof buf, "%.2d", i);
        items.emplace_back(buf);
    }
    return items;
}

std::optional<std::string> formatQueryDate(const DateRow& row, const QueryClock& clock, bool listForm) {
    const std::optional<std::string> month = datePart(row.month);
    const std::optional<std::string> day = datePart(row.day);
    const std::optional<std::string> year = yearPart(row.year, listForm, clock);
    // One unusable part refuses the whole date. With "/" as separator, month position 7, day
    // position 9 and year "1998" give "5/7/1998" with the month first and "7/5/1998" otherwise.
    if (!month || !day || !year) return std::nullopt;
    const std::string& first = clock.monthFirst ? *month : *day;
    const std::string& second = clock.monthFirst ? *day : *month;
    return first + clock.separator + second + clock.separator + *year;
}

std::optional<std::string> formatQueryTime(const TimeRow& row, const QueryClock& clock, bool listForm) {
    if (row.hour < 0 || row.hour > 23 || row.minute < 0 || row.minute > 59 || row.second < 0 || row.second > 59)
        return std::nullopt;
    // Both forms start with a blank, which parts the time from the date it is appended to and is
    // where splitDateTime cuts them again.
    char buf[32];
    if (clock.hours24) {
        std::snprintf(buf, sizeof buf, " %d:%.2d:%.2d", row.hour, row.minute, row.second);
    } else {
        const bool pm = row.hour > 11;
        // Hour 0 becomes 12 am, 12 stays 12 pm and 13 becomes 1 pm. The list form has a blank
        // before the suffix, as in " 1:05:00 pm"; the value text has none.
        int hour = pm ? row.hour - 12 : row.hour;
        if (hour == 0) hour = 12;
        std::snprintf(buf, sizeof buf, listForm ? " %d:%.2d:%.2d %s" : " %d:%.2d:%.2d%s", hour, row.minute, row.second,
                      pm ? "pm" : "am");
    }
    return std::string(buf);
}

DateRow readQueryDate(std::string_view text, const QueryClock& clock) {
    DateRow row;
    const auto [date, time] = splitDateTime(text, clock.separator);
    const std::size_t a = date.find(clock.separator);
    const std::size_t b = a == std::string_view::npos ? a : date.find(clock.separator, a + 1);
    // A text without two separators returns the row untouched, with its default values.
    if (b == std::string_view::npos) return row;
    int first = datePosition(date.substr(0, a));
    int second = datePosition(date.substr(a + 1, b - a - 1));
    if (!clock.monthFirst) std::swap(first, second);
    // Position 14 is month 12, so a higher number, valid only as a day, leaves the month
    // unselected.
    row.month = first <= 14 ? first : -1;
    row.day = second;
    const std::string_view year = trimmed(date.substr(b + 1));
    // The signs turn back into the words of the year list. Their capital letters matter, because
    // the list form of yearPart accepts no others.
    row.year = year == "*" ? "Any" : year == "@" ? "This" : std::string(year.substr(0, 4));
    return row;
}

std::optional<TimeRow> readQueryTime(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ') ++pos;
    const auto readNumber = [&](int& out) {
        const std::size_t start = pos;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) ++pos;
        // One or two digits are taken; none or more than two fail the whole time. This also means
        // the conversion below cannot fail, so its result is used unchecked.
        if (pos == start || pos - start > 2) return false;
        out = *number(text.substr(start, pos - start));
        return true;
    };
    TimeRow row;
    if (!readNumber(row.hour) || pos >= text.size() || text[pos] != ':') return std::nullopt;
    ++pos;
    if (!readNumber(row.minute)) return std::nullopt;
    // Seconds are optional, so "9:30" reads as 9:30:00.
    row.second = 0;
    if (pos < text.size() && text[pos] == ':') {
        ++pos;
        if (!readNumber(row.second)) return std::nullopt;
    }
    if (pos < text.size() && text[pos] == ' ') ++pos;
    // The end of the text is treated like a closing brace: both mean a time without suffix, read
    // as a 24-hour one.
    const char suffix = pos < text.size() ? text[pos] : '}';
    if (suffix == 'a' || suffix == 'A') {
        // 12 am is hour 0 and 12 pm stays 12, while 1 to 11 pm gain 12, so "1:05pm" gives hour 13.
        // Only the first letter of the suffix is looked at.
        if (row.hour == 12) row.hour = 0;
    } else if (suffix == 'p' || suffix == 'P') {
        if (row.hour >= 1 && row.hour <= 11) row.hour += 12;
    } else if (suffix != '}') {
        return std::nullopt;
    }
    if (row.hour > 23 || row.minute > 59 || row.second > 59) return std::nullopt;
    return row;
}

// Double quotes are used unless the text contains one, in which case single quotes are: 5" pipe
// becomes '5" pipe'. A text with both kinds is refused, since quotedItems ends an item at the
// first matching quote and knows no escape.
std::optional<std::string> quoteQueryText(std::string_view text) {
    const bool dq = text.find('"') != std::string_view::npos;
    const bool sq = text.find('\'') != std::string_view::npos;
    if (dq && sq) return std::nullopt;
    const char q = dq ? '\'' : '"';
    return q + std::string(text) + q;
}

// On a refusal the returned text may hold the part built so far, so refused has to be looked at
// before the text is used.
QueryValueText buildQueryValueText(QueryValueType type, int op, const QueryValues& values, const QueryClock& clock) {
    QueryValueText out;
    const auto refuse = [&out](unsigned message) {
        out.refused = QueryValueRefusal{message};
        return out;
    };
    const bool withTime = type == QueryValueType::DateTime;
    std::string& text = out.text;
    if (isList(op)) {
        if (values.list.size() < 2) return refuse(kStrListNeedsTwo);
        for (const std::string& item : values.list) {
            if (!text.empty()) text += ',';
            if (isDateType(type)) {
                // Date items already have their text form from addQueryListItem, so only the
                // braces are added.
                text += '{' + item + '}';
            } else if (type == QueryValueType::Numeric || type == QueryValueType::Time) {
                text += item;
            } else {
                const std::optional<std::string> quoted = quoteQueryText(item);
                // Message 0 still refuses the value, but names no text to show.
                if (!quoted) return refuse(0);
                text += *quoted;
            }
        }
    } else if (isRange(op)) {
        if (isDateType(type)) {
            // Appends one braced end of the range straight to the text. The result is the message
            // of a failure, so an empty optional means success.
            const auto row = [&](const DateRow& d, const TimeRow& t) -> std::optional<unsigned> {
                const std::optional<std::string> date = formatQueryDate(d, clock);
                if (!date) return kStrInvalidDateValue;
                text += '{' + *date;
                if (withTime) {
                    const std::optional<std::string> time = formatQueryTime(t, clock);
                    if (!time) return kStrInvalidTimeValue;
                    text += *time;
                }
                text += '}';
                return std::nullopt;
            };
            if (const std::optional<unsigned> bad = row(values.fromDate, values.fromTime)) return refuse(*bad);
            text += ',';
            if (const std::optional<unsigned> bad = row(values.toDate, values.toTime)) return refuse(*bad);
        } else if (type == QueryValueType::Numeric || type == QueryValueType::Time) {
            text = values.from + ',' + values.to;
        } else {
            const std::optional<std::string> from = quoteQueryText(values.from);
            const std::optional<std::string> to = quoteQueryText(values.to);
            if (!from || !to) return refuse(kStrInvalidCharacterValue);
            text = *from + ',' + *to;
        }
    } else {
        switch (type) {
        case QueryValueType::Logical:
            // True wins if both are checked; with neither checked the value is refused.
            if (values.trueChecked)
                text = "true";
            else if (values.falseChecked)
                text = "false";
            else
                return refuse(kStrInvalidLogicalValue);
            break;
        case QueryValueType::Date:
        case QueryValueType::DateTime: {
            const std::optional<std::string> date = formatQueryDate(values.valueDate, clock);
            if (!date) return refuse(kStrInvalidDateValue);
            text = '{' + *date;
            if (withTime) {
                const std::optional<std::string> time = formatQueryTime(values.valueTime, clock);
                if (!time) return refuse(kStrInvalidTimeValue);
                text += *time;
            }
            text += '}';
            break;
        }
        case QueryValueType::Numeric:
        case QueryValueType::Time: text = values.value; break;
        // Character and memo values are quoted, and an empty value becomes a pair of quotes.
        default: {
            const std::optional<std::string> quoted = quoteQueryText(values.value);
            if (!quoted) return refuse(kStrInvalidCharacterValue);
            text = *quoted;
        }
        }
    }
    // A line holds at most this much; a longer text is refused, never cut.
    if (text.size() > kValueTextMax) return refuse(kStrValueTooLong);
    return out;
}

QueryValues loadQueryValues(QueryValueType type, int op, std::string_view text, const QueryClock& clock) {
    QueryValues v;
    // Starting from cleared values matters, because parts missing from the text are left as they
    // are below.
    clearQueryValues(v);
    const bool withTime = type == QueryValueType::DateTime;
    switch (type) {
    // Four characters that begin with t and end with e, in either case, select true. Other text,
    // the empty one included, selects false.
    case QueryValueType::Logical:
        (trimmed(text).size() == 4 && std::tolower(static_cast<unsigned char>(trimmed(text)[0])) == 't' &&
                 std::tolower(static_cast<unsigned char>(trimmed(text)[3])) == 'e'
             ? v.trueChecked
             : v.falseChecked) = true;
        break;
    case QueryValueType::Date:
    case QueryValueType::DateTime: {
        const std::vector<std::string> items = bracedItems(text);
        const auto read = [&](std::size_t i, DateRow& d, TimeRow& t) {
            // An item that is not there leaves its row blank, for instance the second end of a
            // range with only one date.
            if (i < items.size()) readDateItem(items[i], withTime, clock, d, t);
        };
        if (isList(op)) {
            for (std::size_t i = 0; i < items.size(); ++i) {
                // Each stored date goes through the from row and is formatted again in the list
                // form, so "1:05:00pm" shows as "1:05:00 pm". An item whose date cannot be read is
                // dropped, and the from row ends up holding the last one read.
                read(i, v.fromDate, v.fromTime);
                addQueryListItem(type, v, clock);
            }
        } else if (isRange(op)) {
            read(0, v.fromDate, v.fromTime);
            read(1, v.toDate, v.toTime);
        } else {
            read(0, v.valueDate, v.valueTime);
        }
        break;
    }
    case QueryValueType::Numeric:
    case QueryValueType::Time:
        if (isList(op)) {
            v.list = splitAtCommas(text);
        } else if (isRange(op)) {
            // Split at the first comma: "10,20" gives from 10 and to 20. Without a comma the whole
            // text goes into from.
            const std::size_t comma = text.find(',');
            v.from = std::string(text.substr(0, comma));
            if (comma != std::string_view::npos) v.to = std::string(text.substr(comma + 1));
        } else {
            v.value = std::string(text);
        }
        break;
    default: {
        const std::vector<std::string> items = quotedItems(text);
        if (isList(op)) {
            v.list = items;
        } else if (isRange(op)) {
            if (!items.empty()) v.from = items[0];
            if (items.size() > 1) v.to = items[1];
        } else if (!items.empty()) {
            v.value = items[0];
        }
    }
    }
    return v;
}

// An incomplete date or an empty text adds nothing. A date stays in its row after being added,
// whereas the from text is cleared for the next item.
void addQueryListItem(QueryValueType type, QueryValues& values, const QueryClock& clock) {
    if (isDateType(type)) {
        std::optional<std::string> item = formatQueryDate(values.fromDate, clock, true);
        if (!item) return;
        if (type == QueryValueType::DateTime) {
            const std::optional<std::string> time = formatQueryTime(values.fromTime, clock, true);
            if (!time) return;
            *item += *time;
        }
        values.list.push_back(*item);
        return;
    }
    if (values.from.empty()) return;
    values.list.push_back(values.from);
    values.from.clear();
}

// A date item is only copied into the from row and stays in the list. Another item is moved: it
// leaves the list and has to be added again after the change.
void editQueryListItem(QueryValueType type, QueryValues& values, int selected, const QueryClock& clock) {
    if (selected < 0 || selected >= int(values.list.size())) return;
    const std::string item = values.list[std::size_t(selected)];
    if (isDateType(type)) {
        readDateItem(item, type == QueryValueType::DateTime, clock, values.fromDate, values.fromTime);
        return;
    }
    values.from = item;
    values.list.erase(values.list.begin() + selected);
}

void deleteQueryListItem(QueryValues& values, int selected) {
    // No selection, given as -1, changes nothing.
    if (selected < 0 || selected >= int(values.list.size())) return;
    values.list.erase(values.list.begin() + selected);
}

void clearQueryValues(QueryValues& values) {
    values = QueryValues{};
    // The single blank is an entry of the year list, so the list can show it as selected. yearPart
    // trims it to nothing and refuses it, so a date left unfilled is not accepted.
    values.valueDate.year = values.fromDate.year = values.toDate.year = " ";
}

}  // namespace kz::data
