#include "app/document_commands.h"

#include "app/designer_export.h"
#include "app/designer_print.h"
#include "app/frame_commands.h"
#include "app/kz_app.h"
#include "app/main_frame.h"
#include "app/new_report_chooser.h"
#include "dialogs/sql/open_report.h"
#include "document/kz_doc.h"
#include "document/repio.h"

namespace kz {

Outcome OpenReportCommand(CKzApp& app) {
    CKzDoc* doc = app.document();
    if (!doc) return Outcome::Failed;
    // The SQL designer's Open dialog offers another data source.
    if (doc->edition == Edition::Sql)
        return sqldlg::openSqlReport(app.mainFrame(), *doc, app.libraryManager().settingsFile());
    return doc->OpenReportDialog();
}

bool DocumentCommands::handles(int id) const {
    switch (id) {
    case cmd::kNew:
    case cmd::kOpen:
    case cmd::kClose:
    case cmd::kSave:
    case cmd::kSaveAs:
    case cmd::kPrint:
    case cmd::kPrintNow:
    case cmd::kPreview:
    case cmd::kExport:
    case cmd::kProperties: return true;
    case cmd::kNewUserSql: return app_.kind.sql();
    default: return false;
    }
}

bool DocumentCommands::busy() const {
    const CKzDoc* doc = app_.document();
    const CMainFrame* frame = app_.mainFrame();
    return (doc && (doc->runActive || doc->previewOpen)) || (frame && (frame->runActive || frame->previewing));
}

bool DocumentCommands::canAct(int id) const {
    const CKzDoc* doc = app_.document();
    if (!doc || busy()) return false;
    switch (id) {
    case cmd::kNew:
    case cmd::kNewUserSql:
    case cmd::kOpen: return true;
    default: return doc->reportOpen;
    }
}

void DocumentCommands::act(int id) {
    CKzDoc* doc = app_.document();
    if (!doc) return;
    // A line for the status bar's prompt pane (an export's prompts, a
    // printed run's final counts).
    const auto statusLine = [this] {
        return [this](const std::string& text) {
            if (CMainFrame* frame = app_.mainFrame()) frame->SetStatusText(QString::fromStdString(text));
        };
    };
    // What each command says (a failed read or write, a cancelled dialog)
    // it says itself.
    FileCommandEffect effect = FileCommandEffect::ReportReplaced;
    const unsigned held = doc->reportGeneration;
    switch (id) {
    case cmd::kNew: NewReportFromChooser(app_, false); break;
    case cmd::kNewUserSql: NewReportFromChooser(app_, false, true); break;
    case cmd::kOpen: OpenReportCommand(app_); break;
    case cmd::kClose:
        if (doc->SaveModified() == Outcome::Done) {
            doc->CloseReport(true);
            doc->modified = false;
        }
        break;
    case cmd::kSave:
        doc->OnSaveReport();
        effect = FileCommandEffect::ReportSaved;
        break;
    case cmd::kSaveAs:
        doc->OnSaveReportAs();
        effect = FileCommandEffect::ReportSaved;
        break;
    // A run, an export or the summary leaves the same report open: the view
    // keeps its selection and what it can undo.
    case cmd::kPrint:
    case cmd::kPrintNow:
        designerPrintReport(*doc, id == cmd::kPrint, tandemOptionsFrom(app_.settings()), statusLine());
        return;
    case cmd::kPreview: designerPreviewReport(*doc, tandemOptionsFrom(app_.settings()), statusLine()); return;
    case cmd::kProperties: doc->RepIO()->summary.EditProperties(); return;
    case cmd::kExport: designerExportReport(*doc, app_.settings(), statusLine()); return;
    default: return;
    }
    // A New, Open or Close cancelled (at "save changes?" or in the file
    // dialog) left the same report: like a save, it keeps the selection
    // and what Undo holds.
    if (effect == FileCommandEffect::ReportReplaced && doc->reportOpen && doc->reportGeneration == held)
        effect = FileCommandEffect::ReportSaved;
    if (afterFileCommand_) afterFileCommand_(*doc, effect);
}

}  // namespace kz
