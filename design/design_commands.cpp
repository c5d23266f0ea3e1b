/*
 * Turns a command id from a menu, a button or a key into a call on the design session, the
 * clipboard or the installed dialogs. Callers ask canAct to enable an item and call act to run it;
 * act asks canAct again, so both follow one set of conditions. Three states change what an id may
 * do: the busy flag, the session's keyboard move, and the line marking held in markAnchor_. The
 * commands that insert lines, boxes, charts and pictures only put the session into a placing mode.
 * Outlined pictures and charts are finished later by placeOutlinedPicture and placeOutlinedChart,
 * once the mouse gesture has ended.
 */
#include "design/design_commands.h"

#include <array>

#include "design/layout_keys.h"
#include "document/pasted_pictures.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_sink.h"
#include "platform/files/file_ops.h"
#include "platform/imaging/image_errors.h"
#include "platform/process/process.h"
#include "platform/strings/message_text.h"

namespace kz::design {

// Only references to the session, clipboard and dialogs are kept, so all three must outlive this
// object. The placeholder's path starts from the program folder, so it does not depend on the
// current directory.
DesignCommands::DesignCommands(DesignSession& session, DesignClipboard& clipboard, DesignDialogs& dialogs)
    : placeholderPicture((process::programFolder() / "blank.bmp").string()),
      session_(session),
      clipboard_(clipboard),
      dialogs_(dialogs) {}

// Built on the first call and kept until the program ends, so a reference to it can serve as a
// default argument.
DesignDialogs& noDesignDialogs() {
    static DesignDialogs none;
    return none;
}

ObjectPictures& noObjectPictures() {
    static ObjectPictures none;
    return none;
}

// act and the gesture endings call the prompt without a null test. Whoever replaces the pointer
// must supply a real object; this one is the value for having none.
StatusPrompt& noStatusPrompt() {
    static StatusPrompt none;
    return none;
}

namespace {

constexpr unsigned kStrDrawBox = 173, kStrDrawLine = 174, kStrDrawChart = 341, kStrDrawPicture = 172;
constexpr unsigned kStrMarkLines = 61;
constexpr unsigned kStrPictureFile = 177, kStrPictureFilter = 209;
constexpr unsigned kHelpPictureFile = 1072;
// The move prompt takes one argument, filled with either the move word or the copy word.
constexpr unsigned kStrMoveWord = 101, kStrMovePrompt = 102, kStrCopyWord = 303;

// canAct refuses an id that is not in this list, so a new case in act has no effect until its id
// is added here as well.
constexpr std::array kHandled = {
    kCmdUndo,
    kCmdCut,
    kCmdCopy,
    kCmdPaste,
    kCmdClear,
    kCmdMoveFields,
    kCmdDuplicateFields,
    kKeyEnter,
    kCmdSelectAll,
    kCmdFieldNames,
    kCmdFieldNamesButton,
    kCmdHorizontalRuler,
    kCmdVerticalRuler,
    kCmdGrid,
    kCmdInsertField,
    kCmdInsertBandLine,
    kCmdCreateBandLine,
    kCmdInsertLine,
    kCmdInsertBox,
    kCmdInsertChart,
    kCmdInsertPicture,
    kCmdInsertPictureField,
    kCmdPasteClipboardImage,
    kCmdSaveAsPicture,
    kCmdProperties,
    kCmdFont,
    kCmdAlignment,
    kCmdExpression,
    kCmdTotal,
    kCmdDictionary,
    kCmdBandLineProperties,
    kCmdJustifyLines,
    kCmdRecordLayout,
    kCmdPageSetup,
    kCmdRulerSpacing,
    kCmdVerticalRulerSpacing,
    kCmdEditText,
    kCmdSnapToGrid,
    kCmdClearOrUndo,
    kCmdAutoFreeform,
    kKeyUp,
    kKeyDown,
    kKeyPageUp,
    kKeyPageDown,
    kKeyInsertSpace,
    kKeyRemoveSpace,
    kKeyCentre,
    kKeyEditObject,
    kKeyHome,
    kKeyEnd,
    kKeyLeft,
    kKeyRight,
    kKeyCtrlLeft,
    kKeyCtrlRight,
    kKeyAltUp,
    kKeyAltDown,
    kKeyAltLeft,
    kKeyAltRight,
    kKeyTab,
    kKeyShiftTab,
    kKeyCtrlSpace,
    kKeySpace,
    kKeyCtrlHome,
    kKeyCtrlEnd,
    kKeyEscape,
    kKeyShiftSpace,
};

// The ids whose whole action is dialogs_.run: canAct judges them in a branch of their own, and act
// reaches them through its default case. Chart and picture field also need a dialog but are left
// out, because they begin with an outline drawn on the layout.
bool isDialog(int id) {
    switch (id) {
    case kCmdInsertField:
    case kCmdCreateBandLine:
    case kCmdProperties:
    case kCmdBandLineProperties:
    case kCmdAlignment:
    case kCmdFont:
    case kCmdJustifyLines:
    case kCmdRecordLayout:
    case kCmdPageSetup:
    case kCmdRulerSpacing:
    case kCmdVerticalRulerSpacing:
    case kCmdExpression:
    case kCmdTotal:
    case kCmdDictionary:
    case kKeyEditObject:
    case kCmdEditText: return true;
    default: return false;
    }
}

}  // namespace

// Depends on the id alone; whether the command can run at this moment is left to canAct.
bool DesignCommands::handles(int id) const {
    for (int h : kHandled)
        if (h == id) return true;
    return false;
}

// The tests run from general to particular: an open session and a known id, then the dialogs, then
// the filter of the keyboard move, then each command's own condition. The dialog branch always
// returns, so nothing below it applies to a dialog.
bool DesignCommands::canAct(int id) const {
    if (!session_.isOpen() || !handles(id)) return false;
    if (isDialog(id)) {
        if (!dialogs_.offers(id) || busy) return false;
        // These two work on band lines, so selected objects alone do not enable them.
        if (id == kCmdBandLineProperties || id == kCmdJustifyLines) return session_.selectedLineCount() > 0;
        if (id == kCmdInsertField || id == kCmdRecordLayout || id == kCmdPageSetup || id == kCmdRulerSpacing ||
            id == kCmdVerticalRulerSpacing)
            return true;
        // Follows the edit cursor, not the selection: an object under the cursor is enough.
        if (id == kKeyEditObject) return session_.objectAtCursor() >= 0;
        if (id == kCmdEditText) {
            // Exactly one object selected, the current one a text.
            const int current = session_.current();
            // The keyboard move is tested here because this branch returns before the filter
            // further down. The test for current >= 0 must precede the layout lookup, which needs
            // a real index.
            return !session_.inKeyboardMove() && session_.selectedCount() == 1 && current >= 0 &&
                   session_.layout().object(current).ref.source == Source::Text;
        }
        if (id == kCmdCreateBandLine) return session_.canInsertBandLine();
        // Serves lines and objects alike. With a band line selected the dialog is not asked
        // whether it takes the object.
        if (id == kCmdProperties)
            return session_.selectedLineCount() > 0 || (session_.selectedCount() > 0 && dialogs_.takes(id, session_));
        // The object menu's dialogs act on the selection.
        if (id == kCmdExpression || id == kCmdTotal || id == kCmdDictionary || id == kCmdAlignment)
            return session_.selectedCount() > 0 && dialogs_.takes(id, session_);
        // Only the font dialog gets this far; it needs at least one selected object.
        return session_.selectedCount() > 0;
    }
    // In the keyboard move the arrow, Home and End keys move the selection,
    // Enter and Escape end it; the edits wait.
    if (session_.inKeyboardMove()) {
        // Passing this filter is not yet permission: the switch below still applies each key's own
        // test. Page Up, for instance, still needs a cursor line above 0.
        switch (id) {
        case kKeyLeft:
        case kKeyRight:
        case kKeyCtrlLeft:
        case kKeyCtrlRight:
        case kKeyUp:
        case kKeyDown:
        case kKeyAltUp:
        case kKeyAltDown:
        case kKeyAltLeft:
        case kKeyAltRight:
        case kKeyHome:
        case kKeyEnd:
        case kKeyEnter:
        case kKeyEscape:
        case kKeyPageUp:
        case kKeyPageDown:
        case kKeyTab:
        case kKeyShiftTab:
        case kKeyCtrlHome:
        case kKeyCtrlEnd:
        case kKeyCentre: break;
        default: return false;
        }
    }
    switch (id) {
    case kCmdMoveFields:
    case kCmdDuplicateFields: return !busy && !session_.inKeyboardMove() && session_.selectedCount() > 0;
    // Enter has work only when there is a move or a marking to end; otherwise it stays disabled.
    case kKeyEnter: return session_.inKeyboardMove() || markingLines();
    case kCmdUndo: return !busy && session_.undoKind() != UndoKind::None;
    case kCmdCut:
    case kCmdCopy: return !busy && (session_.selectedCount() > 0 || session_.selectedLineCount() > 0);
    case kCmdPaste: {
        if (busy) return false;
        // Lines that the table cannot take are refused when pasted, with
        // the reason said (not a greyed command).
        return !clipboard_.records().empty();
    }
    case kCmdClear: return !busy && session_.canClear();
    // Lets one button go both ways. After a clear has left nothing to clear, the undo kind is
    // Clear, so the button stays enabled and the next press takes the clear back.
    case kCmdClearOrUndo: return !busy && (session_.canClear() || session_.undoKind() == UndoKind::Clear);
    case kCmdAutoFreeform: return !busy && session_.selectedLineCount() > 0;
    case kKeyPageUp: return !busy && session_.cursor().line > 0;
    case kKeyPageDown: return !busy && session_.cursor().line < session_.cursorLimit();
    case kKeyInsertSpace: return !busy && session_.canInsertSpace();
    case kKeyRemoveSpace: return !busy && session_.canRemoveSpace();
    case kKeyCentre: return !busy && session_.selectedCount() == 1;
    case kCmdSelectAll: return !busy && session_.layout().count() > 0;
    case kCmdInsertBandLine: return !busy && session_.canInsertBandLine();
    // The chart sheet places the chart: without it there is no Insert > Chart.
    case kCmdInsertChart: return !busy && dialogs_.offers(kCmdInsertChart);
    case kCmdInsertPicture: return !busy && session_.isOpen();
    // The field picker chooses the field: without it there is no picture field.
    case kCmdInsertPictureField: return !busy && dialogs_.offers(kCmdInsertPictureField);
    case kCmdPasteClipboardImage: return !busy && clipboard_.hasImage();
    // Needs an installed drawer of object pictures as well as exactly one selected object that is
    // an embedded document.
    case kCmdSaveAsPicture: return !busy && objectPictures->offers() && selectedEmbedded() >= 0;
    case kKeyTab:
    case kKeyShiftTab: return !busy && session_.layout().count() > 0;
    // The remaining toggles, cursor keys and insert commands need only that nothing is under way.
    // Escape passes even while busy, so that it can still cancel.
    default: return !busy || id == kKeyEscape;
    }
}

// The anchor goes first, so markingLines is already false when the prompt is called. The line is
// emptied before it is refreshed; the other way round would wipe the new description. The marked
// lines are not touched.
void DesignCommands::endLineMarking() {
    if (!markingLines()) return;
    markAnchor_ = -1;
    prompt->showPrompt({});
    prompt->refreshPrompt();
}

// Does nothing when no move is running, so it can be called without asking first. The prompt is
// emptied and then refreshed, as at the end of the marking.
void DesignCommands::endKeyboardMove() {
    if (!session_.inKeyboardMove()) return;
    session_.endKeyboardMove();
    prompt->showPrompt({});
    prompt->refreshPrompt();
}

// An id without an on or off state answers false. The Field Names menu item and its button read
// the same option, so they agree.
bool DesignCommands::checked(int id) const {
    switch (id) {
    case kCmdSnapToGrid: return session_.snapToGrid;
    case kCmdGrid: return options.grid;
    case kCmdFieldNames:
    case kCmdFieldNamesButton: return options.fieldNames;
    // The Delete button shows checked while a clear can be undone.
    case kCmdClearOrUndo: return session_.undoKind() == UndoKind::Clear;
    case kCmdHorizontalRuler: return options.horizontalRuler;
    case kCmdVerticalRuler: return options.verticalRuler;
    default: return false;
    }
}

std::string DesignCommands::undoText() const {
    switch (session_.undoKind()) {
    case UndoKind::Move: return "&Undo Last Move";
    case UndoKind::Clear: return "&Undo Last Clear";
    default: return "&Undo";
    }
}

// An empty result tells the caller to keep the item's own text.
std::string DesignCommands::menuText(int id) const {
    switch (id) {
    case kCmdUndo: return undoText();
    case kCmdPaste: {
        const std::string records = clipboard_.records();
        // Lines are tested first because line records are not empty either and would otherwise be
        // called objects. A count of 2 gives Paste Lines; a count of 0 with some records gives
        // Paste Objects; no records give plain Paste.
        if (clipboardLineCount(records) > 0) return "&Paste Lines";
        return records.empty() ? "&Paste" : "&Paste Objects";
    }
    case kCmdClear: {
        // The kind of the one selected object when it is a picture, a box,
        // an embedded document or a chart.
        const char* kind = "";
        // With exactly one object selected, a count of 1 for a kind means that this object is of
        // that kind. One box and no lines gives "Cle&ar Box"; a box together with a selected line,
        // or a single text, gives "Cle&ar".
        if (session_.selectedCount() == 1 && session_.selectedLineCount() == 0) {
            if (session_.selectedOfKind(run::ObjectKind::Picture) == 1) kind = "Picture";
            if (session_.selectedOfKind(run::ObjectKind::Box) == 1) kind = "Box";
            if (session_.selectedOfKind(run::ObjectKind::Embedded) == 1) kind = "OLE Object";
            if (session_.selectedOfKind(run::ObjectKind::Chart) == 1) kind = "Chart";
        }
        return *kind ? std::string("Cle&ar ") + kind : "Cle&ar";
    }
    default: return {};
    }
}

// Works in stages, each of which may finish the command: the repeated canAct test, the end of a
// marking, the keys of a running keyboard move, and last the main switch.
void DesignCommands::act(int id) {
    if (!canAct(id)) return;
    // A copy taken before anything moves. Space and Shift+Space use this position, while
    // followMarking asks the session again for the new one.
    const EditCursor c = session_.cursor();
    // While Shift+Space marking is on, the cursor keys extend the marked lines.
    auto followMarking = [&] {
        if (markingLines()) session_.selectLineRange(markAnchor_, session_.cursor().line);
    };
    // Any command but the keys that extend the marked lines ends the
    // marking first; Shift+Space and Enter end it alone.
    if (markingLines()) {
        switch (id) {
        case kKeyUp:
        case kKeyDown:
        case kKeyAltUp:
        case kKeyAltDown:
        case kKeyPageUp:
        case kKeyPageDown: break;
        default:
            endLineMarking();
            // Without this return a second Shift+Space would end the marking and start a new one
            // at once. Other commands go on with the lines still selected, so a copy right after
            // marking takes them.
            if (id == kKeyShiftSpace || id == kKeyEnter) return;
            break;
        }
    }
    if (session_.inKeyboardMove()) {
        using Key = DesignSession::MoveKey;
        // Alt with an arrow: one pixel, as without the grid.
        const auto pixelMove = [this](Key key) {
            // The previous setting is put back rather than simply switched on, since snapping may
            // have been off already.
            const bool snap = session_.snapToGrid;
            session_.snapToGrid = false;
            session_.keyboardMove(key);
            session_.snapToGrid = snap;
        };
        switch (id) {
        case kKeyLeft: session_.keyboardMove(Key::Left); return;
        case kKeyRight: session_.keyboardMove(Key::Right); return;
        case kKeyCtrlLeft: session_.keyboardMove(Key::CtrlLeft); return;
        case kKeyCtrlRight: session_.keyboardMove(Key::CtrlRight); return;
        case kKeyUp: session_.keyboardMove(Key::Up); return;
        case kKeyDown: session_.keyboardMove(Key::Down); return;
        case kKeyAltLeft: pixelMove(Key::Left); return;
        case kKeyAltRight: pixelMove(Key::Right); return;
        case kKeyAltUp: pixelMove(Key::Up); return;
        case kKeyAltDown: pixelMove(Key::Down); return;
        case kKeyHome: session_.keyboardMove(Key::Home); return;
        case kKeyEnd: session_.keyboardMove(Key::End); return;
        case kKeyEnter:
        // Both keys end the move by the same call. Returning here keeps Escape from the case
        // below, which would also drop the selection.
        case kKeyEscape: endKeyboardMove(); return;
        // Keys that are not moves, such as Tab and Page Down, go on to the main switch and act as
        // they do outside a move.
        default: break;
        }
    }
    switch (id) {
    case kCmdMoveFields:
    case kCmdDuplicateFields:
        // The prompt appears only if the session really began the move. The flag chooses copies
        // over the originals.
        if (session_.beginKeyboardMove(id == kCmdDuplicateFields))
            prompt->showPrompt(
                messageText(kStrMovePrompt,
                            {std::string_view(messageText(id == kCmdDuplicateFields ? kStrCopyWord : kStrMoveWord))}));
        break;
    case kCmdUndo: session_.undo(); break;
    case kCmdCut:
    case kCmdCopy: {
        // The plain text is read before the cut, which takes away the objects it describes.
        const std::string text = session_.selectionText();
        const std::string records = session_.cutOrCopy(id == kCmdCut);
        // When nothing was cut or copied, the clipboard keeps what it held.
        if (!records.empty()) clipboard_.put(records, text);
        break;
    }
    case kCmdPaste: {
        const std::string records = clipboard_.records();
        // Without lines the records hold objects, which are pasted with no question about the
        // place.
        if (clipboardLineCount(records) == 0) {
            if (session_.paste(records)) session_.warnObjectsOnNewPageLine();
            break;
        }
        // Tested before the dialog opens, so the user is not asked for a place that cannot be
        // used.
        if (!session_.canPasteLines(clipboardLineCount(records))) {
            constexpr unsigned kStrTooManyLines = 725;
            showMessage(kMsgError, messageText(kStrTooManyLines));
            break;
        }
        // Starts as the session's own proposal, which the dialog may change. A cancel stops the
        // condition before pasteLines, and the warning follows only a paste that succeeded.
        LinePastePlace place = session_.linePastePlace();
        if (dialogs_.choosePastePlace(session_, place) && session_.pasteLines(records, place))
            session_.warnObjectsOnNewPageLine();
        break;
    }
    case kCmdClear: session_.clear(); break;
    case kCmdClearOrUndo:
        // A clear goes before an undo. canAct let the command through, so when nothing can be
        // cleared the last action was a clear and undo reverses it.
        if (session_.canClear())
            session_.clear();
        else
            session_.undo();
        break;
    case kCmdAutoFreeform: session_.toggleLineType(); break;
    // The comma fixes the order: the cursor moves first, so that followMarking reads its new line.
    case kKeyPageUp: session_.cursorPageUp(), followMarking(); break;
    case kKeyPageDown: session_.cursorPageDown(), followMarking(); break;
    case kKeyInsertSpace: session_.insertSpace(); break;
    case kKeyRemoveSpace: session_.removeSpace(); break;
    case kKeyCentre: session_.centreSelected(); break;
    case kCmdSelectAll: session_.selectAll(); break;
    case kCmdInsertBandLine: session_.insertBandLine(); break;
    case kCmdInsertLine:
        session_.beginPlacing(DesignSession::Placing::Line);
        prompt->showPrompt(messageText(kStrDrawLine));
        break;
    case kCmdInsertBox:
        session_.beginPlacing(DesignSession::Placing::Box);
        prompt->showPrompt(messageText(kStrDrawBox));
        break;
    case kCmdInsertChart:
        session_.beginPlacing(DesignSession::Placing::Chart);
        prompt->showPrompt(messageText(kStrDrawChart));
        break;
    case kCmdInsertPicture:
    case kCmdInsertPictureField:
        // The two commands share one prompt and differ in the placing mode, which later decides
        // whether a file or a field is asked for.
        session_.beginPlacing(id == kCmdInsertPicture ? DesignSession::Placing::Picture
                                                      : DesignSession::Placing::PictureField);
        prompt->showPrompt(messageText(kStrDrawPicture));
        break;
    case kCmdPasteClipboardImage: pasteClipboardImage(); break;
    case kCmdSaveAsPicture: saveAsPicture(); break;
    case kCmdSnapToGrid: session_.snapToGrid = !session_.snapToGrid; break;
    case kCmdGrid: options.grid = !options.grid; break;
    case kCmdFieldNames:
    case kCmdFieldNamesButton: options.fieldNames = !options.fieldNames; break;
    case kCmdHorizontalRuler:
    case kCmdVerticalRuler: {
        bool& shown = id == kCmdHorizontalRuler ? options.horizontalRuler : options.verticalRuler;
        shown = !shown;
        session_.rebuild();  // the view lays itself out again
        break;
    }
    case kKeyUp: session_.cursorUp(false, markingLines()), followMarking(); break;
    case kKeyDown: session_.cursorDown(false, markingLines()), followMarking(); break;
    case kKeyLeft: session_.cursorLeft(1); break;
    case kKeyRight: session_.cursorRight(1); break;
    case kKeyCtrlLeft: session_.cursorLeft(5); break;
    case kKeyCtrlRight: session_.cursorRight(5); break;
    case kKeyAltLeft: session_.cursorLeft(1, true); break;
    case kKeyAltRight: session_.cursorRight(1, true); break;
    case kKeyAltUp: session_.cursorUp(true, markingLines()), followMarking(); break;
    case kKeyAltDown: session_.cursorDown(true, markingLines()), followMarking(); break;
    case kKeyHome: session_.cursorHome(); break;
    case kKeyEnd: session_.cursorEnd(); break;
    case kKeyCtrlHome: session_.cursorTop(); break;
    case kKeyCtrlEnd: session_.cursorBottom(); break;
    case kKeyTab: session_.stepObject(true); break;
    case kKeyShiftTab: session_.stepObject(false); break;
    case kKeyCtrlSpace:
    // Looks one above the cursor's y: with y at 40 the point is at 39. The last argument is true
    // for Space and false for Ctrl+Space.
    case kKeySpace: session_.toggleObjectAt(c.x, c.y - 1, id == kKeySpace); break;
    case kKeyShiftSpace:
        // Old selections go first, so that only the marked lines remain. The anchor must be set
        // before followMarking, which does nothing without one and here selects the cursor's own
        // line. The prompt comes last because the deselection may write to the same pane.
        session_.deselectAll();
        session_.deselectLines();
        markAnchor_ = c.line;
        followMarking();
        prompt->showPrompt(messageText(kStrMarkLines));
        break;
    case kKeyEscape: {
        // Read before the next line resets the placing mode; afterwards there would be no telling
        // whether an outline was cancelled.
        const bool placing = session_.placing() != DesignSession::Placing::None;
        session_.beginPlacing(DesignSession::Placing::None);
        session_.deselectAll();
        session_.deselectLines();
        // A cancelled outline takes its prompt with it: the pane stays empty
        // although the cursor's object is still current (the deselection
        // above has just described it again).
        if (placing) prompt->showPrompt({});
        break;
    }
    default:
        if (isDialog(id)) dialogs_.run(id, session_);
        break;
    }
}

// Ends the gesture begun by either picture command. The prompt is emptied before any dialog opens,
// so it is gone even if the user then cancels. A field outline gets the placeholder and a field
// index, a file outline the chosen file.
void DesignCommands::placeOutlinedPicture() {
    const std::optional<Rect> outline = session_.takePictureOutline();
    if (!outline) return;
    prompt->showPrompt({});
    if (session_.pictureFieldOutline()) {
        int field = -1;
        // The field starts at -1, so a dialog that answers yes without choosing one still places
        // nothing.
        if (!dialogs_.choosePictureField(session_, field) || field < 0) return;
        // The placeholder is read here for its size, which insertPicture needs. bitmapInfo is
        // asked only for a handle that is not negative; if either step fails, the error is
        // reported and nothing is placed.
        const int handle = pictures->decompressFile(placeholderPicture);
        const std::optional<imaging::ImageInfo> info = handle >= 0 ? pictures->bitmapInfo(handle) : std::nullopt;
        if (!info) {
            imaging::reportImageError(handle, placeholderPicture);
            return;
        }
        if (session_.insertPicture(placeholderPicture, *outline, info->width, info->height, field))
            session_.warnObjectsOnNewPageLine();
        return;
    }
    FileDialogRequest request;
    request.title = messageText(kStrPictureFile);
    request.filter = messageText(kStrPictureFilter);
    request.initialDirectory = session_.document().imageDirectory;
    request.helpContext = kHelpPictureFile;
    const FileDialogAnswer answer = fileDialogs().ask(request);
    // No path means the user cancelled, which ends the command without a message.
    if (!answer.path) return;
    const int handle = pictures->decompressFile(*answer.path);
    const std::optional<imaging::ImageInfo> info = handle >= 0 ? pictures->bitmapInfo(handle) : std::nullopt;
    if (!info) {
        imaging::reportImageError(handle, *answer.path);
        return;
    }
    if (session_.insertPicture(*answer.path, *outline, info->width, info->height)) session_.warnObjectsOnNewPageLine();
}

// Serves as test and lookup at once: -1 for no selection, for several objects and for one of
// another source, otherwise an index into the layout.
int DesignCommands::selectedEmbedded() const {
    if (session_.selectedCount() != 1) return -1;
    const int i = session_.firstSelected();
    return i >= 0 && session_.layout().object(i).ref.source == Source::Embedded ? i : -1;
}

namespace {

// The file a picture is written to, asked of the user: nothing on Cancel.
std::optional<std::string> askPictureFile(const CKzDoc& doc, const std::string& name) {
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Save;
    request.title = messageText(kStrPictureFile);
    request.filter = messageText(kStrPictureFilter);
    request.initialDirectory = doc.imageDirectory;
    request.initialName = name;
    // Used for a name typed without an extension. The extension decides the kind of picture
    // written.
    request.defaultExtension = "bmp";
    request.helpContext = kHelpPictureFile;
    return fileDialogs().ask(request).path;
}

}  // namespace

// Writes the clipboard's picture to a work file and then reads it back like any other picture
// file, which gives the size for placing it. The failures before the placing remove the work file
// and show a message.
void DesignCommands::pasteClipboardImage() {
    constexpr unsigned kStrCannotPaste = 676;
    // Asked again although canAct has asked, because another program can change the system
    // clipboard in between.
    if (!clipboard_.hasImage()) {
        showMessage(kMsgError, messageText(kStrCannotPaste));
        return;
    }
    // The picture waits in a work file of its own until the report is
    // saved, when the user names its file.
    const std::optional<std::filesystem::path> file = doc::newPastedPictureFile();
    // The order matters: saveImage runs only when there is a file to write to. If the writing
    // fails, the file already made is removed.
    if (!file || !clipboard_.saveImage(file->string())) {
        if (file) files::removeFile(*file);
        showMessage(kMsgError, messageText(kStrCannotPaste));
        return;
    }
    const std::string path = file->string();
    const int handle = pictures->decompressFile(path);
    const std::optional<imaging::ImageInfo> info = handle >= 0 ? pictures->bitmapInfo(handle) : std::nullopt;
    if (!info) {
        imaging::reportImageError(handle, path);
        files::removeFile(*file);
        return;
    }
    // At its own size at the edit cursor: on its band line's top.
    const EditCursor& c = session_.cursor();
    const int top = session_.layout().lineTop(c.line);
    // The outline is empty, with both corners at the same point, so the size comes from the
    // picture. With the cursor at x 120 and its line's top at 300 it is 120, 300, 120, 300.
    if (session_.insertPicture(path, Rect{c.x, top, c.x, top}, info->width, info->height))
        session_.warnObjectsOnNewPageLine();
}

void DesignCommands::saveAsPicture() {
    const int i = selectedEmbedded();
    if (i < 0) return;
    const DesignObject& o = session_.layout().object(i);
    // The dialog opens with the document's own name. A cancel leaves the path empty and ends
    // quietly; only a failed write is reported.
    const std::optional<std::string> path = askPictureFile(session_.document(), objectPictures->nameOf(o));
    if (path && !objectPictures->saveAsPicture(o, *path)) imaging::reportImageError(imaging::kImgCannotCreate, *path);
}

// The dialog's run returns nothing, so the outcome is read from the number of charts. With 2
// before, 3 afterwards means the chart was placed and nothing more is needed; still 2 means the
// user cancelled.
void DesignCommands::placeOutlinedChart() {
    if (!session_.chartOutline()) return;
    const std::size_t charts = session_.document().charts.size();
    dialogs_.run(kCmdInsertChart, session_);
    if (session_.document().charts.size() != charts) return;
    // The sheet cancelled: the new chart goes, and with it the cursor's
    // object and its prompt.
    session_.clearCurrent();
    prompt->showPrompt({});
}

}  // namespace kz::design
