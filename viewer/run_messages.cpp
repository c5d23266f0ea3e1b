/*
 * Sends each message to a box if the run displays errors and to the run status, then ends the
 * viewer unless the pick letter is "?". show() can throw ViewerExit directly, while the handler
 * that install() sets keeps the end in pending_ until checkPending() throws it. BoxesOnly lays a
 * second handler over this one for the length of a dialog and puts the first back afterwards.
 */
#include "viewer/run_messages.h"

#include <cstdio>

#include "viewer/viewer_strings.h"

namespace kz::viewer {

RunMessages::RunMessages(RunValues& run, RunStatus& status) : run_(run), status_(status) {}

// The installed handler holds this object's address, so it must be taken out before the object
// goes.
RunMessages::~RunMessages() { uninstall(); }

void RunMessages::install() {
    if (installed_) return;
    previous_ = setMessageHandler([this](int type, std::string_view text) { return fromSharedCode(type, text); });
    installed_ = true;
}

void RunMessages::uninstall() {
    if (!installed_) return;
    setMessageHandler(std::move(previous_));
    previous_ = nullptr;
    installed_ = false;
}

int RunMessages::box(int type, std::string_view text) {
    if (!installed_) return showMessage(type, text);
    // While installed, the box goes straight to the handler that stood before, not through the
    // family's own. With no such handler the text goes to stderr and the answer is 0.
    if (previous_) return previous_(type, text);
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    return 0;
}

int RunMessages::show(int type, std::string_view text) {
    int result = 0;
    if (run_.displayErrors) result = box(type, text);
    status_.report(text);
    if (run_.pickLetter == '?') return result;
    throw ViewerExit(exitStatusForLetter(run_.statusLetter));
}

void RunMessages::refuse(std::string_view text) {
    status_.reportOnly(text);
    throw ViewerExit(ExitStatus::StatusLost);
}

int RunMessages::fromSharedCode(int type, std::string_view text) {
    // Nothing may be thrown through the shared code: the end is kept and
    // taken as soon as the run loop has control again.
    int result = 0;
    if (run_.displayErrors) result = box(type, text);
    try {
        status_.report(text);
    } catch (const ViewerExit& e) {
        // The first end kept wins; later messages do not replace its exit status.
        if (!pending_) pending_ = e.status();
        return result;
    }
    if (run_.pickLetter != '?' && !pending_) pending_ = exitStatusForLetter(run_.statusLetter);
    return result;
}

void RunMessages::checkPending() {
    if (pending_) {
        const ExitStatus s = *pending_;
        // Emptied before the throw, so that the same end is not thrown again at the next check.
        pending_.reset();
        throw ViewerExit(s);
    }
}

void RunMessages::cannotOpenStatus(const std::string& file) {
    box(kMsgError, messageText(kStrCannotOpenStatus, {std::string_view(file)}));
}

BoxesOnly::BoxesOnly(RunMessages& messages) : swapped_(messages.installed()) {
    // Not taking the program's messages, the family leaves them as they are.
    if (swapped_)
        outer_ = setMessageHandler([&messages](int type, std::string_view text) { return messages.box(type, text); });
}

BoxesOnly::~BoxesOnly() {
    if (swapped_) setMessageHandler(std::move(outer_));
}

}  // namespace kz::viewer
