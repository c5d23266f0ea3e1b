#pragma once
// Why a path that names something cannot be read as a file: the words a
// refusal gives its user.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kz::files {

// Why a path that names something cannot be read as a file of at most
// limit bytes: "<path> is not a file" (a folder, a device, a pipe),
// "<path> is too large", or the open's own reason (a file the user may not
// read). Nothing when it opens, and when nothing is there (a caller says
// that in its own words).
std::optional<std::string> unreadableFileCause(const std::filesystem::path& path, std::uint64_t limit);

}  // namespace kz::files
