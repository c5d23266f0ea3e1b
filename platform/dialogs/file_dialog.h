#pragma once
// The file-open and file-save dialogs, run from plain C++ code. The user
// interface installs the dialogs it shows (tests answer them through the
// test hook); until then nothing can be asked and every question answers
// "not shown", which callers treat as a failure, never as a choice.
#include <optional>
#include <string>

namespace kz {

struct FileDialogRequest {
    // Folder: the folder browser (a folder is chosen, no file).
    enum class Mode { Open, Save, Folder } mode = Mode::Open;
    std::string title;             // Windows-1252
    std::string filter;            // "Label (*.X)|*.X|...|": the last character separates
    std::string defaultExtension;  // without the dot; added to a name without one
    std::string initialDirectory;  // empty: the current folder
    std::string initialName;       // empty: none
    // The filter entry chosen first, from 1; 0: the entry that lists the
    // initial name's extension, else the default extension's.
    int filterIndex = 0;
    unsigned helpContext = 0;
    // A check box under the dialog's own controls (the master-table
    // dialog's "&Create report without master table"): empty for none.
    // While it is ticked an open dialog takes a name that does not exist.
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

// The folder a file dialog opens in: as the system's own dialog does, the
// folder of an initial name that names an existing one, else the initial
// directory.
std::string startFolder(const FileDialogRequest& request);

// The dialogs that show nothing.
FileDialogs& noFileDialogs();
// The installed dialogs (noFileDialogs() until the user interface installs
// its own); installing null puts the default back. Answers the previous ones.
FileDialogs* setFileDialogs(FileDialogs* dialogs);
FileDialogs& fileDialogs();

// The folder browser with the title, starting in the initial folder:
// the chosen folder, nothing on Cancel or when no dialog can be shown.
std::optional<std::string> browseForFolder(const std::string& title, const std::string& initialDirectory,
                                           unsigned helpContext = 0);

// The Browse button beside a folder (or file) field of a dialog: what the
// field then holds. Nothing when the user cancelled (the field is kept).
struct DirectoryFieldRequest {
    std::string fieldText;      // the field as it stands
    std::string storedDefault;  // used when the field is empty
    bool fileMode = false;      // the field names a file: the open dialog, its name part offered
    std::string title;
    std::string filter;            // file mode
    std::string defaultExtension;  // file mode
};
std::optional<std::string> browseForDirectoryField(const DirectoryFieldRequest& request);

}  // namespace kz
