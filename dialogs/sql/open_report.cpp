#include "dialogs/sql/open_report.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <optional>

#include "dialogs/sql/open_report_choice.h"
#include "dialogs/sql/report_data_source.h"
#include "dialogs/sql/sql_preferences.h"
#include "document/doc_strings.h"
#include "document/kz_doc.h"
#include "document/library_chooser.h"
#include "model/composite.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_sink.h"
#include "platform/files/path_names.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/text.h"
#include "platform/strings/message_text.h"
#include "services/settings_file.h"
#include "sql/sql_tables.h"

namespace kz::sqldlg {

namespace {

// Opens the chosen file: a report file, or an entry of a library.
Outcome openChosen(CKzDoc& doc, const std::string& path) {
    // The name is ANSI; the file system knows the file by its UTF-8 name.
    if (const std::filesystem::path file = files::resolvePath(path); doc::isCompoundFile(file)) {
        doc.paths.set(kPathReportFile, path);
        return doc.OpenReportFile(file);
    }
    const doc::LibraryChoice choice = doc.libraryChooser->choose(doc, path);
    switch (choice.kind) {
    case doc::LibraryChoice::Kind::Entry: return doc.OpenLibraryReport(choice.library, choice.name);
    case doc::LibraryChoice::Kind::ReportFile:
        doc.paths.set(kPathReportFile, choice.name);
        return doc.OpenReportFile(files::resolvePath(choice.name));
    default: return Outcome::Declined;
    }
}

// The Open dialog (Qt's own, as the program's other file dialogs) with the
// data-source box under its file list when a choice is given: the chosen
// path, nothing on Cancel.
std::optional<std::string> askReportFile(QWidget* owner, const CKzDoc& doc, OpenReportChoice* choice) {
    QFileDialog dlg(owner, ui::toQt(messageText(kStrOpenReport)));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilters(ui::qtNameFilters(messageText(kStrSqlReportFileFilter) + "All Files (*)|*|"));
    dlg.setDefaultSuffix("KQD");
    const std::string initial(doc.paths.get(kPathReportFile));
    // The open report's folder, else the library folder.
    FileDialogRequest start;
    start.initialDirectory = doc.libraryDirectory;
    start.initialName = initial;
    if (const std::string folder = startFolder(start); !folder.empty())
        dlg.setDirectory(QString::fromStdString(files::resolvePath(folder).string()));
    if (!initial.empty()) dlg.selectFile(ui::toQt(files::fileNamePart(initial)));
    QComboBox* box = nullptr;
    if (choice) {
        auto* label = new QLabel(QStringLiteral("Data &Source:"), &dlg);
        box = new QComboBox(&dlg);
        label->setObjectName("id207");
        box->setObjectName("id206");
        label->setBuddy(box);
        if (auto* grid = qobject_cast<QGridLayout*>(dlg.layout())) {
            const int row = grid->rowCount();
            grid->addWidget(label, row, 0);
            grid->addWidget(box, row, 1, 1, -1);
        }
        // The dialog names files as the file system does.
        const auto follow = [box, choice](const QString& path) {
            const OpenReportChoice::State state = choice->fileChanged(path.toStdString());
            const QSignalBlocker quiet(box);
            box->clear();
            for (const std::string& e : state.entries) box->addItem(ui::toQt(e));
            box->setCurrentIndex(state.selected);
            box->setEnabled(state.enabled);
        };
        follow(initial.empty() ? QString() : QString::fromStdString(files::resolvePath(initial).string()));
        QObject::connect(&dlg, &QFileDialog::currentChanged, &dlg, follow);
    }
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    if (choice) choice->accepted(box->isEnabled() && box->currentIndex() >= 0 ? ui::fromQt(box->currentText()) : "");
    return files::fromNativePath(std::filesystem::path(dlg.selectedFiles().front().toStdString()));
}

}  // namespace

Outcome openSqlReport(QWidget* owner, CKzDoc& doc, const std::string& settingsFile) {
    CKzComposite* model = doc.RecordModel();
    sql::SqlTables* tables = model ? sql::SqlTables::of(*model) : nullptr;
    if (!tables) return Outcome::Failed;
    OpenReportChoice choice(tables->session().dataSourceNames());
    // Reports that always use their own data source offer no choice.
    const bool offered = !readDataSourcePrefs(SettingsFile(settingsFile)).readReportAlwaysUseSameDs;
    const std::optional<std::string> chosen = askReportFile(owner, doc, offered ? &choice : nullptr);
    if (!chosen || chosen->empty()) return Outcome::Declined;
    if (doc.SaveModified() != Outcome::Done) return Outcome::Declined;
    const std::string path = files::fromNativePath(files::resolvePath(*chosen));
    // The report's records name its data source: the one chosen is read in
    // its place, for this opening only.
    ReportDataSource stored;
    const std::string& replacement = choice.dataSourceOverride();
    if (!replacement.empty() && readReportDataSource(files::resolvePath(path), stored))
        tables->SetDataSourceReplacement(stored.name, replacement);
    const Outcome opened = openChosen(doc, path);
    tables->SetDataSourceReplacement({}, {});
    return opened;
}

}  // namespace kz::sqldlg
