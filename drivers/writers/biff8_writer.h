#pragma once
// The ".XLS" worksheet writer: a BIFF8 workbook in a compound file. The
// sheets' records go to a temporary file in the work folder as the rows
// come (memory stays flat); at the end the workbook's global records, which
// must name each sheet's position, are written first and the sheets copied
// after them into the compound file's one stream. The first row holds the
// column names; past 65,536 rows a new sheet begins. Texts longer than 255
// characters are cut (the cell record's limit).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/writers/sheet_column.h"

namespace kz::exportw {

class Biff8Writer {
public:
    Biff8Writer() = default;
    ~Biff8Writer();
    Biff8Writer(const Biff8Writer&) = delete;
    Biff8Writer& operator=(const Biff8Writer&) = delete;

    bool open(const std::filesystem::path& path, std::vector<SheetColumn> columns,
              const std::filesystem::path& workFolder, std::string* error = nullptr);
    void text(std::string_view ansi);
    void number(double value);
    void logical(bool value);
    void serial(double value);  // a date or time as its serial number
    void blank();
    void endRow();
    bool close(std::string* error = nullptr);

    std::uint32_t rowsPerSheet = 65536;  // the names row included

private:
    struct Sheet {
        std::uint64_t start = 0;  // offset of its BOF in the sheets' file
        std::uint64_t size = 0;
        std::uint32_t rows = 0;
    };
    bool cellReady();
    void startSheet();
    void endSheet();
    void record(std::uint16_t type, const std::string& data);
    unsigned char* append(std::uint16_t type, std::size_t size);
    unsigned char* cell(std::uint16_t type, std::size_t size, std::uint16_t col, std::uint16_t xfIndex);
    void flushWhenFull();
    void label(std::uint16_t col, std::string_view ansi, std::uint16_t xf);
    std::uint16_t xfOf(std::size_t column) const;
    std::string globals(std::uint64_t sheetsAt) const;

    std::filesystem::path path_;
    std::filesystem::path sheetsPath_;
    int sheetsFd_ = -1;
    std::uint64_t written_ = 0;
    std::string buffer_;
    std::vector<SheetColumn> columns_;
    std::vector<std::string> formats_;  // custom number formats, in order (164 on)
    std::vector<int> columnFormat_;     // index into formats_, -1 general
    std::vector<Sheet> sheets_;
    std::uint32_t row_ = 0;
    std::uint16_t column_ = 0;
    bool sheetFull_ = false;
    bool failed_ = false;
};

}  // namespace kz::exportw
