#pragma once
// The pictures of the batch launcher (kzscreens --batchstart <output folder>).
#include <filesystem>

namespace kz {

// Pictures the main window with a set of two items loaded, the second
// selected, into the folder: 0, or 1 when it could not be written.
int runBatchstartScreens(const std::filesystem::path& folder);

}  // namespace kz
