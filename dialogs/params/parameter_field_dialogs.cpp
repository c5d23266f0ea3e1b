/*
 * Runs two modal dialogs over a report's parameter fields: a list of them and the editor of a
 * single definition. The list works on a ParameterList, whose line order is written back in full
 * as promptOrder on closing. Each edit goes through a ParameterDefinition, which changes the model
 * as soon as it is applied, so that cancelling has to take out an entry made on the way. Whether
 * the report changed is gathered from a local flag, from doc.modified, which is cleared at the
 * start and settled at the end, and from an event filter that turns mouse drags into placements on
 * the layout.
 */
#include "dialogs/params/parameter_field_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>

#include "dialogs/fields/definition_list_dialog.h"
#include "dialogs/fields/dialog_items.h"
#include "dialogs/fields/qt_calc_prompts.h"
#include "dialogs/formats/param_picture_dialogs.h"
#include "dialogs/formats/property_selection.h"
#include "dialogs/params/param_strings.h"
#include "dialogs/params/parameter_fields.h"
#include "dialogs/params/parameter_prompt.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "platform/strings/string_table.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"

namespace kz::params {

namespace {

using fields::item;
using fields::onClick;

// DParamFld.
constexpr int kIdList = 1044, kIdListDefault = 1015, kIdNew = 1033, kIdEdit = 1034, kIdCopy = 1037, kIdDelete = 1035;
constexpr int kIdComment = 1036, kIdMoveUp = 1027, kIdMoveDown = 1030;
constexpr int kHelpParameterList = 1123;
// DEditParam.
constexpr int kIdName = 1015, kIdCaption = 1063, kIdDefault = 1037, kIdPrompt = 1047, kIdReplace = 1048;
// Ids hold within one template only: 1015, 1027, 1037 and 1044 name other controls in DParamFld,
// so the two groups must not be mixed.
constexpr int kIdFormat = 1045, kIdFormatEdit = 1027, kIdInstructions = 1042, kIdValidation = 1040;
constexpr int kIdValidationEdit = 1041, kIdValidationDelete = 1044, kIdError = 1043;
constexpr int kHelpEditParameter = 1124;

}  // namespace

// The returned entry may be another object than edited, since applying a definition can replace
// it; the caller must go on with the returned pointer. Null also comes back when the report has no
// record model or the template does not load.
FieldEntry* runEditParameterDialog(QWidget* owner, CKzDoc& doc, fields::EditorSettings& editor, FieldEntry* edited,
                                   const FieldEntry* copySource) {
    CKzComposite* model = doc.RecordModel();
    if (!model) return nullptr;
    std::unique_ptr<QDialog> d = ui::loadDialogTemplate("DEditParam", owner);
    if (!d) return nullptr;
    QDialog* raw = d.get();
    fields::QtCalcPrompts prompts(raw);
    ParameterDefinition definition(doc, edited, copySource, prompts);
    ParameterForm form = definition.start();
    const unsigned caption = definition.mode() == ParameterDefinition::Mode::Edit   ? kStrEditParameter
                             : definition.mode() == ParameterDefinition::Mode::Copy ? kStrCopyOfParameter
                                                                                    : kStrNewParameter;
    raw->setWindowTitle(ui::toQt(stringTableString(caption)));
    auto* name = item<QLineEdit>(raw, kIdName);
    auto* defaultValue = item<QLineEdit>(raw, kIdDefault);
    auto* format = item<QLineEdit>(raw, kIdFormat);
    auto* validation = item<QLineEdit>(raw, kIdValidation);
    // Pairs each plain edit with its form member, so that showForm and readForm walk the same
    // table. The validation is left out: it changes through its two buttons, and readForm does not
    // take it from the control.
    const std::pair<int, std::string*> texts[] = {{kIdName, &form.name},
                                                  {kIdCaption, &form.caption},
                                                  {kIdDefault, &form.defaultValue},
                                                  {kIdInstructions, &form.instructions},
                                                  {kIdError, &form.errorText}};
    const auto showForm = [&] {
        for (const auto& [id, text] : texts) item<QLineEdit>(raw, id)->setText(ui::toQt(*text));
        validation->setText(ui::toQt(form.validation));
        item<QCheckBox>(raw, kIdPrompt)->setChecked(form.prompt);
        item<QCheckBox>(raw, kIdReplace)->setChecked(form.replace);
        // A copy has no entry of its own until it is first applied, so its source's picture is
        // shown till then; a new parameter shows none.
        const FieldEntry* shown = definition.entry() ? definition.entry() : copySource;
        format->setText(shown ? ui::toQt(parameterPicture(doc, *shown)) : QString());
    };
    const auto readForm = [&] {
        for (const auto& [id, text] : texts) *text = ui::fromQt(item<QLineEdit>(raw, id)->text());
        form.prompt = item<QCheckBox>(raw, kIdPrompt)->isChecked();
        form.replace = item<QCheckBox>(raw, kIdReplace)->isChecked();
    };
    // Moves the focus and nothing else; a message, where there is one, has already been shown by
    // the definition.
    const auto refused = [&] { (definition.focus() == ParameterFocus::Name ? name : defaultValue)->setFocus(); };
    showForm();
    name->setFocus();

    // Format "Edit...": the definition first, then the picture of its type.
    onClick(raw, kIdFormatEdit, raw, [&] {
        readForm();
        // The picture dialog works on an entry, and a new or copied parameter gets one only by
        // being applied. After a success entry() is not null.
        if (!definition.applyDefinition(form)) return refused();
        FieldEntry& e = *definition.entry();
        const int widthBefore = e.displayWidth;
        if (formats::runParamPicture(raw, e, formats::formatContextOf(doc))) {
            doc.modified = true;
            // A character default is refitted to the new width.
            if (isCharacterParameter(e) && e.displayWidth != widthBefore) {
                // The default is held in the entry's expression as quoted text, so a new width
                // reaches it only when the refitted text is applied again.
                form.defaultValue = refitCharacterDefault(form.defaultValue, e.displayWidth);
                definition.applyDefinition(form);
            }
        }
        // Needed even when the picture dialog was cancelled, because applyDefinition has re-read
        // the default into the form.
        showForm();
    });
    // Validation "Edit...": the expression editor until a logical
    // expression comes back or it is cancelled.
    onClick(raw, kIdValidationEdit, raw, [&] {
        readForm();
        if (!definition.applyDefinition(form)) return refused();
        showForm();
        // Kept outside the loop, so that a refused expression is not reset to the stored one
        // before the editor opens again. form.validation changes only when takeValidation accepts,
        // and cancelling therefore keeps the old one.
        std::string text = form.validation;
        while (fields::runCalcEditor(raw, *model, fields::EditorMode::ParameterValidation, editor, definition.entry(),
                                     &text) == 1) {
            if (definition.takeValidation(form, text)) break;
        }
        validation->setText(ui::toQt(form.validation));
    });
    // Only the form loses the expression here; the document's data keeps it until OK, when
    // accept() resets a blank one.
    onClick(raw, kIdValidationDelete, raw, [&] {
        form.validation.clear();
        validation->clear();
    });
    onClick(raw, fields::kIdOk, raw, [&, raw] {
        readForm();
        // The definition and its prompt data are written before the dialog closes; a refusal
        // leaves it open for correction.
        if (!definition.accept(form)) return refused();
        raw->accept();
    });
    fields::connectCloseAndHelp(raw, kHelpEditParameter);
    if (d->exec() == QDialog::Accepted) return definition.entry();
    definition.cancel();
    return nullptr;
}

namespace {

// A parameter line dragged out of the list and dropped on the layout is
// placed there; a drop anywhere else is forgotten.
class ParameterDrag : public QObject {
public:
    ParameterDrag(QListWidget* list, QDialog* dialog, fields::LayoutHost& layout, std::function<int(int)> fieldOfRow)
        : list_(list), dialog_(dialog), layout_(layout), fieldOfRow_(std::move(fieldOfRow)) {
        // A list's mouse events arrive at its viewport, so a filter on the list itself would not
        // see them.
        list_->viewport()->installEventFilter(this);
    }
    bool placed() const { return placed_; }

protected:
    // A press picks the field, a move far enough starts the drag and the release ends it. field_
    // is negative while no line is held, and dragging_ tells whether the override cursor is set.
    // True keeps an event from the list, false lets it through, so a plain click still selects.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if (watched != list_->viewport() ||
            (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease))
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint global = mouse->globalPosition().toPoint();
        if (type == QEvent::MouseButtonPress) {
            // Cleared first, so that a press on the empty area or with another button leaves
            // nothing to drag.
            field_ = -1;
            const QModelIndex at = list_->indexAt(mouse->position().toPoint());
            if (mouse->button() == Qt::LeftButton && at.isValid()) field_ = fieldOfRow_(at.row());
            start_ = global;
            return false;
        }
        if (field_ < 0) return false;
        if (type == QEvent::MouseMove) {
            if (!(mouse->buttons() & Qt::LeftButton)) return false;
            if (!dragging_) {
                // The distance is the sum of both axes: with a start distance of 10, a move of 6
                // right and 3 down (9) is still a click, while 6 and 4 starts the drag.
                if ((global - start_).manhattanLength() < QApplication::startDragDistance()) return false;
                dragging_ = true;
                // Pushes one cursor on the application's stack. Later moves change that top one
                // instead of pushing more, so a single restore at the release is enough.
                QApplication::setOverrideCursor(Qt::ForbiddenCursor);
            }
            // The dialog's own area is ruled out first: the layout may lie beneath it, and is not
            // asked while the pointer is over the dialog.
            const bool droppable = outside(global) && layout_.acceptsDropAt(global.x(), global.y());
            QApplication::changeOverrideCursor(droppable ? Qt::DragCopyCursor : Qt::ForbiddenCursor);
            if (outside(global)) layout_.trackFieldDrag(global.x(), global.y());
            return true;
        }
        // The held field is copied and let go before the drop, so that the next move finds no line
        // held, however the drop ends.
        const int field = field_;
        field_ = -1;
        if (!dragging_) return false;
        dragging_ = false;
        QApplication::restoreOverrideCursor();
        const bool placed = outside(global) && layout_.dropField(field, global.x(), global.y());
        // Called after a failed drop too, so that the layout hears the end of each drag it may
        // have been tracking. placed_ below stays true once one drop succeeded, whatever later
        // drags do.
        layout_.endFieldDrag(placed);
        placed_ = placed_ || placed;
        return true;
    }

private:
    bool outside(const QPoint& global) const { return !dialog_->frameGeometry().contains(global); }
    QListWidget* list_;
    QDialog* dialog_;
    fields::LayoutHost& layout_;
    std::function<int(int)> fieldOfRow_;
    int field_ = -1;
    bool dragging_ = false;
    bool placed_ = false;
    QPoint start_;
};

}  // namespace

bool runParameterFieldDialog(QWidget* owner, CKzDoc& doc, fields::EditorSettings& editor, fields::LayoutHost& layout) {
    CKzComposite* model = doc.RecordModel();
    if (!model) return false;
    std::unique_ptr<QDialog> d = ui::loadDialogTemplate("DParamFld", owner);
    if (!d) return false;
    QDialog* raw = d.get();
    const bool modifiedBefore = doc.modified;
    // Cleared so that the flag tells afterwards whether something done in this dialog set it. The
    // end of the function combines it with the earlier value; a return added in between would lose
    // that value.
    doc.modified = false;
    bool changed = false;
    ParameterList list(doc);
    auto* lines = item<QListWidget>(raw, kIdList);
    auto* shownDefault = item<QLineEdit>(raw, kIdListDefault);
    // The status bar describes the selected parameter as the layout's
    // fields are described.
    const auto describe = [&](int row) {
        layout.showFieldPrompt(
            row >= 0 && row < list.count() ? model->GetFieldIndex(list.lines()[static_cast<std::size_t>(row)]) : -1);
    };
    // Rebuilds the widget from the list and clamps the selection: with the last of three lines
    // deleted, row 2 becomes row 1, and an empty list gives -1. It sets the default, buttons and
    // status itself because the first call comes before currentRowChanged is connected.
    const auto refresh = [&](int select) {
        lines->clear();
        for (FieldEntry* e : list.lines()) lines->addItem(ui::toQt(e->name));
        select = std::min(select, list.count() - 1);
        lines->setCurrentRow(select);
        const FieldEntry* e = select >= 0 ? list.lines()[static_cast<std::size_t>(select)] : nullptr;
        shownDefault->setText(e ? ui::toQt(ShowParameterDefault(*model, *e)) : QString());
        item<QPushButton>(raw, kIdMoveUp)->setEnabled(select > 0);
        item<QPushButton>(raw, kIdMoveDown)->setEnabled(select >= 0 && select + 1 < list.count());
        for (int id : {kIdEdit, kIdCopy, kIdDelete, kIdComment})
            item<QPushButton>(raw, id)->setEnabled(list.count() > 0);
        describe(select);
    };
    refresh(0);
    // Can also fire while refresh clears and refills the widget, hence the check of the row
    // against the list.
    QObject::connect(lines, &QListWidget::currentRowChanged, raw, [&](int row) {
        const FieldEntry* e = row >= 0 && row < list.count() ? list.lines()[static_cast<std::size_t>(row)] : nullptr;
        shownDefault->setText(e ? ui::toQt(ShowParameterDefault(*model, *e)) : QString());
        item<QPushButton>(raw, kIdMoveUp)->setEnabled(row > 0);
        item<QPushButton>(raw, kIdMoveDown)->setEnabled(row >= 0 && row + 1 < list.count());
        describe(row);
    });
    const auto selected = [&]() -> FieldEntry* {
        const int row = lines->currentRow();
        return row >= 0 && row < list.count() ? list.lines()[static_cast<std::size_t>(row)] : nullptr;
    };
    const auto define = [&](FieldEntry* edited, const FieldEntry* copy) {
        const int row = lines->currentRow();
        FieldEntry* made = runEditParameterDialog(raw, doc, editor, edited, copy);
        if (!made) {
            // Holds for New chosen after the last parameter was deleted as well. The result of
            // exec is not looked at, so earlier deletions are still reported as a change.
            if (list.count() == 0) raw->reject();
            return;
        }
        // The layout shows a placed parameter under its new name at once.
        layout.definitionsChanged();
        if (edited) {
            // The line must take the returned entry, as the old pointer may no longer belong to
            // the model.
            list.replace(row, *made);
            refresh(row);
        } else {
            list.add(*made);
            refresh(list.count() - 1);
        }
        changed = true;
    };
    onClick(raw, kIdNew, raw, [&] { define(nullptr, nullptr); });
    onClick(raw, kIdCopy, raw, [&] {
        if (FieldEntry* e = selected()) define(nullptr, e);
    });
    onClick(raw, kIdEdit, raw, [&] {
        if (FieldEntry* e = selected()) define(e, nullptr);
    });
    QObject::connect(lines, &QListWidget::itemDoubleClicked, raw, [&] {
        if (FieldEntry* e = selected()) define(e, nullptr);
    });
    onClick(raw, kIdComment, raw, [&] {
        if (FieldEntry* e = selected(); e && fields::runCommentDialog(raw, *e)) changed = doc.modified = true;
        describe(lines->currentRow());  // the comment may be what describes it
    });
    // A move swaps lines in the list alone and does not set changed. The orders are compared on
    // closing, so a line moved up and back down counts as no change.
    onClick(raw, kIdMoveUp, raw, [&] {
        const int row = lines->currentRow();
        if (list.moveUp(row)) refresh(row - 1);
    });
    onClick(raw, kIdMoveDown, raw, [&] {
        const int row = lines->currentRow();
        if (list.moveDown(row)) refresh(row + 1);
    });
    onClick(raw, kIdDelete, raw, [&] {
        const int row = lines->currentRow();
        fields::QtCalcPrompts prompts(raw);
        if (!list.remove(row, prompts)) return;
        changed = true;
        // Its placements leave the layout with it, not when the list closes,
        // and nothing of it stays selected.
        layout.definitionsRemoved();
        // The line after the deleted one has moved into its row and becomes the selection.
        refresh(row);
        // With the list empty, Delete has just been disabled, so the focus needs another button.
        if (list.count() == 0) item<QPushButton>(raw, fields::kIdCancel)->setFocus();
    });
    // Declared after the dialog's pointer, so the filter is destroyed before the list it watches.
    // The row is turned into a model field index at the press, the form in which the layout takes
    // it.
    ParameterDrag drag(lines, raw, layout, [&](int row) {
        return row >= 0 && row < list.count() ? model->GetFieldIndex(list.lines()[static_cast<std::size_t>(row)]) : -1;
    });
    fields::connectCloseAndHelp(raw, kHelpParameterList);
    // Without parameters the list starts with New.
    if (list.count() == 0) QTimer::singleShot(0, raw, [&] { define(nullptr, nullptr); });
    // The timer set for an empty list fires inside this event loop, so New opens over the list
    // instead of ahead of it.
    d->exec();
    describe(-1);
    // Close: the orders follow the list.
    const std::vector<std::int32_t> ordersBefore = [&] {
        std::vector<std::int32_t> o;
        for (FieldEntry* e : list.lines()) o.push_back(e->promptOrder);
        return o;
    }();
    // The stored orders are saved in line order just before this. With three parameters and the
    // last moved to the top they read 2, 0, 1 against 0, 1, 2, which counts as a change; so does a
    // gap, such as a lone parameter stored with order 3.
    list.numberByLine();
    for (int i = 0; i < list.count(); ++i)
        if (ordersBefore[static_cast<std::size_t>(i)] != i) changed = true;
    changed = changed || doc.modified || drag.placed();
    doc.modified = modifiedBefore || changed;
    return changed;
}

}  // namespace kz::params
