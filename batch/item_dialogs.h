#pragma once
// The launcher window's item dialogs: each Runtime Settings check box, the
// Copy menu, the schedule button and the Options and Help commands open
// the dialog of dialogs/launcher on the session's current item, with the
// settings saved in its report and the run-time API reached through the
// session's item runner.
namespace kz::launcher {
class LauncherSession;
}

namespace kz::batch {

class LauncherWindow;

// Registers every item dialog with the window. The session outlives the
// window.
void installItemDialogs(LauncherWindow& window, launcher::LauncherSession& session);

}  // namespace kz::batch
