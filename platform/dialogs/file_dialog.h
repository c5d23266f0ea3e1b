#pragma once
// The file-open and file-save dialogs, run from plain C++ code. The user
// interface installs the dialogs it shows (tests answer them through the
// test hook); until then nothing can be asked and every question answers
// "not shown", which callers treat as a failure, never as a choice.
#include <optional>
#include <string>

namespace kz {

struct FileDialogRequest {
    enum class Mode { Open, Save } mode = Mode::Open;
    std::string title;             // Windows-1252
    std::string filter;            // "Label (*.X)|*.X|...|": the last character separates
    std::string defaultExtension;  // without the dot; added to a name without one
    std::string initialDirectory;  // empty: the current folder
    std::string initialName;       // empty: none
    unsigned helpContext = 0;
    // A check box under the dialog's own controls (the master-table
    // dialog's "&Create report without master table"): empty for none.
    std::string checkBoxText;
    bool checkBoxChecked = false;
    // The name the dialog goes by ("DMasterOpen"); empty: FileOpen or
    // FileSave.
    std::string templateName;
};

struct FileDialogAnswer {
    bool shown = false;               // false: no dialog could be shown
    std::optional<std::string> path;  // the chosen path (Windows-1252); nothing on Cancel
    bool checkBoxChecked = false;     // the state of the request's check box at OK
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // Runs the dialog modally. The default shows nothing.
    virtual FileDialogAnswer ask(const FileDialogRequest& request);
};

// The dialogs that show nothing.
FileDialogs& noFileDialogs();
// The installed dialogs (noFileDialogs() until the user interface installs
// its own); installing null puts the default back. Answers the previous ones.
FileDialogs* setFileDialogs(FileDialogs* dialogs);
FileDialogs& fileDialogs();

}  // namespace kz
