#include "xbase/file_names.h"

#include <filesystem>
#include <strings.h>
#include <system_error>

namespace kz {

namespace fs = std::filesystem;

std::string resolveFileCase(const std::string& path) {
    std::error_code ec;
    if (fs::exists(path, ec)) return path;
    fs::path p(path);
    fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    std::string want = p.filename().string();
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() == want.size() && strcasecmp(name.c_str(), want.c_str()) == 0)
            return p.has_parent_path() ? (dir / name).string() : name;
    }
    return path;
}

bool fileExistsAnyCase(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(resolveFileCase(path), ec);
}

}  // namespace kz
