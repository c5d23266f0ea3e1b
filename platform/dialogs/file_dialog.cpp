/*
 * Asks for files and folders through one installed dialog object, falling back to one that shows
 * nothing. browseForDirectoryField works out a starting place from the field's text, then goes
 * either through browseForFolder or straight to an Open request. Both paths end in
 * fileDialogs().ask, and a dialog not shown, a cancel and an empty path all come back as nothing.
 */
#include "platform/dialogs/file_dialog.h"

#include <sys/stat.h>

#include "platform/files/file_ops.h"
#include "platform/files/path_names.h"

namespace kz {

namespace {
FileDialogs* g_installed = nullptr;
}

FileDialogAnswer FileDialogs::ask(const FileDialogRequest&) { return {}; }

FileDialogs& noFileDialogs() {
    static FileDialogs none;
    return none;
}

FileDialogs* setFileDialogs(FileDialogs* dialogs) {
    FileDialogs* old = g_installed;
    // Only the pointer is kept, so the installed object must outlive its use here.
    g_installed = dialogs;
    return old;
}

FileDialogs& fileDialogs() { return g_installed ? *g_installed : noFileDialogs(); }

namespace {

// Roots keep their separator: "C:\" cut to "C:" would name the drive's current folder, while
// "C:\DATA\" can safely become "C:\DATA".
bool isRoot(std::string_view path) {
    return path == "/" || path == "\\" || (path.size() == 3 && files::hasDrive(path) && files::isSeparator(path[2]));
}

// A folder without its final separator, unless it is a root.
std::string withoutFinalSeparator(std::string path) {
    if (!path.empty() && files::isSeparator(path.back()) && !isRoot(path)) path.pop_back();
    return path;
}

}  // namespace

std::string startFolder(const FileDialogRequest& request) {
    const std::string_view folder = files::directoryPart(request.initialName);
    if (!folder.empty()) {
        std::string f = withoutFinalSeparator(std::string(folder));
        // The check runs on the resolved path, but the folder is returned as it was written.
        if (files::isDirectory(files::resolvePath(f))) return f;
    }
    return request.initialDirectory;
}

std::optional<std::string> browseForFolder(const std::string& title, const std::string& initialDirectory,
                                           unsigned helpContext) {
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Folder;
    request.title = title;
    request.initialDirectory = withoutFinalSeparator(initialDirectory);
    request.helpContext = helpContext;
    const FileDialogAnswer answer = fileDialogs().ask(request);
    if (!answer.shown || !answer.path || answer.path->empty()) return std::nullopt;
    return answer.path;
}

std::optional<std::string> browseForDirectoryField(const DirectoryFieldRequest& r) {
    constexpr unsigned kBrowseHelp = 1060;
    std::string start = !r.fieldText.empty() ? r.fieldText : r.storedDefault;
    std::string name;
    if (r.fileMode) {
        // The name is taken first, because the next line cuts start down to its folder.
        name = std::string(files::fileNamePart(start));
        start = std::string(files::directoryPart(start));
    }
    start = withoutFinalSeparator(start);
    if (!r.fileMode) {
        auto chosen = browseForFolder(r.title, start, kBrowseHelp);
        if (!chosen) return std::nullopt;
        std::string folder = withoutFinalSeparator(*chosen);
        // A file chosen in place of a folder gives its folder.
        struct stat st {};
        // A path that stat cannot find is kept as chosen; only an existing non-folder is cut to
        // its parent.
        if (::stat(files::toNativePath(folder).c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
            folder = withoutFinalSeparator(std::string(files::directoryPart(folder)));
        return folder;
    }
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Open;
    request.title = r.title;
    request.filter = r.filter;
    // At most three characters are passed on: "html" goes out as "htm", and an empty extension
    // stays empty.
    request.defaultExtension = r.defaultExtension.substr(0, 3);
    request.initialDirectory = start;
    request.initialName = name;
    request.helpContext = kBrowseHelp;
    const FileDialogAnswer answer = fileDialogs().ask(request);
    if (!answer.shown || !answer.path || answer.path->empty()) return std::nullopt;
    return answer.path;
}

}  // namespace kz
