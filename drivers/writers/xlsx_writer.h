#pragma once
// The ".xlsx" worksheet writer, over libxlsxwriter in its constant-memory
// mode (rows go to temporary files in a private folder as they are
// written). The first row holds the column names; past the sheet's last row
// the rows go on in a new sheet, which repeats the names.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/writers/sheet_column.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace kz::exportw {

class XlsxWriter {
public:
    XlsxWriter() = default;
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    // workFolder: where the library keeps its temporary files.
    bool open(const std::filesystem::path& path, std::vector<SheetColumn> columns,
              const std::filesystem::path& workFolder, std::string* error = nullptr);
    // The next cell of the current row.
    void text(std::string_view ansi);
    void number(double value);
    void logical(bool value);
    // A date, time or date-time as its serial number (sheetSerial).
    void serial(double value);
    void blank();
    void endRow();
    bool close(std::string* error = nullptr);

    // Rows of one sheet, the names row included (tests make it small).
    std::uint32_t rowsPerSheet = 1048576;

private:
    void startSheet();
    bool cellReady();
    void check(int result);
    lxw_format* formatOf(std::size_t column) const;
    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    std::vector<SheetColumn> columns_;
    std::vector<lxw_format*> formats_;
    std::string workFolder_;
    std::string utf8_;  // the cell text being written
    std::uint32_t row_ = 0;
    std::uint16_t column_ = 0;
    int sheets_ = 0;
    bool failed_ = false;
    bool sheetFull_ = false;  // the next cell starts a new sheet
};

}  // namespace kz::exportw
