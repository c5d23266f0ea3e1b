#pragma once
// The mark (in a field entry's useFlags) of a calculation whose value the
// table source fetched with the record, because the data source worked it
// out: the engine leaves that value as it is while the mark stands.
#include <cstdint>

namespace kz {

constexpr std::uint32_t kUfValueFromSource = 0x2000;

}  // namespace kz
