/*
 * Turns a report field's type bits and picture into the column that a dBASE, worksheet or
 * delimited driver is told about, and decides which report objects an export type writes. Each
 * describe function starts from base(), which supplies the name and display width, then lets the
 * kind found by kindOf() set the type code and adjust width, decimals or format code. The filter
 * works apart from that, on flags and band alone. Nothing is kept between calls, so they may come
 * in any order.
 */
#include "export/record_columns.h"

#include "export/kz_export.h"

namespace kz {

namespace {

constexpr std::uint32_t kNumeric = 0x4, kLogical = 0x100, kDate = 0x200, kMemo = 0x2000, kUsed = 0x8000,
                        kDateTime = 0x10000, kTime = 0x20000;
constexpr std::uint32_t kWrappedStyle = 4;  // bits 4-7 of the picture word

enum class Kind { Character, Numeric, Logical, Date, DateTime, Time, Memo };

// The tests run in order of precedence because a field may carry several bits: 0x10200 has both
// the date-time and the date bit and is a DateTime. No type bit at all means Character.
Kind kindOf(std::uint32_t flags) {
    if (flags & kMemo) return Kind::Memo;
    if (flags & kDateTime) return Kind::DateTime;
    if (flags & kTime) return Kind::Time;
    if (flags & kDate) return Kind::Date;
    if (flags & kLogical) return Kind::Logical;
    if (flags & kNumeric) return Kind::Numeric;
    return Kind::Character;
}

ExportColumn base(const ExportFieldFacts& f) {
    ExportColumn c;
    c.name = f.name;
    c.width = f.displayWidth;
    return c;
}

void characterWidth(const ExportFieldFacts& f, ExportColumn& c) {
    // A picture of 0x40 has style 4 in bits 4-7, so the whole value width replaces the display
    // width. When that width is 0 the display width stays.
    if (((f.picture >> 4) & 0xF) == kWrappedStyle && f.fullValueWidth > 0) c.width = f.fullValueWidth;
}

}  // namespace

int worksheetNumericCode(std::uint32_t picture) {
    switch (picture & 0xF) {
    case 1: return 1;  // scientific
    case 2: return 2;  // general
    case 4: return 3;  // percent
    case 5: return 4;  // fixed
    case 6: return 5;  // currency
    case 7: return 6;  // comma
    default: return 0;
    }
}

int worksheetDateCode(std::uint32_t picture) {
    // Bits 4-11 are masked out before the lookup, so 0x1040 is read as 0x1000 and gives 9. Higher
    // bits stay in and lead to 0.
    switch (picture & ~0xFF0u) {
    case 0x0001:
    case 0x0006:
    case 0x0007:
    case 0x1000:
    case 0x2000:
    case 0x3000:
    case 0x4000: return 9;
    case 0x0004:
    case 0x0009:
    case 0x000A:
    case 0x5000:
    case 0x6000:
    case 0x7000:
    case 0x8000: return 7;
    case 0x0005:
    case 0x0008: return 8;
    case 0x9000: return 10;
    case 0xA000: return 11;
    default: return 0;
    }
}

ExportColumn describeXbaseField(const ExportFieldFacts& f) {
    ExportColumn c = base(f);
    switch (kindOf(f.fieldFlags)) {
    case Kind::Numeric:
        c.type = 'N';
        c.decimals = f.decimals;
        break;
    case Kind::Logical: c.type = 'L'; break;
    case Kind::Date: c.type = 'D'; break;
    case Kind::DateTime:
        c.type = 'D';  // the time is lost
        // A dBASE date field is always eight characters, whatever width the date-time had on the
        // report.
        c.width = 8;
        break;
    case Kind::Memo: c.type = 'M'; break;
    case Kind::Time:
    case Kind::Character:
        c.type = 'C';
        characterWidth(f, c);
        break;
    }
    return c;
}

ExportColumn describeWorksheetField(const ExportFieldFacts& f) {
    ExportColumn c = base(f);
    switch (kindOf(f.fieldFlags)) {
    case Kind::Numeric:
        c.type = 'N';
        c.decimals = f.decimals;
        c.formatCode = worksheetNumericCode(f.picture);
        break;
    case Kind::Logical: c.type = 'L'; break;
    case Kind::Date:
        c.type = 'D';
        c.formatCode = worksheetDateCode(f.picture);
        break;
    case Kind::DateTime:
        c.type = 1;
        c.formatCode = worksheetDateCode(f.picture);
        break;
    case Kind::Time:
        c.type = 'T';
        // The regional bit wins over the seconds bit: 0x8001 gives 15, 0x0001 gives 12 and 0 gives
        // 13.
        c.formatCode = (f.format2 & 0x8000) ? 15 : (f.format2 & 0x1) ? 12 : 13;
        break;
    case Kind::Memo: c.type = 'M'; break;
    case Kind::Character:
        c.type = 'C';
        characterWidth(f, c);
        break;
    }
    return c;
}

ExportColumn describeDelimitedField(const ExportFieldFacts& f, bool keepNumFormats) {
    ExportColumn c = base(f);
    switch (kindOf(f.fieldFlags)) {
    case Kind::Numeric:
        c.type = 'N';
        c.decimals = f.decimals;
        // A display width of 10 with two decimals becomes 12, or 20 when number formats are kept;
        // without decimals it becomes 11 or 19.
        c.width += f.decimals > 0 ? 2 : 1;  // sign, and the decimal point
        if (keepNumFormats) c.width += 8;
        break;
    case Kind::Logical: c.type = 'L'; break;
    case Kind::Date:
        c.type = 'D';
        // The caller must have measured dateTextLength beforehand; left at its default it makes
        // the column 0 wide.
        c.width = f.dateTextLength;
        break;
    case Kind::DateTime:
        c.type = 1;
        c.width = f.dateTextLength;
        break;
    case Kind::Time:
        c.type = 'T';
        c.width = f.dateTextLength;
        break;
    case Kind::Memo: c.type = 'M'; break;
    case Kind::Character:
        c.type = 'C';
        characterWidth(f, c);
        break;
    }
    return c;
}

std::uint8_t exportBandOf(const CKzExport& x) {
    switch (x.exportType) {
    case 1: return x.xbaseExportBand;
    case 2: return x.worksheetExportBand;
    case 7: return x.mergeFileOptions.band;
    default: return x.dataFileOptions.band;
    }
}

bool exportFieldFilter(const CKzExport& x, const ExportFilterObject& o) {
    return exportFieldFilter(x.exportType, exportBandOf(x), x.selectedBandOnly != 0, o);
}

bool exportFieldFilter(int exportType, std::uint8_t band, bool selectedBandOnly, const ExportFilterObject& o) {
    if (!o.isField) return false;
    const bool memo = o.fieldFlags & kMemo;
    const bool time = o.fieldFlags & kTime;
    if (selectedBandOnly) {
        // Bands 10 and 120 are refused even when the object stands on them. This branch does not
        // look at the used bit, unlike the one below.
        if (band == 10 || band == 120 || o.band != band) return false;
        if (memo && exportType != 6 && exportType != 7) return false;
        if (time && exportType == 1) return false;
        return true;
    }
    if (!(o.fieldFlags & kUsed) || memo) return false;
    return !time || exportType == 10;
}

}  // namespace kz
