/*
 * Runs three modal dialogs, each built from a named template whose controls are found by number. A
 * function loads the template, fills the controls from the current settings, connects the handlers
 * and then blocks in exec, so the handlers may hold references to its locals. Settings are changed
 * only in an OK handler; leaving a dialog in another way keeps them as they were. A template that
 * cannot be loaded gives false, the same answer as a cancelled dialog.
 */
#include "dialogs/sql/sql_preference_dialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <memory>
#include <string>

#include "dialogs/fields/dialog_items.h"
#include "dialogs/sql/sql_dialog_strings.h"
#include "dialogs/sql/sql_preferences.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"
#include "platform/ui/window_services.h"
#include "run/pass/report_read_fields.h"
#include "services/settings_file.h"
#include "sql/sql_session.h"
#include "sql/sql_tables.h"

namespace kz::sqldlg {

namespace {

using fields::item;
using fields::onClick;

constexpr int kHelpPrefs = 1077;
constexpr int kHelpLimit = 1078;

// The size is settled first, because centring depends on the dialog's final width and height.
void centred(QDialog* d, QWidget* owner) {
    d->adjustSize();
    if (owner) ui::centerOnFrame(d, owner);
}

// The first entry that begins with the name (case ignored), else -1.
int entryBeginningWith(const QComboBox* box, const std::string& name) {
    // An empty prefix would match the first entry, so an empty name is answered here as no entry.
    if (name.empty()) return -1;
    return box->findText(ui::toQt(name), Qt::MatchStartsWith);
}

}  // namespace

bool runDataSourcePrefs(QWidget* owner, const sql::SqlSession& session, const SettingsFile& ini) {
    std::unique_ptr<QDialog> dialog = ui::loadDialogTemplate("DLogPrefs", owner);
    if (!dialog) return false;
    QDialog* d = dialog.get();
    DataSourcePrefs prefs = readDataSourcePrefs(ini);
    auto* sources = item<QComboBox>(d, 202);
    for (const std::string& n : session.dataSourceNames()) sources->addItem(ui::toQt(n));
    // Sorting comes before an entry is selected, since the index looked up below is a position in
    // the sorted list.
    sources->model()->sort(0);
    auto* ok = item<QPushButton>(d, fields::kIdOk);
    // The lookup goes by prefix because the stored name is cut to 31 characters: a data source
    // with a 40-character name is still found by its first 31.
    sources->setCurrentIndex(prefs.newReportAlwaysUseSameDs ? entryBeginningWith(sources, prefs.defaultDataSource)
                                                            : -1);
    item<QRadioButton>(d, prefs.newReportAlwaysUseSameDs ? 201 : 200)->setChecked(true);
    item<QRadioButton>(d, prefs.readReportAlwaysUseSameDs ? 204 : 203)->setChecked(true);
    // setChecked does not emit clicked, so the handlers below have not run yet and the opening
    // state of the list and of OK is set by hand.
    sources->setEnabled(prefs.newReportAlwaysUseSameDs);
    // OK is refused only when a fixed data source is asked for and there is none to pick.
    ok->setEnabled(!(prefs.newReportAlwaysUseSameDs && sources->count() == 0));

    QObject::connect(item<QRadioButton>(d, 200), &QRadioButton::clicked, d, [sources, ok] {
        sources->setCurrentIndex(-1);
        sources->setEnabled(false);
        ok->setEnabled(true);
    });
    QObject::connect(item<QRadioButton>(d, 201), &QRadioButton::clicked, d, [sources, ok, &prefs] {
        // prefs keeps the stored name until OK, so switching to button 200, which clears the
        // selection, and back to 201 selects the stored default again.
        if (sources->currentIndex() < 0) sources->setCurrentIndex(entryBeginningWith(sources, prefs.defaultDataSource));
        ok->setEnabled(sources->count() > 0);
        sources->setEnabled(true);
    });
    // activated comes only from a choice by the user, not from the setCurrentIndex calls above.
    QObject::connect(sources, &QComboBox::activated, d, [ok] { ok->setEnabled(true); });
    bool accepted = false;
    onClick(d, fields::kIdOk, d, [&] {
        prefs.newReportAlwaysUseSameDs = item<QRadioButton>(d, 201)->isChecked();
        prefs.readReportAlwaysUseSameDs = item<QRadioButton>(d, 204)->isChecked();
        prefs.defaultDataSource = ui::fromQt(sources->currentText()).substr(0, 31);
        writeDataSourcePrefs(ini, prefs);
        accepted = true;
        d->accept();
    });
    fields::connectCloseAndHelp(d, kHelpPrefs);
    centred(d, owner);
    d->exec();
    return accepted;
}

bool showSqlStatement(QWidget* owner, const CKzDoc& doc, CKzComposite& model) {
    // The statement is built before the dialog is loaded, so a report without one opens no window.
    const std::string text = run::statementTheRunSends(doc, model, sql::BuildMode::Display);
    if (text.empty()) return false;
    std::unique_ptr<QDialog> dialog = ui::loadDialogTemplate("DShowSQL", owner);
    if (!dialog) return false;
    QDialog* d = dialog.get();
    auto* edit = item<QPlainTextEdit>(d, 201);
    edit->setPlainText(ui::toQt(text));
    onClick(d, 200, d, [edit] {
        // copy takes only the selected text, so the whole statement is selected first.
        edit->selectAll();
        edit->copy();
    });
    onClick(d, fields::kIdOk, d, [d] { d->reject(); });
    item<QWidget>(d, fields::kIdOk)->setFocus();
    centred(d, owner);
    d->exec();
    return true;
}

bool runLimitResult(QWidget* owner, sql::SqlTables& tables, CKzDoc* doc) {
    std::unique_ptr<QDialog> dialog = ui::loadDialogTemplate("DLimitResult", owner);
    if (!dialog) return false;
    QDialog* d = dialog.get();
    const std::uint64_t before = tables.GetMaxRows();
    auto* edit = item<QLineEdit>(d, 201);
    edit->setMaxLength(28);
    // A limit of 0 means none and is shown as an empty field, not as the digit 0.
    if (before != 0) edit->setText(QString::number(before));
    item<QRadioButton>(d, before != 0 ? 202 : 200)->setChecked(true);
    edit->setEnabled(before != 0);
    if (before != 0) {
        edit->setFocus();
        edit->selectAll();
    } else {
        item<QWidget>(d, fields::kIdOk)->setFocus();
    }
    QObject::connect(item<QRadioButton>(d, 200), &QRadioButton::clicked, d, [edit] {
        // Clearing the field is what removes the limit: OK reads only the text, not the radio
        // buttons, and an empty text parses as 0.
        edit->clear();
        edit->setEnabled(false);
    });
    QObject::connect(item<QRadioButton>(d, 202), &QRadioButton::clicked, d, [edit] {
        edit->setEnabled(true);
        edit->setFocus();
    });
    bool accepted = false;
    onClick(d, fields::kIdOk, d, [&] {
        std::uint64_t rows = 0;
        switch (parseRowLimit(ui::fromQt(edit->text()), rows)) {
        case RowLimitText::NotNumeric: showMessage(kMsgError, messageText(kStrNumericRequired)); break;
        case RowLimitText::OutOfRange: showMessage(kMsgWarning, messageText(kStrInvalidNumber)); break;
        case RowLimitText::Valid:
            tables.SetMaxRows(rows);
            // Another limit gives other records: the sorted records and the
            // totals worked out before are read again.
            if (rows != before && doc) {
                // Typing the old limit again, say 500 over 500, skips this and keeps the sorted
                // records.
                doc->DiscardSortFile();
                if (CKzComposite* model = doc->RecordModel()) model->engine.preTotalsChanged = 1;
            }
            accepted = true;
            d->accept();
            return;
        }
        // Reached only after a refused text: the dialog stays open, the limit is unchanged and the
        // user can correct the entry.
        edit->setFocus();
    });
    fields::connectCloseAndHelp(d, kHelpLimit);
    centred(d, owner);
    d->exec();
    return accepted;
}

}  // namespace kz::sqldlg
