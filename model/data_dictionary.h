#pragma once
// Feeding the shared data dictionary: when a table is opened or attached,
// or a calculated field is defined, a description of the table's fields,
// its index or the calculation goes to a transfer file, and the matching
// outside dictionary command is started on it without waiting; the field
// viewer and the table-links viewer are started on request.
//
// Outside programs run only when the setting asks for them (off by default)
// and only from the configured dictionary folder, with an argument vector
// (never a shell); names handed to them are checked first. Transfer files
// are private work files, removed once the command has ended.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kz {

class CKzComposite;
struct FieldEntry;

struct DataDictionarySettings {
    bool enabled = false;            // [Special] DictionaryCommands (the Dictionary option must be on too)
    bool dictionaryOption = true;    // [Defaults] Dictionary
    std::filesystem::path folder;    // the data-dictionary folder: "zb" in the program folder
    std::string userName = "ADMIN";  // the operator name
};

// Starts the outside programs; the default one starts them for real.
class DictionaryLauncher {
public:
    virtual ~DictionaryLauncher() = default;
    // Starts program (a file of folder) with the arguments in folder; when
    // transferFile is given it is removed once the program has ended (or
    // at once when it cannot start). Nobody waits for the program.
    virtual void start(const std::filesystem::path& folder, const std::string& program,
                       const std::vector<std::string>& args, const std::filesystem::path& transferFile);
};
DictionaryLauncher& processDictionaryLauncher();

// The type letter of a field for the dictionary: N, L, M, D, T, X or C.
char DictionaryTypeLetter(const FieldEntry& entry);
// A name handed to an outside program as an argument: not empty, no
// control characters, not starting with '-' (never taken for an option).
bool IsSafeDictionaryName(std::string_view name);

// The transfer texts (each line ends with CR LF).
std::string FieldTransferText(const CKzComposite& model, int slotIndex, std::string_view userName);
std::string IndexTransferText(const CKzComposite& model, int slotIndex, std::string_view keyExpression,
                              std::string_view userName);
std::string CalcTransferText(const CKzComposite& model, const FieldEntry& calc, std::string_view userName);

class DataDictionaryUpkeep {
public:
    DataDictionaryUpkeep(CKzComposite& model, DataDictionarySettings settings,
                         DictionaryLauncher& launcher = processDictionaryLauncher());

    // UpdateDataDictionary: the field file and "parvel"; then, when the slot
    // has an index, the index file and "parkin". The table's fields the
    // report does not use take the report dictionary's display attributes
    // first. Nothing when switched off or the slot has no table path.
    void UpdateDataDictionary(int slotIndex, const std::string* keyExpression);
    // UpdateDataDictionaryCalc: the calculation file and "parsum" for a
    // calculation of a table.
    void UpdateDataDictionaryCalc(const FieldEntry& calc);
    // AddCalcToDictionary: the Calculated Fields list's Add to Dict.: the
    // calculation goes to the dictionary as a newly defined one does. False
    // when nothing was handed over: the dictionary not in use, a
    // calculation of no table (or of a table without a file), "parsum"
    // missing or its file not written.
    bool AddCalcToDictionary(const FieldEntry& calc);
    // Whether the dictionary is in use: the Dictionary option on, its
    // programs allowed by the settings and its folder there.
    bool InUse() const { return on(); }
    // StartFieldViewer: "colpeek.exe" on one field (or calculation) of a
    // table.
    void StartFieldViewer(const FieldEntry& field);
    // StartTableLinksViewer: "joinscope.exe" on two tables' file names.
    void StartTableLinksViewer(const std::string& firstTable, const std::string& secondTable);

    const DataDictionarySettings& settings() const { return settings_; }

private:
    bool on() const;
    // Writes a private transfer file and starts the command on it: false
    // when there was nothing to write, no such program or no file.
    bool runCommand(const char* command, const std::string& text);
    void startViewer(const char* program, const std::vector<std::string>& args);

    CKzComposite& model_;
    DataDictionarySettings settings_;
    DictionaryLauncher& launcher_;
};

}  // namespace kz
