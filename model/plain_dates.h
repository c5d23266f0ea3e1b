#pragma once
// A field's value as plain text with its dates in a given order and with a
// given separator (DD.MM.YYYY, YYYY-MM-DD): formatPlainValue of
// run_hooks.h writes them MM/DD/YYYY.
#include <cstdint>
#include <string>

#include "services/date_text.h"

namespace kz {

struct FieldEntry;

std::string formatPlainValue(const FieldEntry& entry, const std::uint8_t* value, int width, const DateOrder& dates);

}  // namespace kz
