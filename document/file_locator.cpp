/*
 * Answers a request for a missing file either with nothing or by copying the request into a
 * file-open dialog and handing back the path it yields.
 */
#include "document/file_locator.h"

#include "platform/dialogs/file_dialog.h"
#include "platform/strings/message_text.h"

namespace kz::doc {

std::optional<std::string> FileLocator::locate(const kz::LocateRequest&) { return std::nullopt; }

FileLocator& noFileLocator() {
    static FileLocator none;
    return none;
}

std::optional<std::string> DialogFileLocator::locate(const kz::LocateRequest& request) {
    kz::FileDialogRequest r;
    r.mode = kz::FileDialogRequest::Mode::Open;
    r.title = request.titleTextId ? kz::messageText(request.titleTextId) : std::string();
    // Without a filterText_ function the filter comes from the message texts; calling an empty
    // std::function would throw.
    r.filter = filterText_ ? filterText_(request.filterTextId) : kz::messageText(request.filterTextId);
    r.defaultExtension = request.defaultExtension;
    r.initialDirectory = request.initialDirectory;
    r.initialName = request.initialName;
    r.helpContext = request.helpContext;
    return kz::fileDialogs().ask(r).path;
}

}  // namespace kz::doc
