#pragma once
// The design view's editing state over the open report: the layout as
// shown, the selection of objects and band lines, the edit cursor, the
// undo of the last move or clear, and the clipboard's contents. Every edit
// changes the document's own records (text objects, field placements,
// lines and boxes, pictures, band lines) and builds the layout again, so
// that what is saved is what the screen shows. Plain C++: the widget maps
// events here and paints what it reads.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "design/design_layout.h"
#include "document/kz_doc.h"
#include "platform/imaging/image_library.h"

namespace kz::design {

// Told when the layout, the selection or the edit cursor changed.
class SessionObserver {
public:
    virtual ~SessionObserver() = default;
    virtual void layoutChanged() {}
    virtual void selectionChanged() {}
};
SessionObserver& noSessionObserver();

// Fits an object to its text after its font changed: a text object to its
// text, a placed field to its picture, each keeping its anchor by its
// alignment, so that its box is as wide as it prints. The frame's fonts
// measure; by default nothing is refitted.
class FontFitting {
public:
    virtual ~FontFitting() = default;
    virtual void fitText(CKzDoc& /*doc*/, doc::TextObject& /*text*/) {}
    virtual void fitField(CKzDoc& /*doc*/, FieldEntry& /*entry*/, doc::LayoutBlock& /*layout*/) {}
    // The width in pixels of one character in an object's font; 0 when
    // unknown (a column is taken then).
    virtual int characterWidth(const CKzDoc& /*doc*/, const doc::LayoutBlock& /*layout*/, char /*c*/) { return 0; }
};
FontFitting& noFontFitting();

// The edit cursor: a band line and a point on it.
struct EditCursor {
    int line = 0;
    int x = 0;
    int y = 0;
};

// Everything the document's editable layout holds: what an undo puts back.
struct LayoutSnapshot {
    std::vector<doc::TextObject> texts;
    std::vector<doc::BoxObject> boxes;
    std::vector<doc::PictureObject> pictures;
    std::vector<doc::EmbeddedObject> embedded;
    std::vector<doc::ChartObject> charts;
    std::vector<std::pair<const void*, doc::PlacedEntry>> entryLayouts;
    std::vector<doc::FieldPlacement> fieldPlacements;
    std::vector<doc::BandLine> bandLines;
    std::vector<std::string> fontFaces;  // a new face is added to the report's list
    int lastBandLine = 0;
    bool modified = false;
    std::set<ObjectRef> selection;
    // Reference copies made since (a paste's): taken out of the record model again.
    std::size_t addedEntries = 0;
    // The fields' own format words and font defaults (a field's alignment
    // and the Font dialog's choice are kept there too), by entry.
    struct EntryFormat {
        const FieldEntry* entry = nullptr;
        std::uint32_t picture = 0;
        std::uint8_t styleByte = 0;
        std::int32_t fontNumber = 0;
        std::int32_t pointSize = 0;
        std::int32_t displayWidth = 0;
        std::int32_t measuredWidth = 0;
    };
    std::vector<EntryFormat> entryFormats;
};

// Where pasted band lines go: inserted at a table index, all of one band.
struct LinePastePlace {
    int band = 0;
    int at = 0;
};

// The band lines clipboard records hold (Paste Lines); 0 when they hold objects.
int clipboardLineCount(const std::string& records);

// What clipboard bytes hold: the objects' records, and the storages of the
// embedded documents among them with their records.
struct ClipContents;

// What Undo puts back: the last move or sizing, the last Clear (or Cut),
// the last paste, or the last change of format (face, size, style,
// trimming, alignment).
enum class UndoKind { None, Move, Clear, Paste, Format };

class DesignSession {
public:
    explicit DesignSession(CKzDoc& doc, SessionObserver& observer = noSessionObserver());
    // What gives embedded documents their items (their kind and cached
    // picture); without it they are not on the layout. Set before open().
    void setEmbeddedItems(drivers::EmbeddedItems& items) { items_ = &items; }
    // What refits objects whose face, size or style the format bar changed.
    void setFontFitting(FontFitting& fitting) { fitting_ = &fitting; }
    // The machine's fonts, which make each band line as tall as it prints;
    // without them every line of text is a sixth of an inch. Set before open().
    void setFontProvider(const fonts::FontProvider& provider) { pageFonts_ = &provider; }

    // Builds the layout of the open report; false without one (nothing
    // then acts). Selection, cursor, undo and clipboard start empty.
    bool open();
    bool isOpen() const { return open_; }
    CKzDoc& document() { return doc_; }
    const DesignLayout& layout() const { return layout_; }
    // Builds the layout again after the document changed elsewhere; the
    // selection keeps the objects still there.
    void rebuild();

    // ---- selection (selection.cpp) -------------------------------------
    int selectedCount() const;
    // Selected graphic objects of one kind (boxes, lines, pictures, embedded).
    int selectedOfKind(run::ObjectKind kind) const;
    bool isSelected(int index) const;
    void select(int index, bool on);
    // Clears every object selection; whether anything was selected.
    bool deselectAll();
    // Click or Space: toggles the object at the point (after clearing the
    // selection when clearFirst); the cursor moves to it and it becomes the
    // current object. False when no object is there.
    bool toggleObjectAt(int x, int y, bool clearFirst);
    // A rubber band released: toggles what it touches (a click: the topmost
    // object only; a click inside a box does not select the box). True when
    // something was toggled.
    bool selectInRubberBand(const Rect& band, int releaseX, int releaseY);
    // Selects every object (and no band line).
    void selectAll();
    int current() const { return currentRef_ ? layout_.find(*currentRef_) : -1; }
    // The object at index becomes the current object, the edit cursor on
    // it; the selection stays as it is.
    void makeCurrent(int index);
    // No object is current; the edit cursor stays where it is.
    void clearCurrent();
    // Fields were deleted and the ones after them moved up (newIndexOf by
    // old index, -1 for a field that is gone): the selection and the
    // current object follow their fields; the layout is built again.
    void renumberFields(const std::vector<int>& newIndexOf);
    // The first selected object in layout order, -1 when none.
    int firstSelected() const;
    // The object at the edit cursor (as Space selects it), -1 when none.
    int objectAtCursor() const;

    // ---- band lines (band_lines.cpp) -----------------------------------
    bool isLineSelected(int line) const;
    int selectedLineCount() const;
    // Selects or deselects a band line and the objects on it.
    void selectLine(int line, bool on);
    bool deselectLines();
    // The band-line selection of a mouse drag or Shift+Space marking:
    // every line from anchor to end, the others not.
    void selectLineRange(int anchor, int end);
    // Insert > Band Line: a line at the cursor (of the band of the line it
    // goes above, or of the last line when the cursor is past it); false
    // when the table is full or the cursor past entry 254.
    bool canInsertBandLine() const;
    bool insertBandLine();
    // The fixed-height edge drag of the band strip: which edge of which line
    // lies at y (1 top, 2 bottom, 0 none), and the new height of the line
    // when that edge is released at y. A height that would cut an object
    // stops at the object.
    int edgeAt(int y, int* line) const;
    bool dragEdge(int line, bool topEdge, int y);
    // Auto/Freeform Line: when every selected line has an automatic
    // height each gets a fixed one (its tallest object in whole report
    // lines), else every selected line becomes automatic. Undoable.
    bool toggleLineType();

    // ---- the band-line dialogs' edits (band_line_edits.cpp) -------------
    // Create Band Line: count new lines of a band inserted at a table index
    // (objects below move down with their lines), each a new-page line when
    // asked. False when they do not fit in the table.
    bool createBandLines(int at, std::uint8_t band, int count, bool newPage);
    // Band Line Justify (0 left, 1 centre, 2 right) of the selected lines'
    // objects within width pixels a line (the line's own width when its
    // lineWidth answers one). Answers how many lines did not fit and were
    // left alone.
    int justifyLines(int choice, const std::function<int(int line)>& lineWidth);

    // ---- typing text on the layout (text_entry.cpp) ---------------------
    // What the in-place editor edits: a text object of the layout, or a new
    // text at the edit cursor, and where the editor goes (layout pixels:
    // the text's line box from its left edge).
    struct TextEntry {
        std::optional<ObjectRef> object;
        std::string text;
        int line = 0;
        Rect rect;
    };
    // A printable character typed at the edit cursor: a new text starting
    // with it (a blank becomes the kept blank). False on no band line the
    // cursor can stand on.
    bool beginNewText(char first, TextEntry& out) const;
    // The text object at a layout index, edited in place; false for any
    // other object.
    bool beginTextEdit(int index, TextEntry& out) const;
    // The editor's text stored: a new text object (left-aligned, the
    // report's default font and colour, on the cursor's line), the edited
    // object's text changed, or the object deleted when emptied. The text
    // is cut at the last character inside the report's width (measure
    // gives a text's width in pixels). Done when stored; Declined when
    // there was nothing to store; Failed when a typed text could not be
    // placed (nothing of it fits): the caller keeps the editor open.
    Outcome commitText(const TextEntry& entry, std::string_view text,
                       const std::function<int(std::string_view)>& measure);
    // How many leading characters of a text fit between x and the report's width.
    int fitTextToWidth(int x, std::string_view text, const std::function<int(std::string_view)>& measure) const;

    // ---- Insert Field (field_insert.cpp) -----------------------------------
    // The report's printable width in layout pixels (the page less its
    // margins, at most the layout's width).
    int reportWidth() const;
    // Whether a field can be placed at the edit cursor: not on a new-page
    // line, not at or past the report's width.
    bool canInsertField() const;
    // Places a field at the edit cursor, the only object selected and the
    // current one; a field already on the layout is placed as a reference
    // copy of it. A character or memo field reaching past the report's
    // width is narrowed to end there and wraps its words. The index of the
    // placed entry; -1 when nothing was placed.
    int insertFieldAtCursor(int field);

    // ---- keyboard move and duplicate (keyboard_move.cpp) ----------------
    // Edit > Move Fields and Duplicate Fields: the arrow, Home and End keys
    // move the selection until the mode ends. Duplicate first copies the
    // selected objects: a text's or field's selected copy moves away from
    // its source, a graphic object moves away from its copy. False when
    // nothing is selected.
    bool beginKeyboardMove(bool duplicate);
    bool inKeyboardMove() const { return keyMove_.has_value(); }
    bool keyboardDuplicate() const { return keyMove_ && keyMove_->duplicate; }
    enum class MoveKey { Left, Right, CtrlLeft, CtrlRight, Up, Down, Home, End };
    // One step of the mode; false when the selection could not move so.
    bool keyboardMove(MoveKey key);
    // Enter, Esc or a click ends the mode: the copies of a Duplicate that
    // moved nowhere go again. Undo then puts back the whole move.
    void endKeyboardMove();
    // Copies every selected text, field, line, box, picture, chart and
    // embedded document (a field as a reference copy of its field, a
    // document with a storage of its own); the number copied.
    int duplicateSelection();

    // ---- edit cursor (edit_cursor.cpp) ---------------------------------
    const EditCursor& cursor() const { return cursor_; }
    // y: a point on the band line, which on a band line of fixed height
    // chooses the report line the cursor stands on.
    void setCursor(int line, int x, std::optional<int> y = std::nullopt);
    // Moves the cursor to a layout point (the line under it, x snapped
    // when snap to grid is on).
    void setCursorAt(int x, int y);
    // Left and Right: steps of a column with snap to grid on, of a pixel
    // with it off; alt (the Alt key) the other way round.
    void cursorLeft(int steps, bool alt = false);
    void cursorRight(int steps, bool alt = false);
    // Up and Down: a band line at a time; inside a band line of fixed
    // height they walk its report lines first (by lines with snap to grid
    // on, by pixels with it off; alt the other way round). While band lines
    // are being marked every line counts as one step.
    void cursorUp(bool alt = false, bool markingLines = false);
    void cursorDown(bool alt = false, bool markingLines = false);
    // Whether a band line has a fixed height (its report lines are walked).
    bool fixedHeightLine(int line) const;
    // Page Up and Page Down: ten band lines.
    static constexpr int kPageLines = 10;
    void cursorPageUp();
    void cursorPageDown();
    // The last band line the cursor can stand on (the one after the last in use).
    int cursorLimit() const;
    void cursorHome();
    void cursorEnd();
    void cursorTop();
    void cursorBottom();
    // Tab and Shift+Tab: the next or previous object in layout order
    // becomes the current object, the only one selected.
    void stepObject(bool forward);

    // ---- edits and undo (layout_edit.cpp) ------------------------------
    bool snapToGrid = true;
    // Moves the selection by dx pixels across and dy down (objects change
    // band line by where their anchor lands); kept on the layout. Snapped
    // to the column grid when snap is on. Makes the move undoable.
    // snap false: the drag was made with Alt held, nothing snaps.
    bool moveSelection(int dx, int dy, bool snap = true);
    // Drags a field's left or right edge to x: its width changes.
    bool sizeFieldWidth(int index, bool rightEdge, int x, bool snap = true);
    // A field's width from the pixel width of its sized box.
    void setFieldWidthFromBox(FieldEntry& e, const doc::LayoutBlock& layout, int pixels);
    // Ctrl+F7: the one selected object centred between the margins (its
    // alignment centred); false when it is as wide as the page.
    bool centreSelected();
    // Alt+Insert and Alt+Delete: the objects right of the edit cursor on its
    // report line move one column right (none when one would pass the
    // layout's edge) or left; one pixel when snap to grid is off.
    bool canInsertSpace() const;
    bool canRemoveSpace() const { return !spaceShifts(false).empty(); }
    bool insertSpace();
    bool removeSpace();
    bool canClear() const { return open_ && (selectedCount() > 0 || selectedLineCount() > 0); }
    // Edit > Clear: the selected objects and band lines go, kept for Undo.
    bool clear();
    UndoKind undoKind() const { return undo_ ? undoKind_ : UndoKind::None; }
    bool undo();
    // The layout as it is, for Undo to put back after a change of format
    // made outside the session (the Font dialog's).
    void rememberFormat() { remember(UndoKind::Format); }
    // CheckNewPageLineObjects as a warning: when an object stands on a
    // new-page band line (where nothing prints), says so in a warning box;
    // true when it did.
    bool warnObjectsOnNewPageLine() const;

    // ---- sizing and placing (object_place.cpp) --------------------------
    // Sizes a line, box, picture, embedded document or chart to a
    // rectangle; undoable as a move.
    bool resizeObject(int index, const Rect& r);
    // An embedded document's or a chart's record given a new frame (the
    // band line under its top keeps it; graphic_place.cpp).
    void placeGraphic(const DesignObject& o, const Rect& r);
    // SetItemSize of the Object Properties dialog: the embedded document at
    // a layout index takes a display mode and a size in pixels, sized by
    // the mode (zoom keeps the shape of its extent, crop shows no more than
    // the extent, stretch takes the size), kept inside the report, the
    // band lines reaching down to it. Undoable as a sizing.
    bool sizeEmbedded(int index, int mode, int width, int height);
    // Insert > Line and Insert > Box: the next outline places one. Esc, or
    // any selection, cancels it.
    enum class Placing { None, Line, Box, Chart, Picture, PictureField };
    Placing placing() const { return placing_; }
    void beginPlacing(Placing kind);
    // Places the outlined line or box (from the press to the release). It
    // is not selected and becomes the current object; placing ends.
    // A chart's outline is kept for the chart dialogs, which take it.
    bool placeOutline(int x1, int y1, int x2, int y2);
    // The outline the view draws while placing: the one the release places.
    Rect placingOutline(int x1, int y1, int x2, int y2) const;
    const std::optional<Rect>& chartOutline() const { return chartOutline_; }
    std::optional<Rect> takeChartOutline() { return std::exchange(chartOutline_, std::nullopt); }
    // A picture's outline is kept for the file it will show, chosen next
    // (a click outlines an empty rectangle at its point).
    std::optional<Rect> takePictureOutline() { return std::exchange(pictureOutline_, std::nullopt); }
    // Whether the outline kept is a picture field's (Insert > Picture from Field).
    bool pictureFieldOutline() const { return pictureFieldOutline_; }
    // InsertPicture: a picture of a file (its image width x height pixels)
    // placed into the outline: at its own size from the outline's corner
    // when the outline is narrower or lower than 9 pixels, else in the
    // outline with its width and height made even. It becomes the current
    // object; the band lines reach down to it.
    // A picture field (field not -1) shows the placeholder picture path
    // names on the layout and each record's own picture in a run.
    bool insertPicture(const std::string& path, const Rect& outline, int imageWidth, int imageHeight, int field = -1);
    // A picture's record changed by its properties dialog: the band lines
    // reach down to it, the layout is built again and the edit cursor goes
    // to it.
    void pictureEdited(int picture);
    // A chart just placed and confirmed by its sheet: it becomes the
    // current object, the edit cursor on its line.
    void chartInserted(int chart);
    // The one selected object when it is a picture: its record's index, else -1.
    int selectedPicture() const;
    // What pictures are sized from (their images' sizes); without it a
    // sized picture fills its box.
    void setPictureLibrary(imaging::ImageLibrary& pictures) { pictures_ = &pictures; }
    imaging::ImageLibrary& pictureLibrary() const { return *pictures_; }

    // ---- clipboard (clipboard.cpp) -------------------------------------
    bool canCutOrCopy() const { return canClear(); }
    // Cut or Copy: the selection as our clipboard records; cut removes it
    // (undoable as a clear). Empty bytes when nothing could be taken.
    std::string cutOrCopy(bool cut);
    // Pastes clipboard records at the edit cursor: the pasted objects
    // become the selection. False when the bytes hold none. Band lines go
    // in at linePastePlace().
    bool paste(const std::string& records);
    // Band lines from the clipboard inserted at a place, given its band,
    // with their objects; they and the objects become the selection.
    // False when the table cannot take them (256 lines at most).
    bool pasteLines(const std::string& records, const LinePastePlace& place);
    bool canPasteLines(int count) const;
    // Where lines paste unless asked otherwise: at the cursor's line, in its band.
    LinePastePlace linePastePlace() const;
    // The plain-text form of the selection (its texts, fields by name).
    std::string selectionText() const;

    // ---- what the status and format bars show ---------------------------
    // The current object (else the first selected): its rectangle, font
    // face, point size (tenths), style bits and alignment; false when none.
    struct ObjectFacts {
        Rect rect;
        std::string face;
        int pointSize = 0;
        std::uint32_t style = 0;
        int alignment = 0;
        std::string name;
    };
    bool facts(ObjectFacts& out) const;
    // The format bar's changes of the selected text and fields
    // (format_edit.cpp): the face (an object whose size a face of fixed
    // sizes lacks gets its first), the size in tenths of a point, a style
    // bit (1 bold, 2 italic, 4 underline) turned on for all unless all have
    // it, then off; trimming on or off; the alignment (0 left, 1 centre, 2
    // right, 3 justify: a word-wrapped field's lines are left, right or
    // centred by Justify). Each answers whether anything changed.
    bool applyFace(const std::string& face, const std::vector<int>& fixedSizes = {});
    bool applySize(int tenths);
    bool applyStyle(std::uint32_t bit);
    bool setTrim(bool on);
    bool setAlignment(int plain);
    // Whether a text object or field trims its trailing blanks, and
    // whether a field is word-wrapped.
    bool isTrimmed(const ObjectRef& ref) const;
    bool isWrappedField(int field) const;
    // An object's alignment as setAlignment numbers it.
    int alignmentOf(const DesignObject& o) const;

private:
    // A cursor key's move: the cursor leaves the current object.
    void moveCursorByKey(int line, int x);
    friend class EditAccess;
    void changed();  // document modified, layout rebuilt, observer told
    void remember(UndoKind kind);
    // A change of format made: Undo puts back the layout as it was before.
    void formatChanged(LayoutSnapshot before);
    // The selected texts and fields fitted to their new font.
    void refitSelected();
    // setAlignment's change without an undo of its own (for the edits that
    // align as a part of a move); the layout is not rebuilt.
    bool alignSelection(int plain);
    LayoutSnapshot snapshot() const;
    void restore(const LayoutSnapshot& s);
    // Field placements kept by entry from here on (a new report's
    // placements turned into stored layouts), so that they can be edited.
    void takeFieldLayouts();
    doc::PlacedEntry* placedEntry(int field);
    void shiftObjectLines(int from, int delta);
    void removeLine(int line);
    // Moves an object's left edge by dx (its records; the layout is rebuilt by the caller).
    void shiftObject(const DesignObject& o, int dx);
    // The objects Alt+Insert or Alt+Delete move, and by how much each.
    std::vector<std::pair<int, int>> spaceShifts(bool right) const;
    // The layout blocks of the selected text objects and fields.
    std::vector<doc::LayoutBlock*> selectedBlocks();
    // Adds the clipboard's objects: lineAt maps a clipboard line to the
    // report's, dx moves them across. The pasted records go into pasted.
    bool placeClipObjects(const ClipContents& clip, const std::function<int(int)>& lineAt, int dx,
                          std::set<ObjectRef>& pasted);
    // An embedded document copied whole under a storage name of its own.
    doc::EmbeddedObject embeddedCopy(const doc::EmbeddedObject& source) const;
    // A reference copy of a placed field: a new entry of the record model
    // that refers to it, with a layout of its own (not placed yet). Its
    // index, -1 when none could be made.
    int referenceCopy(int source);
    // A stored left edge and width of a text placed by its anchor column
    // only: the edges the layout gave it.
    static void fixTextEdges(doc::LayoutBlock& b, const Rect& r);
    // PlaceImage of a picture record into a box of width x height pixels.
    void placePictureIn(doc::PictureObject& p, int width, int height) const;

    CKzDoc& doc_;
    SessionObserver& observer_;
    drivers::EmbeddedItems* items_ = &drivers::noEmbeddedItems();
    imaging::ImageLibrary* pictures_ = &imaging::noImageLibrary();
    DesignLayout layout_;
    bool open_ = false;
    std::set<ObjectRef> selection_;
    std::optional<ObjectRef> currentRef_;
    EditCursor cursor_;
    std::optional<LayoutSnapshot> undo_;
    UndoKind undoKind_ = UndoKind::None;
    Placing placing_ = Placing::None;
    // The outline of a kind of object from the press to (x2, y2), on the
    // grid when snapping is on.
    Rect outlineOf(Placing kind, int x1, int y1, int x2, int y2, bool& vertical) const;
    std::optional<Rect> chartOutline_;
    std::optional<Rect> pictureOutline_;
    bool pictureFieldOutline_ = false;
    // The keyboard move under way: the layout before it (Undo's, and what a
    // Duplicate that moved nowhere goes back to).
    struct KeyMove {
        LayoutSnapshot before;
        bool duplicate = false;
        bool moved = false;
    };
    std::optional<KeyMove> keyMove_;
    // The record model's entries made as reference copies, in order.
    std::vector<const FieldEntry*> addedEntries_;
    FontFitting* fitting_ = &noFontFitting();
    const fonts::FontProvider* pageFonts_ = nullptr;
};

}  // namespace kz::design
