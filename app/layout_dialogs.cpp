/*
 * Opens the dialogs behind the designer's layout commands and carries their results into the
 * document and the layout. A command enters through run(), which either calls a handler here or
 * hands the id on to the wrapped dialogs object, others_; offers() and takes() answer beforehand
 * whether a command is available and applies to the selection. A typical handler fills a model or
 * choice from the document, runs a modal dialog, stops if it was cancelled, then applies the
 * result and has the session rebuild. The field palette is different: it stays open and calls back
 * here to insert or drop fields at the edit cursor. The view and the settings may be null, so the
 * code tests them before use.
 */
#include "app/layout_dialogs.h"

#include <QApplication>
#include <algorithm>

#include "app/object_menu.h"
#include "app/status_prompt.h"
#include "design/design_session.h"
#include "design/layout_keys.h"
#include "design/view/design_view.h"
#include "design/view/layout_pictures.h"
#include "design/view/text_typing.h"
#include "dialogs/fields/calculation_commands.h"
#include "dialogs/layout/band_line_dialogs.h"
#include "dialogs/layout/clip_picture_dialog.h"
#include "dialogs/layout/field_picker.h"
#include "dialogs/layout/object_properties_dialog.h"
#include "dialogs/layout/picture_properties_dialog.h"
#include "dialogs/layout/line_box_dialogs.h"
#include "dialogs/layout/page_setup_dialog.h"
#include "dialogs/layout/paper_list.h"
#include "dialogs/layout/record_layout_dialog.h"
#include "dialogs/settings/ruler_spacing_dialog.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "platform/gdi/embedded_item.h"
#include "platform/strings/message_text.h"
#include "services/settings.h"

namespace kz {

namespace {

// String-table id of the message justifyLines() shows when some line's fields do not fit.
constexpr unsigned kStrFieldsWontFit = 744;

// The largest text size on the first selected line (tenths of a point), 0 without text.
int tallestTextOnFirstLine(design::DesignSession& s) {
    const CKzDoc& doc = s.document();
    for (int line = 0; line <= doc.lastBandLine; ++line) {
        if (!s.isLineSelected(line)) continue;
        int tallest = 0;
        for (const design::DesignObject& o : s.layout().objects())
            if (o.run.line == line && o.ref.source == design::Source::Text)
                tallest = std::max(tallest, o.run.pointSize);
        return tallest;
    }
    return 0;
}

}  // namespace

// Installs itself as the process's handler for saving clip pictures and keeps the handler it
// displaced, so that the destructor can put it back.
LayoutDialogs::LayoutDialogs(QWidget* owner, design::DesignDialogs& others) : owner_(owner), others_(others) {
    previousSaving_ = doc::setClipPictureSaving(this);
}

LayoutDialogs::~LayoutDialogs() {
    // Restores the earlier handler only while this object is still the installed one; otherwise a
    // handler set later would be thrown out.
    if (&doc::clipPictureSaving() == this) doc::setClipPictureSaving(previousSaving_);
}

// Ids not listed are left to others_. That includes kCmdProperties, although run() tries its own
// property dialogs first for it.
bool LayoutDialogs::offers(int id) const {
    switch (id) {
    case design::kCmdInsertField:
    case design::kCmdCreateBandLine:
    case design::kCmdBandLineProperties:
    case design::kCmdJustifyLines:
    case design::kCmdRecordLayout:
    case design::kCmdPageSetup:
    case design::kCmdRulerSpacing:
    case design::kCmdVerticalRulerSpacing:
    case design::kCmdEditText:
    case design::kCmdExpression:
    case design::kCmdTotal:
    case design::kCmdDictionary:
    case design::kKeyEditObject:
    case design::kCmdInsertPictureField: return true;
    default: return others_.offers(id);
    }
}

// Decides whether a command applies to the present selection. The object menu's commands and
// Properties are judged here; other ids are answered by others_, even those that run() handles
// itself.
bool LayoutDialogs::takes(int id, design::DesignSession& session) const {
    if (id == design::kCmdExpression || id == design::kCmdTotal || id == design::kCmdDictionary)
        return objectMenuTakes(id, session);
    if (id == design::kCmdProperties) return propertiesTake(session);
    return others_.takes(id, session);
}

// Tells whether Properties has something to show, testing in the order run() tries its dialogs:
// band lines, a picture, then the selected objects by type. Keep the two in step, or the command
// is enabled for a selection it does not handle.
bool LayoutDialogs::propertiesTake(design::DesignSession& session) const {
    if (session.selectedLineCount() > 0 || session.selectedPicture() >= 0) return true;
    int lines = 0, boxes = 0, embedded = 0, others = 0;
    const design::DesignLayout& layout = session.layout();
    for (int i = 0; i < layout.count(); ++i) {
        if (!session.isSelected(i)) continue;
        const design::DesignObject& o = layout.object(i);
        if (o.ref.source == design::Source::LineBox)
            ++(o.run.kind == run::ObjectKind::Line ? lines : boxes);
        else if (o.ref.source == design::Source::Embedded)
            ++embedded;
        else
            ++others;
    }
    // One dialog edits lines or boxes, not both. Two lines and nothing else give true; one line
    // with one box, or one line with one text, give false.
    if (lines + boxes > 0) return embedded + others == 0 && (lines == 0 || boxes == 0);
    // An embedded item is edited by itself: two of them, or one beside a text, give false.
    if (embedded > 0) return embedded == 1 && others == 0;
    return others_.takes(design::kCmdProperties, session);
}

void LayoutDialogs::run(int id, design::DesignSession& session) {
    switch (id) {
    case design::kCmdCreateBandLine: createBandLines(session); return;
    case design::kCmdBandLineProperties: bandLineProperties(session); return;
    case design::kCmdJustifyLines: justifyLines(session); return;
    case design::kCmdRecordLayout: recordLayout(session); return;
    case design::kCmdPageSetup: pageSetup(session); return;
    case design::kCmdRulerSpacing:
    case design::kCmdVerticalRulerSpacing: rulerSpacing(session, id == design::kCmdVerticalRulerSpacing); return;
    case design::kCmdInsertField: showPalette(session); return;
    case design::kCmdEditText: editCurrentText(session); return;
    case design::kKeyEditObject: editObjectAtCursor(session); return;
    case design::kCmdExpression:
    case design::kCmdTotal:
    case design::kCmdDictionary: objectMenu(id, session); return;
    case design::kCmdProperties:
        if (session.selectedLineCount() > 0) {
            bandLineProperties(session);
            return;
        }
        // Each of these returns true when it has dealt with the command, even if the user
        // cancelled, and false when the selection is not its kind. With false from all of them,
        // control leaves the switch and others_ shows its property sheet.
        if (pictureProperties(session)) return;
        if (embeddedProperties(session)) return;
        if (lineBoxProperties(session)) return;
        break;
    default: break;
    }
    others_.run(id, session);
}

void LayoutDialogs::createBandLines(design::DesignSession& session) {
    CKzDoc& doc = session.document();
    const int cursorLine = session.cursor().line;
    // The line table is full once its last usable slot is no longer free. That and a cursor line
    // of 255 or more are refused with a beep before any dialog opens.
    if (doc.bandLines[doc::kMaxBandLinesInUse - 1].band != doc::kBandFree || cursorLine >= 255) {
        QApplication::beep();
        return;
    }
    layout::CreateLinesChoice choice;
    if (!layout::runCreateBandLines(owner_, doc, cursorLine, false, choice, !ui || ui->bandClr != 0)) return;
    // The choice may not lead to a place; then nothing is created.
    const std::optional<int> at = layout::placeOfChoice(doc, choice, cursorLine);
    if (!at) return;
    session.createBandLines(*at, layout::bandOfChoice(doc, choice, cursorLine), choice.count, choice.newPage);
}

// Asks where pasted lines go, using the dialog of createBandLines() in its other mode. It pastes
// nothing itself; place is written only when true is returned, so a cancel leaves the caller's
// value as it was.
bool LayoutDialogs::choosePastePlace(design::DesignSession& session, design::LinePastePlace& place) {
    CKzDoc& doc = session.document();
    const int cursorLine = session.cursor().line;
    layout::CreateLinesChoice choice;
    if (!layout::runCreateBandLines(owner_, doc, cursorLine, true, choice, !ui || ui->bandClr != 0)) return false;
    const std::optional<int> at = layout::placeOfChoice(doc, choice, cursorLine);
    if (!at) return false;
    place.at = *at;
    place.band = layout::bandOfChoice(doc, choice, cursorLine);
    return true;
}

// Returns true whenever a picture is selected, so that run() looks no further; the session hears
// of an edit only if the dialog was accepted and something changed.
bool LayoutDialogs::pictureProperties(design::DesignSession& session) {
    const int picture = session.selectedPicture();
    if (picture < 0) return false;
    layout::PictureProperties model(session.document(), picture, session.pictureLibrary());
    if (layout::runPictureProperties(owner_, model, session.document().RecordModel()) && model.changed())
        session.pictureEdited(picture);
    return true;
}

bool LayoutDialogs::embeddedProperties(design::DesignSession& session) {
    if (session.selectedCount() != 1) return false;
    const int index = session.firstSelected();
    if (index < 0) return false;
    const design::DesignObject& o = session.layout().object(index);
    CKzDoc& doc = session.document();
    const auto at = static_cast<std::size_t>(o.ref.index);
    // A negative index became a huge unsigned value in the cast, so the one size test rejects it
    // too. An item without a record also gives false, and run() goes on to the next dialog.
    if (o.ref.source != design::Source::Embedded || at >= doc.embedded.size() || !doc.embedded[at].record) return false;
    const doc::EmbeddedItemRecord& r = *doc.embedded[at].record;
    layout::ObjectProperties::Entry entry;
    entry.mode = r.displayMode;
    // The present size comes from the laid-out rectangle, the extent from the stored record.
    entry.width = o.rect.width();
    entry.height = o.rect.height();
    entry.extentX = r.extentX;
    entry.extentY = r.extentY;
    entry.itemType = layout::embeddedItemType(doc.embedded[at].storage);
    if (o.run.item) entry.typeName = o.run.item->name;
    layout::ObjectProperties model(entry, doc::pictureScreenOf(doc));
    if (layout::runObjectProperties(owner_, model) && model.changed())
        session.sizeEmbedded(index, model.mode, model.width(), model.height());
    return true;
}

// Runs through the handler installed by the constructor, so it can be called while no view exists.
// It then uses the shared layout pictures instead of the session's library, and there is no layout
// to rebuild.
bool LayoutDialogs::savePicture(CKzDoc& doc, int picture) {
    imaging::ImageLibrary& library = view ? view->session().pictureLibrary() : design::layoutPictures();
    layout::ClipPictureSave model(doc, picture, library);
    if (!layout::runClipPictureSave(owner_, model)) return false;
    if (view) view->session().rebuild();
    return true;
}

// Lets the user pick a field of the record model. On false, without a model or after a cancel,
// field is unchanged.
bool LayoutDialogs::choosePictureField(design::DesignSession& session, int& field) {
    CKzComposite* model = session.document().RecordModel();
    if (!model) return false;
    const std::optional<int> chosen = layout::runFieldPicker(owner_, *model, fields::FieldListSettings{});
    if (!chosen) return false;
    field = *chosen;
    return true;
}

void LayoutDialogs::bandLineProperties(design::DesignSession& session) {
    if (session.selectedLineCount() == 0) return;
    // With snap to grid on, heights keep to the report's lines.
    const int linesPerInch = session.document().settings[kRsLinesPerInch];
    // With snap on, a setting of 8 gives 8 and a setting of 0 falls back to 6; with snap off the
    // value is 0.
    const int snapLines = session.snapToGrid ? (linesPerInch > 0 ? linesPerInch : 6) : 0;
    fields::EditorSettings editor = ui ? fields::editorSettings(*ui) : fields::EditorSettings{};
    editor.fieldPrompt = [this](int field) { showFieldPrompt(field); };
    if (!layout::runBandLineProperties(owner_, session.document(), session.cursor().line,
                                       tallestTextOnFirstLine(session), snapLines, &editor))
        return;
    // An accepted dialog marks the document modified without checking whether a value really
    // differs.
    session.document().modified = true;
    session.rebuild();
}

// Edits all selected lines, or all selected boxes, in one dialog. False means that neither is
// selected and others_ may take the command; every other outcome, including a beep or a cancel, is
// true.
bool LayoutDialogs::lineBoxProperties(design::DesignSession& session) {
    // The selected lines and boxes in layout order; any other object
    // leaves the selection to the property sheet.
    std::vector<int> lines, boxes;
    bool graphicOnly = true;
    const design::DesignLayout& layout = session.layout();
    for (int i = 0; i < layout.count(); ++i) {
        if (!session.isSelected(i)) continue;
        const design::DesignObject& o = layout.object(i);
        if (o.ref.source != design::Source::LineBox)
            graphicOnly = false;
        else
            (o.run.kind == run::ObjectKind::Line ? lines : boxes).push_back(o.ref.index);
    }
    if (lines.empty() && boxes.empty()) return false;
    if (!graphicOnly || (!lines.empty() && !boxes.empty())) {
        QApplication::beep();  // one dialog edits lines, or boxes, alone
        return true;
    }
    CKzDoc& doc = session.document();
    std::vector<doc::BoxObject*> records;
    // Exactly one of the two lists is filled here. The records are pointers into doc.boxes, so
    // boxes must not be added or removed until the choice has been applied. Indexes out of range
    // are dropped: with 4 boxes, indexes 2 and 5 leave just box 2.
    for (int index : lines.empty() ? boxes : lines)
        if (index >= 0 && index < static_cast<int>(doc.boxes.size()))
            records.push_back(&doc.boxes[static_cast<std::size_t>(index)]);
    if (records.empty()) return true;
    // The dialog starts from the first selected record, while the choice is applied to all of
    // them.
    layout::LineBoxChoice choice = layout::lineBoxChoiceOf(*records.front());
    if (!layout::runLineBoxDialog(owner_, !lines.empty(), choice)) return true;
    if (lines.empty())
        layout::applyBoxChoice(records, choice);
    else
        layout::applyLineChoice(records, choice);
    doc.modified = true;
    session.rebuild();
    return true;
}

void LayoutDialogs::recordLayout(design::DesignSession& session) {
    // The dialog's prompts go to the status prompt. Unlike view and ui, prompt is used without a
    // null test, so it must be set before this command runs.
    if (!layout::runRecordLayout(owner_, session.document(),
                                 [this](const std::string& text) { prompt->showPrompt(text); }))
        return;
    session.rebuild();
}

void LayoutDialogs::pageSetup(design::DesignSession& session) {
    // Typing in progress is committed first, so that the dialog and the rebuild work on a document
    // that contains it.
    if (view) view->typing().commit();
    layout::PaperList papers;
    papers.FillPaperSizeList();
    if (!layout::runPageSetup(owner_, session.document(), papers)) return;
    session.rebuild();
}

void LayoutDialogs::rulerSpacing(design::DesignSession& session, bool vertical) {
    if (view) view->typing().commit();
    CKzDoc& doc = session.document();
    // The dialog edits a copy; a cancel leaves the document's spacing untouched.
    settings::RulerSpacing spacing = settings::rulerSpacingOf(doc);
    if (!settings::runRulerSpacingDialog(owner_, spacing, vertical)) return;
    settings::applyRulerSpacing(doc, spacing);
    // The rebuild has to come before the cursor is moved, because snapX() asks the session's
    // layout, which must already have the new pitch.
    session.rebuild();
    // The edit cursor goes to the nearest column of the new pitch.
    const design::EditCursor cursor = session.cursor();
    session.setCursor(cursor.line, session.layout().snapX(cursor.x));
}

void LayoutDialogs::showPalette(design::DesignSession& session) {
    CKzComposite* model = session.document().RecordModel();
    if (view) view->typing().commit();
    if (!model || !session.canInsertField()) {
        QApplication::beep();  // not on a new-page line, nor right of the report
        return;
    }
    // The palette is created at the first showing and then reused, so its list settings are read
    // once, at that moment.
    if (!palette_) {
        fields::FieldListSettings list;
        if (ui) {
            // Clamped because the setting becomes an enumeration value: 5 is taken as 2, and -1 as
            // 0.
            list.lineText = fields::LineText(std::clamp(ui->fieldLists, 0, 2));
            list.sortNames = ui->sortFieldNames != 0;
        }
        palette_ = std::make_unique<layout::InsertFieldPalette>(owner_, *model, *this, list);
        palette_->closeAfterInsert = ui && ui->closeInsDlg != 0;
    }
    // Set at each showing, since a reused palette would otherwise keep the dictionary from its
    // creation.
    palette_->setFieldViewer(session.document().dataDictionary);
    palette_->show(palette_->lastField());
}

// Runs an expression, total or dictionary command with editor settings drawn from ui and the
// document. The object argument lets editObjectAtCursor() name the object directly. An open
// palette is refilled afterwards, as the command may have changed the fields.
void LayoutDialogs::objectMenu(int id, design::DesignSession& session, int object) {
    if (view) view->typing().commit();
    fields::EditorSettings editor = ui ? fields::editorSettings(*ui) : fields::EditorSettings{};
    CKzDoc& doc = session.document();
    editor.reportPath = std::string(doc.Paths().get(kPathReportFile));
    editor.fieldViewer = doc.dataDictionary;
    editor.fieldPrompt = [this](int field) { showFieldPrompt(field); };
    FieldEntry* made = nullptr;
    if (runObjectMenu(id, session, owner_, editor, &made, object)) {
        // A new total is offered selected in an open palette.
        CKzComposite* model = doc.RecordModel();
        // Stays -1 when the command made no field; the palette then keeps its last selection.
        const int total = made && model ? model->GetFieldIndex(made) : -1;
        if (total >= 0 && palette_ && palette_->isVisible())
            palette_->refill(total);
        else
            refreshPalette();
    }
    // The editor's paste option is written back to the settings even if the command was cancelled.
    if (ui) ui->pasteArgs = editor.pasteArguments ? 1 : 0;
}

void LayoutDialogs::editCurrentText(design::DesignSession& session) {
    const int current = session.current();
    if (!view || current < 0) return;
    // The edit cursor goes onto the object, as a key there would find it.
    const design::DesignObject& o = session.layout().object(current);
    session.setCursor(o.run.line, design::anchorOf(o));
    // Asks for the current object again, so that editing starts on what is current after the
    // cursor moved, not on the index read before.
    view->typing().edit(session.current());
}

// Opens the editor that suits the object under the edit cursor: typing in place for text, the
// expression editor for a field that has an expression. Other kinds do nothing.
void LayoutDialogs::editObjectAtCursor(design::DesignSession& session) {
    const int i = session.objectAtCursor();
    if (i < 0) return;
    const design::Source source = session.layout().object(i).ref.source;
    if (source == design::Source::Text) {
        if (view) view->typing().edit(i);
        return;
    }
    // A data field has no definition to edit here: nothing opens, no beep.
    if (source == design::Source::Field && objectMenuTakes(design::kCmdExpression, session, i))
        objectMenu(design::kCmdExpression, session, i);
}

// Refills a visible palette and keeps its last field selected; a hidden one is left alone.
void LayoutDialogs::refreshPalette() {
    if (palette_ && palette_->isVisible()) palette_->refill(palette_->lastField());
}

// Stores the palette's check box in the settings, where showPalette() reads it when it creates a
// palette.
void LayoutDialogs::closeAfterInsertChosen(bool on) {
    if (ui) ui->closeInsDlg = on ? 1 : 0;
}

// The palette's insert, also the last step of a drop. A negative result from the session means the
// field was refused, which beeps; the focus returns to the view in both cases.
bool LayoutDialogs::insertAtCursor(int field) {
    if (!view || !view->session().isOpen()) return false;
    view->typing().commit();
    const bool placed = view->session().insertFieldAtCursor(field) >= 0;
    if (!placed) QApplication::beep();
    view->setFocus();
    return placed;
}

// Takes global screen coordinates and tests them against the viewport, the visible part of the
// layout.
bool LayoutDialogs::acceptsDropAt(int x, int y) const {
    if (!view || !view->isVisible()) return false;
    return view->viewport()->rect().contains(view->viewport()->mapFromGlobal(QPoint(x, y)));
}

bool LayoutDialogs::dropField(int field, int x, int y) {
    if (!acceptsDropAt(x, y)) return false;
    // The field goes where it was dropped, not where the cursor was.
    const QPoint at = view->toLayout(view->viewport()->mapFromGlobal(QPoint(x, y)));
    // insertAtCursor() places at the edit cursor, so the cursor must move first. It stays at the
    // drop point even if the field is then refused.
    view->session().setCursorAt(at.x(), at.y());
    return insertAtCursor(field);
}

// Follows the pointer during a drag from the palette; endFieldDrag() finishes what this begins and
// passes on whether the field was placed.
void LayoutDialogs::trackFieldDrag(int x, int y) { dragCursor_.follow(view, x, y); }

void LayoutDialogs::showFieldPrompt(int field) {
    // Without a view there is no document or model, and an empty description is shown, which
    // replaces the previous one.
    CKzDoc* doc = view ? &view->session().document() : nullptr;
    CKzComposite* model = doc ? doc->RecordModel() : nullptr;
    UiSettings plain;  // without settings: a calculation shows its expression
    plain.showCalcComment = 0;
    // Held as a description: gone once the layout has nothing current.
    prompt->showDescription(model ? fieldListPrompt(*doc, *model, field, ui ? *ui : plain) : std::string());
}

void LayoutDialogs::endFieldDrag(bool placed) { dragCursor_.end(view, placed); }

// Ends typing, line marking and keyboard moving, so that no half-finished action in the view is
// still under way while the palette is used.
void LayoutDialogs::paletteActivated() {
    if (!view) return;
    view->typing().commit();
    view->commands().endLineMarking();
    view->commands().endKeyboardMove();
}

void LayoutDialogs::justifyLines(design::DesignSession& session) {
    int choice = 1;
    if (session.selectedLineCount() == 0 || !layout::runBandLineJustify(owner_, choice)) return;
    const CKzDoc& doc = session.document();
    const UnitMetrics metrics = session.layout().metrics();
    // The session calls back for the width of each line. The metrics are captured as a copy, so
    // they stay valid even if the layout changes during the call.
    const int unfit =
        session.justifyLines(choice, [&doc, metrics](int line) { return layout::justifyWidth(doc, line, metrics); });
    // One message covers all lines that did not fit, however many there are.
    if (unfit > 0) showMessage(kMsgError, messageText(kStrFieldsWontFit));
}

}  // namespace kz
