#pragma once
// The design view's commands by menu id: the Edit menu, Insert > Band Line,
// snap to grid, the layout keys, and the commands that open dialogs of
// their own (enabled only once such a dialog is installed). Each answers
// whether it can act now, so that a menu item, button or key that cannot
// act is disabled rather than doing nothing.
#include <string>

#include "design/design_session.h"
#include "platform/dialogs/command_target.h"
#include "platform/imaging/image_library.h"

namespace kz::design {

// Menu ids.
enum Command : int {
    kCmdUndo = 30100,
    kCmdCut = 30110,
    kCmdCopy = 30120,
    kCmdPaste = 30130,
    kCmdClear = 30140,
    kCmdMoveFields = 30150,       // F7: the selection moved with the keys
    kCmdDuplicateFields = 30160,  // Shift+F7: copies of it moved with the keys
    kCmdSelectAll = 30180,        // Edit > Select All (no accelerator-table key of its own: Ctrl+A)
    kCmdFieldNames = 30204,
    kCmdHorizontalRuler = 30210,
    kCmdVerticalRuler = 30212,
    kCmdGrid = 30214,
    kCmdInsertField = 30400,
    kCmdInsertBandLine = 30410,
    kCmdCreateBandLine = 30420,
    kCmdInsertLine = 30440,
    kCmdInsertBox = 30450,
    kCmdInsertPicture = 30460,
    kCmdInsertPictureField = 32812,
    kCmdPasteClipboardImage = 30170,  // Edit > Paste Clipboard Image
    kCmdSaveAsPicture = 32774,        // an embedded document's presentation saved as a picture file
    kCmdInsertChart = 30470,
    kCmdAlignment = 30500,
    kCmdFont = 30502,
    kCmdProperties = 30504,
    kCmdBandLineProperties = 30508,
    kCmdJustifyLines = 30510,
    kCmdRecordLayout = 30514,
    kCmdPageSetup = 30512,
    kCmdRulerSpacing = 30206,          // Format > Rulers (F8), or a click on the horizontal ruler
    kCmdVerticalRulerSpacing = 32773,  // the same asked by the vertical ruler
    kCmdExpression = 25018,
    kCmdTotal = 25019,
    kCmdDictionary = 25020,
    kCmdSnapToGrid = 20212,
    kCmdClearOrUndo = 20210,  // the format bar's Delete: clears, or undoes the last clear
    kCmdAutoFreeform = 20211,
    kCmdFieldNamesButton = 20215,  // the format bar's Field Names: View > Field Names
    // Layout keys.
    kKeyUp = 20000,
    kKeyDown = 20001,
    kKeyPageUp = 20002,
    kKeyPageDown = 20003,
    kKeyHome = 20004,
    kKeyEnd = 20005,
    kKeyLeft = 20006,
    kKeyRight = 20007,
    kKeyCtrlLeft = 20008,
    kKeyCtrlRight = 20009,
    kKeyTab = 20014,
    kKeyShiftTab = 20015,
    kKeyCtrlSpace = 20016,
    kKeySpace = 20017,
    kKeyCtrlHome = 20030,
    kKeyCtrlEnd = 20031,
    kKeyInsertSpace = 20032,  // Alt+Insert
    kKeyRemoveSpace = 20033,  // Alt+Delete
    kKeyCentre = 20044,       // Ctrl+F7
    kKeyEditObject = 20078,   // F2: the definition of the object at the cursor (a dialog)
    kKeyEscape = 20045,
    kKeyEnter = 20046,  // ends the keyboard move
    kKeyShiftSpace = 20050,
};

// The system clipboard as the commands use it: our records and plain text.
// The default keeps them in this process only.
class DesignClipboard {
public:
    virtual ~DesignClipboard() = default;
    virtual void put(const std::string& records, const std::string& text) {
        records_ = records;
        text_ = text;
    }
    virtual std::string records() const { return records_; }
    // Whether the clipboard holds a picture (a bitmap), and that picture
    // written to a picture file (its kind by the name's extension): false
    // when none could be.
    virtual bool hasImage() const { return false; }
    virtual bool saveImage(const std::string& /*path*/) { return false; }

private:
    std::string records_, text_;
};

// The status bar's prompt line as the design view sets it: what a gesture
// under way asks of the user, or empty to give the line back. The frame
// fills it; the default shows nothing.
class StatusPrompt {
public:
    virtual ~StatusPrompt() = default;
    virtual void showPrompt(const std::string& /*text*/) {}
    // A field described from outside the layout (a list of fields): the
    // line holds it like an object's description, which goes as soon as
    // the layout has nothing current.
    virtual void showDescription(const std::string& text) { showPrompt(text); }
    // A keyboard gesture ended: the line describes what is current again.
    virtual void refreshPrompt() {}
};
StatusPrompt& noStatusPrompt();

// The dialogs of the design view that are built elsewhere (properties,
// the Insert Field palette, Create Band Line, band-line properties). The
// default offers none: their commands stay disabled.
class DesignDialogs {
public:
    virtual ~DesignDialogs() = default;
    // Whether the dialog of this command is installed.
    virtual bool offers(int /*id*/) const { return false; }
    virtual void run(int /*id*/, DesignSession& /*session*/) {}
    // Whether an installed dialog of the object menu takes the menu's
    // object (the first selected one) as it is now.
    virtual bool takes(int /*id*/, DesignSession& /*session*/) const { return true; }
    // Paste Lines: the band and place of the pasted lines (the Paste
    // dialog's choice). False when the user cancelled. Without the dialog
    // they go in at the edit cursor's line, in its band.
    virtual bool choosePastePlace(DesignSession& /*session*/, LinePastePlace& /*place*/) { return true; }
    // ChoosePictureField: the field a picture field shows (the field
    // picker's choice, offered with kCmdInsertPictureField). False when the
    // user cancelled or no picker is installed.
    virtual bool choosePictureField(DesignSession& /*session*/, int& /*field*/) { return false; }
};
DesignDialogs& noDesignDialogs();

// The pictures of objects drawn by the view: an embedded document's
// presentation written to a picture file (its kind by the name's
// extension). The default writes none: Save As Picture stays disabled.
class ObjectPictures {
public:
    virtual ~ObjectPictures() = default;
    virtual bool offers() const { return false; }
    // The name the file dialog offers (the document's name).
    virtual std::string nameOf(const DesignObject& /*object*/) const { return {}; }
    virtual bool saveAsPicture(const DesignObject& /*object*/, const std::string& /*path*/) { return false; }
};
ObjectPictures& noObjectPictures();

// The design view's shown options (View > Grid, View > Field Names, the
// rulers).
struct ViewOptions {
    bool grid = false;
    bool fieldNames = true;
    bool horizontalRuler = true;
    bool verticalRuler = true;
    // The band strip paints each line in its band's colour ([Preferences]
    // BandClr); off, the strip is light gray.
    bool colouredBands = true;
};

class DesignCommands : public CommandTarget {
public:
    DesignCommands(DesignSession& session, DesignClipboard& clipboard, DesignDialogs& dialogs = noDesignDialogs());

    bool handles(int id) const override;
    bool canAct(int id) const override;
    bool checked(int id) const override;
    void act(int id) override;

    // The Undo item's text by what it would undo.
    std::string undoText() const;
    // The texts of the Edit items that change with what they would do
    // (Undo, Paste, Clear); empty for the others, which keep their own.
    std::string menuText(int id) const;
    // Where the prompts of Insert > Line and Box go (the view sets the
    // frame's; the prompt of a drag is the view's own).
    StatusPrompt* prompt = &noStatusPrompt();
    // Where Insert > Picture from File reads the chosen file (the view sets
    // the one it draws pictures from).
    imaging::ImageLibrary* pictures = &imaging::noImageLibrary();
    // The placeholder a picture field shows on the layout (and prints when
    // a record's value names no picture): blank.bmp beside the program.
    std::string placeholderPicture;
    // Where Save As Picture draws an embedded document (the view sets its own).
    ObjectPictures* objectPictures = &noObjectPictures();
    // The one selected object when it is an embedded document: its layout index, else -1.
    int selectedEmbedded() const;
    // After a mouse gesture: a picture outlined for Insert > Picture from
    // File asks for its file (the file dialog) and is placed; a file that
    // cannot be read is said so and nothing is placed. One outlined for
    // Insert > Picture from Field asks for its field and shows the
    // placeholder.
    void placeOutlinedPicture();
    // After a mouse gesture: a chart outlined for Insert > Chart goes to
    // the chart dialogs, which place it (the view calls this on release).
    void placeOutlinedChart();
    // A mouse gesture or keyboard band-line marking is under way: the
    // keys and edits wait (set by the view).
    bool busy = false;
    ViewOptions options;
    // Ends the keyboard move of Move Fields or Duplicate Fields (a click does).
    void endKeyboardMove();
    // The band-line marking of Shift+Space: on while the cursor keys extend it.
    bool markingLines() const { return markAnchor_ >= 0; }
    // Ends the marking, keeping the lines marked (a click does, as does any
    // command but the cursor keys that extend it).
    void endLineMarking();

private:
    // PasteClipboardImage: the clipboard's picture placed at its own size
    // at the edit cursor. It waits in a private work file until the report
    // is saved, when the save asks where to keep it.
    void pasteClipboardImage();
    // OnSaveAsPicture: the selected embedded document's presentation
    // written to a picture file the user names.
    void saveAsPicture();

    DesignSession& session_;
    DesignClipboard& clipboard_;
    DesignDialogs& dialogs_;
    int markAnchor_ = -1;
};

}  // namespace kz::design
