/*
 * Streams typed cells into a workbook through libxlsxwriter. After open, a row's cells come from
 * left to right, then endRow; close finishes the file. row_, column_ and sheet_ hold the place of
 * the next cell, and cellReady starts a further sheet when one is full. A library error is kept in
 * failed_ until open or close reports it.
 */
#include "drivers/writers/xlsx_writer.h"

#include <xlsxwriter.h>

#include "drivers/writers/sheet_formats.h"
#include "platform/codepage/codepage.h"

namespace kz::exportw {

XlsxWriter::~XlsxWriter() {
    if (book_) workbook_close(book_);  // an unfinished export: the host removes the file
}

bool XlsxWriter::open(const std::filesystem::path& path, std::vector<SheetColumn> columns,
                      const std::filesystem::path& workFolder, std::string* error) {
    columns_ = std::move(columns);
    workFolder_ = workFolder.string();
    lxw_workbook_options options{};
    // In this mode the library writes a row out once a later one begins, so cells must come in row
    // order.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = workFolder_.empty() ? nullptr : workFolder_.data();
    options.use_zip64 = LXW_TRUE;
    book_ = workbook_new_opt(path.c_str(), &options);
    if (!book_) {
        if (error) *error = "the workbook cannot be created";
        return false;
    }
    for (const SheetColumn& c : columns_) {
        const std::string f = sheetNumberFormat(c);
        lxw_format* format = nullptr;
        if (!f.empty()) {
            format = workbook_add_format(book_);
            format_set_num_format(format, f.c_str());
        }
        // A general column gets a null entry, so that the indexes match columns_.
        formats_.push_back(format);
    }
    startSheet();
    return !failed_;
}

void XlsxWriter::check(int result) {
    if (result != LXW_NO_ERROR) failed_ = true;
}

lxw_format* XlsxWriter::formatOf(std::size_t column) const {
    return column < formats_.size() ? formats_[column] : nullptr;
}

void XlsxWriter::startSheet() {
    ++sheets_;
    const std::string name = "Sheet" + std::to_string(sheets_);
    sheet_ = workbook_add_worksheet(book_, name.c_str());
    if (!sheet_) {
        failed_ = true;
        return;
    }
    row_ = 0;
    column_ = 0;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        // A width of 10 is set as 11; 0 or less takes the library's default.
        check(worksheet_set_column(sheet_, static_cast<lxw_col_t>(i), static_cast<lxw_col_t>(i),
                                   columns_[i].width > 0 ? columns_[i].width + 1 : LXW_DEF_COL_WIDTH, nullptr));
        const std::string name8 = codepage::toUtf8(columns_[i].name);
        check(worksheet_write_string(sheet_, 0, static_cast<lxw_col_t>(i), name8.c_str(), nullptr));
    }
    // The column names take row 0 of each sheet and so count towards rowsPerSheet.
    row_ = 1;
}

void XlsxWriter::text(std::string_view ansi) {
    if (!cellReady()) return;
    // ASCII is the same in UTF-8: most cells are copied, not converted.
    if (codepage::isAscii(ansi.data(), ansi.size()))
        utf8_.assign(ansi);
    else
        utf8_ = codepage::toUtf8(ansi);
    check(worksheet_write_string(sheet_, row_, column_, utf8_.c_str(), formatOf(column_)));
    ++column_;
}

void XlsxWriter::number(double value) {
    if (!cellReady()) return;
    check(worksheet_write_number(sheet_, row_, column_, value, formatOf(column_)));
    ++column_;
}

void XlsxWriter::logical(bool value) {
    if (!cellReady()) return;
    check(worksheet_write_boolean(sheet_, row_, column_, value ? 1 : 0, formatOf(column_)));
    ++column_;
}

// The column's format makes the number show as a date or time.
void XlsxWriter::serial(double value) { number(value); }

void XlsxWriter::blank() {
    if (cellReady()) ++column_;
}

// Has to run before row_ and column_ are read, as a new sheet resets them. Waiting for the next
// cell means that an export ending exactly at the limit gets no extra sheet.
bool XlsxWriter::cellReady() {
    if (sheetFull_ && !failed_) {
        sheetFull_ = false;
        startSheet();
    }
    return sheet_ != nullptr;
}

void XlsxWriter::endRow() {
    column_ = 0;
    if (++row_ >= rowsPerSheet) sheetFull_ = true;
}

bool XlsxWriter::close(std::string* error) {
    if (!book_) return false;
    const lxw_error rc = workbook_close(book_);
    // workbook_close frees the workbook even when it fails, so the pointer is cleared before the
    // result is tested; the destructor then does not close it again.
    book_ = nullptr;
    if (rc != LXW_NO_ERROR || failed_) {
        if (error) *error = rc != LXW_NO_ERROR ? lxw_strerror(rc) : "a cell could not be written";
        return false;
    }
    return true;
}

}  // namespace kz::exportw
