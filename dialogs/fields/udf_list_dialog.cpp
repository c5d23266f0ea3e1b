/*
 * Shows the model's functions in a list and runs New, Edit and Delete on them. The list widget
 * holds only text, so selected() finds the entry again from the current line each time. Each
 * command opens a UdfLibraryUpdate first and stops with its message if that fails; after a
 * successful change it marks the document modified and refills the list. Without a template only
 * exec() may be used, since the other methods need the dialog's controls.
 */
#include "dialogs/fields/udf_list_dialog.h"

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "dialogs/fields/dialog_items.h"
#include "dialogs/fields/qt_calc_prompts.h"
#include "dialogs/fields/udf_list.h"
#include "document/kz_doc.h"
#include "expr/definitions/udf.h"
#include "expr/run/interpreter_model.h"
#include "platform/ui/text.h"

namespace kz::fields {

namespace {

constexpr int kHelpContext = 1012;

}  // namespace

UdfListDialog::UdfListDialog(QWidget* parent, CKzDoc& doc, CKzComposite& model, EditorSettings& settings)
    : doc_(doc), model_(model), settings_(settings), dialog_(ui::loadDialogTemplate("DEdFldUDF", parent)) {
    if (!dialog_) return;
    QDialog* d = dialog_.get();
    list_ = item<QListWidget>(d, kIdList);
    // This runs before currentRowChanged is connected, so the first button states come from the
    // update() call inside refill, not from the signal.
    refill({});
    connectCloseAndHelp(d, kHelpContext);
    onClick(d, kIdNew, this, [this] { newFunction(); });
    onClick(d, kIdEdit, this, [this] { editFunction(); });
    onClick(d, kIdDelete, this, [this] { deleteFunction(); });
    QObject::connect(list_, &QListWidget::currentRowChanged, this, &UdfListDialog::update);
    QObject::connect(list_, &QListWidget::itemDoubleClicked, this, &UdfListDialog::editFunction);
    // With no function yet, the editor opens for a new one at once.
    if (list_->count() == 0) QTimer::singleShot(0, this, &UdfListDialog::newFunction);
}

UdfListDialog::~UdfListDialog() = default;

int UdfListDialog::exec() { return dialog_ ? dialog_->exec() : -1; }

expr::UdfEntry* UdfListDialog::selected() const {
    QListWidgetItem* it = list_->currentItem();
    // An empty list has no current item, so the result is null; udfEditable and udfDefinitionText
    // both accept that.
    return it ? udfOfLine(expr::modelUdfs(model_), ui::fromQt(it->text())) : nullptr;
}

void UdfListDialog::refill(const std::string& select) {
    const std::vector<std::string> lines = udfLines(expr::modelUdfs(model_));
    list_->clear();
    for (const auto& line : lines) list_->addItem(ui::toQt(line));
    // For an empty list the row is -1, which leaves nothing selected.
    list_->setCurrentRow(udfLineFor(lines, select));
    update();
}

void UdfListDialog::update() {
    QDialog* d = dialog_.get();
    const expr::UdfEntry* f = selected();
    item<QWidget>(d, kIdEdit)->setEnabled(udfEditable(f));
    item<QWidget>(d, kIdDelete)->setEnabled(udfEditable(f));
    item<QLabel>(d, kIdText)->setText(ui::toQt(udfDefinitionText(f)));
    auto* close = item<QPushButton>(d, kIdCancel);
    close->setDefault(true);
    if (list_->count() == 0) close->setFocus();
}

void UdfListDialog::openEditor(expr::UdfEntry* edited) {
    // The name is copied before the editor runs, because the editor works on the entry itself and
    // may change it.
    const std::string keep = edited ? edited->name : std::string();
    expr::UdfEntry* made = nullptr;
    int result = 0;
    {
        // The inner block ends the library update before the list is refilled. An early return on
        // error ends it too, but leaves the list and the modified flag alone.
        UdfLibraryUpdate update(model_, doc_.Functions());
        if (!update.error().empty()) {
            QtCalcPrompts(dialog_.get()).error(update.error());
            return;
        }
        result = runUdfEditor(dialog_.get(), model_, settings_, edited, &made);
    }
    if (result == 1) {
        doc_.modified = true;
        refill(made ? made->name : keep);
    }
    list_->setFocus();
}

void UdfListDialog::newFunction() { openEditor(nullptr); }

void UdfListDialog::editFunction() {
    // A double click arrives here even while the Edit button is disabled, so the read-only check
    // is repeated.
    if (expr::UdfEntry* f = selected(); udfEditable(f)) openEditor(f);
}

void UdfListDialog::deleteFunction() {
    expr::UdfEntry* f = selected();
    if (!udfEditable(f)) return;
    QtCalcPrompts prompts(dialog_.get());
    // Declared after prompts and kept to the end of the method, so the library stays open while
    // deleteUdf asks its question and applies the change.
    UdfLibraryUpdate update(model_, doc_.Functions());
    if (!update.error().empty()) {
        prompts.error(update.error());
        return;
    }
    if (deleteUdf(model_, *f, prompts) == UdfDeleteResult::Deleted) {
        doc_.modified = true;
        refill({});
    }
}

}  // namespace kz::fields
