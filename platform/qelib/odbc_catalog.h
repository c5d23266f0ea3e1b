#pragma once
// The catalogue's word on a table's columns (SQLColumns): the type text as
// declared, which keeps the declared precision and scale where a driver
// does ("numeric(19,4)") though its result columns do not.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/qelib/odbc_layer.h"

namespace kz::qe {

// The columns of a table, name and declared type text, in the catalogue's
// order. The owner may be empty (any owner); names are matched as they
// stand (case aside), not as patterns. Empty when the driver cannot say.
std::vector<std::pair<std::string, std::string>> declaredColumnTypes(const Connection& connection,
                                                                     std::string_view owner, std::string_view table);

}  // namespace kz::qe
