#include "dialogs/fields/auto_total_dialog.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include "dialogs/fields/auto_total.h"
#include "dialogs/fields/dialog_items.h"
#include "dialogs/fields/qt_calc_prompts.h"
#include "dialogs/fields/total_definition.h"
#include "dialogs/fields/total_dialog.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "platform/ui/text.h"

namespace kz::fields {

namespace {

constexpr int kHelpContext = 1086;

}  // namespace

int runAutoTotalDialog(QWidget* owner, CKzDoc& doc, CKzComposite& model, EditorSettings& settings, LayoutHost& layout) {
    const std::vector<int> sources = layout.selectedFields();
    std::unique_ptr<QDialog> dialog = sources.empty() ? nullptr : ui::loadDialogTemplate("DAutoTot", owner);
    if (!dialog) return -1;
    QDialog* d = dialog.get();
    QtCalcPrompts prompts(d);

    // Sum and the kinds like it only when every selected field can be summed.
    bool summable = true;
    for (int source : sources)
        if (const FieldEntry* f = model.GetFieldEntry(source); !f || !isTotalSource(*f, kSum, nullptr))
            summable = false;
    for (int k : {kSum, kAverage, kStdDeviation, kVariance}) item<QWidget>(d, kIdFirstKind + k)->setEnabled(summable);
    item<QRadioButton>(d, kIdFirstKind)->setChecked(true);  // Count

    // One field: its total's default name, which the user may change;
    // several: every total gets a default name.
    auto* name = item<QLineEdit>(d, kIdTotalName);
    name->setMaxLength(10);
    if (sources.size() == 1) {
        DefaultTotalNames names = DefaultTotalNames::of(model);
        name->setText(ui::toQt(DefaultTotalNames::name(names.next())));
    } else {
        name->setEnabled(false);
        item<QWidget>(d, kIdTotalNameLabel)->setEnabled(false);
    }
    // The totals are of the selected fields, shown in the Field list; their
    // accumulation and processing are the defaults.
    auto* fields = item<QListWidget>(d, kIdTotalFields);
    for (int source : sources)
        if (const FieldEntry* f = model.GetFieldEntry(source)) fields->addItem(ui::toQt("  " + f->name));
    fields->setEnabled(false);
    item<QWidget>(d, kIdOptions)->setEnabled(false);
    d->findChild<QWidget*>("optionsPanel")->hide();
    auto* reset = item<QListWidget>(d, kIdTotalReset);
    fillResetList(reset, doc, model, kLevelGrand, true);
    if (settings.coloredTotals) colourResetLines(reset, true, false);

    std::string condition;
    onClick(d, kIdCondition, d, [&] {
        std::string text = condition;
        if (runCalcEditor(d, model, EditorMode::TotalCondition, settings, nullptr, &text) == 1) {
            condition = text;
            item<QLabel>(d, kIdConditionText)->setText(ui::toQt(condition));
        }
    });
    onClick(d, kIdOk, d, [&] {
        AutoTotalChoice choice;
        for (int k = kCount; k <= kVariance; ++k)
            if (item<QRadioButton>(d, kIdFirstKind + k)->isChecked()) choice.kind = k;
        choice.resetLevel = resetLevelOfLine(reset->currentRow(), true);
        choice.name = sources.size() == 1 ? ui::fromQt(name->text()) : std::string();
        choice.condition = condition;
        std::vector<int> made;
        if (!makeAutoTotals(model, sources, choice, prompts, made)) return;
        std::vector<std::pair<int, int>> placed;
        for (std::size_t i = 0; i < made.size(); ++i) placed.emplace_back(made[i], sources[i]);
        // Without a line of the band the totals stay defined, off the layout.
        layout.placeTotals(bandOfResetLevel(choice.resetLevel), placed);
        doc.modified = true;
        d->accept();
    });
    connectCloseAndHelp(d, kHelpContext);
    d->adjustSize();
    return d->exec() == QDialog::Accepted ? 1 : 0;
}

}  // namespace kz::fields
