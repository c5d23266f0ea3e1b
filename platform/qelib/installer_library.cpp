// Choosing the installer library's copy.
#include "platform/qelib/installer_library.h"

#include <cstdlib>
#include <string>

namespace kz::qe {

// The versions matter only when both copies are loaded, are different files and both have a
// readable version. LibraryVersion compares part by part as numbers, so 2.3.9 is older than
// 2.3.12.
InstallerCopy chooseInstallerCopy(bool besideLoaded, bool systemLoaded, bool sameFile,
                                  const std::optional<LibraryVersion>& beside,
                                  const std::optional<LibraryVersion>& system) {
    if (!besideLoaded) return systemLoaded ? InstallerCopy::System : InstallerCopy::None;
    if (!systemLoaded || sameFile || !beside || !system) return InstallerCopy::Beside;
    return *beside < *system ? InstallerCopy::System : InstallerCopy::Beside;
}

std::optional<LibraryVersion> libraryVersionOf(const std::filesystem::path& file) {
    std::error_code ec;
    // The link's own name often carries only the major number, so the target's name is read; if
    // the path cannot be resolved, the given name serves.
    const std::filesystem::path real = std::filesystem::canonical(file, ec);
    const std::string name = (ec ? file : real).filename().string();
    const std::size_t so = name.find(".so.");
    if (so == std::string::npos) return std::nullopt;
    LibraryVersion v{};
    std::size_t at = so + 4;
    for (std::size_t part = 0; part < v.size() && at < name.size(); ++part) {
        char* end = nullptr;
        const long n = std::strtol(name.c_str() + at, &end, 10);
        if (end == name.c_str() + at) return std::nullopt;
        v[part] = static_cast<int>(n);
        at = static_cast<std::size_t>(end - name.c_str());
        if (at < name.size() && name[at] != '.') return std::nullopt;
        ++at;
    }
    return v;
}

}  // namespace kz::qe
