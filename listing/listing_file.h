#pragma once
// rptspec.txt: the listing written after a save, in the user's own
// settings folder. The file goes to a new private temporary file beside it
// (mode 0600, never an existing file or link), every write checked, and is
// renamed over rptspec.txt only when whole: a link standing at that name is
// replaced, never followed.
#include <filesystem>
#include <string>
#include <vector>

namespace kz::listing {

inline constexpr const char* kListingFileName = "rptspec.txt";

// Writes the lines (a line feed after each) to folder/rptspec.txt; false
// with the reason in *error.
bool writeListingFile(const std::filesystem::path& folder, const std::vector<std::string>& lines,
                      std::string* error = nullptr);

}  // namespace kz::listing
