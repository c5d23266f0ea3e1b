#pragma once
// Reads the rows of a BIFF8 worksheet file (".XLS") as the host's
// worksheet export writes it, or another spreadsheet program (texts in the
// shared-string table): every sheet's text, number and logical cells in
// order, the number format of each cell kept so that dates stay dates.
// The file is treated as hostile: a record that runs past its stream, a
// cell beyond the limits or a file that is no workbook gives an error,
// never a crash.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kz::pivot {

struct SheetCell {
    enum class Kind : std::uint8_t { Empty, Number, Text, Logical };
    Kind kind = Kind::Empty;
    double number = 0;   // numbers and logical values (1 or 0)
    std::string text;    // UTF-8
    std::string format;  // the number format's text, empty for General
};

using SheetRow = std::vector<SheetCell>;

// The rows of every sheet, one after another; the first row of a later
// sheet is left out when it repeats the first sheet's heading row.
std::optional<std::vector<SheetRow>> readWorksheetRows(const std::filesystem::path& path, std::string* error);
std::optional<std::vector<SheetRow>> parseWorksheetRows(const std::uint8_t* data, std::size_t size, std::string* error);

}  // namespace kz::pivot
