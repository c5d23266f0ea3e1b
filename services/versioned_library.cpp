/*
 * Opens shared libraries through the dynlib layer once the library manager has approved their
 * path, and hands them out as opaque handles. Both loaders end in one helper that checks the path,
 * registers the manager's folders and only then opens the file. The versioned loader goes on to
 * call the library's version function and reports failure in message boxes, while the plain one
 * reports through its error string. A handle owns a heap object, so each one must go back to
 * freeModule once.
 */
#include "services/versioned_library.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"
#include "platform/dynlib/dynlib.h"

namespace kz {

namespace {
constexpr unsigned kMsgCannotLoadLibrary = 624;
constexpr unsigned kMsgVersionError = 61001;
constexpr unsigned kCaptionVersionError = 61002;

// The manager's folders become folders the library layer loads from.
void allowManagerFolders(const CExplicitLibraryManager& manager) {
    std::vector<std::filesystem::path> all = dynlib::libraryFolders();
    const std::filesystem::path own = dynlib::programLibraryFolder();
    std::vector<std::filesystem::path> configured;
    for (auto& f : all)
        if (f != own) configured.push_back(f);
    for (const std::string& folder : {manager.libraryFolder(), manager.appPathsFolder()}) {
        // An unset folder is skipped, and one already in the list is not added a second time.
        if (folder.empty()) continue;
        std::filesystem::path p = std::filesystem::path(folder).lexically_normal();
        if (std::find(configured.begin(), configured.end(), p) == configured.end()) configured.push_back(p);
    }
    dynlib::setConfiguredFolders(std::move(configured));
}

ModuleHandle openTrusted(const CExplicitLibraryManager& manager, const std::string& path, std::string* error) {
    if (!manager.IsTrustedLibraryPath(path)) {
        if (error) *error = "not in the program's library folder";
        return nullptr;
    }
    allowManagerFolders(manager);
    auto lib = dynlib::Library::openByPath(path, error);
    if (!lib) return nullptr;
    return new dynlib::Library(std::move(*lib));
}
}  // namespace

ModuleHandle loadVersionedLibrary(const CExplicitLibraryManager& manager, const std::string& path, int required) {
    std::string error;
    ModuleHandle h = openTrusted(manager, path, &error);
    if (!h) {
        showMessage(kMsgError, messageText(kMsgCannotLoadLibrary, {std::string_view(path)}));
        return nullptr;
    }
    // Shared modules carry no version resource: a library without
    // getAPIVersion fails every requirement, its version counting as 0.
    int actual = 0;
    auto fn = reinterpret_cast<GetApiVersionFn>(moduleSymbol(h, "getAPIVersion"));
    if (fn) actual = fn();
    // With 5 required, a library answering 5 or 7 passes and one answering 4 is unloaded. The test
    // of fn also refuses a library without the export when the requirement is 0 or less.
    bool ok = fn != nullptr && actual >= required;
    if (!ok) {
        showMessageCaptioned(
            kMsgError,
            messageText(kMsgVersionError, {std::string_view(path), std::int64_t{required}, std::int64_t{actual}}),
            messageText(kCaptionVersionError));
        freeModule(h);
        return nullptr;
    }
    return h;
}

ModuleHandle loadPlainLibrary(const CExplicitLibraryManager& manager, const std::string& nameOrPath,
                              std::string* error) {
    std::string path = nameOrPath;
    if (path.find('/') == std::string::npos) path = manager.libraryFolder() + path;
    // Only the program's own library folder, never the registered folder.
    std::filesystem::path p = std::filesystem::path(path).lexically_normal();
    // parent_path drops the closing separator, so it is put back before the comparison, and the
    // manager's folder must end in "/" to match. Because the path was normalised first,
    // "/opt/kz/lib/../a.so" counts as lying in "/opt/kz/".
    std::string folder = p.parent_path().string() + "/";
    if (p.is_relative() || folder != manager.libraryFolder()) {
        if (error) *error = "not in the program's library folder";
        return nullptr;
    }
    return openTrusted(manager, p.string(), error);
}

void* moduleSymbol(ModuleHandle module, const char* name) {
    return module ? static_cast<dynlib::Library*>(module)->symbol(name) : nullptr;
}

// Deleting null does nothing, so a null handle may be passed.
void freeModule(ModuleHandle module) { delete static_cast<dynlib::Library*>(module); }

}  // namespace kz
