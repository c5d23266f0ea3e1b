#include "platform/dialogs/file_dialog.h"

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
    g_installed = dialogs;
    return old;
}

FileDialogs& fileDialogs() { return g_installed ? *g_installed : noFileDialogs(); }

}  // namespace kz
