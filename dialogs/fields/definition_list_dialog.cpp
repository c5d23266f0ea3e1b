/*
 * Shows the report's calculations or totals in a list and carries out the commands on the selected
 * one, then provides the smaller dialogs for moving reset levels, writing a comment and purging
 * unused definitions. Commands that open an editor or change an entry end in a refill of the list,
 * and refill() ends in update(), which derives buttons, description, colour and status prompt from
 * the current selection. A change to the report sets the document's modified flag where it
 * happens. Field pointers are read from the list for each command and not kept, because a delete
 * or purge frees entries.
 */
#include "dialogs/fields/definition_list_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QPalette>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "dialogs/fields/dialog_items.h"
#include "dialogs/fields/field_list_control.h"
#include "dialogs/fields/purge.h"
#include "dialogs/fields/reset_colours.h"
#include "dialogs/fields/qt_calc_prompts.h"
#include "dialogs/fields/edit_reset.h"
#include "dialogs/fields/field_strings.h"
#include "dialogs/fields/total_definition.h"
#include "dialogs/fields/total_dialog.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "model/data_dictionary.h"
#include "platform/strings/string_table.h"
#include "platform/ui/color_list.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"

namespace kz::fields {

namespace {

enum : int {
    kIdAtoZ = 1075,
    kIdTableOrder = 1076,
};

// An id the loaded template does not have is passed over, so update() can run the same calls for
// both the calculation and the total template.
void setEnabled(QDialog* d, int id, bool on) {
    if (QWidget* w = ui::dialogItem(d, id)) w->setEnabled(on);
}

}  // namespace

DefinitionListDialog::DefinitionListDialog(QWidget* parent, CKzDoc& doc, CKzComposite& model, DefinitionKind kind,
                                           EditorSettings& settings, LayoutHost& layout)
    : doc_(doc),
      model_(model),
      kind_(kind),
      settings_(settings),
      layout_(layout),
      dialog_(ui::loadDialogTemplate(kind == DefinitionKind::Totals ? "DEdFldTOT" : "DEdFld", parent)),
      list_(model, settings.lists, definitionListFilter(kind)) {
    // Without its template the object stays unwired and exec() answers -1.
    if (!dialog_) return;
    QDialog* d = dialog_.get();
    control_ = new FieldListControl(item<QListWidget>(d, kIdList), list_);
    // Checked before the toggled signals are connected below, so this does not set off a refill.
    item<QRadioButton>(d, settings.lists.sortNames ? kIdAtoZ : kIdTableOrder)->setChecked(true);
    const int selectedOnLayout = layout.selectedField();
    const FieldEntry* onLayout = model.GetFieldEntry(selectedOnLayout);
    // The field selected on the layout becomes the current line if this list can hold it;
    // otherwise no particular field is asked for.
    refill(onLayout && definitionListFilter(kind)(*onLayout) ? selectedOnLayout : -1);
    control_->setDropTarget(layout);
    // A right click looks the selected calculation up in the dictionary.
    control_->setFieldViewer(settings.fieldViewer);
    QObject::connect(control_, &FieldListControl::fieldPlaced, this, [this] { doc_.modified = true; });

    connectCloseAndHelp(d, kind == DefinitionKind::Totals ? 1011 : 1010);
    onClick(d, kIdNew, this, [this] { newDefinition(); });
    onClick(d, kIdEdit, this, [this] { editDefinition(false); });
    onClick(d, kIdCopy, this, [this] { editDefinition(true); });
    onClick(d, kIdDelete, this, [this] { deleteDefinition(); });
    onClick(d, kIdComment, this, [this] { commentDefinition(); });
    onClick(d, kIdAddToDictionary, this, [this] { addToDictionary(); });
    onClick(d, kIdEditReset, this, [this] {
        if (runEditResetDialog(dialog_.get(), doc_, model_)) doc_.modified = true;
        // The selected total may have moved to another level, so its description and band colour
        // are worked out again.
        update();
    });
    QObject::connect(control_, &FieldListControl::selectionChanged, this, &DefinitionListDialog::update);
    QObject::connect(control_, &FieldListControl::activated, this, [this] { editDefinition(false); });
    QObject::connect(item<QRadioButton>(d, kIdAtoZ), &QRadioButton::toggled, this, [this](bool on) {
        // Switching emits toggled from both radio buttons; acting only on the one turned on avoids
        // refilling twice, the first time in the old arrangement.
        if (!on) return;
        list_.setArrangement(Arrangement::AtoZ);
        refill(-1);
    });
    QObject::connect(item<QRadioButton>(d, kIdTableOrder), &QRadioButton::toggled, this, [this](bool on) {
        if (!on) return;
        list_.setArrangement(Arrangement::ByTable);
        refill(-1);
    });
    // A report without any definition of the kind opens the editor at once.
    if (list_.lines().empty() && !hasDefinitionsOfKind(model_, kind_))
        QTimer::singleShot(0, this, &DefinitionListDialog::newDefinition);
}

DefinitionListDialog::~DefinitionListDialog() = default;

int DefinitionListDialog::exec() {
    if (!dialog_) return -1;
    const int result = dialog_->exec();
    // The list's description leaves the status bar with it.
    layout_.showFieldPrompt(-1);
    return result;
}

// For use after any change to the set of definitions: update() reads the selection, so it has to
// follow the list's own refill.
void DefinitionListDialog::refill(int currentField) {
    control_->refill(currentField);
    update();
}

void DefinitionListDialog::update() {
    QDialog* d = dialog_.get();
    // The viewer pointer may be null, and a dictionary not in use counts as none.
    const bool dictionary = settings_.fieldViewer && settings_.fieldViewer->InUse();
    const ListButtons b = definitionListButtons(kind_, list_, model_, dictionary);
    setEnabled(d, kIdEdit, b.edit);
    setEnabled(d, kIdCopy, b.copy);
    setEnabled(d, kIdDelete, b.remove);
    setEnabled(d, kIdComment, b.comment);
    setEnabled(d, kIdEditReset, b.editReset);
    setEnabled(d, kIdAddToDictionary, b.addToDictionary);
    auto* text = item<QLabel>(d, kIdText);
    text->setText(ui::toQt(definitionText(model_, list_.selectedField())));
    // A group total's definition stands on its band colour.
    const FieldEntry* f = list_.selectedField();
    QPalette palette = d->palette();
    // Levels 0 to 7 are groups and get their band's colour; the fixed levels from 252 up, such as
    // grand and page, fall through to the plain background, as does an empty selection.
    if (kind_ == DefinitionKind::Totals && settings_.coloredTotals && f && f->totalLevel < 8) {
        palette.setColor(QPalette::Window,
                         ui::colorFromRgbValue(resetLevelColour(f->totalLevel, (f->kindFlags & kKfPreTotal) != 0)));
    } else {
        palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    }
    text->setPalette(palette);
    // The status bar describes the selected definition as the layout's
    // fields are described (a comment just written included).
    layout_.showFieldPrompt(list_.selectedFieldIndex());
    auto* close = item<QPushButton>(d, kIdCancel);
    close->setDefault(true);
    // With no lines there is nothing to select, so the focus goes to the close button.
    if (list_.lines().empty()) close->setFocus();
}

// At most one of the two is given: edited changes that entry in place, copied serves as the
// pattern for a new one, and neither starts an empty one.
void DefinitionListDialog::openEditor(FieldEntry* edited, const FieldEntry* copied) {
    FieldEntry* made = nullptr;
    // The index is taken before the editor runs, so the same line can be made current again after
    // Cancel.
    const int keep = edited ? model_.GetFieldIndex(edited) : list_.selectedFieldIndex();
    const int result =
        kind_ == DefinitionKind::Totals
            ? runTotalDialog(dialog_.get(), doc_, model_, settings_, edited, copied, &made, layout_.selectedField())
            : runCalcEditor(dialog_.get(), model_, EditorMode::Calculation, settings_, edited, nullptr, copied, &made);
    if (result == 1) {
        doc_.modified = true;
        // The made or changed entry becomes current; its index is asked for only now, after the
        // editor has altered the field list.
        refill(made ? model_.GetFieldIndex(made) : keep);
    } else {
        refill(keep);
    }
    control_->widget()->setFocus();
}

void DefinitionListDialog::newDefinition() { openEditor(nullptr, nullptr); }

void DefinitionListDialog::editDefinition(bool copy) {
    FieldEntry* f = list_.selectedField();
    if (!f) return;
    copy ? openEditor(nullptr, f) : openEditor(f, nullptr);
}

// A refused or blocked delete leaves the model's fields alone, so the list and its selection need
// no refill.
void DefinitionListDialog::deleteDefinition() {
    FieldEntry* f = list_.selectedField();
    if (!f) return;
    QtCalcPrompts prompts(dialog_.get());
    // Once this answers Deleted, f points to a freed entry and must not be used again.
    if (deleteCalcOrTotal(model_, *f, prompts) == DeleteResult::Deleted) {
        doc_.modified = true;
        // What was placed of it leaves the layout now, not when the list
        // closes, and nothing of it stays selected.
        layout_.definitionsRemoved();
        refill(-1);
    }
}

void DefinitionListDialog::commentDefinition() {
    FieldEntry* f = list_.selectedField();
    if (!f) return;
    // A comment does not move fields, so the index still names the same entry at the refill.
    const int keep = model_.GetFieldIndex(f);
    if (runCommentDialog(dialog_.get(), *f)) doc_.modified = true;
    refill(keep);
}

void DefinitionListDialog::addToDictionary() {
    const FieldEntry* f = list_.selectedField();
    // The button is disabled in these cases, but the tests also cover a call made by other means.
    if (!f || kind_ != DefinitionKind::Calculations || !settings_.fieldViewer) return;
    // Nothing handed to the dictionary (a calculation of no table's file,
    // its program gone since the list opened): the user hears it.
    if (!settings_.fieldViewer->AddCalcToDictionary(*f)) QApplication::beep();
    control_->widget()->setFocus();
}

bool runEditResetDialog(QWidget* owner, CKzDoc& doc, CKzComposite& model) {
    std::unique_ptr<QDialog> d = ui::loadDialogTemplate("DBatReset", owner);
    if (!d) return false;
    QDialog* raw = d.get();
    // The left-hand value is the level that totals are taken from, the other the level they go to;
    // both lists offer the same lines.
    auto* from = item<QListWidget>(raw, 200);
    auto* to = item<QListWidget>(raw, 201);
    for (QListWidget* list : {from, to}) {
        list->addItem(ui::toQt(stringTableString(kStrGrandTotal)));
        list->addItem(ui::toQt(stringTableString(kStrPageTotal)));
        // Grand and page take rows 0 and 1, so group level 3 stands on row 5. resetLevelOfLine()
        // turns a row back into a level, so this order must match it.
        for (int level = 0; level < 8; ++level) list->addItem(ui::toQt(groupLine(doc, model, level)));
        list->setCurrentRow(0);
    }
    bool changed = false;
    QtCalcPrompts prompts(raw);
    QObject::connect(item<QPushButton>(raw, kIdOk), &QPushButton::clicked, raw, [&] {
        const int a = resetLevelOfLine(from->currentRow(), true);
        const int b = resetLevelOfLine(to->currentRow(), true);
        // The first total that cannot move keeps the dialog open and
        // changes nothing.
        const ResetResult r = editResetLevels(doc, model, a, b, prompts);
        if (r == ResetResult::Refused) return;
        // A result that is neither Refused nor Moved closes the dialog without marking the report
        // as modified.
        changed = r == ResetResult::Moved;
        if (changed) doc.modified = true;
        raw->accept();
    });
    connectCloseAndHelp(raw, 1087);
    d->exec();
    return changed;
}

bool runCommentDialog(QWidget* owner, FieldEntry& entry) {
    std::unique_ptr<QDialog> d = ui::loadDialogTemplate("DCalcNote", owner);
    if (!d) return false;
    QDialog* raw = d.get();
    item<QLabel>(raw, 200)->setText(ui::toQt(entry.name));
    auto* text = item<QLineEdit>(raw, 201);
    text->setText(ui::toQt(entry.description.view()));
    text->setFocus();
    onClick(raw, kIdOk, raw, [raw] { raw->accept(); });
    connectCloseAndHelp(raw, 1039);
    // Cancel leaves before the entry is touched. After OK the text can still be read, as the
    // dialog lives until this function returns.
    if (d->exec() != QDialog::Accepted) return false;
    return setFieldComment(entry, ui::fromQt(text->text()));
}

// True only when something was removed; act() in the menu commands relies on that to renumber the
// layout's fields.
bool runPurgeDialog(QWidget* owner, CKzDoc& doc, CKzComposite& model) {
    std::unique_ptr<QDialog> d = ui::loadDialogTemplate("DPurge", owner);
    if (!d) return false;
    QDialog* raw = d.get();
    // unusedKinds() is given only the model, so the marks that need the document have to be set
    // before it is asked.
    markUsedFields(doc, model);
    const int kinds = unusedKinds(model);
    // Pairs each check box id with its kind bit; the same table enables the boxes here and
    // collects the choice on OK.
    const std::pair<int, int> boxes[] = {{200, kPurgeCalculations}, {201, kPurgeTotals}, {202, kPurgeParameters}};
    // Every box starts unchecked, the parameter box too: nothing is removed
    // that the user did not ask for.
    for (const auto& [id, kind] : boxes) {
        auto* box = item<QCheckBox>(raw, id);
        box->setChecked(false);
        // A box whose kind has nothing unused stays disabled, so it cannot add its bit to the
        // choice.
        box->setEnabled((kinds & kind) != 0);
    }
    bool purged = false;
    QtCalcPrompts prompts(raw);
    QObject::connect(item<QPushButton>(raw, kIdOk), &QPushButton::clicked, raw, [&] {
        // The checked boxes are joined into one mask: boxes 200 and 202 give kPurgeCalculations |
        // kPurgeParameters, and no box gives 0.
        int chosen = 0;
        for (const auto& [id, kind] : boxes)
            if (item<QCheckBox>(raw, id)->isChecked()) chosen |= kind;
        const PurgeResult r = purgeUnused(model, chosen, prompts);
        if (r == PurgeResult::Refused) return;  // the dialog stays open
        // Kept apart from the closing below, because the dialog also closes when the purge removed
        // nothing and the report is then unchanged.
        if (r == PurgeResult::Purged) {
            purged = true;
            doc.modified = true;
        }
        raw->accept();
    });
    connectCloseAndHelp(raw, 1026);
    d->exec();
    return purged;
}

}  // namespace kz::fields
