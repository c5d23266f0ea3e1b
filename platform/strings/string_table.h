#pragma once
#include <optional>
#include <string_view>

namespace kz {

// The text of a string-table id, as Windows-1252 bytes; nothing when the
// table has no such id.
std::optional<std::string_view> stringTableText(unsigned id);

}  // namespace kz
