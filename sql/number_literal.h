#pragma once
// A number as SQL text: the shortest form that reads back as the same
// double, minus zero written as "0".
#include <string>

namespace kz::sql {

std::string shortestNumber(double v);

}  // namespace kz::sql
