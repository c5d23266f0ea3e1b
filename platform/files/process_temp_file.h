#pragma once
// Temporary files that carry their process id: a killed run's partial
// output is told apart by it and swept when its folder is next written.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/file_ops.h"

namespace kz::files {

// createTempFile with the process id in the name (prefix, decimal id, '-',
// random part), after the files of that prefix that ended processes left in
// the folder are removed: a killed run's partial output goes when the
// folder is next written.
std::optional<TempFile> createProcessTempFile(const std::filesystem::path& folder, std::string_view prefix,
                                              std::string_view extension, std::string* error = nullptr);

// Another process that is writing the target now: one that is still
// running and has a temporary file of its own beside it (named "." + the
// target's name, or its stem, + "." + the process id + "-", as the outputs
// and atomic writes name theirs). Nothing when none is.
std::optional<int> otherWriterOf(const std::filesystem::path& target);

}  // namespace kz::files
