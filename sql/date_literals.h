#pragma once
// Date and date-time values as SQL literals, through the data source's
// DateFormat and DatetimeFormat templates of kqdsql.ini. A template's keys
// are read without regard to case; "%mm" is always the month.
#include <cstdint>
#include <string>

namespace kz::sql {

// FormatDateLiteral: a day number through the DateFormat template (%yyyy,
// %yy, %mm, %dd).
std::string FormatDateLiteral(std::int32_t day, const std::string& dateFormat);

// The SQL text of a date-time value: through the DatetimeFormat template
// when there is one (%yyyy, %yy, %mm, %dd, %h, %m, %s), else in the ODBC
// literal form with microseconds.
std::string FormatDateTimeLiteral(std::int32_t day, double micros, const std::string& datetimeFormat);

}  // namespace kz::sql
