#pragma once
// Message texts with data in them. A text that holds data (a field value, a
// file or alias name) is never used as a format: the pattern comes from the
// string table and the data goes in as typed arguments.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace kz {

// One argument of a message pattern. Text is 8-bit Windows-1252, as all text
// inside the system.
using MessageArg = std::variant<std::int64_t, double, std::string_view>;

// Fills a printf-style pattern (%s %d %i %u %ld %lu %x %X %c %f %g %%, with
// flags, width and precision) from typed arguments. A conversion without an
// argument, or whose argument is of another kind, is filled as well as it
// can be and never reads past the arguments; numbers never use the process
// locale.
std::string formatMessage(std::string_view pattern, std::initializer_list<MessageArg> args);

// The string-table text of an id filled with its arguments; an id the table
// lacks gives "Message <id>" so that a missing text is visible, never empty.
std::string messageText(unsigned id, std::initializer_list<MessageArg> args = {});

}  // namespace kz
