#include "app/wizard_handover.h"

#include <QAction>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unistd.h>

#include "app/frame_commands.h"
#include "app/kz_app.h"
#include "app/main_frame.h"
#include "document/doc_strings.h"
#include "document/kz_doc.h"
#include "document/new_report.h"
#include "document/wizard_input.h"
#include "platform/dialogs/message_sink.h"
#include "platform/files/file_ops.h"
#include "platform/files/path_names.h"
#include "platform/strings/message_text.h"
#include "wizard/end_wizard.h"

namespace kz {

namespace {

WizardRunner* runnerInUse = nullptr;

// The wizard as its own program: its end comes with QProcess's finished
// signal, and its exit status says whether a script waits.
class ProgramWatch : public QObject {
public:
    explicit ProgramWatch(WizardWatcher& watcher) : watcher_(watcher) {}
    QProcess process;

    void connectEnd() {
        connect(&process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
            end(status == QProcess::NormalExit ? code : wiz::kExitFailed);
        });
        connect(&process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart) end(wiz::kExitFailed);
        });
    }

    // Its end is no longer told: the designer is going.
    void abandon() { ended_ = true; }

private:
    void end(int code) {
        if (ended_) return;
        ended_ = true;
        watcher_.wizardEnded(code);
        deleteLater();
    }
    WizardWatcher& watcher_;
    bool ended_ = false;
};

// One hand-over: its private folder, the master table, and what to do at
// the wizard's end.
class Handover : public WizardWatcher {
public:
    Handover(CKzApp& app, std::filesystem::path folder, std::string master)
        : app_(app), folder_(std::move(folder)), master_(std::move(master)) {}
    std::filesystem::path input() const { return folder_ / "wzi.ini"; }
    std::filesystem::path script() const { return folder_ / "wzo.spt"; }

    void wizardEnded(int exitCode) override;
    // Removes the work files and the folder (all stay when the settings
    // keep them).
    void cleanUp(bool keepScript);

private:
    CKzApp& app_;
    std::filesystem::path folder_;
    std::string master_;
};

std::unique_ptr<Handover>& current() {
    static std::unique_ptr<Handover> h;
    return h;
}

bool keepScript(CKzApp& app) { return app.settings().ini().getInt("Special", "SaveWizScript", 0) != 0; }

void Handover::cleanUp(bool keep) {
    // Kept work files are kept whole: the input file beside the script, so
    // that the two can be read together. Otherwise the folder goes, with
    // whatever a wizard that ended badly left in it.
    if (keep) return;
    std::error_code ec;
    std::filesystem::remove(input(), ec);
    std::filesystem::remove(script(), ec);
    std::filesystem::remove(folder_, ec);
}

void Handover::wizardEnded(int exitCode) {
    CKzDoc* doc = app_.document();
    CMainFrame* frame = app_.mainFrame();
    if (doc) doc->wizardRunning = false;
    if (frame) frame->setEnabled(true);
    bool built = false;
    if (doc && exitCode == wiz::kExitScriptWritten && files::fileExists(script())) {
        doc->paths.set(kPathWizardScript, files::fromNativePath(script()));
        // The new report: the master table opened again, the script read.
        built = doc->NewReport(doc::NewReportMode::FromScript, master_) == Outcome::Done;
    }
    if (doc && !built && doc->reportOpen) {
        doc->CloseReport(true);
        doc->reportOpen = false;
        doc->modified = false;
    }
    cleanUp(keepScript(app_));
    std::unique_ptr<Handover> self = std::move(current());
    if (frame) {
        frame->ReportChanged();
        frame->activateWindow();
        if (built && doc) PostScriptMenuActions(frame, *doc);
    }
}

QPointer<ProgramWatch>& runningWatch() {
    static QPointer<ProgramWatch> watch;
    return watch;
}

}  // namespace

bool WizardRunner::start(const std::string& program, const std::vector<std::string>& args, WizardWatcher& watcher,
                         std::string* error) {
    auto* watch = new ProgramWatch(watcher);
    QStringList list;
    for (const std::string& a : args) list << QString::fromStdString(a);
    watch->process.setProgram(QString::fromStdString(program));
    watch->process.setArguments(list);
    watch->process.start();
    if (!watch->process.waitForStarted(-1)) {
        // A program that never ran has no end to tell: the caller undoes
        // the hand-over and says why (told here too, the watcher would end
        // the hand-over under the caller's feet).
        if (error) *error = watch->process.errorString().toStdString();
        delete watch;
        return false;
    }
    runningWatch() = watch;
    watch->connectEnd();
    return true;
}

void WizardRunner::stop() {
    ProgramWatch* watch = runningWatch();
    if (!watch) return;
    watch->abandon();
    if (watch->process.state() != QProcess::NotRunning) {
        watch->process.kill();
        watch->process.waitForFinished(-1);
    }
    delete watch;
}

WizardRunner& wizardRunner() {
    static WizardRunner program;
    return runnerInUse ? *runnerInUse : program;
}

void setWizardRunner(WizardRunner* runner) { runnerInUse = runner; }

std::string wizardProgram(CKzApp& app) {
    const std::string configured = app.settings().ini().getString("Special", "WizardEXE", "", 261);
    return configured.empty() ? app.libraryManager().GetWizardPath() : configured;
}

bool IsWizardAvailable(CKzApp& app) {
    const std::string program = wizardProgram(app);
    return !program.empty() && files::isRegularFile(program);
}

std::string wizardMissingText(CKzApp& app) {
    const std::string configured = app.settings().ini().getString("Special", "WizardEXE", "", 261);
    if (!configured.empty()) return "Report Wizards: no wizard program at " + configured + " (WizardEXE)";
    // The program's folder and the App Paths folder, each named once.
    std::string places;
    std::vector<std::filesystem::path> named;
    for (const std::string* folder : {&app.libraryManager().programFolder(), &app.libraryManager().appPathsFolder()}) {
        if (folder->empty()) continue;
        const std::filesystem::path program = std::filesystem::path(*folder) / "kzwiz";
        std::error_code ec;
        std::filesystem::path same = std::filesystem::weakly_canonical(program, ec);
        if (ec) same = program.lexically_normal();
        if (std::find(named.begin(), named.end(), same) != named.end()) continue;
        named.push_back(same);
        places += (places.empty() ? "" : " or ") + program.string();
    }
    return "Report Wizards: no wizard program at " + (places.empty() ? std::string("kzwiz") : places);
}

bool WizardRunning() { return current() != nullptr; }

void EndWizardHandover() {
    std::unique_ptr<Handover> handover = std::move(current());
    if (!handover) return;
    wizardRunner().stop();
    handover->cleanUp(false);
}

Outcome StartWizard(CKzApp& app, const std::string& masterTable) {
    CKzDoc* doc = app.document();
    if (!doc || current()) return Outcome::Failed;
    // The master table opened on a blank report for its fields and samples
    // (the caller asked about the changed report before the table).
    if (const Outcome opened = doc::newReportSaveAsked(*doc, doc::NewReportMode::Blank, masterTable);
        opened != Outcome::Done)
        return opened;
    auto closeReport = [doc] {
        doc->CloseReport(true);
        doc->reportOpen = false;
        doc->modified = false;
    };
    // A private folder: nobody else can put or read a file in it.
    std::string error;
    const auto work = files::privateWorkFolder(&error);
    std::string pattern =
        ((work ? *work : std::filesystem::temp_directory_path()) / (std::string(wiz::kHandoverFolderPrefix) + "XXXXXX"))
            .string();
    if (!::mkdtemp(pattern.data())) {
        closeReport();
        doc->MessageDialog(kMsgError, messageText(kStrCannotOpenScript) + "\n" + pattern);
        return Outcome::Failed;
    }
    auto handover = std::make_unique<Handover>(app, pattern, masterTable);
    doc::WizardInputSettings settings;
    settings.sql = doc->edition == Edition::Sql;
    settings.pitch = doc->CharsPerInch();
    const auto& s = doc->Settings();
    const double unit = doc->measuringSystem == 1 ? 100.0 : 254.0;
    const int page = s[kRsLandscape] ? s[kRsPageLength] : s[kRsPageWidth];
    settings.pageWidthInches = page / 254.0 - (s[kRsLeftMargin] + s[kRsRightMargin]) / unit;
    settings.decimalSeparator = doc->programIntl.decimal;
    settings.process = static_cast<int>(::getpid());
    settings.dates = doc::WizardDateOrder(doc->Content().formats.shortDate);
    settings.recordLimit = app.settings().ini().getInt("Special", "WizardRecordLimit", 20);
    if (const CMainFrame* frame = app.mainFrame(); frame && frame->isVisible()) {
        const QRect r = frame->frameGeometry();
        settings.windowLeft = r.left(), settings.windowTop = r.top();
        settings.windowWidth = r.width(), settings.windowHeight = r.height();
    }
    if (doc::WriteWizardInput(*doc->RecordModel(), handover->input(), settings, &error) != Outcome::Done ||
        !files::writeFileAtomic(handover->script(), "", &error)) {
        handover->cleanUp(false);
        closeReport();
        doc->MessageDialog(kMsgError, error.empty() ? messageText(kStrCannotWriteWizardInput) : error);
        return Outcome::Failed;
    }
    // The wizard builds the report: none stays open meanwhile.
    closeReport();
    const std::vector<std::string> args = {handover->input().string(), handover->script().string(), masterTable};
    current() = std::move(handover);
    doc->wizardRunning = true;
    if (CMainFrame* frame = app.mainFrame()) {
        frame->ReportChanged();
        frame->setEnabled(false);
    }
    if (!wizardRunner().start(wizardProgram(app), args, *current(), &error)) {
        doc->wizardRunning = false;
        if (CMainFrame* frame = app.mainFrame()) frame->setEnabled(true);
        current()->cleanUp(false);
        current().reset();
        doc->MessageDialog(kMsgError, "Cannot execute Report Wizards.\n" + error);
        return Outcome::Failed;
    }
    return Outcome::Done;
}

void PostScriptMenuActions(CMainFrame* frame, const CKzDoc& doc) {
    if (!frame) return;
    for (const auto& [bit, id] : {std::pair{1, cmd::kPreview}, std::pair{2, cmd::kPrint}}) {
        if (!(doc.scriptMenuActions & bit)) continue;
        const int command = id;
        QTimer::singleShot(0, frame, [frame, command] {
            frame->UpdateCommandStates();
            QAction* action = frame->commandAction(command);
            if (action && action->isEnabled()) action->trigger();
        });
    }
}

}  // namespace kz
