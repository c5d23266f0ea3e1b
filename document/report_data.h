#pragma once
// The content of a report record stream as plain data. The writer turns a
// ReportContent into records and the reader turns records back into one;
// the subsystems that own the data (record model, layout, export, charts)
// fill it before a save and take it after a load. Values are kept as they
// are stored, so that a report read and written again is the same bytes;
// the interpretation of stored words (inverted bits, masks) is done by the
// helpers at the end of this header.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kz::doc {

using Bytes = std::vector<std::uint8_t>;

// Which encoding a record stream uses: report files use the storage form,
// library entries the library form.
enum class Encoding { Storage, Library };

// Record 1.
struct HeaderRecord {
    std::uint8_t revision = 8;
    std::uint8_t minor = 1;
    std::uint16_t year = 0;
    std::uint8_t month = 1, day = 1, hour = 0, minute = 0, second = 0;
    std::string system = "Windows";
};

// The layout block of a placed object (storage form), and what the library
// form keeps of it in its font and position records.
struct LayoutBlock {
    std::uint32_t status = 0;  // masked with 0x892 on writing
    std::uint32_t hpoints = 0;
    std::uint32_t hinCm = 0;
    std::int32_t left = 0;
    std::int32_t width = 0;
    std::int32_t baseline = 0;  // on a line of fixed height: pixels its baseline stands above the bottom
    std::uint8_t font = 0;
    std::uint8_t colorInd = 0;
    std::uint8_t line = 0;
    std::uint8_t hlen = 0;
    std::uint8_t hatt = 0;
};

// The field block (storage form) of a field, duplicate, calculation or total.
struct FieldBlock {
    std::uint32_t number = 0;  // field number at the save
    std::uint32_t flags = 0;   // dRFlags as stored: bit 15 set = not used by the layout
    std::uint32_t flags2 = 0;
    std::uint32_t flags3 = 0;
    std::uint32_t pic = 0;
    std::uint32_t pic2 = 0;
    std::uint32_t length = 0;
    std::uint8_t flagByte = 0;
    std::uint8_t decimals = 0;
};

// One placed entry: both blocks plus the values only the library form has.
struct PlacedEntry {
    LayoutBlock layout;
    FieldBlock field;
    std::uint8_t hrow = 0;       // anchor column in characters (library form)
    std::uint8_t fontSaved = 0;  // third flag byte of record 62
};

struct DataFieldItem {  // 122 / 113
    PlacedEntry entry;
    std::string name;
};
struct DuplicateItem {  // 123 / 116
    PlacedEntry entry;
    std::int32_t source = -1;
};
struct ParameterData {  // 149
    std::uint8_t options = 0;
    std::uint32_t format = 0;
    std::string caption, instructions, errorText;
    std::optional<std::string> validation;
};
struct CalculationItem {  // 124 (+149) / 109 (+99)
    PlacedEntry entry;
    std::uint8_t table = 253;
    std::string name, comment, expression;
    std::optional<ParameterData> parameter;
};
struct TotalItem {  // 125 / 117 + 110 (+99)
    PlacedEntry entry;
    std::int32_t source = -1;
    std::uint8_t kind = 0, level = 0, freq = 0;
    std::int32_t conditionKind = 0;
    std::string condition, name, comment;
};
// Relation flags of a related-table record.
enum RelationFlags : std::uint8_t {
    kRelationScan = 0x80,  // a scan relation
    kRelationScanGroupEnds = 0x08,
    kRelationApproximate = 0x04,
    kRelationFailureMask = 0x60,  // 0x20 blank, 0x40 skip, 0x60 terminate
};

// Where the SQL edition reads a table: the data source (record 91), or the
// data source and its database when tables of several databases are joined
// (107); the identifier quote (108); the driver and the connection's
// attributes without user and password (139, 138: report files only, for
// making the data source again on a machine that lacks it); and the
// table's option bits (105).
struct SqlTableSource {
    std::string driver, attributes;
    std::uint8_t quote = '"';
    std::string dataSource;
    std::optional<std::string> database;  // present: record 107
    std::optional<std::uint16_t> options;
};

// A further pair of join fields of a related SQL table (115): the first
// field (its type bits and table number) and the related table's field.
struct JoinPair {
    std::uint32_t type = 0;
    std::uint16_t table = 0;
    std::string first, second;
};

struct RelatedTableItem {                        // 71, 148, 144, then 111 or 112
    std::optional<std::uint16_t> partialLength;  // 71: the partial-match length
    std::optional<std::string> tandemKey;        // 148: the relation uses a Tandem index
    std::optional<std::string> containerName;
    std::uint8_t table = 0;
    std::uint8_t flags = 0;  // RelationFlags
    std::uint8_t linkTable = 0;
    std::uint32_t linkType = 0;              // stored masked with 0x3030C
    std::string linkField, path, indexPath;  // index path "\xFF" = no index
    std::optional<std::string> tag;          // present: record 112
    std::string alias;
    // The SQL edition: the table's source records before it, the field of
    // this table the link field joins (114) and further join pairs (115).
    std::optional<SqlTableSource> sqlSource;
    std::uint32_t toType = 0;
    std::string toField;
    std::vector<JoinPair> joins;
};

using DataItem = std::variant<DataFieldItem, DuplicateItem, CalculationItem, TotalItem, RelatedTableItem>;

// An item of the data part in stream order. chainMark: library records of
// the group-level, page-total and report-total chains carry bit 15, and so
// does a related-table record written among the calculations (its linking
// field is a calculation), in both encodings.
struct StreamItem {
    DataItem item;
    bool chainMark = false;
};

struct TextFileSource {  // 59 ... 60
    std::string path, syntax;
    std::vector<DataFieldItem> fields;
};

struct MasterIndex {  // 3 (+47)
    std::uint8_t keyType = 0;
    std::uint16_t keyLength = 0;
    std::string path;
    std::optional<std::string> tag;
};

struct Scope {
    std::optional<std::int32_t> low32, high32;  // 152, 153
    // The bounds themselves: raw key bytes (24/25), record numbers (26/27)
    // or numeric text (28/29), by the key type.
    Bytes lowKey, highKey;
    std::uint32_t lowRecord = 1, highRecord = 2147483647u;
    std::string lowText, highText;
};

struct BandLineRecord {
    std::uint8_t code = 255;
    std::uint8_t flags = 0;                 // masked with 9 when stored
    std::int32_t condition = -1;            // 130 / 35
    std::optional<std::uint8_t> scanTable;  // 51
    std::uint8_t heightUnit = 0;            // 131 / 70 when non-zero
    std::int32_t fixedHeight = 0;
};

struct GroupOrder {
    std::int32_t field = -1;
    std::uint8_t flags = 0;
};  // 132 / 12
struct SortOrder {
    std::int32_t field = -1;
    std::uint8_t direction = 0;
};  // 133 / 11

// Page and record settings: the report's 28 settings words plus the values
// the records carry beside them.
struct PageSettings {
    std::array<std::int32_t, 28> words{};
    std::uint8_t optionBits = 0x10;                     // record 17 byte 1 (bits not held in words)
    std::string outputFile;                             // record 17 tail when word 15 is 2
    std::uint16_t pitch = 10;                           // 69
    std::uint16_t recordCopiesField = 0xFFFF;           // 48
    std::uint32_t firstPage = 1, lastPage = 999999999;  // 63
    std::uint8_t pageFlagsReserved[2] = {0, 0};
};

struct Formats {  // 129 / 79
    std::uint8_t decimal = '.', thousands = ',', negCurrency = 0;
    std::string longDate = "dddd, MMMM dd, yyyy", shortDate = "M/d/yy", am = "AM", pm = "PM";
    std::uint8_t timeSep = ':';
    std::uint32_t timePic = 1;
};

struct Printer {
    std::string device, driver, port;
};  // 75

struct TextObject {  // 126 / 65 (+62, 87)
    LayoutBlock layout;
    std::uint8_t hrow = 0;
    std::uint8_t txflags = 0;
    std::uint8_t fontSaved = 0;
    std::string text;
};

struct BoxObject {  // 127 / 78
    std::uint32_t flags = 0;
    std::int32_t left = 0, top = 0;
    std::uint8_t align = 0;
    std::int32_t height = 0, width = 0;
    std::uint8_t borders = 0, thickStyle = 0x01, shading = 255, borderColor = 0, shadeFg = 0, shadeBg = 255, line = 0;
};

struct PictureObject {  // 128 / 151 / 77
    std::int32_t left = 0, top = 0;
    std::uint8_t align = 0;
    std::uint32_t xinch = 0, yinch = 0;
    std::array<std::int32_t, 4> source{};
    std::uint16_t option = 0;
    std::uint8_t line = 0;
    std::uint8_t outsideLibrary = 0;
    std::string path;
    std::optional<std::int32_t> field;  // present: record 151
};

struct ChartObject {  // 146
    // The record's data whole: the chart's place on the layout and the
    // chart itself, in the charts' own stored form (read by the charts
    // through the document's ChartRecordCodec).
    Bytes record;
    // A field the chart names is gone from the report: the chart must be
    // edited before it runs (not stored).
    bool needsCorrection = false;
};

struct ExportFile {          // 89 100 101 119 142 120 121
    std::uint16_t type = 0;  // record type
    std::uint8_t exportType = 0;
    std::uint8_t option1 = 0, option2 = 0, option3 = 0;
    std::string delimiter;  // 120, 121
    std::string fileName;
};

struct ExportEntry {  // 103
    std::uint16_t stored = 0;
    std::string name, library;
    Bytes spec;
};

struct MailOptions {  // 150
    std::uint16_t sendAuto = 0, sendBurst = 0;
    std::int32_t addressField = -1, burstField = -1;
    std::string recipients, subject, message;
    std::int32_t burstLevel = -1;
};

struct ScreenResolution {
    std::uint16_t x = 96, y = 96;
    std::uint8_t designFlag = 0, designScale = 0;
};

// A field entry placed on the layout (by a text report definition or the
// instant report), for the layout to take over.
struct FieldPlacement {
    int field = -1;             // index in the field list
    int line = 0;               // band line
    int left = 0;               // tenths of an inch
    int column = 0;             // anchor column at the report's pitch: by alignment the left edge, middle or right edge
    int leftPixels = -1;        // set: the left edge in layout pixels, continuing the object before it
    int width = 0;              // characters (0: the field's own)
    int decimals = -1;          // -1: the field's own
    std::uint32_t picture = 0;  // format word
    std::uint32_t timePicture = 0;
    int alignment = 0;       // 0 left, 1 centre, 2 right
    std::uint8_t style = 0;  // 1 bold, 2 italic, 4 underline, 8 strikeout
    bool trim = false;
    int pointSize = 0;             // tenths of a point, 0 the default font
    std::uint32_t extraFlags = 0;  // object flag bits added to the entry's
};

struct ReportContent {
    HeaderRecord header;
    std::string description;                         // 98
    std::uint8_t completeness = 1;                   // 33
    std::uint8_t charsetAsStored = 1;                // 81
    std::uint32_t spaceDot = 183;                    // 97
    MailOptions mail;                                // 150
    std::optional<std::string> containerPath;        // 143
    std::optional<std::string> containerMasterName;  // 144 for the master
    // The SQL edition's data description (no index, scope or container
    // records are written then).
    bool sqlEdition = false;
    std::optional<SqlTableSource> masterSource;  // 139 138 108 91/107 105
    std::uint16_t sqlOptions = 0;                // 118
    std::optional<std::string> userSql;          // 86: the report runs this statement
    std::optional<std::string> databaseName;     // 104
    std::string masterPath;                      // 30 / 52
    bool masterInReportDir = true;               // 30 when true, 52 when false
    MasterIndex index;                           // 47, 3
    std::vector<std::string> fontFaces;          // 76
    Scope scope;                                 // 152 153 24-29
    std::string alias;                           // 4
    std::optional<TextFileSource> textFile;      // 59 60
    std::vector<StreamItem> items;               // evaluation chains and tables, in stream order
    std::vector<BandLineRecord> bandLines;       // 10 37 130 51 131
    std::array<GroupOrder, 8> groups{};          // 132
    std::array<SortOrder, 8> sorts{};            // 133
    PageSettings page;                           // 17 49 31 68 134 40 69 48 63
    std::string paperName;                       // 93
    std::uint8_t measurementSystem = 1;          // 135 / 90
    std::uint32_t unitCode = 0;
    Bytes queryCode;  // 136 (storage layout) / 18 (library layout)
    std::vector<TextObject> texts;
    std::vector<BoxObject> boxes;
    std::vector<PictureObject> pictures;
    std::vector<ChartObject> charts;
    std::uint8_t currencyBefore = 1;  // 21
    std::string currency = "$";
    std::string trueText = "T", falseText = "F";  // 22 23
    Formats formats;                              // 129 / 79
    std::optional<Printer> printer;               // 75
    ScreenResolution screen;                      // 88
    std::vector<ExportFile> exportFiles;          // in stream order
    std::optional<Bytes> htmlOptions;             // 145 (framework archive, kept whole)
    std::vector<ExportEntry> exportEntries;       // 103
    // Read-only facts of the read.
    std::vector<std::uint16_t> unrecognisedTypes;  // types above 153, at most 50
    bool characterGrid = false;                    // record 106 or revision below 7
    bool oldTotals = false;                        // record 7
};

// Interpretation of stored words.
inline std::uint32_t fieldFlagsFromStored(std::uint32_t stored) { return (stored ^ 0x8000u) & 0x3ABCFu; }
inline std::uint32_t fieldFlagsToStored(std::uint32_t flags) { return flags ^ 0x8000u; }
// A character field whose picture word holds 0x40 in bits 4 to 11 reads as 0x140.
std::uint32_t fixCharacterPicture(std::uint32_t flags, std::uint32_t pic);

}  // namespace kz::doc
