// The columnar and grouped field steps: the field list, the eight column
// slots of the report format, the waste bin and (grouped) the group field.
#include <QCheckBox>
#include <algorithm>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "programs/kzwiz/wizard_forms.h"
#include "programs/kzwiz/wizard_windows.h"
#include "wizard/samples.h"

namespace kz::kzwiz {

namespace {

// Also the mark of an unset group field: groupFieldSet tests the label's first eight characters
// against "You Must", so a new wording must keep that start or change the test with it.
const std::string kNoGroupField = "You Must Drop a Group Field Here";

}  // namespace

// Prepares the step's form and the last step's labels for one report kind. Call it once for each
// form: the connections are made without a check, so a second call would run each handler twice.
void WizardWindows::loadColumnStep(const std::string& name, bool grouped) {
    QDialog* f = form(name);
    QDialog* last = form(grouped ? "frmGCLayout" : "frmS4IR");
    if (auto* l = child<QLabel>(last, "lblTable")) l->setText(qt(state_.masterDir + state_.masterFileName));
    if (auto* l = child<QLabel>(last, "lblDate")) {
        const QDate today = QDate::currentDate();
        l->setText(qt(wiz::SampleDateText(state_, today.year(), today.month(), today.day())));
    }
    if (auto* l = child<QLabel>(f, "lblInst"))
        l->setText(grouped
                       ? QStringLiteral("Drag a field to group records within your report and drop over the text "
                                        "'You Must Drop a Group Field Here'.\n\nDrag additional Field Names to the "
                                        "Report Format.\n\nIf you want, you can:")
                       : QStringLiteral("Drag Field Names to either 'Headings' or 'Field Values'.\n\nTIP: You can "
                                        "also drag the fields within the Report Format.\n\n\nIf you want, you can:"));
    // A slot shows a field name whole, here and on the last step.
    const std::vector<std::string> names = wiz::FieldNames(state_);
    // Widths only grow: a box already wider than the longest name needs keeps its own minimum.
    // Prefixes a form lacks are skipped by the null test.
    for (QDialog* form : {f, last})
        for (const std::string prefix : {"txtF", "lblF", "lblPH"})
            for (int i = 0; i < wiz::kColumnSlots; ++i)
                if (auto* w = child<QWidget>(form, prefix + std::to_string(i)))
                    w->setMinimumWidth(std::max(w->minimumWidth(), nameBoxWidth(w, names)));
    slotsOf(grouped).emptyAll();
    refreshSlots(grouped);
    for (int i = 0; i < wiz::kColumnSlots; ++i) {
        auto* box = child<QLineEdit>(f, "txtF" + std::to_string(i));
        if (!box) continue;
        // textEdited reports the user's typing, not setText, so each keystroke is stored while
        // refreshSlots can fill the boxes without an echo.
        connect(box, &QLineEdit::textEdited, this, [this, grouped, i](const QString& t) {
            if (!refreshing_) slotsOf(grouped).setHeading(i, ansi(t));
        });
        // The caret goes back to the start when the box is left.
        connect(box, &QLineEdit::editingFinished, box, [box] { box->setCursorPosition(0); });
    }
    auto* list = child<QListWidget>(f, "lstFields");
    // A double click, or Enter, puts the field into the first free slot.
    connect(list, &QListWidget::itemActivated, this, [this, grouped, list] {
        if (showingFieldData_) return;
        const auto free = slotsOf(grouped).firstFreeSlot();
        if (!free) return;
        // Activation is played as a drag from the list: with source and row set, dropOnSlot takes
        // the same path as a real drop. The source is cleared afterwards so that it does not
        // outlive the action.
        dragSource_ = list;
        dragIndex_ = list->currentRow();
        dropOnSlot(grouped, *free);
        dragSource_ = nullptr;
    });
    connect(list, &QListWidget::itemClicked, this, [this, f] { describeField(f); });
    connect(child<QPushButton>(f, "cmdBrowse"), &QPushButton::clicked, this, [this, f] { toggleFieldData(f); });
    connect(child<QPushButton>(f, "cmdBack"), &QPushButton::clicked, this, [this, name, grouped] {
        readHeadings(grouped);
        // In the grouped step a chosen group field alone counts as work, so leaving asks first
        // even when all the slots are empty.
        const bool work = slotsOf(grouped).anyOccupied() || (grouped && groupFieldSet());
        if (work && !confirmBack()) return;
        goTo(name, "frmStart");
    });
    connect(child<QPushButton>(f, "cmdNext"), &QPushButton::clicked, this, [this, name, grouped] {
        // A refused commit has already told the user why, and the wizard stays on this step.
        if (commitColumns(grouped)) goTo(name, grouped ? "frmGCTotals" : "frmS3IR");
    });
    connect(child<QPushButton>(f, "cmdFinish"), &QPushButton::clicked, this, [this, grouped] {
        if (commitColumns(grouped)) finishColumnReport(grouped);
    });
}

void WizardWindows::activateColumnStep(bool grouped) {
    QDialog* f = form(grouped ? "frmS2GC" : "frmS2IR");
    resetFieldList(f);
    // The columns are cleared once for a new kind of report and the flag is then dropped, so
    // coming back to the step later keeps what the user laid out.
    if (state_.newReportKind) {
        slotsOf(grouped).emptyAll();
        if (grouped)
            if (auto* gh = child<QLabel>(f, "lblGH")) gh->setText(qt(kNoGroupField));
        state_.newReportKind = false;
    }
    refreshSlots(grouped);
}

void WizardWindows::refreshSlots(bool grouped) {
    QDialog* f = form(grouped ? "frmS2GC" : "frmS2IR");
    // While this is set, the textEdited handler stores nothing, so filling the boxes cannot write
    // back into the slots being read.
    refreshing_ = true;
    for (int i = 0; i < wiz::kColumnSlots; ++i) {
        if (auto* box = child<QLineEdit>(f, "txtF" + std::to_string(i))) {
            box->setText(qt(slotsOf(grouped).heading(i)));
            box->setCursorPosition(0);
        }
        if (auto* field = child<QLabel>(f, "lblF" + std::to_string(i))) field->setText(qt(slotsOf(grouped).field(i)));
    }
    refreshing_ = false;
}

// Copies the boxes into the slots. It runs before a drop, a discard or a commit, since the refresh
// that follows overwrites the boxes from the slots.
void WizardWindows::readHeadings(bool grouped) {
    QDialog* f = form(grouped ? "frmS2GC" : "frmS2IR");
    for (int i = 0; i < wiz::kColumnSlots; ++i)
        if (auto* box = child<QLineEdit>(f, "txtF" + std::to_string(i)))
            slotsOf(grouped).setHeading(i, ansi(box->text()));
}

void WizardWindows::dropOnSlot(bool grouped, int slot) {
    QDialog* f = form(grouped ? "frmS2GC" : "frmS2IR");
    readHeadings(grouped);
    auto* list = child<QListWidget>(f, "lstFields");
    // dragIndex_ means a list row here and a slot number in the other branch. A missing source is
    // treated as the list, and a row outside the list ends the drop with the columns unchanged.
    if (dragSource_ == list || !dragSource_) {
        if (showingFieldData_ || !list || dragIndex_ < 0 || dragIndex_ >= list->count()) return;
        const bool useNames = child<QCheckBox>(f, "chkHeading") && child<QCheckBox>(f, "chkHeading")->isChecked();
        slotsOf(grouped).dropField(slot, ansi(list->item(dragIndex_)->text()), useNames);
    } else if (dragIndex_ >= 0) {
        slotsOf(grouped).moveColumn(dragIndex_, slot);
    }
    refreshSlots(grouped);
}

void WizardWindows::dropOnColumnBin(bool grouped) {
    QDialog* f = form(grouped ? "frmS2GC" : "frmS2IR");
    const std::string source = dragSource_ ? ansi(dragSource_->objectName()) : std::string();
    readHeadings(grouped);
    // The group label belongs to no slot, so its drag carries index -1. Discarding it puts the
    // placeholder back, which makes groupFieldSet false again.
    if (grouped && dragIndex_ == -1 && source == "lblGH") {
        if (auto* gh = child<QLabel>(f, "lblGH")) gh->setText(qt(kNoGroupField));
        return;
    }
    // The source's name decides what goes: from slot 2, "txtF2" discards the heading and "lblF2"
    // the field. With no source the name is empty and neither test matches.
    if (source.starts_with("txtF")) slotsOf(grouped).trashHeading(dragIndex_);
    if (source.starts_with("lblF")) slotsOf(grouped).trashField(dragIndex_);
    refreshSlots(grouped);
}

void WizardWindows::dropOnGroupHeader() {
    QDialog* f = form("frmS2GC");
    auto* list = child<QListWidget>(f, "lstFields");
    if (dragSource_ != list || showingFieldData_ || dragIndex_ < 0 || dragIndex_ >= list->count()) return;
    // The list row is used directly as the index into state_.fields, so the list must hold the
    // fields in that same order. Memo fields are refused as group fields.
    if (state_.fields[static_cast<std::size_t>(dragIndex_)].type == wiz::kTypeMemo) return;
    if (auto* gh = child<QLabel>(f, "lblGH")) gh->setText(list->item(dragIndex_)->text());
}

bool WizardWindows::groupFieldSet() const {
    const auto* gh = child<QLabel>(form("frmS2GC"), "lblGH");
    // "CITY" counts as set, the placeholder does not, and neither does a missing label.
    return gh && ansi(gh->text()).substr(0, 8) != "You Must";
}

// Reads the label of the last step, not of the drag step, so a newly dropped group field shows up
// here only after commitColumns has copied it over.
std::string WizardWindows::groupField() const {
    const auto* gh = child<QLabel>(form("frmGCLayout"), "lblGH");
    return gh ? ansi(gh->text()) : std::string();
}

// Checks the step and carries its columns to the last one; false keeps the user here. The group
// field is checked before anything is copied, the field values only after the labels are filled.
bool WizardWindows::commitColumns(bool grouped) {
    QDialog* f = form(grouped ? "frmS2GC" : "frmS2IR");
    QDialog* last = form(grouped ? "frmGCLayout" : "frmS4IR");
    readHeadings(grouped);
    if (grouped) {
        if (!groupFieldSet()) {
            information("You must specify a group field");
            return false;
        }
        const std::string group = ansi(child<QLabel>(f, "lblGH")->text());
        if (auto* gh = child<QLabel>(last, "lblGH")) gh->setText(qt(group));
        groupedSort_.setGroupField(group);
        refreshSort(1, false);
    }
    const bool anyField = slotsOf(grouped).commit();
    bool anyHeading = false;
    for (int i = 0; i < wiz::kColumnSlots; ++i) {
        if (auto* l = child<QLabel>(last, "lblPH" + std::to_string(i))) l->setText(qt(slotsOf(grouped).heading(i)));
        if (auto* l = child<QLabel>(last, "lblF" + std::to_string(i))) l->setText(qt(slotsOf(grouped).field(i)));
        anyHeading = anyHeading || !slotsOf(grouped).heading(i).empty();
    }
    // Only the columnar report needs a field value; a grouped one may go on with its group field
    // alone.
    if (!grouped && !anyField) {
        information("You must specify at least one Field Value");
        return false;
    }
    // Each band is switched off first, then on only if it has content, so an earlier commit leaves
    // no trace. A grouped report with headings but no fields ends with chkPH on and chkRecord off.
    setBand(grouped, "chkPH", false);
    if (anyHeading) setBand(grouped, "chkPH", true);
    setBand(grouped, "chkRecord", false);
    if (anyField) setBand(grouped, "chkRecord", true);
    return true;
}

}  // namespace kz::kzwiz
