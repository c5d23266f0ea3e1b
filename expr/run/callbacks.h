#pragma once
// The table of 13 callbacks handed to export and user libraries: through
// it a library reads the report's exportable fields and their values,
// stores its own settings block (its export spec) inside the host's export
// entry and has the host run the export. Every callback forwards to the export services of
// the active document's record model (ExportHost), which the document
// installs while a library runs inside one of its calls.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kz::expr {

// Status codes.
enum ExportStatus : std::int32_t {
    ExportOk = 0,
    ExportEndOfList = 1,
    ExportMissingPointer = 1001,
    ExportNoMemory = 1002,
    ExportNothing = 1003,       // no exportable fields, not started, nowhere to export to
    ExportUnknownField = 1004,  // also: the export run failed
    ExportBadIndex = 1005,
};

constexpr int kExportEntryCount = 30;

// Buffer sizes a library gives the field enumeration.
constexpr std::size_t kExportAliasSize = 9;
constexpr std::size_t kExportNameSize = 130;
constexpr std::size_t kExportDescriptionSize = 256;

// The record model's export-entry services. Index arguments reaching the
// host are already checked (0..29, an existing entry).
class ExportHost {
public:
    virtual ~ExportHost() = default;
    virtual bool entryExists(int index) = 0;
    virtual std::int32_t setEntryFlags(int index, std::uint32_t flags) = 0;
    virtual std::int32_t setRunOptions(int index, std::uint32_t options) = 0;
    // first: rebuild the list and start over; else the next field.
    virtual std::int32_t nextField(bool first, char* alias, char* name, char* description, std::uint32_t* key) = 0;
    virtual std::int32_t selectField(int index, const char* alias, const char* name, std::int32_t value, bool add) = 0;
    virtual std::int32_t setOutputFile(int index, const char* file) = 0;
    virtual std::int32_t setCommand(int index, const char* command, std::int32_t show) = 0;
    // The stored command line (empty when none).
    virtual std::string command(int index) = 0;
    virtual std::int32_t setSpec(int index, std::uint16_t length, const void* data) = 0;
    virtual std::int32_t getSpec(int index, std::uint16_t* length, const void** data) = 0;
    virtual std::int32_t setEntryValue(int index, std::int32_t value, std::int32_t flag) = 0;
    // Runs the export of the entry (not its command): ExportOk,
    // ExportNothing or ExportUnknownField.
    virtual std::int32_t runExport(int index) = 0;
    virtual std::int32_t fieldValue(const char* alias, const char* name, std::uint32_t key, char* dest,
                                    std::int32_t size) = 0;
};

// Installs the host the callbacks forward to (nullptr: none; every
// callback then answers ExportNothing).
void setActiveExportHost(ExportHost* host);

// The callbacks handed to an export or user library, in slot order.
struct ExportCallbackTable {
    std::int32_t (*setExportEntryFlags)(std::int32_t index, std::uint32_t flags);
    std::int32_t (*setExportRunOptions)(std::int32_t index, std::uint32_t options);
    std::int32_t (*getFirstExportField)(char* alias, char* name, char* description, std::uint32_t* key);
    std::int32_t (*getNextExportField)(char* alias, char* name, char* description, std::uint32_t* key);
    std::int32_t (*setExportSelectionField)(std::int32_t index, const char* alias, const char* name,
                                            const void* unused1, const void* unused2, std::int32_t value);
    std::int32_t (*addExportSelectionField)(std::int32_t index, const char* alias, const char* name,
                                            const void* unused1, const void* unused2, std::int32_t value);
    std::int32_t (*setExportOutputFile)(std::int32_t index, const char* file);
    std::int32_t (*setExportCommand)(std::int32_t index, const char* command, std::int32_t show);
    std::int32_t (*setExportSpec)(std::int32_t index, std::uint16_t length, const void* data);
    std::int32_t (*getExportSpec)(std::int32_t index, std::uint16_t* length, const void** data);
    std::int32_t (*setExportEntryValue)(std::int32_t index, std::int32_t value, std::int32_t flag);
    std::int32_t (*runExport)(std::int32_t index);
    std::int32_t (*getExportFieldValue)(const char* alias, const char* name, const void* unused, std::uint32_t key,
                                        char* dest, std::int32_t size);
};

// The callback table handed to export and user libraries.
const ExportCallbackTable& exportCallbackTable();

// The command an export library sets runs after the export only as an
// argument vector, never through a shell, and only when its program is the
// pivot automation program (kzauto beside the running program) or one of
// the allowed programs (absolute paths, from the settings).
void setAllowedExportPrograms(std::vector<std::filesystem::path> programs);
// The pivot automation program's end is the export's end: the host waits
// for it and names in this variable a file for its failure message, which
// the host then says as the run's error (the program shows no box of its
// own while a host is there to say it).
inline constexpr char kAutomationMessageVariable[] = "KZAUTO_MESSAGE_FILE";
// Splits a command line into arguments (blanks separate; double quotes
// group, a doubled quote inside them is a quote). Empty when unbalanced.
std::vector<std::string> splitCommandLine(std::string_view command);
// What running an export command answers the library: the launch failure
// code plus one (2 not found, 5 access denied), as export libraries expect.
enum ExportCommandResult : std::int32_t {
    ExportCommandStarted = 0,
    ExportCommandNotStarted = 3,  // no program, not found, or it could not start
    ExportCommandNotAllowed = 6,  // neither the automation program nor an allowed one
    ExportCommandFailed = 1004,   // the automation program ran and failed
};

// Runs a command line under those rules: the automation program to its
// end, an allowed program left running. A failure shows the error message
// first (the automation program's own message when it gave one).
ExportCommandResult runExportCommand(std::string_view command);

}  // namespace kz::expr
