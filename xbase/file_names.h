#pragma once
// File names as the engine meets them: tables and memo files named in any
// letter case (stored reports come from a system whose names ignore case).
#include <string>

namespace kz {

// The existing file whose name matches path's file name without regard to
// letter case, in path's folder; path itself when it exists or when no such
// file is there.
std::string resolveFileCase(const std::string& path);
bool fileExistsAnyCase(const std::string& path);

}  // namespace kz
