/*
 * Applies progress updates to a status window and turns its Cancel into a run state. The first
 * accepted update opens the window; checkCancel closes it and returns -3, and an update given that
 * state does nothing, so the window stays closed.
 */
#include "viewer/run_status_dialog.h"

#include "platform/strings/message_text.h"

namespace kz::viewer {

namespace {
constexpr int kRunCancelled = -3;

// A title or label id: its text, a blank, or nothing to change.
std::optional<std::string> textOfId(int id) {
    if (id > 0) return messageText(static_cast<unsigned>(id));
    if (id < 0) return std::string();
    return std::nullopt;
}
}  // namespace

RunStatusWindow& noRunStatusWindow() {
    static RunStatusWindow none;
    return none;
}

bool RunStatusDialog::UpdateStatusDialog(int runState, const RunStatusLines& lines) {
    if (runState != 0 || !wanted_) return true;
    if (!open_) {
        // open_ stays false on failure, so the next update tries again.
        if (!window_.open()) return false;
        open_ = true;
    }
    if (auto t = textOfId(lines.title)) window_.setCaption(*t);
    constexpr int labels[3] = {kRsLabel1, kRsLabel2, kRsLabel3};
    constexpr int values[3] = {kRsValue1, kRsValue2, kRsValue3};
    for (int i = 0; i < 3; ++i) {
        if (auto t = textOfId(lines.labels[static_cast<std::size_t>(i)])) window_.setItem(labels[i], *t);
        // A value that is not set leaves the shown text alone.
        if (const auto& v = lines.values[static_cast<std::size_t>(i)]) window_.setItem(values[i], *v);
    }
    return true;
}

int RunStatusDialog::checkCancel(int runState) {
    if (!open_ || !window_.cancelled()) return runState;
    CloseStatusDialog();
    return kRunCancelled;
}

void RunStatusDialog::CloseStatusDialog() {
    // Makes repeated calls harmless, as after a Cancel followed by the destructor.
    if (!open_) return;
    window_.close();
    open_ = false;
}

}  // namespace kz::viewer
