// The launcher's File Settings dialog's widgets.
#include "dialogs/launcher/launcher_settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include "dialogs/launcher/launcher_form.h"
#include "dialogs/launcher/launcher_settings_model.h"
#include "platform/dialogs/file_dialog.h"

namespace kz::launcher {

// Fills a modal form from the launcher settings, lets the user edit the boxes, and writes them
// back only when OK goes through. Between clicks the boxes themselves hold the state: OK gathers
// them into a fresh FileSettingsForm, has checkFileSettings judge it, and then either leaves the
// dialog open or calls storeFileSettings and accepts. The click handlers refer to settings, set
// and access by reference, and exec keeps this call running while they can fire.
bool runLauncherSettingsDialog(QWidget* owner, LauncherSettings& settings, ReportSet& set, ItemReportAccess& access) {
    std::unique_ptr<QDialog> form = loadLauncherForm("frmFileSettings", owner);
    if (!form) return false;
    QDialog* d = form.get();
    // The order is that of FileSettingsForm::folders and of the cmdSelectFolder_0 to _3 buttons;
    // the index alone ties box, button and stored path together, so all three must change
    // together.
    static const char* const folderBoxes[] = {"txtReportSetPath", "txtLibraryPath", "txtDataPath", "txtExportPath"};
    std::array<QLineEdit*, 4> folders{};
    for (int i = 0; i < 4; ++i) folders[static_cast<std::size_t>(i)] = control<QLineEdit>(d, folderBoxes[i]);
    auto* dataSource = control<QLineEdit>(d, "txtDataSource");
    auto* indexType = control<QComboBox>(d, "cboIndexType");
    auto* logViewer = control<QLineEdit>(d, "txtLogViewer");
    auto* autoPurge = control<QCheckBox>(d, "chkAutoPurgeLog");
    auto* limit = control<QLineEdit>(d, "txtAutoPurgeLimit");
    auto* downTo = control<QLineEdit>(d, "txtAutoPurgeDownTo");

    const FileSettingsForm start = fileSettingsFormOf(settings);
    for (std::size_t i = 0; i < 4; ++i) folders[i]->setText(qt(start.folders[i]));
    dataSource->setText(qt(start.dataSource));
    for (std::size_t i = 0; i < kIndexTypes.size(); ++i)
        indexType->addItem(qt(kIndexTypes[i]), QVariant(static_cast<int>(i) + 1));
    // Typed as typed: a name in lower case stays so (and leaves the code).
    indexType->setCompleter(nullptr);
    // Set after the list is filled, since adding the first entry to an empty combo box selects it.
    // Going through the edit text also shows a stored type that is not among the listed names.
    indexType->setEditText(qt(start.indexType));
    logViewer->setText(qt(start.logViewer));
    autoPurge->setChecked(start.autoPurge);
    limit->setText(qt(start.purgeLimit));
    downTo->setText(qt(start.purgeDownTo));

    for (int i = 0; i < 4; ++i) {
        auto* button = control<QPushButton>(d, ("cmdSelectFolder_" + std::to_string(i)).c_str());
        QLineEdit* box = folders[static_cast<std::size_t>(i)];
        QObject::connect(button, &QPushButton::clicked, d, [box] {
            // The browser starts from the folder now in the box; a cancelled or empty choice
            // leaves the box alone.
            if (const auto chosen = browseForFolder("Select folder", std8(box->text())); chosen && !chosen->empty())
                box->setText(qt(*chosen));
        });
    }
    QObject::connect(control<QPushButton>(d, "cmdDataSource"), &QPushButton::clicked, d, [=, &set, &access] {
        // Asked at each click, because the chooser works on an item's report and there may be no
        // current item.
        ReportItem* item = set.current();
        if (item == nullptr) {
            launcherBox(kMsgInformation,
                        "You must have a report selected before using this tool to select a default data source.",
                        kLauncherCaption);
            return;
        }
        const ReportAnswer answer = access.chooseDataSource(*item);
        // An error does not end the handler: the answer can carry both an error and a chosen name,
        // and the name is still taken.
        if (!answer.error.empty())
            launcherBox(kMsgInformation | kMsgNoIcon, answer.error + "\rcmdDataSource", kLauncherCaption);
        takeChosen(dataSource, answer.text);
    });
    QObject::connect(control<QPushButton>(d, "cmdOK"), &QPushButton::clicked, d, [=, &settings] {
        FileSettingsForm f;
        for (std::size_t i = 0; i < 4; ++i) f.folders[i] = std8(folders[i]->text());
        f.dataSource = std8(dataSource->text());
        f.indexType = std8(indexType->currentText());
        f.logViewer = std8(logViewer->text());
        f.autoPurge = autoPurge->isChecked();
        f.purgeLimit = std8(limit->text());
        f.purgeDownTo = std8(downTo->text());
        // The error_code form of exists does not throw; a path that cannot be examined counts as
        // missing and leads to the question below.
        const FileSettingsCheck check = checkFileSettings(f, [](const std::string& path) {
            std::error_code ec;
            return std::filesystem::exists(path, ec);
        });
        // The check trimmed f's folders in place, so the boxes are brought in line with it even
        // when the dialog stays open.
        for (std::size_t i = 0; i < 4; ++i) folders[i]->setText(qt(f.folders[i]));
        using Step = FileSettingsCheck::Step;
        switch (check.step) {
        case Step::LimitNotNumber:
            launcherBox(kMsgInformation | kMsgNoIcon, "Numeric value required.", "File Settings");
            limit->setFocus();
            return;
        case Step::DownToNotNumber:
            launcherBox(kMsgInformation | kMsgNoIcon, "Numeric value required.", "File Settings");
            downTo->setFocus();
            return;
        case Step::OutOfRange: launcherBox(kMsgWarning, "Overflow", "Program Error"); return;
        case Step::DownToNotSmaller:
            launcherBox(kMsgInformation, "Purge size must be less than log file size.", "File Settings");
            limit->setFocus();
            return;
        case Step::MissingFolder:
            // Only Yes goes on to the store; any other answer returns to the box of the missing
            // folder, whose index check.folder also picks the question's wording.
            if (launcherBox(kMsgQuestionYes, missingFolderQuestion(check.folder), "File Settings", kMsgInformation) !=
                kIdYes) {
                folders[static_cast<std::size_t>(check.folder)]->setFocus();
                return;
            }
            break;
        case Step::Store: break;
        }
        // Reached when the checks passed or the user accepted a missing folder; the earlier
        // returns leave the settings as they were.
        storeFileSettings(f, settings);
        d->accept();
    });
    QObject::connect(control<QPushButton>(d, "cmdCancel"), &QPushButton::clicked, d, &QDialog::reject);
    return d->exec() == QDialog::Accepted;
}

}  // namespace kz::launcher
