#pragma once
// The escaping of set-file values that the plain key-line form cannot
// carry: "%" becomes "%25", ':' "%3A", CR and LF "%0D" and "%0A", a blank
// at either end "%20"; everything else stands as it is.
#include <string>
#include <string_view>

namespace kz::launcher {

// Whether the value reads back changed from a plain key line: it holds
// "::" or a line break, begins or ends with a blank or a ':'.
bool needsEscape(std::string_view value);
std::string escapeValue(std::string_view value);
// A '%' not followed by two hexadecimal digits stands for itself.
std::string unescapeValue(std::string_view value);

}  // namespace kz::launcher
