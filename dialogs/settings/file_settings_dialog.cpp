/*
 * Edits a working copy of the file settings in a modal dialog and hands it back only after OK. Two
 * tables pair the folder fields and the extension boxes with strings in that copy; the same tables
 * fill the controls, read them back and show the folders again after the check. OK reads the
 * controls, has the folders checked and asks before it accepts missing ones. Until the dialog has
 * been accepted, the caller's settings stay as they were.
 */
#include "dialogs/settings/file_settings_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <memory>

#include "dialogs/fields/dialog_items.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"

namespace kz::settings {

namespace {

using fields::item;
using fields::onClick;

constexpr int kIdData = 1120, kIdImage = 1121, kIdReport = 1122, kIdIndexExt = 1123, kIdTextExt = 1124;
constexpr int kIdImageExt = 1125, kIdTemplate = 1126;
constexpr int kIdBrowseData = 1129, kIdBrowseReport = 1130, kIdBrowseImage = 1131, kIdBrowseTemplate = 1132;
constexpr unsigned kStrIndexExtensions = 47, kStrTextExtensions = 193, kStrImageExtensions = 170;
constexpr int kHelpFileSettings = 1060;

}  // namespace

bool runFileSettingsDialog(QWidget* owner, FileSettings& settings, const BrowseStarts& starts,
                           const std::function<bool(const std::string&)>& isDirectory, bool sql) {
    std::unique_ptr<QDialog> d = ui::loadDialogTemplate("134", owner);
    if (!d) return false;
    QDialog* raw = d.get();
    FileSettings work = settings;
    // The table rows point into work, so writing through a row changes the copy. work must outlive
    // the lambdas that use the tables, which it does because exec() returns before this function
    // ends.
    const std::pair<int, std::string*> folders[] = {{kIdData, &work.dataDir},
                                                    {kIdReport, &work.libDir},
                                                    {kIdImage, &work.imgDir},
                                                    {kIdTemplate, &work.templateDir}};
    const std::tuple<int, unsigned, std::string*> extensions[] = {{kIdIndexExt, kStrIndexExtensions, &work.indExt},
                                                                  {kIdTextExt, kStrTextExtensions, &work.memExt},
                                                                  {kIdImageExt, kStrImageExtensions, &work.imgExt}};
    for (const auto& [id, text] : folders) item<QLineEdit>(raw, id)->setText(ui::toQt(*text));
    for (const auto& [id, list, text] : extensions) {
        auto* box = item<QComboBox>(raw, id);
        for (const std::string& piece : FillExtensionList(messageText(list))) box->addItem(ui::toQt(piece));
        // Set after the entries: the first item added to an empty box becomes its current one and
        // would replace this text.
        box->setEditText(ui::toQt(*text));
        if (QLineEdit* edit = box->lineEdit()) edit->setMaxLength(3);
    }
    // The image extension is kept but not offered.
    item<QComboBox>(raw, kIdImageExt)->hide();
    // This label is found by object name; 1125 in it is kIdImageExt.
    if (QWidget* label = raw->findChild<QWidget*>(QStringLiteral("label1125"))) label->hide();
    // The SQL edition reads no table files: no data folder, no index.
    if (sql)
        for (int id : {kIdData, kIdBrowseData, kIdIndexExt})
            if (QWidget* w = ui::dialogItem(raw, id)) {
                // Hidden, not removed: read() still finds the control and takes its text back into
                // work.
                w->hide();
                for (QLabel* label : raw->findChildren<QLabel*>())
                    if (label->buddy() == w) label->hide();
            }
    const auto read = [&] {
        for (const auto& [id, text] : folders) *text = ui::fromQt(item<QLineEdit>(raw, id)->text());
        for (const auto& [id, list, text] : extensions) *text = ui::fromQt(item<QComboBox>(raw, id)->currentText());
        exchangeFileSettings(work);
    };

    // Browse: from the field, else the setting, else the folder the kind
    // of file is most likely near.
    const auto browse = [&](int button, int field, const std::string& stored, const std::string& fallback) {
        // button, field and fallback are copied, as browse() has returned long before a click.
        // stored stays a reference to the caller's setting, so the default is the value from
        // before the dialog, not what was typed since.
        onClick(raw, button, raw, [=, &stored] {
            auto* edit = item<QLineEdit>(raw, field);
            DirectoryFieldRequest request;
            request.fieldText = ui::fromQt(edit->text());
            request.storedDefault = stored.empty() ? fallback : stored;
            // The button's id is also the number of its title text: 1129 for the data folder.
            request.title = messageText(static_cast<unsigned>(button));
            if (const std::optional<std::string> chosen = browseForDirectoryField(request))
                edit->setText(ui::toQt(*chosen));
        });
    };
    browse(kIdBrowseData, kIdData, settings.dataDir, starts.reportFolder);
    browse(kIdBrowseReport, kIdReport, settings.libDir, starts.reportFolder);
    // With a data folder set, images start there, otherwise in the report's folder. The choice is
    // made once, here, so a data folder typed later does not alter it.
    browse(kIdBrowseImage, kIdImage, settings.imgDir,
           settings.dataDir.empty() ? starts.reportFolder : settings.dataDir);
    browse(kIdBrowseTemplate, kIdTemplate, settings.templateDir, starts.reportFolder);

    onClick(raw, fields::kIdOk, raw, [&, raw] {
        read();
        const std::vector<unsigned> missing = CheckFolders(work, isDirectory, sql);
        // Shows the folders as work now holds them, so a user who is kept in the dialog sees the
        // values that OK would store.
        for (const auto& [id, text] : folders) item<QLineEdit>(raw, id)->setText(ui::toQt(*text));
        if (!missing.empty()) {
            std::string lines;
            // One message to a line: two missing folders give two texts with a single break
            // between them.
            for (unsigned id : missing) lines += (lines.empty() ? "" : "\r\n") + messageText(id);
            QApplication::beep();
            // Cancel leaves before accept(). Another answer goes on and keeps the missing folders
            // in the settings.
            if (showMessage(kMsgOkCancel, lines) == kIdCancel) return;
        }
        raw->accept();
    });
    fields::connectCloseAndHelp(raw, kHelpFileSettings);
    if (d->exec() != QDialog::Accepted) return false;
    settings = work;
    return true;
}

}  // namespace kz::settings
