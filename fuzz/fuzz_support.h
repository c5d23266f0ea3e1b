#pragma once
// What the fuzz targets share: the input handed to a reader as a file of a
// given name in a private folder of the process, and message boxes that
// answer at once without showing anything.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace kz::fuzz {

// A private folder for this process's input files, made on first use and
// removed when the process ends.
const std::filesystem::path& workFolder();

// Writes the bytes to workFolder()/name, replacing what was there, and
// answers the path.
std::filesystem::path writeInput(std::string_view name, const std::uint8_t* data, std::size_t size);

// Message boxes answer their default button without showing anything.
void quietMessages();

}  // namespace kz::fuzz
