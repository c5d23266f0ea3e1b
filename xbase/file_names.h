#pragma once
// File names as the engine meets them: tables and memo files named in any
// letter case (stored reports come from a system whose names ignore case).
#include <string>

namespace kz {

// The existing file a stored name means: drive letters dropped, backslashes
// taken as separators, each folder and the file name matched without regard
// to letter case (the exact name first); path itself when no such file is
// there.
std::string resolveFileCase(const std::string& path);
bool fileExistsAnyCase(const std::string& path);

}  // namespace kz
