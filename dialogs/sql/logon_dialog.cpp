/*
 * Asks the user for the name and password of a data source and hands them to the connection layer.
 * That layer knows only the LogonPrompt interface, and logonDialogPrompt supplies an
 * implementation which opens the dialog over the active window.
 */
#include "dialogs/sql/logon_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <memory>

#include "dialogs/fields/dialog_items.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"
#include "platform/ui/window_services.h"

namespace kz::sqldlg {

namespace {

using fields::item;
using fields::onClick;

class LogonDialogPrompt : public sql::LogonPrompt {
public:
    bool askLogon(const std::string& dataSource, const std::string& message, std::string& user,
                  sql::SecretText& password) override {
        return runLogonDialog(QApplication::activeWindow(), dataSource, message, user, password);
    }
    bool asks() const override { return true; }
};

}  // namespace

bool runLogonDialog(QWidget* owner, const std::string& dataSource, const std::string& message, std::string& user,
                    sql::SecretText& password) {
    std::unique_ptr<QDialog> dialog = ui::loadDialogTemplate("DLogon", owner);
    // Without the template nothing is asked, and the caller gets the same false as after Cancel.
    if (!dialog) return false;
    QDialog* d = dialog.get();
    item<QLabel>(d, 202)->setText(ui::toQt(dataSource));
    item<QLabel>(d, 203)->setText(ui::toQt(message));
    auto* userEdit = item<QLineEdit>(d, 200);
    auto* passwordEdit = item<QLineEdit>(d, 201);
    userEdit->setText(ui::toQt(user));
    // The password is what is missing when the user is known.
    if (user.empty()) {
        userEdit->setFocus();
    } else {
        passwordEdit->setFocus();
    }
    bool accepted = false;
    // The handler may capture accepted by reference because exec keeps this function running until
    // the dialog closes.
    onClick(d, fields::kIdOk, d, [&] {
        accepted = true;
        d->accept();
    });
    onClick(d, fields::kIdCancel, d, [d] { d->reject(); });
    d->adjustSize();
    if (owner) ui::centerOnFrame(d, owner);
    d->exec();
    // Only OK writes to user and password, so Cancel leaves both as the caller passed them.
    if (accepted) {
        user = ui::fromQt(userEdit->text());
        password.set(ui::fromQt(passwordEdit->text()));
    }
    // The typed password stays in no widget.
    passwordEdit->clear();
    return accepted;
}

sql::LogonPrompt& logonDialogPrompt() {
    // One prompt, built on first use, serves every caller; it must not be deleted.
    static LogonDialogPrompt prompt;
    return prompt;
}

}  // namespace kz::sqldlg
