#include "app/main_frame.h"

#include "app/designer_print.h"
#include <sys/wait.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QThread>
#include <QTimerEvent>

#include "app/app_strings.h"
#include "app/design_view_menus.h"
#include "design/view/design_view.h"
#include "app/kz_app.h"
#include "document/kz_doc.h"
#include "platform/dialogs/dialog_runner.h"
#include "platform/dialogs/message_helpers.h"
#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"
#include "services/settings_file.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/text.h"

namespace kz {

namespace {
constexpr int kNoEdge = -32000;
// The controls of the About dialog.
constexpr int kAboutProduct = 200;
constexpr int kAboutUser = 203;
constexpr int kAboutCompany = 204;
constexpr int kAboutVersion = 209;
constexpr long long kMaxExtent = 32767;  // the largest window coordinate and size kept
}  // namespace

CMainFrame::CMainFrame(CKzApp& app) : app_(app) {
    setObjectName("CMainFrame");
    setWindowTitle(kz::ui::toQt(app.windowTitle));
    resize(800, 600);

    // The viewers' frame has the status bar only.
    if (!app.kind.viewer()) {
        QMenu* file = menuBar()->addMenu(tr("&File"));
        // Open, Save and Save As run the document's commands; what they say
        // (a failed read or write) they say themselves.
        auto command = [this, file](const char* text, const char* name, Outcome (CKzDoc::*run)()) {
            QAction* a = file->addAction(tr(text));
            a->setObjectName(name);
            connect(a, &QAction::triggered, this, [this, run] {
                if (CKzDoc* doc = app_.document()) (doc->*run)();
                ShowDesignView();
            });
        };
        command("&Open...", "fileOpen", &CKzDoc::OpenReportDialog);
        command("&Save", "fileSave", &CKzDoc::OnSaveReport);
        command("Save &As...", "fileSaveAs", &CKzDoc::OnSaveReportAs);
        file->addSeparator();
        // Print (with the print dialog) and Print Preview of the open report.
        QAction* print = file->addAction(tr("&Print..."));
        print->setObjectName("cmd30030");
        connect(print, &QAction::triggered, this, [this] {
            if (CKzDoc* doc = app_.document())
                kz::designerPrintReport(*doc, true, kz::tandemOptionsFrom(app_.settings()));
        });
        QAction* preview = file->addAction(tr("Print Pre&view"));
        preview->setObjectName("cmd30040");
        connect(preview, &QAction::triggered, this, [this] {
            if (CKzDoc* doc = app_.document()) kz::designerPreviewReport(*doc, kz::tandemOptionsFrom(app_.settings()));
        });
        file->addSeparator();
        QAction* exit = file->addAction(tr("E&xit"));
        connect(exit, &QAction::triggered, this, &QWidget::close);
        QMenu* help = menuBar()->addMenu(tr("&Help"));
        QAction* topics = help->addAction(kz::ui::toQt(app.helpMenuText));
        topics->setObjectName("cmd32024");
        // The help file at its contents (context 0), through the help system.
        connect(topics, &QAction::triggered, this, [] { kz::ui::showHelp(0); });
        QAction* about = help->addAction(kz::ui::toQt(app.aboutMenuText));
        about->setObjectName("cmd32032");
        connect(about, &QAction::triggered, this, [this] { ShowAbout(); });
    }

    // Status bar: a stretching text pane, the position pane, Caps Lock and
    // Num Lock.
    auto* bar = statusBar();
    for (int i = 0; i < 4; ++i) {
        panes_[i] = new QLabel(this);
        panes_[i]->setObjectName(QStringLiteral("pane%1").arg(i));
    }
    panes_[1]->setObjectName("id59142");
    panes_[2]->setObjectName("id59137");
    panes_[3]->setObjectName("id59138");
    panes_[2]->setText("CAP");
    panes_[3]->setText("NUM");
    bar->addWidget(panes_[0], 1);
    for (int i = 1; i < 4; ++i) bar->addPermanentWidget(panes_[i]);
    auto* client = new QWidget(this);
    client->setObjectName("designArea");
    client->setAutoFillBackground(true);
    setCentralWidget(client);

    // A modal dialog marks the frame busy, and a minimised frame comes back
    // so that the dialog is seen.
    kz::setModalHooks({[this] {
                           modeWord |= kModeModal;
                           if (isMinimized()) showNormal();
                       },
                       [this] { modeWord &= ~kModeModal; }});
    kz::setFrameWindowPresent(true);
}

CMainFrame::~CMainFrame() {
    kz::setFrameWindowPresent(false);
    kz::setModalHooks({});
    Destroy();
}

void CMainFrame::ShowAbout() {
    const kz::SettingsFile ini(app_.libraryManager().settingsFile());
    const std::string company = ini.getString("User Info", "Company", "", 260);
    const std::string user = app_.userName;
    kz::runDialog("DAbout", [&](kz::DialogHost& h, kz::DialogEvent e, int, std::intptr_t) {
        if (e != kz::DialogEvent::Init) return false;
        h.setItemText(kAboutProduct, kz::messageText(kz::kStrProductName));
        h.setItemText(kAboutVersion, kz::messageText(kz::kStrProductVersion));
        h.setItemText(kAboutUser, user);
        h.setItemText(kAboutCompany, company);
        return true;
    });
}

void CMainFrame::SetStatusText(const QString& text) { panes_[0]->setText(text); }

void CMainFrame::ShowDesignView() {
    CKzDoc* doc = app_.document();
    if (!doc || !doc->reportOpen || app_.kind.viewer()) return;
    if (!designView_) {
        designView_ = new design::DesignView(*doc, this);
        setCentralWidget(designView_);
        addDesignViewMenus(*menuBar(), *designView_);
        // The position pane follows the selection and the edit cursor.
        connect(designView_, &design::DesignView::selectionChanged, this,
                [this] { panes_[1]->setText(designView_->positionText()); });
    } else {
        designView_->openReport();
    }
    designView_->setFocus();
}

void CMainFrame::SetSinglePane(bool single) {
    for (int i = 1; i < 4; ++i) panes_[i]->setVisible(!single);
}

void CMainFrame::RestorePlacement() {
    ShowDesignView();  // a report opened from the command line
    if (!isVisible() && !placed_) {
        kz::SettingsFile profile(app_.libraryManager().programProfile());
        const int show = profile.getInt("Frame", "Show", -1);
        const int left = profile.getInt("Frame", "Left", kNoEdge);
        const int top = profile.getInt("Frame", "Top", kNoEdge);
        const int right = profile.getInt("Frame", "Right", kNoEdge);
        const int bottom = profile.getInt("Frame", "Bottom", kNoEdge);
        // The edges come from a file anyone may edit: sizes are worked out
        // without overflow, and an empty or absurd rectangle is not used.
        const long long width = static_cast<long long>(right) - left;
        const long long height = static_cast<long long>(bottom) - top;
        if (left > kNoEdge && top > kNoEdge && right > kNoEdge && bottom > kNoEdge && width > 0 && height > 0 &&
            width <= kMaxExtent && height <= kMaxExtent && left <= kMaxExtent && top <= kMaxExtent)
            setGeometry(left, top, static_cast<int>(width), static_cast<int>(height));
        int cmd = app_.showCommand();
        // A saved minimised window is never restored.
        if (cmd == 1 && show != -1 && show != 2) cmd = show;
        switch (cmd) {
        case 3: showMaximized(); break;
        case 2:
        case 6:
        case 7: showMinimized(); break;
        case 0: break;
        default: showNormal(); break;
        }
        app_.setShowCommand(-1);
        placed_ = true;
    }
    SetSinglePane(true);
}

void CMainFrame::SavePlacement() {
    kz::SettingsFile profile(app_.libraryManager().programProfile());
    const int show = isMinimized() ? 2 : isMaximized() ? 3 : 1;
    const QRect r = normalGeometry().isValid() ? normalGeometry() : geometry();
    profile.writeInt("Frame", "Show", show);
    profile.writeInt("Frame", "Left", r.left());
    profile.writeInt("Frame", "Top", r.top());
    profile.writeInt("Frame", "Right", r.left() + r.width());
    profile.writeInt("Frame", "Bottom", r.top() + r.height());
}

bool CMainFrame::StartFrameTimer(int id, int milliseconds) {
    if (id == kTimerSplash)
        splashTimer_.start(milliseconds, this);
    else if (id == kTimerWizard)
        wizardTimer_.start(milliseconds, this);
    else
        return false;
    return true;
}

void CMainFrame::KillFrameTimer(int id) {
    if (id == kTimerSplash) splashTimer_.stop();
    if (id == kTimerWizard) wizardTimer_.stop();
}

bool CMainFrame::FrameTimerActive(int id) const {
    return id == kTimerSplash ? splashTimer_.isActive() : id == kTimerWizard ? wizardTimer_.isActive() : false;
}

void CMainFrame::EndSplash() {
    KillFrameTimer(kTimerSplash);
    setEnabled(true);
    app_.splashEnabled = 0;
    // The viewer keeps no placement; its window simply shows.
    if (app_.kind.viewer())
        show();
    else
        RestorePlacement();
    // The new-report choice follows here once the report document offers it.
    Q_EMIT splashEnded();
}

void CMainFrame::WatchWizard(pid_t pid) {
    wizardPid_ = pid;
    setEnabled(false);
    StartFrameTimer(kTimerWizard, 2000);
}

void CMainFrame::timerEvent(QTimerEvent* event) {
    if (event->timerId() == splashTimer_.timerId()) {
        EndSplash();
    } else if (event->timerId() == wizardTimer_.timerId() && wizardPid_ > 0) {
        int status = 0;
        pid_t r = ::waitpid(wizardPid_, &status, WNOHANG);
        if (r == wizardPid_ || (r < 0 && errno == ECHILD)) {
            wizardPid_ = 0;
            KillFrameTimer(kTimerWizard);
            setEnabled(true);
        }
    }
    QMainWindow::timerEvent(event);
}

void CMainFrame::changeEvent(QEvent* event) {
    // A change of the user's regional settings is read again at once.
    if (event->type() == QEvent::LocaleChange) {
        app_.settings().ApplyIntlSettings();
        app_.TellIntlNotice();
        if (CKzDoc* doc = app_.document()) {
            doc->programIntl = app_.settings().intl;
            // Without a measuring system of the program's own the locale's rules.
            if (app_.settings().defaults.defMeas < 0)
                doc->ChangeMeasuringSystem(static_cast<std::uint8_t>(app_.settings().intl.measure));
        }
    }
    QMainWindow::changeEvent(event);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (!runActive && previewing && stopPreview) {
        // Closing during a preview ends the preview; the frame stays.
        event->ignore();
        stopPreview();
        return;
    }
    if (runActive || previewing) {
        // During a run a close only cancels it; the run ends itself.
        if (runCode) *runCode = -3;
        event->ignore();
        return;
    }
    // A designer asks before a changed report goes (File > Exit comes here
    // too); Cancel, or a save that did not happen, keeps the frame. The
    // viewers never ask, nor does a run nobody can answer (the screenshot).
    if (!app_.kind.viewer() && !app_.unattended) {
        if (CKzDoc* doc = app_.document(); doc && doc->SaveModified() != Outcome::Done) {
            event->ignore();
            return;
        }
    }
    event->accept();
    Destroy();
}

void CMainFrame::Destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    if (placed_ && !app_.kind.viewer()) SavePlacement();
    app_.ShutDown();
    // Ends the message loop; with no loop running (start-up ended early)
    // there is nothing to end, and exit() would end the next loop at once.
    if (QCoreApplication::instance() && QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(app_.exitStatus);
}

}  // namespace kz
