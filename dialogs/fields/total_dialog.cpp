/*
 * Runs the modal dialog in which a total is made, edited or copied. The constructor fills the
 * controls from the edited or copied total and then connects them; after that, small update
 * methods keep the source list, accumulation, processing choice and OK button in step with each
 * other. OK gathers the controls into a TotalChoice for TotalDefinition::apply, which either
 * carries it out or names the control to correct while the dialog stays open. The list helpers at
 * the end must number their lines as total_definition does.
 */
#include "dialogs/fields/total_dialog.h"

#include <algorithm>
#include <QAbstractButton>
#include <QColor>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "platform/ui/coloured_line_delegate.h"
#include "dialogs/fields/dialog_items.h"
#include "dialogs/fields/field_kinds.h"
#include "dialogs/fields/field_list_control.h"
#include "dialogs/fields/field_strings.h"
#include "dialogs/fields/qt_calc_prompts.h"
#include "dialogs/fields/reset_colours.h"
#include "dialogs/fields/total_definition.h"
#include "expr/compile/compile.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "platform/strings/string_table.h"
#include "platform/ui/color_list.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"
#include "platform/ui/window_services.h"

namespace kz::fields {

namespace {

class TotalDialog {
public:
    TotalDialog(QWidget* parent, CKzDoc& doc, CKzComposite& model, EditorSettings& settings, FieldEntry* edited,
                const FieldEntry* copied, int totalled)
        : doc_(doc),
          model_(model),
          settings_(settings),
          prompts_(parent),
          definition_(model, prompts_),
          dialog_(ui::loadDialogTemplate("DFldTot", parent)),
          fields_(model, settings.lists) {
        // Without a template nothing is marked or connected, and exec() answers -1.
        if (!dialog_) return;
        // Set before fillAccumulation, whose lines and selected row depend on it.
        definition_.sql = expr::compileState(model).sqlEdition;
        // The marks must be there before the source list is built: isTotalSource uses them to turn
        // away fields that depend on the edited total.
        definition_.setEdited(edited);
        const FieldEntry* tpl = edited ? edited : copied;
        QDialog* d = dialog_.get();
        // prompts_ was built on the parent because the dialog did not exist yet. Assigning
        // replaces its value in place, so the reference definition_ holds stays valid.
        prompts_ = QtCalcPrompts(d);
        d->setWindowTitle(ui::toQt(stringTableString(edited   ? kStrEditTotal
                                                     : copied ? kStrCopyOfTotal
                                                              : kStrNewTotal)));
        auto* name = item<QLineEdit>(d, kIdTotalName);
        // The same limit as kMaxTotalName, beyond which apply cuts the name.
        name->setMaxLength(10);
        // A copy starts without a name, and apply refuses an empty one, so the user has to type
        // it.
        if (edited) name->setText(ui::toQt(edited->name));

        // Without any field that can be summed, only Count, Minimum and
        // Maximum are offered.
        bool summable = false;
        for (const auto& up : model.fields)
            if (isTotalSource(*up, kSum, edited)) summable = true;
        kind_ = tpl ? int(tpl->totalKind) : int(kCount);
        for (int k : {kSum, kAverage, kStdDeviation, kVariance}) {
            item<QWidget>(d, kIdFirstKind + k)->setEnabled(summable);
            if (!summable && kind_ == k) kind_ = kCount;
        }
        // Checked before wire() connects the buttons, as the handler would refill through
        // fieldControl_, which is still null here.
        item<QRadioButton>(d, kIdFirstKind + kind_)->setChecked(true);

        fieldControl_ = new FieldListControl(item<QListWidget>(d, kIdTotalFields), fields_);
        fieldControl_->setFieldViewer(settings.fieldViewer);
        // The template's source when the list offers it, else for a new
        // total the field picked on the layout.
        int source = tpl ? tpl->sourceIndex : -1;
        const FieldEntry* templateSource = model.GetFieldEntry(source);
        // An edited total does not fall back on totalled: if its source is no longer offered,
        // refillFields passes -1 instead.
        if (!edited && !(templateSource && isTotalSource(*templateSource, kind_, edited))) source = totalled;
        refillFields(source);

        controlsPrinting_ = tpl && doc.BandLinesUseField(model.GetFieldIndex(tpl));
        const bool preprocessed = tpl && (tpl->kindFlags & kKfPreTotal);
        // Must precede fillReset, which reads this button to choose the colours.
        item<QRadioButton>(d, preprocessed ? kIdPreprocessed : kIdRunning)->setChecked(true);
        // A page total that controls printing opens as a grand total, because its list has no page
        // line to select.
        fillReset(tpl && !(tpl->totalLevel == kLevelPage && controlsPrinting_) ? tpl->totalLevel : kLevelGrand);
        fillAccumulation(tpl ? tpl->evalLevel : kAccumulateAutomatic);
        // 255 is the end-of-report accumulation, which has no line in the list to choose.
        accumulationEditable_ = !tpl || (isTotal(*tpl) && !isReferenceCopy(*tpl) && tpl->evalLevel != 255);
        preprocessPossible_ = !tpl || canPreprocessTotal(model, *tpl, tpl->totalLevel, tpl->evalLevel);
        // The accumulation and processing stay folded away behind Options
        // until asked for.
        d->findChild<QWidget*>("optionsPanel")->hide();
        item<QWidget>(d, kIdAccumulation)->setEnabled(false);
        item<QWidget>(d, kIdRunning)->setEnabled(false);
        item<QWidget>(d, kIdPreprocessed)->setEnabled(false);
        item<QWidget>(d, kIdOptions)->setEnabled(accumulationEditable_ || preprocessPossible_);
        condition_ = tpl ? tpl->totalCondText : std::string();
        while (!condition_.empty() && condition_.back() == ' ') condition_.pop_back();
        item<QLabel>(d, kIdConditionText)->setText(ui::toQt(condition_));
        // Connected only after filling, so that no handler runs on half-filled controls. The three
        // calls below then settle the starting state.
        wire();
        followSource();
        updateProcessing();
        updateOk();
        d->adjustSize();
    }

    // Clears the dependency marks whether the dialog was accepted, cancelled or not loaded, so the
    // model must outlive this object.
    ~TotalDialog() { definition_.finish(); }

    int exec() { return dialog_ ? (dialog_->exec() == QDialog::Accepted ? 1 : 0) : -1; }
    FieldEntry* made() const { return definition_.result(); }

private:
    void refillFields(int current) {
        const FieldEntry* edited = definition_.edited();
        const int kind = kind_;
        // The filter holds a copy of the kind, so a change of kind_ has no effect on the list
        // until this runs again.
        fields_.setFilter([kind, edited](const FieldEntry& e) { return isTotalSource(e, kind, edited); });
        const FieldEntry* source = current >= 0 ? model_.GetFieldEntry(current) : nullptr;
        // The selection survives only if the new kind takes the field: a text field picked for
        // Maximum is dropped when Sum is chosen, which needs a numeric or logical one.
        fieldControl_->refill(source && isTotalSource(*source, kind, edited) ? current : -1);
    }

    void fillReset(int level) {
        // A total that decides whether a band line prints cannot be reset
        // by page.
        fillResetList(item<QListWidget>(dialog_.get(), kIdTotalReset), doc_, model_, level, !controlsPrinting_);
        colourReset();
    }

    // A new total draws in the running colours until it exists.
    void colourReset() {
        if (!settings_.coloredTotals) return;
        const bool preprocessed =
            definition_.edited() && item<QRadioButton>(dialog_.get(), kIdPreprocessed)->isChecked();
        colourResetLines(item<QListWidget>(dialog_.get(), kIdTotalReset), !controlsPrinting_, preprocessed);
    }

    void fillAccumulation(int accumulation) {
        auto* list = item<QListWidget>(dialog_.get(), kIdAccumulation);
        const bool sql = definition_.sql;
        if (!sql) list->addItem(ui::toQt(stringTableString(kStrAutomatic)));
        list->addItem(ui::toQt(stringTableString(kStrEveryComposite)));
        for (int level = 0; level < 8; ++level) list->addItem(ui::toQt(groupLine(doc_, model_, level)));
        list->addItem(ui::toQt(stringTableString(kStrOncePerPage)));
        list->setCurrentRow(accumulationLineOf(accumulation, sql));
        auto* endOfReport = item<QLineEdit>(dialog_.get(), kIdEndOfReport);
        endOfReport->setText(ui::toQt(stringTableString(kStrEndOfReport)));
        endOfReport->hide();
    }

    // SQL designer: the accumulation follows the chosen source; one kept
    // to the end of the report shows as a read-only box.
    void followSource() {
        if (!definition_.sql) return;
        const FieldEntry* source = fields_.selectedField();
        if (!source) return;
        const int accumulation = sqlAccumulationOf(model_, *source);
        const bool endOfReport = accumulation == kAccumulateEndOfReport;
        auto* list = item<QListWidget>(dialog_.get(), kIdAccumulation);
        // The hidden list keeps its old row. That does no harm to the result, because apply asks
        // sqlAccumulationOf again and puts the end-of-report value in its place.
        list->setVisible(!endOfReport);
        item<QWidget>(dialog_.get(), kIdEndOfReport)->setVisible(endOfReport);
        if (!endOfReport) list->setCurrentRow(accumulationLineOf(accumulation, true));
    }

    int resetLevel() const {
        // The same row means different levels in the two forms: row 4 is group level 2 with a page
        // line and 3 without.
        return resetLevelOfLine(item<QListWidget>(dialog_.get(), kIdTotalReset)->currentRow(), !controlsPrinting_);
    }
    int accumulation() const {
        return accumulationOfLine(item<QListWidget>(dialog_.get(), kIdAccumulation)->currentRow(), definition_.sql);
    }

    // Pre-processing is for totals of the report or a group that are kept
    // once per record; a page total always runs.
    void updateProcessing() {
        QDialog* d = dialog_.get();
        const bool pageBound = resetLevel() == kLevelPage || accumulation() == kLevelPage;
        const FieldEntry* edited = definition_.edited();
        // A new or copied total has no entry of its own to examine yet, so only the page rule
        // counts for it.
        const bool unavailable =
            pageBound || (edited && !canPreprocessTotal(model_, *edited, resetLevel(), accumulation()));
        // Disabling a radio button leaves it checked, so Running is checked here; otherwise OK
        // would still ask for pre-processing.
        if (pageBound) item<QRadioButton>(d, kIdRunning)->setChecked(true);
        item<QWidget>(d, kIdPreprocessed)->setEnabled(optionsShown_ && !unavailable);
    }

    void showOptions() {
        QDialog* d = dialog_.get();
        item<QPushButton>(d, kIdOptions)->setDefault(false);
        item<QPushButton>(d, kIdOk)->setDefault(!fields_.noFieldSelected());
        // The options are not folded away again, so the button has no further use.
        item<QWidget>(d, kIdOptions)->setEnabled(false);
        // Must be set before updateProcessing, which keeps Pre-processed disabled while it is
        // false.
        optionsShown_ = true;
        d->findChild<QWidget*>("optionsPanel")->show();
        item<QWidget>(d, kIdAccumulation)->setEnabled(accumulationEditable_);
        item<QWidget>(d, kIdRunning)->setEnabled(true);
        updateProcessing();
        d->adjustSize();
        // Widened, it moves left as far as it must to stay on the screen.
        const int right = ui::workAreaSize().width();
        // On a work area 1280 wide, a frame 500 wide at 900 ends at 1399 and moves to 780. One
        // wider than the screen starts at 0.
        if (d->frameGeometry().right() >= right) d->move(std::max(0, right - d->frameGeometry().width()), d->y());
        item<QWidget>(d, kIdAccumulation)->setFocus();
    }

    void updateOk() { item<QWidget>(dialog_.get(), kIdOk)->setEnabled(!fields_.noFieldSelected()); }

    void wire() {
        QDialog* d = dialog_.get();
        for (int k = kCount; k <= kVariance; ++k) {
            QObject::connect(item<QRadioButton>(d, kIdFirstKind + k), &QRadioButton::toggled, d, [this, k](bool on) {
                // A change of kind toggles two buttons; acting only on the one switched on refills
                // the list once.
                if (!on) return;
                kind_ = k;
                refillFields(fields_.selectedFieldIndex());
                // The refill may have dropped the selected field.
                updateOk();
            });
        }
        QObject::connect(fieldControl_, &FieldListControl::selectionChanged, d, [this] {
            followSource();
            updateOk();
        });
        QObject::connect(item<QListWidget>(d, kIdTotalReset), &QListWidget::currentRowChanged, d,
                         [this] { updateProcessing(); });
        QObject::connect(item<QListWidget>(d, kIdAccumulation), &QListWidget::currentRowChanged, d,
                         [this] { updateProcessing(); });
        // The signal comes on checking and unchecking alike, so one connection recolours the list
        // both ways.
        QObject::connect(item<QRadioButton>(d, kIdPreprocessed), &QRadioButton::toggled, d, [this] { colourReset(); });
        onClick(d, kIdOptions, d, [this] { showOptions(); });
        onClick(d, kIdCondition, d, [this, d] {
            // The editor works on a copy, so leaving it with any result but 1 keeps the old
            // condition.
            std::string text = condition_;
            if (runCalcEditor(d, model_, EditorMode::TotalCondition, settings_, definition_.edited(), &text) == 1) {
                condition_ = text;
                item<QLabel>(d, kIdConditionText)->setText(ui::toQt(condition_));
            }
            item<QPushButton>(d, kIdCondition)->setDefault(false);
            item<QPushButton>(d, kIdOk)->setDefault(true);
        });
        onClick(d, kIdOk, d, [this, d] {
            TotalChoice c;
            c.name = ui::fromQt(item<QLineEdit>(d, kIdTotalName)->text());
            c.kind = kind_;
            c.source = fields_.selectedFieldIndex();
            c.resetLevel = resetLevel();
            c.accumulation = accumulation();
            c.preprocessed = item<QRadioButton>(d, kIdPreprocessed)->isChecked();
            c.condition = condition_;
            if (definition_.apply(c)) {
                doc_.modified = true;
                d->accept();
                return;
            }
            switch (definition_.focus()) {
            case TotalDefinition::Focus::Field: fieldControl_->widget()->setFocus(); break;
            case TotalDefinition::Focus::Name: item<QWidget>(d, kIdTotalName)->setFocus(); break;
            case TotalDefinition::Focus::Accumulation:
                // A folded-away list cannot take the focus, so the options are opened first.
                if (!optionsShown_) showOptions();
                item<QWidget>(d, kIdAccumulation)->setFocus();
                break;
            // After a condition error the focus stays where it was.
            default: break;
            }
        });
        connectCloseAndHelp(d, definition_.edited() ? 1051 : 1013);
    }

    CKzDoc& doc_;
    CKzComposite& model_;
    EditorSettings& settings_;
    QtCalcPrompts prompts_;
    // Keeps a reference to prompts_, which must therefore be declared before it.
    TotalDefinition definition_;
    std::unique_ptr<QDialog> dialog_;
    FieldList fields_;
    FieldListControl* fieldControl_ = nullptr;
    int kind_ = kCount;
    // True when a band line uses the edited or copied total. Its negation is the pageLine argument
    // for filling, reading and colouring the reset list, and these must agree.
    bool controlsPrinting_ = false;
    bool accumulationEditable_ = true;
    // Only helps decide whether Options is enabled; updateProcessing works out the current answer
    // afresh.
    bool preprocessPossible_ = true;
    bool optionsShown_ = false;
    std::string condition_;
};

}  // namespace

void colourResetLines(QListWidget* reset, bool pageLine, bool preprocessed) {
    // Installed once, since this runs again on each change of processing and a list does not
    // delete the delegate it had before.
    if (!dynamic_cast<ui::ColouredLineDelegate*>(reset->itemDelegate()))
        reset->setItemDelegate(new ui::ColouredLineDelegate(reset));
    // pageLine must be the value the list was filled with, or the colours shift by a line. With a
    // page line, row 2 is group level 0.
    for (int row = 0; row < reset->count(); ++row) {
        reset->item(row)->setBackground(
            ui::colorFromRgbValue(resetLevelColour(resetLevelOfLine(row, pageLine), preprocessed)));
    }
}

// The lines stand in the order resetLevelOfLine expects, so group level 2 is selected at row 4
// with a page line and at row 3 without.
void fillResetList(QListWidget* reset, const CKzDoc& doc, const CKzComposite& model, int level, bool pageLine) {
    reset->clear();
    reset->addItem(ui::toQt(stringTableString(kStrGrandTotal)));
    if (pageLine) reset->addItem(ui::toQt(stringTableString(kStrPageTotal)));
    for (int l = 0; l < 8; ++l) reset->addItem(ui::toQt(groupLine(doc, model, l)));
    reset->setCurrentRow(resetLineOfLevel(level, pageLine));
}

// Levels count from 0 but show from 1: level 2 over a field CITY gives "3) CITY", and just the
// number when the group has no field. The level indexes doc.groups unchecked, so it must be a
// valid one.
std::string groupLine(const CKzDoc& doc, const CKzComposite& model, int level) {
    const FieldEntry* f = model.GetFieldEntry(doc.groups[std::size_t(level)].field);
    return std::to_string(level + 1) + ") " + (f ? f->name : std::string());
}

// Returns 1 after OK, 0 after Cancel and -1 when the template is missing. *made is written only on
// 1 and points to the model's own entry. When both edited and copied are given, edited wins.
int runTotalDialog(QWidget* parent, CKzDoc& doc, CKzComposite& model, EditorSettings& settings, FieldEntry* edited,
                   const FieldEntry* copied, FieldEntry** made, int totalled) {
    TotalDialog dialog(parent, doc, model, settings, edited, copied, totalled);
    const int result = dialog.exec();
    if (result == 1 && made) *made = dialog.made();
    return result;
}

}  // namespace kz::fields
