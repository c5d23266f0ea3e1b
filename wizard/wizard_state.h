#pragma once
// The report wizard's one state record: what start-up learns from the
// designer (page, pitch, paths, the master table), the field and sample
// tables of the input file, and the choices that more than one step shares
// (column totals, numeric columns, the label item table). Plain data: the
// steps and the script writer work on it through the functions beside it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kz::wiz {

inline constexpr int kColumnSlots = 8;
inline constexpr int kMaxSampleRows = 20;
inline constexpr int kLabelLines = 6;
inline constexpr int kLabelItemsPerLine = 5;

enum class WizardEdition { Xbase, Sql };

// Type codes of the input file's field definitions.
enum FieldType : int {
    kTypeCharacter = 0,
    kTypeNumeric = 1,
    kTypeDate = 2,
    kTypeLogical = 3,
    kTypeMemo = 4,
    kTypeDateTime = 5,
    kTypeTime = 6
};

struct FieldDef {
    std::string name;
    int type = kTypeCharacter;
    std::string size;  // "25" for a width, "8,2" for digits and decimals
};

// The label item table: the label's non-empty lines, each a row of items
// that are either a field ("F") or literal text ("T").
struct LabelItems {
    std::array<std::array<std::string, kLabelItemsPerLine>, kLabelLines> text;
    std::array<std::array<std::string, kLabelItemsPerLine>, kLabelLines> kind;
    int lineCount = 0;
    int maxItems = 0;
};

struct WizardState {
    // The designer's window in twips; the screen's when it cannot be found.
    std::int32_t designerLeft = 0, designerTop = 0, designerWidth = 0, designerHeight = 0;
    float pageWidthInches = 7.5f;
    std::int16_t charsPerInch = 12;
    int screenDpi = 96;       // the screen's pixels per inch: the designer's layout and window measure by them
    float lineChars = 90.0f;  // characters that fit across the printable width

    std::string scriptPath;
    std::string inputPath;
    std::string appDir;  // ends with '/'
    bool scriptComplete = false;
    bool deleteWorkFiles = true;  // false when the designer keeps the work files
    bool inputRead = false;       // the input file was read as one: the wizard's to remove at its end
    bool newReportKind = false;

    WizardEdition edition = WizardEdition::Xbase;
    std::string wizardTitle;
    std::string masterDir, masterFileName, masterBaseName, masterDisplayName;
    std::uint64_t designerWindow = 0;
    int designerProcess = 0;  // the designer's process id, when the input file names it
    std::string decimalSeparator = ".";
    std::string dateOrder = "MDY";  // month, day and year in the sample dates, as the designer wrote them
    // The master table's records where the designer could count them: its
    // sums are as wide as a sum over all of them.
    std::optional<std::uint64_t> tableRecords;

    std::vector<FieldDef> fields;
    std::vector<std::string> numericFields;
    // [field][row]: the sample records' values, empty when missing.
    std::vector<std::array<std::string, kMaxSampleRows>> samples;
    int lastSampleRow = -1;
    int sampleRow = 0;
    int previewRecordNumber = 1;

    std::array<std::string, kColumnSlots> columnNumericField;
    // [i] grand total of slot i, [8 + i] its group total: 0 none, 1 Sum,
    // 2 Avg, 3 Min, 4 Max.
    std::array<int, 2 * kColumnSlots> columnTotals{};

    LabelItems label;
    std::array<std::string, kLabelLines> labelPreviewLines;

    // The script's leading comment lines, written with the rest at Finish.
    std::vector<std::string> headerComments;
};

}  // namespace kz::wiz
