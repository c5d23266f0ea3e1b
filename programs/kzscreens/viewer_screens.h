#pragma once
// The pictures of the viewer's prompts (kzscreens --viewer <report> <output folder>).
#include <filesystem>
#include <string>

namespace kz {

// Pictures the viewer's dialogs into the folder as kzdrun-<template>.png:
// 0, or 1 when one did not come up or could not be written.
int runViewerScreens(const std::string& report, const std::filesystem::path& folder);

}  // namespace kz
