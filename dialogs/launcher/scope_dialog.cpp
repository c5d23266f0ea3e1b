// The Scope dialog's widgets.
#include "dialogs/launcher/scope_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/launcher/destination.h"
#include "dialogs/launcher/launcher_form.h"
#include "dialogs/launcher/scope_model.h"

namespace kz::launcher {

// Fills the form from the item and from the scope saved in the report; the item changes only when
// storeScope accepts the values on OK. Returns false when there is no current item, the form does
// not load or the dialog is rejected.
bool runScopeDialog(QWidget* owner, ReportSet& set, const SavedReportSettings& saved) {
    ReportItem* item = set.current();
    if (item == nullptr) return false;
    std::unique_ptr<QDialog> form = loadLauncherForm("frmScope", owner);
    if (!form) return false;
    QDialog* d = form.get();
    auto* usage = control<QComboBox>(d, "cboScopeUsage");
    auto* low = control<QLineEdit>(d, "txtRI_LOSCOPE");
    auto* high = control<QLineEdit>(d, "txtRI_HISCOPE");
    // A combo box without a selection has index -1, which is passed to the scope model as no value
    // so that it never indexes the entries.
    const auto selected = [=]() -> std::optional<int> {
        return usage->currentIndex() < 0 ? std::nullopt : std::optional<int>(usage->currentIndex());
    };
    const auto enableControls = [=] {
        const bool on = scopeBoxesEnabled(selected());
        // The casts give the braced list one element type; without them the loop could not deduce
        // it from line edits and labels.
        for (QWidget* w : {static_cast<QWidget*>(low), static_cast<QWidget*>(high),
                           static_cast<QWidget*>(control<QLabel>(d, "lblScopeFrom")),
                           static_cast<QWidget*>(control<QLabel>(d, "lblScopeTo"))})
            w->setEnabled(on);
    };
    for (const UsageEntry& e : scopeUsageEntries())
        usage->addItem(qt(e.caption), QVariant(static_cast<int>(static_cast<unsigned char>(e.letter))));
    // An item with an unknown usage letter leaves the box without a selection, and OK then refuses
    // until the dialog is opened again and an entry chosen.
    usage->setCurrentIndex(scopeUsageIndex(item->RI_SCOPE).value_or(-1));
    QObject::connect(usage, &QComboBox::currentIndexChanged, d, enableControls);
    // The signal was connected after the first selection was made, so the boxes have to be brought
    // in line once by hand.
    enableControls();
    const auto [savedLow, savedHigh] = savedScopeDisplay(saved.LowScope, saved.HighScope, saved.MasterIndex);
    control<QLineEdit>(d, "txtReportLoScope")->setText(qt(savedLow));
    control<QLineEdit>(d, "txtReportHiScope")->setText(qt(savedHigh));
    low->setText(qt(trimmedText(item->RI_LOSCOPE)));
    high->setText(qt(trimmedText(item->RI_HISCOPE)));
    QObject::connect(control<QPushButton>(d, "cmdOK"), &QPushButton::clicked, d, [=, &set] {
        if (!storeScope(*item, selected(), std8(low->text()), std8(high->text()))) {
            // Nothing is stored without a usage; the dialog closes as cancelled.
            launcherBox(kMsgWarning, kNoScopeUsageMessage, kLauncherCaption);
            d->reject();
            return;
        }
        set.Changed = true;
        d->accept();
    });
    QObject::connect(control<QPushButton>(d, "cmdCancel"), &QPushButton::clicked, d, &QDialog::reject);
    return d->exec() == QDialog::Accepted;
}

}  // namespace kz::launcher
