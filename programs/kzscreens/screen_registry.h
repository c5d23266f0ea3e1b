#pragma once
// The entries of kzscreens: each names a dialog by its template and opens
// it the way a user does, through the real frame (a menu command, a
// toolbar button, a button of another dialog). A family of dialogs
// registers its entries from a source file of its own with a static
// ScreenRegistrar, so that no shared list has to be edited.
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace kz {

class CKzApp;
class CMainFrame;

// What an entry works with: the running designer with the sample report
// open.
class ScreenContext {
public:
    ScreenContext(CKzApp& app, CMainFrame& frame) : app(app), frame(frame) {}
    // Triggers the frame's menu command or toolbar button with this object
    // name ("cmd32032"); false when there is none or it is disabled.
    bool trigger(const std::string& objectName);
    // The same by menu id.
    bool command(int id) { return trigger("cmd" + std::to_string(id)); }
    // Takes the picture of the window that is modal now (for a dialog
    // opened from another dialog: call it from the test hook's answer to
    // the inner one); false when none is up or it cannot be written.
    bool grabModal();
    // The same of a window that is not modal (a progress box).
    bool grab(QWidget* window);
    // Where the picture goes (set by the runner for each entry).
    std::string picturePath;
    bool grabbed = false;
    // Set by an entry that takes its picture itself (a dialog behind
    // another): the runner then takes none of the first modal window.
    bool manual = false;
    // A folder for files an entry makes (a library to list).
    std::string workFolder;
    CKzApp& app;
    CMainFrame& frame;
};

struct ScreenEntry {
    std::string name;  // the template's name: the picture is <name>.png
    // Opens the dialog. Unless the entry took its picture itself
    // (grabModal), the runner takes the picture of the first modal window
    // that comes up; the test hook then answers it with Cancel (or with
    // what the entry scripted through kz::ui::TestHook::active()).
    std::function<void(ScreenContext&)> open;
    // An entry of the SQL designer: run by kzscreens --sql, its picture
    // named kqd-<name>.png.
    bool sql = false;
};

// All registered entries.
std::vector<ScreenEntry>& screenEntries();

struct ScreenRegistrar {
    ScreenRegistrar(std::string name, std::function<void(ScreenContext&)> open, bool sql = false);
};

}  // namespace kz
