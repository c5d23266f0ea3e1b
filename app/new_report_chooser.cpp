#include "app/new_report_chooser.h"

#include <QAbstractButton>
#include <QDialog>
#include <QKeyEvent>
#include <QShortcut>

#include "app/app_strings.h"
#include "app/document_commands.h"
#include "app/kz_app.h"
#include "app/main_frame.h"
#include "app/template_master.h"
#include "app/wizard_handover.h"
#include "dialogs/data/container_mode.h"
#include "dialogs/data/container_tables.h"
#include "dialogs/sql/sql_commands.h"
#include "document/doc_strings.h"
#include "document/kz_doc.h"
#include "document/new_report.h"
#include "document/template_reports.h"
#include "model/composite.h"
#include "model/containers.h"
#include "platform/codepage/codepage.h"
#include "platform/files/path_names.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"

namespace kz {

namespace {

constexpr int kFirstChoice = 200;  // buttons 200 to 204, choices 0 to 4
constexpr int kWizardLabel = 205;
constexpr int kHelp = 300;
constexpr int kAbout = 32032;
constexpr unsigned kChooserHelp = 1080;

bool isContainerName(const std::string& path) { return codepage::equalNoCase(files::extensionPart(path), "DBC"); }

// A new report on a database container: the user takes one of its tables,
// which is then read from the container (container mode) and the report
// names the container. No table taken makes no report.
Outcome newContainerReport(CKzApp& app, CKzDoc& doc, doc::NewReportMode mode, const std::string& dbc) {
    CKzComposite* model = doc.RecordModel();
    if (!model) return Outcome::Failed;
    DatabaseContainer container;
    const ContainerResult read = container.read(dbc);
    if (read.status != ContainerStatus::Ok) {
        doc.MessageDialog(kMsgError, read.message());
        return Outcome::Declined;
    }
    const std::string table = data::runContainerTableList(app.mainFrame(), container);
    if (table.empty()) return Outcome::Declined;
    data::ContainerModeSession session(*model);
    if (session.open(dbc).status != ContainerStatus::Ok) return Outcome::Declined;
    const Outcome made = doc::newReportSaveAsked(doc, mode, table);
    if (made != Outcome::Done) {
        session.restore();
        return made;
    }
    doc.content.containerPath = dbc;
    doc.content.containerMasterName = data::containerTableName(*model, table);
    return made;
}

void showAbout() {
    if (CKzApp* app = CKzApp::instance(); app && app->mainFrame()) app->mainFrame()->ShowAbout();
}

// File > New's [Preferences] FileNew: the report wizards, an instant, a
// blank or a template report at once; the chooser for 0, and for the
// wizards when they are not installed (the chooser says where they were
// looked for).
NewReportChoice preferredChoice(int preference, const ChooserOptions& options, const std::string& windowTitle) {
    switch (preference) {
    case 1: return options.wizardAvailable ? NewReportChoice::Wizard : RunNewReportChooser(options, windowTitle);
    case 2: return NewReportChoice::Instant;
    case 3: return NewReportChoice::Blank;
    case 4: return NewReportChoice::Template;
    default: return RunNewReportChooser(options, windowTitle);
    }
}

}  // namespace

NewReportChoice RunNewReportChooser(const ChooserOptions& options, const std::string& windowTitle) {
    int choice = options.wizardAvailable ? 0 : 1;
    const int result = runDialog(
        options.openOffered ? "DNewOpen" : "DFileNew", [&](DialogHost& h, DialogEvent e, int id, std::intptr_t) {
            if (e == DialogEvent::Init) {
                if (options.openOffered) h.setCaption(windowTitle);
                if (!options.wizardAvailable) {
                    h.enableItem(kFirstChoice, false);
                    h.enableItem(kWizardLabel, false);
                    // The greyed choice says where the wizard was looked for.
                    if (auto* qt = dynamic_cast<ui::QtDialogHost*>(&h); qt && !options.wizardMissing.empty())
                        for (int id : {kFirstChoice, kWizardLabel})
                            if (QWidget* w = ui::dialogItem(qt->dialog(), id))
                                w->setToolTip(ui::toQt(options.wizardMissing));
                }
                if (!options.templatesAvailable) h.enableItem(kFirstChoice + 3, false);
                h.setFocusItem(kFirstChoice + choice);
                // Enter takes the button that has the focus.
                if (auto* qt = dynamic_cast<ui::QtDialogHost*>(&h)) {
                    QDialog* d = qt->dialog();
                    for (const auto& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
                        auto* enter = new QShortcut(key, d);
                        QObject::connect(enter, &QShortcut::activated, d, [d] {
                            auto* b = qobject_cast<QAbstractButton*>(d->focusWidget());
                            if (b) b->click();
                        });
                    }
                    // Ctrl+F1 in the start-up form: the About box.
                    if (options.openOffered) {
                        auto* about = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F1), d);
                        QObject::connect(about, &QShortcut::activated, d, [] { showAbout(); });
                    }
                }
                return true;
            }
            // Ended with the button's own id: the dialog's OK and Cancel
            // results (1 and 2) are never taken for a choice.
            if (id >= kFirstChoice && id <= kFirstChoice + 4) {
                h.endDialog(id);
                return true;
            }
            if (id == kHelp) {
                ui::showHelp(static_cast<int>(kChooserHelp));
                return true;
            }
            if (id == kAbout) {
                if (options.openOffered) showAbout();
                return true;
            }
            return false;
        });
    return result >= kFirstChoice && result <= kFirstChoice + 4
               ? static_cast<NewReportChoice>(result - kFirstChoice + 1)
               : NewReportChoice::Cancelled;
}

Outcome NewReportFromChooser(CKzApp& app, bool openOffered, bool userSql) {
    CKzDoc* doc = app.document();
    if (!doc) return Outcome::Failed;
    ChooserOptions options;
    options.openOffered = openOffered;
    options.templatesAvailable = true;
    // The wizard reads the Xbase designer's master tables.
    options.wizardAvailable = doc->edition != Edition::Sql && IsWizardAvailable(app);
    if (!options.wizardAvailable && doc->edition != Edition::Sql) {
        options.wizardMissing = wizardMissingText(app);
        if (CMainFrame* frame = app.mainFrame()) frame->SetStatusText(ui::toQt(options.wizardMissing));
    }
    const NewReportChoice choice = openOffered ? RunNewReportChooser(options, app.windowTitle)
                                               : preferredChoice(doc->fileNewPreference, options, app.windowTitle);
    if (!options.wizardMissing.empty())
        if (CMainFrame* frame = app.mainFrame()) frame->SetStatusText({});
    switch (choice) {
    case NewReportChoice::OpenExisting: return OpenReportCommand(app);
    case NewReportChoice::Wizard: {
        if (!options.wizardAvailable) return Outcome::Declined;
        // As for the other kinds, the changed report is offered for saving
        // before the new one's master table is asked for.
        if (const Outcome kept = doc->SaveModified(); kept != Outcome::Done) return kept;
        const FileDialogAnswer answer = fileDialogs().ask(masterTableRequest(*doc));
        if (!answer.shown) return Outcome::Failed;
        if (!answer.path) return Outcome::Declined;
        return StartWizard(app, *answer.path);
    }
    case NewReportChoice::Template: {
        const Outcome made = doc::NewFromTemplate(*doc);
        return made == Outcome::Done ? chooseTemplateMasterTable(app.mainFrame(), *doc) : made;
    }
    case NewReportChoice::Instant:
    case NewReportChoice::Blank: {
        const auto mode = choice == NewReportChoice::Instant ? doc::NewReportMode::Instant : doc::NewReportMode::Blank;
        if (doc->edition == Edition::Sql) {
            const std::string& settings = app.libraryManager().settingsFile();
            // On a statement the user writes; else a table of a data source:
            // the data source chosen or connected first, then its table list.
            if (userSql) return sqldlg::newUserSqlReport(app.mainFrame(), *doc, settings, mode);
            return sqldlg::newSqlTableReport(app.mainFrame(), *doc, settings, mode, choice == NewReportChoice::Blank);
        }
        // The changed report is offered for saving before the new one's
        // master table is asked for.
        if (const Outcome kept = doc->SaveModified(); kept != Outcome::Done) return kept;
        FileDialogRequest request = masterTableRequest(*doc);
        // A blank report may be made without a master table: the dialog
        // with the check box. An instant report needs its table.
        if (choice == NewReportChoice::Blank) {
            request.checkBoxText = messageText(kStrWithoutMasterTable);
            request.templateName = "DMasterOpen";
        }
        const FileDialogAnswer answer = fileDialogs().ask(request);
        if (!answer.shown) return Outcome::Failed;
        if (!answer.path && !answer.checkBoxChecked) return Outcome::Declined;
        const std::string master = answer.checkBoxChecked ? std::string() : *answer.path;
        if (isContainerName(master)) return newContainerReport(app, *doc, mode, master);
        return doc::newReportSaveAsked(*doc, mode, master);
    }
    default: return Outcome::Declined;
    }
}

}  // namespace kz
