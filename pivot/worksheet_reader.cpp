// The BIFF8 records of the worksheet export, read back.
#include "pivot/worksheet_reader.h"

#include <cstring>
#include <map>

#include "pivot/shared_strings.h"
#include "platform/storage/compound_file.h"

namespace kz::pivot {

namespace {

// Record types the parser acts on; a record of any other type is stepped over by its length.
constexpr std::uint16_t kBof = 0x0809, kEof = 0x000A, kFormat = 0x041E, kXf = 0x00E0, kLabel = 0x0204, kNumber = 0x0203,
                        kRk = 0x027E, kMulRk = 0x00BD, kBoolErr = 0x0205, kFormula = 0x0006, kSst = 0x00FC,
                        kContinue = 0x003C, kLabelSst = 0x00FD;
// Cells at column 256 or beyond are dropped, so a bad column number cannot stretch a row.
constexpr std::uint16_t kMaxColumns = 256;

// Little-endian, put together byte by byte, so p needs no alignment; the caller has already
// checked that the bytes are there.
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t u32(const std::uint8_t* p) { return u16(p) | (static_cast<std::uint32_t>(u16(p + 2)) << 16); }

// A string of count characters at p (a flag byte first): false when it
// runs past end.
bool unicodeString(const std::uint8_t* p, const std::uint8_t* end, std::size_t count, std::string& out) {
    if (p >= end) return false;
    const std::uint8_t flags = *p++;
    const std::size_t width = (flags & 1) ? 2 : 1;
    // Only the counts are stepped over here. The runs and the phonetic data themselves lie after
    // the characters and are left unread, as the caller moves on by the record's length.
    if (flags & 0x08) p += 2;  // rich-text runs
    if (flags & 0x04) p += 4;  // phonetic block
    // p may have passed end by now, so that is tested first: a negative difference cast to size_t
    // would look like plenty of room.
    if (p > end || static_cast<std::size_t>(end - p) < count * width) return false;
    for (std::size_t i = 0; i < count; ++i) appendUtf8(out, width == 2 ? u16(p + 2 * i) : p[i]);
    return true;
}

// An RK number packs a value into 30 bits above two flags: bit 1 marks an integer, bit 0 a value
// to be divided by 100. So 0xC0E7 has both flags set, its upper bits give 12345, and the result is
// 123.45.
double rkValue(std::uint32_t rk) {
    double v;
    if (rk & 2) {
        // Signed before the shift, so that negative integers keep their sign: 0xFFFFFFFE gives -1.
        v = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        // Not an integer: the 30 bits are the top of an IEEE double whose other bits are zero, so
        // 0x3FF00000 gives 1.0.
        const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, 8);
    }
    return (rk & 1) ? v / 100 : v;
}

// The number formats built into every workbook that show dates and times.
std::string builtinFormat(std::uint16_t index) {
    // Plain number formats 1 to 4 are here too. An index not listed gives an empty string, which
    // the workbook writer takes as no format.
    static const std::map<std::uint16_t, const char*> kBuiltins = {
        {14, "m/d/yyyy"},      {15, "d-mmm-yy"},      {16, "d-mmm"},     {17, "mmm-yy"},
        {18, "h:mm AM/PM"},    {19, "h:mm:ss AM/PM"}, {20, "h:mm"},      {21, "h:mm:ss"},
        {22, "m/d/yyyy h:mm"}, {45, "mm:ss"},         {46, "[h]:mm:ss"}, {47, "mm:ss.0"},
        {2, "0.00"},           {4, "#,##0.00"},       {3, "#,##0"},      {1, "0"},
    };
    auto it = kBuiltins.find(index);
    return it == kBuiltins.end() ? std::string() : it->second;
}

// What the records have told so far. Formats are resolved at the moment a cell is stored, so the
// FORMAT and XF records must be taken in before the cells that use them; an XF not yet known gives
// an empty format.
struct Reader {
    std::map<std::uint16_t, std::string> formats;  // by format index
    // Cells name an XF by its position here, so entries must be added in file order.
    std::vector<std::uint16_t> xfFormats;          // format index of each XF
    std::vector<std::vector<SheetRow>> sheets;
    std::vector<std::string> sharedStrings;

    std::string formatOf(std::uint16_t xf) const {
        if (xf >= xfFormats.size()) return {};
        const std::uint16_t f = xfFormats[xf];
        auto it = formats.find(f);
        // A format the file defines itself wins over the built-in one of the same index.
        return it != formats.end() ? it->second : builtinFormat(f);
    }
    // Grows the current sheet to reach the cell: row 4, column 2 in an empty sheet makes five
    // rows, the last three cells wide. Null before the first sheet or past the column limit. The
    // pointer holds only until the next call, which may move the rows.
    SheetCell* cell(std::uint16_t row, std::uint16_t col) {
        if (sheets.empty() || col >= kMaxColumns) return nullptr;
        auto& rows = sheets.back();
        if (rows.size() <= row) rows.resize(row + 1u);
        auto& r = rows[row];
        if (r.size() <= col) r.resize(col + 1u);
        return &r[col];
    }
    void put(std::uint16_t row, std::uint16_t col, std::uint16_t xf, double value) {
        if (SheetCell* c = cell(row, col)) {
            c->kind = SheetCell::Kind::Number;
            c->number = value;
            c->format = formatOf(xf);
        }
    }
};

}  // namespace

// Walks the records once, each a 2-byte type, a 2-byte length and its data. Formats and shared
// strings are collected wherever they stand, cells only inside a worksheet, and the sheets are
// joined into one list of rows at the end. Any failure gives up the whole result.
std::optional<std::vector<SheetRow>> parseWorksheetRows(const std::uint8_t* data, std::size_t size,
                                                        std::string* error) {
    auto fail = [&](const char* why) -> std::optional<std::vector<SheetRow>> {
        if (error) *error = why;
        return std::nullopt;
    };
    Reader r;
    bool inSheet = false;
    std::size_t pos = 0;
    while (pos + 4 <= size) {
        const std::uint16_t type = u16(data + pos), length = u16(data + pos + 2);
        const std::uint8_t* p = data + pos + 4;
        if (pos + 4 + length > size) return fail("a record runs past the end of the workbook");
        const std::uint8_t* end = p + length;
        // Moved on before the record is handled, so each continue below already points at the next
        // record.
        pos += 4u + length;
        if (type == kBof) {
            if (length < 4) return fail("a damaged sheet start");
            // Only a worksheet's start opens a sheet; cell records in other parts, such as the
            // workbook's globals, are passed over.
            inSheet = u16(p + 2) == 0x0010;
            if (inSheet) r.sheets.emplace_back();
            continue;
        }
        if (type == kEof) {
            inSheet = false;
            continue;
        }
        if (type == kFormat && length >= 5) {
            std::string text;
            // A format whose text does not fit its record is left out without failing, and
            // formatOf falls back to the built-in one.
            if (unicodeString(p + 4, end, u16(p + 2), text)) r.formats[u16(p)] = text;
            continue;
        }
        if (type == kXf && length >= 4) {
            r.xfFormats.push_back(u16(p + 2));
            continue;
        }
        if (type == kSst) {
            // The table goes on in the CONTINUE records that follow it.
            std::vector<RecordBytes> parts{{p, length}};
            // Consumed here, as the table can only be decoded with all its parts at hand. The
            // parts point into data and copy nothing.
            while (pos + 4 <= size && u16(data + pos) == kContinue) {
                const std::uint16_t more = u16(data + pos + 2);
                if (pos + 4 + more > size) return fail("a record runs past the end of the workbook");
                parts.push_back({data + pos + 4, more});
                pos += 4u + more;
            }
            std::string why;
            auto strings = readSharedStrings(parts, &why);
            if (!strings) return fail(why.c_str());
            r.sharedStrings = std::move(*strings);
            continue;
        }
        if (!inSheet || length < 6) continue;
        const std::uint16_t row = u16(p), col = u16(p + 2), xf = u16(p + 4);
        switch (type) {
        case kLabel: {
            // Six bytes of row, column and XF, two of character count and one flag byte.
            if (length < 9) return fail("a damaged text cell");
            std::string text;
            if (!unicodeString(p + 8, end, u16(p + 6), text)) return fail("a text cell runs past its record");
            if (SheetCell* c = r.cell(row, col)) {
                c->kind = SheetCell::Kind::Text;
                c->text = std::move(text);
            }
            break;
        }
        case kLabelSst: {
            if (length < 10) return fail("a damaged text cell");
            const std::uint32_t index = u32(p + 6);
            if (index >= r.sharedStrings.size()) return fail("a text cell names no shared string");
            if (SheetCell* c = r.cell(row, col)) {
                c->kind = SheetCell::Kind::Text;
                // Copied, not moved, since several cells may name the same string.
                c->text = r.sharedStrings[index];
            }
            break;
        }
        case kNumber:
            if (length < 14) return fail("a damaged number cell");
            {
                double v;
                std::memcpy(&v, p + 6, 8);
                r.put(row, col, xf, v);
            }
            break;
        case kFormula:
            // The cached result when it is a number (its last two bytes are
            // not 0xFFFF).
            if (length >= 14 && u16(p + 12) != 0xFFFF) {
                double v;
                std::memcpy(&v, p + 6, 8);
                r.put(row, col, xf, v);
            }
            break;
        case kRk:
            if (length < 10) return fail("a damaged number cell");
            r.put(row, col, xf, rkValue(u32(p + 6)));
            break;
        case kMulRk: {
            // row, first column, then 6 bytes (xf, rk) per cell, last column.
            if (length < 10) return fail("a damaged number run");
            // Row, first column and last column take 6 bytes: a record of 24 bytes holds (24 - 6)
            // / 6 = 3 cells. The last column is not read.
            const std::size_t cells = (length - 6u) / 6u;
            for (std::size_t i = 0; i < cells; ++i) {
                // Starts at offset 4, because the xf read above is already the first cell's.
                const std::uint8_t* q = p + 4 + 6 * i;
                r.put(row, static_cast<std::uint16_t>(col + i), u16(q), rkValue(u32(q + 2)));
            }
            break;
        }
        case kBoolErr:
            if (length < 8) return fail("a damaged logical cell");
            if (p[7] == 0) {  // a logical value, not an error
                if (SheetCell* c = r.cell(row, col)) {
                    c->kind = SheetCell::Kind::Logical;
                    c->number = p[6] ? 1 : 0;
                }
            }
            break;
        default: break;
        }
    }
    if (r.sheets.empty()) return fail("the workbook holds no sheet");
    std::vector<SheetRow> rows = std::move(r.sheets[0]);
    auto sameHeading = [&](const SheetRow& a) {
        if (rows.empty() || a.size() != rows[0].size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].kind != rows[0][i].kind || a[i].text != rows[0][i].text) return false;
        return true;
    };
    // Later sheets continue the first. A repeated heading row is dropped: sheets of 100 and 51
    // rows under one heading give 150 rows. A first row that differs is kept as data.
    for (std::size_t s = 1; s < r.sheets.size(); ++s) {
        auto& more = r.sheets[s];
        std::size_t from = !more.empty() && sameHeading(more[0]) ? 1 : 0;
        for (std::size_t i = from; i < more.size(); ++i) rows.push_back(std::move(more[i]));
    }
    return rows;
}

std::optional<std::vector<SheetRow>> readWorksheetRows(const std::filesystem::path& path, std::string* error) {
    std::optional<storage::Element> root = storage::readCompoundFile(path, error);
    if (!root) return std::nullopt;
    const storage::Element* book = root->find("Workbook");
    // The older name of the stream, tried only when the usual one is absent.
    if (!book) book = root->find("Book");
    if (!book || book->isStorage) {
        if (error) *error = "the file holds no workbook";
        return std::nullopt;
    }
    return parseWorksheetRows(book->data.data(), book->data.size(), error);
}

}  // namespace kz::pivot
