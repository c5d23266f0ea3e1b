#include "xbase/file_names.h"

#include <filesystem>
#include <system_error>

#include "platform/files/path_names.h"

namespace kz {

namespace fs = std::filesystem;

std::string resolveFileCase(const std::string& path) {
    // Stored names come from a system whose names ignore case and whose
    // paths carry drive letters and backslashes: the path resolver maps all
    // of that, folder by folder.
    if (auto found = files::findExisting(path)) return found->string();
    return path;
}

bool fileExistsAnyCase(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(resolveFileCase(path), ec);
}

}  // namespace kz
