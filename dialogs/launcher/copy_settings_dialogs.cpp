// The Copy Scope and Copy Parameters dialogs' widgets.
#include "dialogs/launcher/copy_settings_dialogs.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "dialogs/launcher/copy_settings.h"
#include "dialogs/launcher/launcher_form.h"

namespace kz::launcher {

// Runs the two copy dialogs: each loads its form, wires the buttons and blocks in exec until the
// dialog is accepted or rejected. The button handlers read the widgets, hand the work to the copy
// functions and show the message these answer. The set is changed directly from the handlers, so
// there is nothing left to store once exec returns. Both return false at once when the set has no
// current item or the form can't be loaded.
bool runCopyScopeDialog(QWidget* owner, ReportSet& set, const SavedReportSettings& saved, ItemReportAccess& access) {
    ReportItem* item = set.current();
    if (item == nullptr) return false;
    std::unique_ptr<QDialog> form = loadLauncherForm("frmCopyScope", owner);
    if (!form) return false;
    QDialog* d = form.get();
    control<QLineEdit>(d, "txtLowFrom")->setText(qt(item->RI_LOSCOPE));
    control<QLineEdit>(d, "txtHighFrom")->setText(qt(item->RI_HISCOPE));
    control<QRadioButton>(d, "optCopyByIndex")->setChecked(true);
    const auto text = [d](const char* name) { return std8(control<QLineEdit>(d, name)->text()); };
    // The handlers hold the set by reference and d as a plain pointer; both outlive them, since
    // the clicks arrive while exec below is still running.
    QObject::connect(control<QPushButton>(d, "cmdReplace"), &QPushButton::clicked, d, [=, &set] {
        const std::string message =
            replaceScopeValues(set, text("txtLowFrom"), text("txtLowTo"), text("txtHighFrom"), text("txtHighTo"));
        launcherBox(kMsgInformation, message, kLauncherCaption);
        d->accept();
    });
    QObject::connect(control<QPushButton>(d, "cmdCopy"), &QPushButton::clicked, d, [=, &set, &saved, &access] {
        // All Xbase items is the choice that remains when neither of the two tested buttons is
        // checked.
        ScopeCopyTarget target = ScopeCopyTarget::AllXbase;
        if (control<QRadioButton>(d, "optCopyByIndex")->isChecked()) target = ScopeCopyTarget::SameMasterIndex;
        if (control<QRadioButton>(d, "optCopyByOverride")->isChecked()) target = ScopeCopyTarget::OverrideUsage;
        const CopyOutcome outcome = copyScope(set, target, saved.MasterIndex, access);
        launcherBox(kMsgInformation, outcome.message, kLauncherCaption);
        // A refused copy leaves the dialog open, so that another target can be chosen after the
        // message.
        if (outcome.done) d->accept();
    });
    // Esc cancels: the form gives Cancel no key and marks Copy, which would
    // copy on Esc.
    QObject::connect(control<QPushButton>(d, "cmdCancel"), &QPushButton::clicked, d, &QDialog::reject);
    return d->exec() == QDialog::Accepted;
}

bool runCopyParametersDialog(QWidget* owner, ReportSet& set) {
    if (set.current() == nullptr) return false;
    std::unique_ptr<QDialog> form = loadLauncherForm("frmCopyParameters", owner);
    if (!form) return false;
    QDialog* d = form.get();
    control<QRadioButton>(d, "optCopyDefined")->setChecked(true);
    QObject::connect(control<QPushButton>(d, "cmdCopy"), &QPushButton::clicked, d, [=, &set] {
        // Only this button is asked: whenever it is not checked, the copy is limited to items that
        // already have the parameter.
        const bool all = control<QRadioButton>(d, "optCopyAll")->isChecked();
        const std::string report =
            copyParameters(set, all ? ParameterCopyTarget::AllItems : ParameterCopyTarget::SameParameters);
        launcherBox(kMsgInformation, report, "Parameters");
        d->accept();
    });
    QObject::connect(control<QPushButton>(d, "cmdCancel"), &QPushButton::clicked, d, &QDialog::reject);
    return d->exec() == QDialog::Accepted;
}

}  // namespace kz::launcher
