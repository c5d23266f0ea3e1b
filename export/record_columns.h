#pragma once
// What the record-style exports tell their drivers about the report's
// fields: which objects a type writes (the field filter), and the column
// each one becomes for the dBASE, worksheet and delimited types.
#include <cstdint>
#include <string>

namespace kz {

class CKzExport;

// The facts of a field entry the column descriptions read.
struct ExportFieldFacts {
    std::string name;
    std::uint32_t fieldFlags = 0;  // type bits: numeric 4, logical 0x100, date 0x200, memo 0x2000,
                                   // date-time 0x10000, time 0x20000; used 0x8000
    std::int32_t displayWidth = 0;
    std::uint8_t decimals = 0;
    std::uint32_t picture = 0;        // format code and alignment nibble
    std::uint32_t format2 = 0;        // time code (0x8000 regional, 0x1 seconds)
    std::int32_t fullValueWidth = 0;  // a word-wrapped character field's whole width
    std::int32_t dateTextLength = 0;  // delimited: the longest text of its date, time or date-time format
};

// A column as handed to the driver.
struct ExportColumn {
    std::string name;
    int width = 0;
    int decimals = 0;
    int formatCode = 0;
    int type = 'C';  // 'C', 'N', 'D', 'L', 'M', 'T', or 1 for a date-time
};

// The worksheet's format code of a numeric field (by its numeric style) or
// of a date or date-time field (by its date code); 0 for none.
int worksheetNumericCode(std::uint32_t picture);
int worksheetDateCode(std::uint32_t picture);

ExportColumn describeXbaseField(const ExportFieldFacts& f);
ExportColumn describeWorksheetField(const ExportFieldFacts& f);
// keepNumFormats: "CSVKeepNumFormats" is set (numbers in their own style, 8 wider).
ExportColumn describeDelimitedField(const ExportFieldFacts& f, bool keepNumFormats);

// One report object as the field filter sees it.
struct ExportFilterObject {
    bool isField = false;
    std::uint8_t band = 0;  // the band of the object's line
    std::uint32_t fieldFlags = 0;
};

// exportFieldFilter: whether the current export type writes the object.
// With selectedBandOnly: fields on the type's band (never the page header
// or footer), memos only for the delimited types, time fields never for the
// Xbase type. Without: every used field but memos, time fields only for the
// result set.
bool exportFieldFilter(const CKzExport& settings, const ExportFilterObject& object);
// The same with the type, its band and the band-only switch given.
bool exportFieldFilter(int exportType, std::uint8_t band, bool selectedBandOnly, const ExportFilterObject& object);
// The band whose fields the current type writes.
std::uint8_t exportBandOf(const CKzExport& settings);

}  // namespace kz
