#pragma once
// Text crossing between the system's 8-bit ANSI page and a driver: the
// drivers here speak UTF-8, an old data source may hold OEM text (its
// platform's DBAnsi off). Values and column names come in through
// driverTextToAnsi, statements go out through ansiToDriverText. Text of
// plain ASCII passes untouched on every path.
#include <string>
#include <string_view>

namespace kz::sql {

enum class DriverCharset { Ansi, Oem, Utf8 };

// The charset of a data source's text from its platform settings.
DriverCharset driverCharsetOf(bool dbAnsi, bool utf8);

// A driver's text in the ANSI page (a character the page lacks becomes
// '?'; an OEM page that is not supported reads as the ANSI page's own).
std::string driverTextToAnsi(std::string_view text, DriverCharset charset, int oemPage);
// ANSI text (a statement, a literal) as the driver reads it.
std::string ansiToDriverText(std::string_view text, DriverCharset charset, int oemPage);

// The bytes a bound text cell needs for `characters` characters of the
// charset (UTF-8 takes up to four a character), closing NUL included.
std::size_t driverTextBytes(std::size_t characters, DriverCharset charset);

}  // namespace kz::sql
