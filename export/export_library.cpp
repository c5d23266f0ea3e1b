/*
 * Finds, loads and calls export libraries. An entry's library text is cut down to a bare file
 * name, the library is opened by it, its entry point is looked up, and the call is made while
 * ActiveEntries points the callbacks at the report's entries. The active host and the complaint
 * flag are shared by the whole process, so runs must not overlap or nest.
 */
#include "export/export_library.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/export_entries.h"
#include "platform/dialogs/message_sink.h"
#include "platform/dynlib/dynlib.h"
#include "platform/files/path_names.h"
#include "platform/strings/message_text.h"

namespace kz {

namespace {

// The callbacks work on the entries while the library runs.
struct ActiveEntries {
    explicit ActiveEntries(doc::ExportEntries& entries) { expr::setActiveExportHost(&entries); }
    // Sets the host to null rather than to an earlier one, so an inner run would leave an outer
    // run without its entries.
    ~ActiveEntries() { expr::setActiveExportHost(nullptr); }
    ActiveEntries(const ActiveEntries&) = delete;
    ActiveEntries& operator=(const ActiveEntries&) = delete;
};

// A library's messages during a run without a user reach the program's
// message handler (the viewers: the run status); any of them means the
// export did not come out as asked.
bool gLibraryComplained = false;
// A plain function, because the library takes a bare function pointer with no context argument;
// this is why the result is kept in a variable outside it. A null text is shown as an empty
// message.
void libraryMessage(std::int32_t /*kind*/, const char* text) {
    gLibraryComplained = true;
    showMessage(kMsgError, text ? text : "");
}

std::optional<dynlib::Library> loadLibrary(const std::string& libraryText) {
    const std::string name = exportLibraryFileName(libraryText);
    std::string error;
    // An empty name is not passed to openByName, but it ends in the same two messages as a library
    // that fails to load.
    auto library = name.empty() ? std::nullopt : dynlib::Library::openByName(name, &error);
    if (!library) {
        showMessage(kMsgError, messageText(kStrErrorLoadingDll, {std::string_view(libraryText)}));
        showMessage(kMsgError, messageText(kStrErrorLoadingExportDll));
    }
    return library;
}

}  // namespace

// The text "Chart\t  lib/chart.dll" gives the file "lib/chart.dll" with program false. Without a
// tab the whole text is taken.
ExportLibraryFile splitExportLibraryText(std::string_view text) {
    const std::size_t tab = text.rfind('\t');
    if (tab != std::string_view::npos) text.remove_prefix(tab + 1);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    ExportLibraryFile f{std::string(text), false};
    const std::string_view ext = files::extensionPart(f.file);
    // Comparing four characters takes in the end of "exe", so a longer extension such as "exec"
    // does not match.
    f.program = ::strncasecmp(std::string(ext).c_str(), "exe", 4) == 0;
    return f;
}

// Blanks at the end go before the extension is tested, as "dll " would not match "dll". The text
// "lib/chart.DLL " becomes "chart.so". Names of one or two dots are folders and give an empty
// result.
std::string exportLibraryFileName(std::string_view libraryText) {
    std::string name(files::fileNamePart(splitExportLibraryText(libraryText).file));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name.empty() || name == "." || name == "..") return {};
    if (::strcasecmp(std::string(files::extensionPart(name)).c_str(), "dll") == 0)
        name = files::replaceExtension(name, "so");
    return name;
}

bool RunInteractiveExport(doc::ExportEntries& entries, int index, const std::string& libraryText,
                          const std::string& entryName, void* parentWindow) {
    auto library = loadLibrary(libraryText);
    if (!library) return false;
    auto entry = library->function<KzExpInteractiveEntry>("KZEXP_InteractiveEntry");
    if (!entry) {
        showMessage(kMsgError, messageText(kStrNoDesignerEntry));
        return false;
    }
    // Declared after library, so it is destroyed first: the callbacks lose their entries before
    // the library is released.
    ActiveEntries active(entries);
    entry(index, parentWindow, nullptr, &expr::exportCallbackTable(), kExportCallbackCount, entryName.c_str());
    return true;
}

bool RunExportDll(doc::ExportEntries& entries, const std::string& exportName, int mode, const std::string& outputFile) {
    int index = -1;
    // The first entry whose name matches wins, and slots without an entry are skipped.
    for (int i = 0; i < expr::kExportEntryCount && index < 0; ++i) {
        const doc::LiveExportEntry* e = entries.GetExportEntry(i);
        if (e && ::strcasecmp(e->name.c_str(), exportName.c_str()) == 0) index = i;
    }
    if (index < 0) {
        showMessage(kMsgError, messageText(kStrIncompleteExportType, {std::string_view(exportName)}));
        return false;
    }
    const std::string libraryText = entries.GetExportEntry(index)->library;
    // Mode 2 writes a new file: an old one goes first (a regular file only).
    if (mode == 2 && !outputFile.empty()) {
        const std::string native = files::toNativePath(outputFile).string();
        struct stat st {};
        // lstat looks at the name itself, so a symbolic link is not a regular file here and is
        // left in place.
        if (::lstat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(native.c_str());
    }
    // A program entry needs a companion library this system does not have.
    const bool program = splitExportLibraryText(libraryText).program;
    std::optional<dynlib::Library> library;
    // For a program entry library stays empty, so it ends in the same message as a library that
    // cannot be opened or lacks the entry point.
    if (!program) library = dynlib::Library::openByName(exportLibraryFileName(libraryText));
    auto entry = library ? library->function<KzExpRuntimeEntry>("KZEXP_RuntimeEntry") : nullptr;
    if (!entry) {
        showMessage(kMsgError, messageText(kStrNoViewerEntry, {std::string_view(exportName)}));
        return false;
    }
    if (auto sink = library->function<KzExpSetMessageSink>("KZEXP_SetMessageSink")) sink(&libraryMessage);
    // Cleared just before the run, so that a complaint from an earlier run does not count against
    // this one.
    gLibraryComplained = false;
    ActiveEntries active(entries);
    entry(index, nullptr, nullptr, &expr::exportCallbackTable(), kExportCallbackCount, exportName.c_str(), mode, "",
          outputFile.c_str());
    // The entry point's own return value is not used. Only a message through the sink makes the
    // run fail, so a library without KZEXP_SetMessageSink counts as successful once it has been
    // called.
    return !gLibraryComplained;
}

}  // namespace kz
