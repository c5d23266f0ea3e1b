/*
 * Lets the user pick a report through Qt dialogs and answers with names rather than an opened
 * report. A compound file picked in the file dialog is itself the report; another file is taken as
 * a report library, whose entries go into a second dialog. Without a QApplication both methods
 * return their untouched default answer.
 */
#include "runapi/qt_report_chooser.h"

#include <QApplication>
#include <QInputDialog>
#include <QStringList>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/files/path_names.h"
#include "platform/storage/compound_file.h"
#include "platform/strings/message_text.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/text.h"

namespace kz::runapi {

namespace {

constexpr unsigned kStrOpenReportFilter = 228;  // "Report Files (*.KZD;*.QV5;*.QV1)|..."

QWidget* activeWindow() { return QApplication::activeWindow(); }

}  // namespace

ReportChoice QtReportChooser::choose(bool sqlEdition, const std::string& caller) {
    ReportChoice choice;
    // A bare QCoreApplication fails this cast too, so a console program gets no dialog.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return choice;
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Open;
    request.title = caller.empty() ? std::string("Select Report") : caller;
    request.filter = sqlEdition ? std::string("Report Files (*.KQD;*.QV6)|*.KQD;*.QV6|All Files (*)|*|")
                                : messageText(kStrOpenReportFilter);
    request.defaultExtension = sqlEdition ? "KQD" : "KZD";
    ui::QtFileDialogs dialogs(activeWindow);
    const FileDialogAnswer answer = dialogs.ask(request);
    if (!answer.shown) return choice;
    // Set ahead of the remaining steps, so that leaving either dialog without a choice returns
    // Cancelled.
    choice.kind = ReportChoice::Kind::Cancelled;
    if (!answer.path) return choice;
    const std::string path = *answer.path;
    // The resolved path serves this test alone; the caller gets the path as the dialog gave it.
    if (storage::isCompoundFile(files::resolvePath(path))) {
        choice.kind = ReportChoice::Kind::Chosen;
        choice.report = path;
        return choice;
    }
    // A report library: its reports in a list.
    std::string why;
    auto entries = libraryEntries(path, &why);
    if (!entries || entries->empty()) {
        choice.kind = ReportChoice::Kind::Failed;
        // A library that cannot be read gives its own reason in why; a readable but empty one
        // leaves none, so the text is made here.
        choice.error = entries ? "The report library " + path + " holds no report" : why;
        return choice;
    }
    const ListChoice entry = chooseItem(request.title, "&Report:", *entries);
    if (entry.kind != ReportChoice::Kind::Chosen) return choice;
    choice.kind = ReportChoice::Kind::Chosen;
    choice.library = path;
    choice.report = entry.item;
    return choice;
}

ListChoice QtReportChooser::chooseItem(const std::string& title, const std::string& label,
                                       const std::vector<std::string>& items) {
    ListChoice choice;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return choice;
    QStringList names;
    for (const std::string& e : items) names << ui::toQt(e);
    bool ok = false;
    // The list is not editable and starts on the first item. The answer is the item's text, not
    // its position, so equal items cannot be told apart.
    const QString picked =
        QInputDialog::getItem(activeWindow(), ui::toQt(title), ui::toQt(label), names, 0, false, &ok);
    choice.kind = ok ? ReportChoice::Kind::Chosen : ReportChoice::Kind::Cancelled;
    if (ok) choice.item = ui::fromQt(picked);
    return choice;
}

}  // namespace kz::runapi
