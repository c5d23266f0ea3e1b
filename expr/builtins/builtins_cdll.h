#pragma once
// CDLL(library, function, argument) calls a function of a native library
// that a report names. Loading native code named by a report is off unless
// the settings turn it on; then only a bare file name from the one
// configured folder is loaded (never the current or the report's folder),
// and each library is loaded once and kept for later calls.
#include <cstddef>
#include <filesystem>
#include <string_view>

namespace kz::expr {

// Whether reports may call native libraries through CDLL, and the one
// folder they are loaded from.
struct UserLibrarySettings {
    bool enabled = false;
    std::filesystem::path folder;  // absolute
};

// Replaces the settings and closes the libraries loaded so far.
void setUserLibrarySettings(const UserLibrarySettings& settings);
// The settings in force.
const UserLibrarySettings& userLibrarySettings();

// Calls function(buffer) of the library: buffer holds the argument text
// and receives the result (at most capacity - 1 characters). Answers true
// when the library and function were found and the function answered
// non-zero.
bool callUserLibrary(std::string_view library, std::string_view function, char* buffer, std::size_t capacity);

// Closes the cached libraries (program end).
void closeUserLibraries();

}  // namespace kz::expr
