#pragma once
// Export entries: export formats that export libraries supply (a name, the
// library, the specification the library keeps in the report, the settings
// with which it asks the host to export), the list of exportable fields
// the libraries read and the field selection they make. The libraries
// reach them only through the callback table (expr/run/callbacks.h), which
// forwards to this host.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expr/run/callbacks.h"

namespace kz {
class CKzComposite;
struct FieldEntry;
}  // namespace kz

namespace kz::doc {

struct ExportEntry;  // report_data.h: the stored form

inline constexpr std::size_t kExportNameLimit = 64;      // names are shorter
inline constexpr std::size_t kExportLibraryLimit = 259;  // library texts at most
inline constexpr std::size_t kExportSpecTextOffset = 3880;
inline constexpr std::size_t kExportSpecTextArea = 4096;

// Entry flags: the field classes a library accepts.
enum ExportEntryFlags : std::uint32_t {
    kExportChar = 0x1,
    kExportMemo = 0x2,
    kExportNumber = 0x4,
    kExportLogical = 0x8,
    kExportDate = 0x10,
    kExportDateTime = 0x20,
    kExportTime = 0x40,
};

// Run options.
enum ExportRunOptions : std::uint32_t {
    kExportToText = 0x1,
    kExportToWorksheet = 0x2,
    kExportToDbase = 0x4,
    kExportRecords = 0x10000,
    kExportGroupSummary = 0x20000,
};

// Selection values: 0 to 6 make a total of that kind; 10 groups by the field.
inline constexpr std::int32_t kExportGroupBy = 10;

struct LiveExportEntry {
    std::string name;
    std::string library;
    std::int32_t used = 0;
    std::int32_t value = 0;
    std::optional<std::string> command;
    std::int32_t showWindow = 0;
    std::vector<std::uint8_t> spec;  // empty: none
    std::uint32_t flags = 0;
    std::uint32_t runOptions = 0;
    std::string outputFile;  // empty: none
};

struct ExportFieldItem {
    std::string alias, name, description;
    std::int32_t fieldIndex = -1;
    FieldEntry* entry = nullptr;
};

struct ExportSelectionItem {
    std::int32_t value = -1;
    FieldEntry* entry = nullptr;
};

// What an export run hands the export: the export type (0 text, 1 dBASE,
// 2 worksheet), the entry's output file, the band choice (-1 unchanged; 60
// the record band; 70 to 77 the footer of a group; 110 the summary), the
// fields of the one line in the library's order (duplicates for repeated
// fields; the group-by fields among them) and the group-by fields that
// become the sort fields and groups.
struct ExportRunSettings {
    int exportType = 0;
    std::string outputFile;
    int bandChoice = -1;
    std::vector<FieldEntry*> fields;
    std::vector<FieldEntry*> groupBy;
};

// The document's side of the export entries: the export itself (with the
// one-line layout of the selection, the file names, band choices, sort and
// groups saved before and put back after), the modified mark, the field
// list's description line and a value's display text, the error box. The
// defaults export nothing: a program that cannot run such an export tells
// the library that the export failed, never that it was done.
class ExportRunner {
public:
    virtual ~ExportRunner() = default;
    virtual bool doExport(const ExportRunSettings&) { return false; }
    virtual void markModified() {}
    virtual std::string fieldDescription(const FieldEntry& entry);
    virtual std::string displayText(const FieldEntry& entry);
    virtual void errorBox(std::string_view /*text*/) {}
    // The viewer does not mark the report modified by an export.
    virtual bool isViewer() const { return false; }
};
ExportRunner& noExportRunner();

// The export entries of a report over its record model.
class ExportEntries : public expr::ExportHost {
public:
    explicit ExportEntries(CKzComposite& model, ExportRunner& runner = noExportRunner());

    // AddExportEntry: the index of a new entry, or of the entry of that name
    // (its library kept); -1 for an empty name, a name of 64 characters or
    // more, a library text over 259, or no free slot.
    int AddExportEntry(std::string_view name, const char* library);
    void FreeExportEntries();
    LiveExportEntry* GetExportEntry(int index);
    // The library text after its first character.
    std::string GetExportEntryDllName(int index);
    // 100 + the index of the entry named by the text up to its first tab,
    // 0 when none.
    int FindExportEntryType(std::string_view text) const;
    // Marks the entry of the export type (100 to 129) as the chosen one.
    void MarkSelectedExportEntry(int exportType);
    bool HasExportEntries() const;
    bool IsAnyExportEntryUsed() const;
    bool WasExportRun() const { return runFlag_; }
    void SetExportEntryValue(int index, std::int32_t value, int mode);
    // A table alias changed: alias lines of the specifications follow.
    void RenameAliasInExportSpecs(std::string_view oldAlias, std::string_view newAlias);
    // The stored entries of a report file, and back.
    void loadStored(const std::vector<ExportEntry>& stored);
    void store(std::vector<ExportEntry>& out) const;

    // The export total of kind k (0 to 6) over a field at a group level;
    // null (after the error box) when no unique name can be made.
    FieldEntry* CreateExportTotalField(int kind, int level, FieldEntry& source);

    const std::vector<ExportSelectionItem>& selection() const { return selection_; }

    // ---- the callbacks (expr::ExportHost)
    bool entryExists(int index) override;
    std::int32_t setEntryFlags(int index, std::uint32_t flags) override;
    std::int32_t setRunOptions(int index, std::uint32_t options) override;
    std::int32_t nextField(bool first, char* alias, char* name, char* description, std::uint32_t* key) override;
    std::int32_t selectField(int index, const char* alias, const char* name, std::int32_t value, bool add) override;
    std::int32_t setOutputFile(int index, const char* file) override;
    std::int32_t setCommand(int index, const char* command, std::int32_t show) override;
    std::string command(int index) override;
    std::int32_t setSpec(int index, std::uint16_t length, const void* data) override;
    std::int32_t getSpec(int index, std::uint16_t* length, const void** data) override;
    std::int32_t setEntryValue(int index, std::int32_t value, std::int32_t flag) override;
    std::int32_t runExport(int index) override;
    std::int32_t fieldValue(const char* alias, const char* name, std::uint32_t key, char* dest,
                            std::int32_t size) override;

private:
    std::int32_t buildFieldList();
    bool passesFilter(const ExportFieldItem& item) const;
    const ExportFieldItem* findItem(std::string_view alias, std::string_view name);
    void removeWorkFields(const std::vector<FieldEntry*>& made);

    CKzComposite& model_;
    ExportRunner& runner_;
    std::array<std::unique_ptr<LiveExportEntry>, expr::kExportEntryCount> entries_;
    std::vector<ExportFieldItem> fields_;
    std::size_t cursor_ = 0;
    bool started_ = false;
    std::vector<ExportSelectionItem> selection_;
    bool charFields_ = false;
    std::uint32_t typeMask_ = 0;
    bool runFlag_ = false;
};

}  // namespace kz::doc
