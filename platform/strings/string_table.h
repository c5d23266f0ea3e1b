#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kz {

// The text of a string-table id, as Windows-1252 bytes; nothing when the
// table has no such id.
std::optional<std::string_view> stringTableText(unsigned id);

// The same text as a string of its own, empty when the table has no such id.
std::string stringTableString(unsigned id);

}  // namespace kz
