#pragma once
// The pictures of the report wizard (kzscreens --kzwiz <output folder>).
#include <filesystem>

namespace kz {

// Pictures the start page, every step of the three kinds and the sample
// windows into the folder (kzwiz-<form>.png): 0, or 1 when a window did not
// come up or could not be written.
int runKzwizScreens(const std::filesystem::path& folder);

}  // namespace kz
