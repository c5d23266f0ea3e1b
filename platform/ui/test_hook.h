#pragma once
// A test hook for the modal windows of the program: while installed, every
// message box and every dialog run by template name is recorded, and is
// answered by the next scripted answer instead of by a user. The real
// window is still built and shown (on Qt's offscreen platform in tests), so
// the hook sees what the user would see.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs/dialog_runner.h"

namespace kz::ui {

struct ShownWindow {
    enum Kind { Message, Dialog, File } kind = Message;
    std::string name;          // the template name ("DEx_Mess", "DAbout", ...); "FileOpen", "FileSave"
    int type = -1;             // message type 0 to 8
    bool icon = true;          // the message box shows its type's icon
    int iconType = -1;         // the message type whose icon it shows (its own unless its look says another)
    std::string caption;       // Windows-1252
    std::string text;          // message text; a file dialog's initial name
    std::string filter;        // a file dialog's list of file kinds ("Label (*.X)|*.X|...|")
    std::string folder;        // the folder a file dialog shows
    std::vector<int> buttons;  // ids of the buttons shown, in order
    int defaultButton = 0;
    int result = 0;
};

// A scripted step: for a message, the id of the button to press; for a
// dialog, a function that works the controls and answers the result (it
// may call host.endDialog itself); for a file dialog, the chosen path or
// nothing for Cancel.
struct ScriptedAnswer {
    int button = 0;
    std::function<int(DialogHost& host)> dialog;
    std::optional<std::string> file;
};

class TestHook {
public:
    TestHook();   // installs itself
    ~TestHook();  // removes itself
    TestHook(const TestHook&) = delete;
    TestHook& operator=(const TestHook&) = delete;

    void answerMessage(int button) { script_.push_back({button, {}, {}}); }
    void answerDialog(std::function<int(DialogHost&)> fn) { script_.push_back({0, std::move(fn), {}}); }
    // The next file dialog chooses the path (nothing: Cancel), with its
    // check box ticked or not.
    void answerFile(std::optional<std::string> path, bool checkBox = false) {
        script_.push_back({checkBox ? 1 : 0, {}, std::move(path)});
    }
    const std::vector<ShownWindow>& shown() const { return shown_; }
    void clear() { shown_.clear(); }

    // Used by the message box and the dialog runner.
    static TestHook* active();
    std::optional<ScriptedAnswer> next();
    void record(ShownWindow w) { shown_.push_back(std::move(w)); }

private:
    std::deque<ScriptedAnswer> script_;
    std::vector<ShownWindow> shown_;
    TestHook* previous_ = nullptr;
};

}  // namespace kz::ui
