#pragma once
// The launcher's small windows: frmInstructions (the set's instructions
// and whether they show when the set opens), the start-up splash with its
// walking paw, and the About box; and what they hold apart from widgets.
#include <functional>
#include <string>
#include <utility>

#include "launcher/report_set.h"

class QWidget;
class QDialog;

namespace kz::launcher {

// The instructions as the text box shows them (trimmed, each "||" a line
// break) and as the set keeps them (each line break "||").
std::string instructionsText(const std::string& stored);
std::string storedInstructions(const std::string& text);

// true after OK.
bool runInstructionsDialog(QWidget* owner, ReportSet& set);

// What the splash and the About box show.
struct AboutInfo {
    std::string application = "Batchstart Launcher";
    std::string version;  // "Version 0.1.0000"
    std::string platform;
    std::string notice;
};
AboutInfo launcherAboutInfo();

void runAboutDialog(QWidget* owner);

// The paw's place after step s of its walk (steps of 20 pixels up and
// right, a zigzag of 20 more on odd steps), and whether the walk goes on:
// it stops once the paw is above its frame or beyond its right edge.
std::pair<int, int> pawPlace(int startLeft, int startTop, int step);
bool pawWalks(int left, int top, int frameWidth);

// Shows the splash modeless; after 1500 ms it closes itself and calls
// done (the main window then shows). The splash deletes itself.
QDialog* showLauncherSplash(std::function<void()> done);

}  // namespace kz::launcher
