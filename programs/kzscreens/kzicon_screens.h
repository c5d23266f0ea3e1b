#pragma once
// The pictures of the shortcut maker (kzscreens --kzicon <output folder>).
#include <filesystem>

namespace kz {

// Pictures the window and its dialogs into the folder: 0, or 1 when one
// did not come up or could not be written.
int runKziconScreens(const std::filesystem::path& folder);

}  // namespace kz
