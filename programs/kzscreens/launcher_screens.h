#pragma once
// kzscreens --launcher: pictures of the batch launcher's item dialogs.
#include <filesystem>

namespace kz {

// One PNG per dialog (batchstart-<form>.png); the number of dialogs that
// did not come up.
int runLauncherScreens(const std::filesystem::path& folder);

}  // namespace kz
