#pragma once
// The shared-string table of a BIFF8 workbook (the SST record and the
// CONTINUE records after it), as other spreadsheet programs write every
// text cell: the cells (LABELSST) name their text by its index here. A
// string may run on from one record into the next; its characters then go
// on after a new option byte, its formatting runs and phonetic block
// without one.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kz::pivot {

// One record's data.
struct RecordBytes {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// One UTF-16 unit of a worksheet's text appended as UTF-8 (a lone half of
// a surrogate pair as U+FFFD), for the table's strings and the cells' own.
void appendUtf8(std::string& out, unsigned cp);

// The strings of the table in UTF-8, from the SST record's data followed by
// the data of its CONTINUE records; nothing (with the reason) when a
// string runs past the last record.
std::optional<std::vector<std::string>> readSharedStrings(const std::vector<RecordBytes>& records, std::string* error);

}  // namespace kz::pivot
