#pragma once
// Dialogs run by template name from plain C++ code. A dialog procedure sees
// the dialog's controls by their ids through DialogHost; the user interface
// installs the handler that builds the dialog from its template and runs it
// modally (tests install a scripted one). Without a handler no dialog can be
// shown and runDialog answers -1.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kz {

// Ids every dialog shares: OK, Cancel and Help.
constexpr int kIdDlgOk = 1;
constexpr int kIdDlgCancel = 2;
constexpr int kIdDlgHelp = 300;
// The value of a list box's Command when an entry was double-clicked (a
// change of the selected entry sends the entry's index).
constexpr std::intptr_t kListDoubleClick = -1000;

// The controls of a running dialog, by id. Texts are Windows-1252.
class DialogHost {
public:
    virtual ~DialogHost() = default;
    virtual bool hasItem(int id) const = 0;
    virtual std::string itemText(int id) const = 0;
    virtual void setItemText(int id, std::string_view text) = 0;
    virtual bool isChecked(int id) const = 0;
    virtual void setChecked(int id, bool checked) = 0;
    virtual void enableItem(int id, bool enabled) = 0;
    virtual void showItem(int id, bool shown) = 0;
    virtual void setFocusItem(int id) = 0;
    // Selects the whole text of an edit control, so what is typed next
    // replaces it.
    virtual void selectItemText(int /*id*/) {}
    virtual void setCaption(std::string_view text) = 0;
    // The most characters an edit control takes.
    virtual void setItemLimit(int /*id*/, int /*maxLength*/) {}
    // List and combo boxes.
    virtual void addListItem(int id, std::string_view text) = 0;
    virtual int currentIndex(int id) const = 0;
    virtual void setCurrentIndex(int id, int index) = 0;
    // Empties a list or combo box.
    virtual void clearList(int /*id*/) {}
    // Fills a list box's entry with a colour (0x00BBGGRR) of its own; the
    // selected entry keeps it inside a frame.
    virtual void setListItemColour(int /*id*/, int /*index*/, std::uint32_t /*colour*/) {}
    // Ends the dialog; runDialog answers the result.
    virtual void endDialog(int result) = 0;
};

enum class DialogEvent {
    Init,     // the controls exist; value is the initialisation value
    Command,  // a button was pressed or a control changed; id is the control
    Focus,    // a control its template marks "notifyFocus" got the keyboard focus; id is the control
};

// Answers true when it handled the event. An unhandled OK or Cancel ends the
// dialog with that id.
using DialogProc = std::function<bool(DialogHost& host, DialogEvent event, int id, std::intptr_t value)>;

// Builds the dialog of the template, runs it modally with the procedure and
// answers its result; -1 when it cannot be shown.
using DialogHandler =
    std::function<int(std::string_view templateName, const DialogProc& proc, std::intptr_t initValue)>;

// Installs the handler and answers the one it replaced.
DialogHandler setDialogHandler(DialogHandler handler);

// Runs a dialog: 0 without a procedure; -1 when it cannot be shown, after
// the message "Cannot display dialog box. Check available memory.". Counts
// the modal depth while it runs.
int runDialog(std::string_view templateName, const DialogProc& proc, std::intptr_t initValue = 0);

// Open modal dialogs (message boxes included); 0 when none.
int modalDepth();

// Where the viewers put a dialog of w x h pixels on a sw x sh screen:
// centred, its left edge rounded down to a multiple of 8 after 4 pixels
// are added ((1024 - 300) / 2 + 4 = 366 gives 360).
struct DialogPosition {
    int x = 0, y = 0;
};
DialogPosition screenCentredPosition(int screenWidth, int screenHeight, int width, int height);

// Called when the first modal dialog opens and when the last one closes (the
// main frame marks itself busy); the user interface installs them.
struct ModalHooks {
    std::function<void()> begin;
    std::function<void()> end;
};
void setModalHooks(ModalHooks hooks);

// For code that runs its own modal window (the message box): brackets it
// like runDialog does.
void beginModal();
void endModal();

}  // namespace kz
