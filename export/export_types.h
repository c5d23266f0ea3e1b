#pragma once
// The eleven built-in export types: their names, drivers, output files,
// default extensions and styles. A type of 100 + n chooses export entry n
// (an outside export library).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kz {

enum class ExportType : std::uint8_t {
    Text = 0,
    Xbase = 1,
    Worksheet = 2,
    WorksheetPlain3 = 3,  // never offered; a report that stores it runs as Worksheet
    WorksheetPlain4 = 4,  // never offered; likewise
    RichText = 5,
    DataFile = 6,
    WordMerge = 7,
    Html = 8,
    ViewerFile = 9,
    ResultSet = 10,
};

inline constexpr int kExportTypeCount = 11;
inline constexpr int kFirstExportEntryType = 100;  // 100 + n: export entry n (0 to 29)

// One row of the type table: {type code, name text id (0: no name), hidden}.
struct ExportTypeRow {
    int type = 0;
    unsigned nameId = 0;
    int hidden = 0;
};

// Page-style exports run the report through the page composition; record
// style ones hand the driver one field value at a time.
enum class ExportStyle { Page, Record };

// What the run needs of a type.
struct ExportTypeFacts {
    ExportStyle style;
    std::string_view driver;              // module name: kztxtx, kzdbfx...
    std::optional<std::size_t> pathSlot;  // ReportPaths slot; none: the HTML options hold the name
    std::string_view extension;           // default extension (file types may change it)
    bool describesColumns;                // the driver gets a column description callback
};

// The facts of a built-in type (0 to 10); none for another code.
std::optional<ExportTypeFacts> exportTypeFacts(int type);

// The table as the constructor of the export settings fills it.
std::array<ExportTypeRow, kExportTypeCount> makeExportTypeTable();

// A row is offered to the user when it has a name and is not hidden.
inline bool isOfferedExportType(const ExportTypeRow& row) { return row.nameId != 0 && row.hidden == 0; }

// Types 3 and 4 cannot be chosen; a report that stores one reads as the
// worksheet export.
inline std::uint8_t normalisedExportType(std::uint8_t stored) {
    return stored == 3 || stored == 4 ? static_cast<std::uint8_t>(ExportType::Worksheet) : stored;
}

inline bool isPageStyleExport(int type) { return type == 0 || type == 5 || type == 8 || type == 9; }
inline bool isRecordStyleExport(int type) {
    return type == 1 || type == 2 || type == 3 || type == 4 || type == 6 || type == 7 || type == 10;
}

}  // namespace kz
