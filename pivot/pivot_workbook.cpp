// Writing the pivot sheet with libxlsxwriter.
#include "pivot/pivot_workbook.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>

#include "pivot/text_width.h"
#include "pivot/zip_member.h"
#include "platform/files/file_ops.h"

namespace kz::pivot {

namespace {

class Sheet {
public:
    Sheet(lxw_workbook* book, lxw_worksheet* sheet) : book_(book), sheet_(sheet) {}

    void text(lxw_row_t row, lxw_col_t col, const std::string& s, lxw_format* f = nullptr) {
        if (s.empty()) return;
        worksheet_write_string(sheet_, row, col, s.c_str(), f);
        const bool bold = f != nullptr;  // the one format a text gets is bold
        fit(col, textPixels(s, bold), static_cast<double>(characters(s)) * (bold ? 1.1 : 1.0));
    }
    void number(lxw_row_t row, lxw_col_t col, double v, const std::string& format = {}) {
        worksheet_write_number(sheet_, row, col, v, formatFor(format));
        const std::string shown = shownText(v, format);
        fit(col, textPixels(shown, false), static_cast<double>(shown.size()));
    }
    // Every column as wide as its widest cell, measured in the workbook's
    // font, so that headings, long items and dates show whole (a
    // spreadsheet shows "###" for a number that does not fit).
    void setWidths() {
        // Never narrower than the characters counted, as a reader that
        // counts them (rather than measure) would want.
        for (const auto& [col, w] : widths_)
            worksheet_set_column(sheet_, col, col,
                                 std::min(kWidest, std::max({kDefaultWidth, columnWidthFor(w.pixels), w.chars + 1.5})),
                                 nullptr);
    }
    void cell(lxw_row_t row, lxw_col_t col, const SheetCell& c, bool blankLabel) {
        switch (c.kind) {
        case SheetCell::Kind::Number: number(row, col, c.number, c.format); break;
        case SheetCell::Kind::Logical: worksheet_write_boolean(sheet_, row, col, c.number != 0, nullptr); break;
        case SheetCell::Kind::Text: text(row, col, c.text); break;
        default:
            if (blankLabel) text(row, col, "(blank)");
            break;
        }
    }
    void value(lxw_row_t row, lxw_col_t col, const PivotValue& v) {
        if (v) number(row, col, *v);
    }
    lxw_format* bold() {
        if (!bold_) {
            bold_ = workbook_add_format(book_);
            format_set_bold(bold_);
        }
        return bold_;
    }

private:
    static constexpr double kDefaultWidth = 8.43, kWidest = 80;
    // A number as its format shows it: a date format as it reads with the
    // widest month and day names.
    static std::string shownText(double v, const std::string& format) {
        // The General format shows about ten digits.
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.10g", v);
        const std::string general = buffer;
        if (format.empty()) return general;
        std::string shown;
        for (std::size_t i = 0; i < format.size();) {
            auto run = [&](char c) {
                std::size_t n = 0;
                while (i + n < format.size() && (format[i + n] == c || format[i + n] == static_cast<char>(c - 32))) ++n;
                return n;
            };
            const char c = format[i];
            const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
            if (lower == 'm' || lower == 'd') {
                const std::size_t n = run(lower);
                if (n >= 4)
                    shown += lower == 'm' ? "September" : "Wednesday";
                else
                    shown += n == 3 ? "Sep" : "00";
                i += n;
            } else if (c == '"' || c == '\\' || c == '_' || c == '*') {
                ++i;  // quoting and spacing marks take no room of their own
            } else {
                shown += c;
                ++i;
            }
        }
        return textPixels(shown, false) > textPixels(general, false) ? shown : general;
    }
    void fit(lxw_col_t col, int pixels, double chars) {
        Width& w = widths_[col];
        w.pixels = std::max(w.pixels, pixels);
        w.chars = std::max(w.chars, chars);
    }
    static std::size_t characters(const std::string& utf8) {
        std::size_t n = 0;
        for (char c : utf8)
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
        return n;
    }
    lxw_format* formatFor(const std::string& numberFormat) {
        if (numberFormat.empty()) return nullptr;
        auto it = formats_.find(numberFormat);
        if (it != formats_.end()) return it->second;
        lxw_format* f = workbook_add_format(book_);
        format_set_num_format(f, numberFormat.c_str());
        formats_.emplace(numberFormat, f);
        return f;
    }
    lxw_workbook* book_;
    lxw_worksheet* sheet_;
    lxw_format* bold_ = nullptr;
    std::map<std::string, lxw_format*> formats_;
    struct Width {
        int pixels = 0;    // measured in the workbook's font
        double chars = 0;  // counted
    };
    std::map<lxw_col_t, Width> widths_;
};

// The label of a column key: its item, or its items joined by " / " when
// there are several column fields.
SheetCell keyLabel(const std::vector<SheetCell>& key) {
    if (key.size() == 1) return key[0];
    SheetCell joined;
    joined.kind = SheetCell::Kind::Text;
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (i) joined.text += " / ";
        const SheetCell& c = key[i];
        if (c.kind == SheetCell::Kind::Text) {
            joined.text += c.text;
        } else if (c.kind == SheetCell::Kind::Empty) {
            joined.text += "(blank)";
        } else {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%.15g", c.number);
            joined.text += buffer;
        }
    }
    return joined;
}

std::string joinNames(const std::vector<std::string>& names) {
    std::string s;
    for (std::size_t i = 0; i < names.size(); ++i) s += (i ? " / " : "") + names[i];
    return s;
}

void writePivot(Sheet& s, const PivotTable& t, lxw_col_t base) {
    const lxw_col_t r = static_cast<lxw_col_t>(t.rowFieldNames.size());
    const std::size_t v = t.valueCaptions.size();
    const lxw_col_t dataColumn = v > 1 ? 1 : 0;  // a "Data" column names the value field of each line
    const lxw_col_t firstValue = base + r + dataColumn;
    const std::size_t nc = t.columnKeys.size();
    const bool columns = !t.columnFieldNames.empty();

    if (v == 1) s.text(0, base, t.valueCaptions[0], s.bold());
    if (columns) s.text(0, firstValue, joinNames(t.columnFieldNames), s.bold());
    for (lxw_col_t i = 0; i < r; ++i) s.text(1, base + i, t.rowFieldNames[i], s.bold());
    if (dataColumn) s.text(1, base + r, "Data", s.bold());
    if (columns) {
        for (std::size_t j = 0; j < nc; ++j)
            s.cell(1, static_cast<lxw_col_t>(firstValue + j), keyLabel(t.columnKeys[j]), true);
        s.text(1, static_cast<lxw_col_t>(firstValue + nc), "Grand Total", s.bold());
    } else {
        s.text(1, firstValue, "Total", s.bold());
    }
    lxw_row_t row = 2;
    auto line = [&](std::size_t ri, std::size_t k) {
        if (dataColumn) s.text(row, base + r, t.valueCaptions[k]);
        const auto& values = t.values[ri][k];
        if (columns) {
            for (std::size_t j = 0; j <= nc; ++j) s.value(row, static_cast<lxw_col_t>(firstValue + j), values[j]);
        } else {
            s.value(row, firstValue, values[nc]);
        }
        ++row;
    };
    for (std::size_t ri = 0; ri < t.rowKeys.size(); ++ri) {
        for (std::size_t k = 0; k < v; ++k) {
            if (k == 0)
                for (lxw_col_t i = 0; i < r; ++i) s.cell(row, base + i, t.rowKeys[ri][i], true);
            line(ri, k);
        }
    }
    for (std::size_t k = 0; k < v; ++k) {
        s.text(row, base, dataColumn ? "Total " + t.valueCaptions[k] : "Grand Total", s.bold());
        line(t.rowKeys.size(), k);
    }
}

// The column's letters ("A", "Z", "AA"), 0-based.
std::string columnName(int column) {
    std::string s;
    for (int c = column + 1; c > 0; c = (c - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (c - 1) % 26));
    return s;
}

// The sheet's view opens with the cell at its top left.
bool scrollTo(std::string& xml, const std::string& cell) {
    const std::string view = "<sheetView ";
    const std::size_t at = xml.find(view);
    if (at == std::string::npos || xml.find("topLeftCell=", at) < xml.find('>', at)) return false;
    xml.insert(at + view.size(), "topLeftCell=\"" + cell + "\" ");
    return true;
}

}  // namespace

int pivotFirstColumn(const PivotArguments& args) {
    auto n = [](std::int16_t x) { return x > 0 ? static_cast<int>(x) : 0; };
    return n(args.rowFieldCount) + n(args.columnFieldCount) + n(args.valueFieldCount) + 5;
}

bool writePivotWorkbook(const std::filesystem::path& target, const std::vector<SheetRow>& data, const PivotTable& pivot,
                        int firstColumn, std::string* error) {
    // Beside the target, with the mode a new file of the user's gets (the
    // umask applies; a replaced file keeps its own), renamed over it.
    files::AtomicFile file(target);
    if (!file.open(error)) return false;
    lxw_workbook* book = workbook_new(file.tempPath().c_str());
    lxw_worksheet* sheet = book ? workbook_add_worksheet(book, kPivotSheetName) : nullptr;
    if (!sheet) {
        if (book) workbook_close(book);
        if (error) *error = "the workbook could not be made";
        return false;
    }
    Sheet s(book, sheet);
    for (std::size_t i = 0; i < data.size() && i < LXW_ROW_MAX; ++i)
        for (std::size_t j = 0; j < data[i].size() && j < LXW_COL_MAX; ++j)
            s.cell(static_cast<lxw_row_t>(i), static_cast<lxw_col_t>(j), data[i][j], false);
    writePivot(s, pivot, static_cast<lxw_col_t>(firstColumn - 1));
    s.setWidths();
    // The workbook opens at the pivot table: its first cell is the active one.
    worksheet_set_selection(sheet, 0, static_cast<lxw_col_t>(firstColumn - 1), 0,
                            static_cast<lxw_col_t>(firstColumn - 1));
    const lxw_error rc = workbook_close(book);
    if (rc != LXW_NO_ERROR) {
        if (error) *error = lxw_strerror(rc);
        return false;
    }
    // ... and it is scrolled there: the pivot table's first column is the
    // first one the window shows. The writer has no call for that, so the
    // sheet's view is given it in the file written.
    const std::optional<std::string> written = files::readWholeFile(file.tempPath());
    if (!written) {
        if (error) *error = "the workbook written cannot be read back";
        return false;
    }
    const std::optional<std::string> scrolled = rewriteZipMember(
        *written, "xl/worksheets/sheet1.xml",
        [&](std::string& xml) { return scrollTo(xml, columnName(firstColumn - 1) + "1"); }, error);
    if (!scrolled) return false;
    std::ofstream out(file.tempPath(), std::ios::binary | std::ios::trunc);
    if (!(out << *scrolled) || !out.flush()) {
        if (error) *error = "the workbook cannot be written";
        return false;
    }
    out.close();
    return file.commit(error);
}

}  // namespace kz::pivot
