// The Data Source dialog's widgets.
#include "dialogs/launcher/data_source_dialog.h"

#include <QLineEdit>
#include <QPushButton>

#include "dialogs/launcher/launcher_form.h"

namespace kz::launcher {

// Lets the user edit the data source, user name and password of the set's current item, with the
// report's saved data source shown beside them. The boxes are filled from the item and work as a
// buffer: choosing and clearing change the boxes, and OK alone writes them back to the item's
// three fields.
bool runDataSourceDialog(QWidget* owner, ReportSet& set, const SavedReportSettings& saved, ItemReportAccess& access) {
    ReportItem* item = set.current();
    if (item == nullptr) return false;
    std::unique_ptr<QDialog> form = loadLauncherForm("frmDataSource", owner);
    if (!form) return false;
    QDialog* d = form.get();
    auto* dataSource = control<QLineEdit>(d, "txtDataSource");
    auto* user = control<QLineEdit>(d, "txtUserName");
    auto* password = control<QLineEdit>(d, "txtPassword");
    control<QLineEdit>(d, "txtSavedDataSource")->setText(qt(saved.DataSource));
    dataSource->setText(qt(item->DataSource));
    user->setText(qt(item->UserName));
    password->setText(qt(item->Password));
    // The item is captured as a pointer into the set, so the set's items must not be moved or
    // removed while the dialog runs.
    QObject::connect(control<QPushButton>(d, "cmdDataSource"), &QPushButton::clicked, d, [=, &set, &access] {
        const ReportAnswer answer = access.chooseDataSource(*item);
        if (!answer.error.empty())
            launcherBox(kMsgInformation | kMsgNoIcon, answer.error + "\rcmdDataSource", kLauncherCaption);
        takeChosen(dataSource, answer.text);
        set.Changed = true;
    });
    // Clears the boxes only; the item keeps its values until OK, and Cancel still brings them
    // back.
    QObject::connect(control<QPushButton>(d, "cmdClear"), &QPushButton::clicked, d, [=] {
        dataSource->clear();
        user->clear();
        password->clear();
    });
    QObject::connect(control<QPushButton>(d, "cmdOK"), &QPushButton::clicked, d, [=, &set] {
        item->DataSource = std8(dataSource->text());
        item->UserName = std8(user->text());
        item->Password = std8(password->text());
        set.Changed = true;
        d->accept();
    });
    QObject::connect(control<QPushButton>(d, "cmdCancel"), &QPushButton::clicked, d, &QDialog::reject);
    return d->exec() == QDialog::Accepted;
}

}  // namespace kz::launcher
