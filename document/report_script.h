#pragma once
// Text report definitions: a plain-text file (the wizard's script) that
// describes a whole report: page and record format, the lines of each band
// with their fields and texts, calculations and totals, sort and group
// fields, and what to do when the report is built. The reader builds the
// band lines and settings in the document and hands fields, calculations,
// totals and their placement to a ScriptHost (the record model and layout).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/outcome.h"
#include "document/report_data.h"

namespace kz {
class CKzDoc;
class CKzComposite;
}  // namespace kz

namespace kz::doc {

using ScriptPlacement = FieldPlacement;

// The longest line a definition may hold, and the longest text a TextField
// makes an item of (writers cut their texts to it).
inline constexpr std::size_t kMaxScriptLineChars = 298;
inline constexpr std::size_t kMaxScriptTextChars = 254;

struct ScriptTotal {
    std::string name;
    int kind = 0;  // 0 count .. 6 variance
    int source = -1;
    std::uint8_t reset = 255;       // 0..7 group, 254 page, 255 grand
    std::uint8_t accumulate = 252;  // 0..7 group, 252 automatic, 253 every record, 254 page
    bool running = true;
    std::uint32_t typeWord = 0;  // 128 character, 132 numeric, 640 date
};

// What the reader needs of the record model and the layout.
class ScriptHost {
public:
    struct FieldInfo {
        int index = -1;
        std::uint32_t type = 0;  // field type bits
        int width = 0;
        int decimals = 0;
        bool placed = false;   // already on the layout
        bool derived = false;  // a duplicate or total-derived entry
        bool total = false;
        // An SQL column's digits (its precision, or the widest value of an
        // integer type) with its decimals: a NumField without a width takes
        // them, the decimal point not taken off. 0 for a table file's field.
        int columnDigits = 0;
    };
    virtual ~ScriptHost() = default;
    virtual bool hasMasterTable() const = 0;
    virtual std::optional<FieldInfo> findField(std::string_view name) = 0;
    // A new duplicate of a field that is already placed.
    virtual std::optional<FieldInfo> duplicateField(int index) = 0;
    // Compiles the expression into a new calculated field of the wanted
    // type (type bits); nothing on failure.
    virtual std::optional<FieldInfo> createCalculation(std::string_view name, std::string_view expression,
                                                       std::uint32_t type) = 0;
    virtual std::optional<FieldInfo> createTotal(const ScriptTotal& total) = 0;
    virtual bool setTextFile(const std::string& path) = 0;
    virtual bool applyLabelStock(const std::string& name) = 0;
    // Width in tenths of an inch of a sample text in a point size (0: the
    // report's default font).
    virtual int measureTenths(std::string_view text, int pointSize) = 0;
    // A field was placed on the layout with its width and formats (a later
    // key placing it again makes a duplicate).
    virtual void placed(const ScriptPlacement& placement) = 0;
    // Called once at the end: the evaluation order, object order and widths.
    virtual void finish() = 0;
};

// The host over the record model: field lookup in the field list,
// calculations compiled by the expression compiler, totals as new entries.
// Placements are recorded for the layout; measuring counts characters at
// the report's pitch (the layout measures with fonts when it takes them).
class ModelScriptHost : public ScriptHost {
public:
    ModelScriptHost(CKzDoc& doc, kz::CKzComposite& model) : doc_(doc), model_(model) {}
    bool hasMasterTable() const override;
    std::optional<FieldInfo> findField(std::string_view name) override;
    std::optional<FieldInfo> duplicateField(int index) override;
    std::optional<FieldInfo> createCalculation(std::string_view name, std::string_view expression,
                                               std::uint32_t type) override;
    std::optional<FieldInfo> createTotal(const ScriptTotal& total) override;
    bool setTextFile(const std::string& path) override;
    bool applyLabelStock(const std::string& name) override;
    int measureTenths(std::string_view text, int pointSize) override;
    void placed(const ScriptPlacement& placement) override;
    void finish() override;

private:
    FieldInfo infoOf(int index) const;
    std::vector<int> placed_;
    CKzDoc& doc_;
    kz::CKzComposite& model_;
};

struct ScriptResult {
    std::vector<ScriptPlacement> placements;
    int menuActions = 0;  // 1 preview, 2 print
    int paperSize = 0;    // 1 letter, 5 legal, 7 executive, 9 A4; 0 not given
    int previewZoom = 1;
    std::string reportName;
};

// Reads the definition into the open report (Failed: messages shown).
kz::Outcome ReadReportScript(CKzDoc& doc, const std::filesystem::path& path, ScriptHost& host, ScriptResult* result);

}  // namespace kz::doc
