#pragma once
// Which copy of the ODBC installer library the installer calls go to. Two
// copies may be found: the one beside the driver manager the program uses
// and the one in the system's library folder. Only one loaded: that one.
// Both the same file, or a version that cannot be read: the driver
// manager's. Else the newer, the driver manager's when they are equal.
#include <array>
#include <filesystem>
#include <optional>

namespace kz::qe {

using LibraryVersion = std::array<int, 4>;

enum class InstallerCopy { None, Beside, System };

InstallerCopy chooseInstallerCopy(bool besideLoaded, bool systemLoaded, bool sameFile,
                                  const std::optional<LibraryVersion>& beside,
                                  const std::optional<LibraryVersion>& system);

// A shared library's version from its file name ("libodbcinst.so.2.0.0"
// reads 2.0.0.0), links followed; nullopt when it carries none.
std::optional<LibraryVersion> libraryVersionOf(const std::filesystem::path& file);

}  // namespace kz::qe
