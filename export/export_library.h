#pragma once
// Export libraries: outside libraries that add export types. A library
// offers two entry points, looked up by name - KZEXP_InteractiveEntry shows
// the library's own dialog (from the export type list), KZEXP_RuntimeEntry
// exports without asking (the viewers) - and reaches the report through the
// callback table. A library is loaded only from the program's own library
// folders, by its file name: a folder named in a report or a settings file
// is never followed.
#include <cstdint>
#include <string>
#include <string_view>

#include "expr/run/callbacks.h"

namespace kz {

namespace doc {
class ExportEntries;
}

// The entry points as the host calls them.
using KzExpInteractiveEntry = std::int32_t (*)(std::int32_t entryIndex, void* parentWindow, void* instance,
                                               const expr::ExportCallbackTable* table, std::int32_t tableCount,
                                               const char* entryName);
using KzExpRuntimeEntry = std::int32_t (*)(std::int32_t entryIndex, void* mainWindow, void* instance,
                                           const expr::ExportCallbackTable* table, std::int32_t tableCount,
                                           const char* exportName, std::int32_t mode, const char* reserved,
                                           const char* outputFile);
inline constexpr std::int32_t kExportCallbackCount = 13;
// An optional third entry point: the routine that takes the library's
// messages while it runs without a user (the viewers' runs), in place of
// its own boxes.
using KzExpSetMessageSink = void (*)(void (*sink)(std::int32_t kind, const char* text));

// The library's file in an entry's library text: the text after its last
// tab, leading blanks skipped; whether it names a program (".EXE").
struct ExportLibraryFile {
    std::string file;
    bool program = false;
};
ExportLibraryFile splitExportLibraryText(std::string_view text);

// The file name a library is loaded by: the last component of the text's
// file (a folder in it is dropped), a Windows ".dll" ending read as ".so".
// Empty when nothing of it can name a library.
std::string exportLibraryFileName(std::string_view libraryText);

// String-table ids of the loading messages.
enum ExportLibraryStringId : unsigned {
    kStrErrorLoadingDll = 1120,        // "Error Loading DLL: %s"
    kStrErrorLoadingExportDll = 1121,  // "Error Loading Export DLL"
    kStrIncompleteExportType = 1122,   // "Incomplete parameter list or invalid export type for %s"
    kStrNoDesignerEntry = 1124,        // "Could not locate Designer entry point in export DLL"
    kStrNoViewerEntry = 1125,          // "Could not locate Viewer entry point in DLL: %s"
};

// RunInteractiveExport: loads the entry's library, calls its interactive
// entry with the callback table working on the entries, frees it. False
// after the messages when it cannot be loaded or lacks the entry point.
bool RunInteractiveExport(doc::ExportEntries& entries, int index, const std::string& libraryText,
                          const std::string& entryName, void* parentWindow = nullptr);

// RunExportDll: the viewers' run of an export entry named without regard
// to case: its library's run-time entry with the mode and output file.
// False after its message when there is no such entry or library, or when
// the library reported a failure through its messages.
bool RunExportDll(doc::ExportEntries& entries, const std::string& exportName, int mode, const std::string& outputFile);

}  // namespace kz
