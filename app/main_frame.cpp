#include "app/main_frame.h"

#include <sys/wait.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QIcon>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>
#include <QWindowStateChangeEvent>

#include "app/app_strings.h"
#include "services/build_number.h"
#include "app/calculation_layout.h"
#include "app/chart_dialogs.h"
#include "dialogs/data/data_commands.h"
#include "dialogs/fields/calculation_commands.h"
#include "design/view/design_view.h"
#include "app/document_commands.h"
#include "app/format_bar.h"
#include "app/format_dialogs.h"
#include "app/layout_dialogs.h"
#include "app/frame_targets.h"
#include "app/new_report_chooser.h"
#include "app/preview_window.h"
#include "app/wizard_handover.h"
#include "app/recent_files.h"
#include "app/settings_commands.h"
#include "app/splash_window.h"
#include "app/kz_app.h"
#include "document/kz_doc.h"
#include "document/new_report.h"
#include "document/report_open.h"
#include "platform/dialogs/dialog_runner.h"
#include "platform/dialogs/message_helpers.h"
#include "platform/dialogs/message_sink.h"
#include "platform/files/path_names.h"
#include "platform/strings/message_text.h"
#include "services/command_line.h"
#include "services/settings_file.h"
#include "platform/ui/lock_keys.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"
#include "platform/ui/window_services.h"

namespace kz {

namespace {
constexpr int kNoEdge = -32000;
// The controls of the About dialog.
constexpr int kAboutProduct = 200;
constexpr int kAboutUser = 203;
constexpr int kAboutCompany = 204;
constexpr int kAboutVersion = 209;
constexpr int kAboutNotice = 206;
constexpr int kAboutNotice2 = 1066;
constexpr int kAboutPicture = 100;
constexpr long long kMaxExtent = 32767;  // the largest window coordinate and size kept
}  // namespace

CMainFrame::CMainFrame(CKzApp& app) : app_(app) {
    setObjectName("CMainFrame");
    setWindowTitle(kz::ui::toQt(app.windowTitle));
    resize(800, 600);

    // The viewers' frame has the status bar only.
    if (!app.kind.viewer()) setWindowIcon(QIcon(QStringLiteral(":/icons/kzreport.svg")));

    // Status bar: a stretching text pane, the position pane, Caps Lock and
    // Num Lock.
    auto* bar = statusBar();
    for (int i = 0; i < 4; ++i) {
        panes_[i] = new QLabel(this);
        panes_[i]->setObjectName(QStringLiteral("pane%1").arg(i));
        // The prompt shows expressions and names as typed, never as markup.
        panes_[i]->setTextFormat(Qt::PlainText);
    }
    panes_[1]->setObjectName("id59142");
    panes_[2]->setObjectName("id59137");
    panes_[3]->setObjectName("id59138");
    panes_[2]->setText("CAP");
    panes_[3]->setText("NUM");
    UpdateLockPanes();
    bar->addWidget(panes_[0], 1);
    for (int i = 1; i < 4; ++i) bar->addPermanentWidget(panes_[i]);
    auto* client = new QWidget(this);
    client->setObjectName("designArea");
    client->setAutoFillBackground(true);
    setCentralWidget(client);
    if (!app.kind.viewer()) {
        BuildMenusAndBars();
        // The toolbars follow what the report and the selection allow
        // between the explicit refreshes too (a run that starts, a report
        // opened from elsewhere).
        idleTimer_.start(300, this);
        setAcceptDrops(true);
        connect(qApp, &QGuiApplication::fontDatabaseChanged, this, &CMainFrame::FontsChanged);
    }

    // A modal dialog marks the frame busy, and the designer's minimised
    // frame comes back so that the dialog is seen. The viewers' frame stays
    // minimised: a run shows only its dialogs, never the empty frame.
    // No box may hide behind the top-most title screen: it closes first.
    const bool viewer = app.kind.viewer();
    kz::setModalHooks({[this, viewer] {
                           ShowSplash(false);
                           modeWord |= kModeModal;
                           if (isMinimized() && !viewer) showNormal();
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
    const std::string user = ini.getString("User Info", "UserName", app_.userName, 260);
    const std::string picturePath = ini.getString("Defaults", "AboutBox", "*", 260);
    const std::string caption = kz::messageText(kStrAboutPrefix) + app_.windowTitle;
    kz::runDialog("DAbout", [&](kz::DialogHost& h, kz::DialogEvent e, int, std::intptr_t) {
        if (e != kz::DialogEvent::Init) return false;
        h.setCaption(caption);
        // A picture of the user's own in place of the texts, when it reads.
        QImage picture;
        auto* qt = dynamic_cast<kz::ui::QtDialogHost*>(&h);
        if (qt && !picturePath.empty() && picturePath[0] != '*' && picture.load(kz::ui::toQt(picturePath))) {
            if (auto* button = qobject_cast<QPushButton*>(kz::ui::dialogItem(qt->dialog(), kAboutPicture))) {
                button->setIcon(QIcon(QPixmap::fromImage(picture)));
                button->setIconSize(picture.size());
                // The picture fills the box 2 pixels in from its edges, OK 5
                // pixels below it.
                button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0px; margin: 0px; }"));
                button->setFixedSize(picture.size());
                if (QLayout* layout = qt->dialog()->layout()) {
                    layout->setContentsMargins(2, 2, 2, 2);
                    layout->setSpacing(5);
                    layout->setSizeConstraint(QLayout::SetFixedSize);
                }
                // A click on the picture ends the dialog as OK does.
                QObject::connect(button, &QPushButton::clicked, qt->dialog(), &QDialog::accept);
                button->show();
                if (auto* group = qt->dialog()->findChild<QWidget*>("group")) group->hide();
                if (auto* icon = qt->dialog()->findChild<QWidget*>("icon")) icon->hide();
                for (int id : {kAboutProduct, kAboutVersion, kAboutNotice, kAboutNotice2}) h.showItem(id, false);
                // Sized to the picture, then centred over the frame again.
                qt->dialog()->adjustSize();
                kz::ui::centerOnFrame(qt->dialog(), this);
                return true;
            }
        }
        // The string table holds the Xbase edition's product name; the SQL
        // edition's is its own, as on the title screen.
        h.setItemText(kAboutProduct, app_.kind.sql() ? std::string("K&Z for Windows, SQL Edition")
                                                     : kz::messageText(kz::kStrProductName));
        h.setItemText(kAboutVersion, kz::messageText(kStrVersionWord) + " " + kz::messageText(kz::kStrProductVersion) +
                                         ", " + " " + kz::messageText(kStrBuildWord) + " " + kBuildNumber);
        // A long name is cut at the edge of its frame, as the template's
        // texts are: the box keeps its size and stays centred on the frame.
        if (qt)
            for (int id : {kAboutUser, kAboutCompany})
                if (auto* label = qobject_cast<QLabel*>(kz::ui::dialogItem(qt->dialog(), id)))
                    label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
        h.setItemText(kAboutUser, user);
        h.setItemText(kAboutCompany, company);
        if (qt) kz::ui::centerOnFrame(qt->dialog(), this);
        return true;
    });
}

QWidget* CMainFrame::splashWindow() const { return splash_.data(); }

void CMainFrame::ShowSplash(bool show) {
    if (app_.splashEnabled == 0) return;
    if (show) {
        if (splash_) return;
        const kz::SettingsFile ini(app_.libraryManager().settingsFile());
        SplashTexts texts;
        texts.edition = app_.kind.sql() ? std::string("SQL Edition") : kz::messageText(kStrXbaseEdition);
        texts.version = kz::messageText(kStrVersionOf, {std::string_view(kz::messageText(kz::kStrProductVersion))});
        texts.build = kz::messageText(kStrBuildOf, {std::string_view(kBuildNumber)});
        if (!app_.kind.viewer()) {
            texts.user = ini.getString("User Info", "UserName", app_.userName, 260);
            texts.company = ini.getString("User Info", "Company", "", 260);
        }
        splash_ = new SplashWindow(ini.getString("Defaults", "TitleScreen", "*", 260), std::move(texts), this);
        splash_->show();
        splash_->repaint();
        return;
    }
    // Closed once, the title screen never shows again in this process.
    app_.splashEnabled = 0;
    delete splash_.data();
}

void CMainFrame::SetStatusText(const QString& text) { panes_[0]->setText(text); }

void CMainFrame::ShowDescription(const QString& text) {
    lastPrompt_ = text;
    panes_[0]->setText(text);
}

void CMainFrame::ShowDesignView() {
    CKzDoc* doc = app_.document();
    if (!doc || app_.kind.viewer()) return;
    if (!doc->reportOpen) {
        // Closed, or a load that failed half way: nothing of the last
        // layout stays drawn over a record model that no longer holds it.
        // The view shows no bands, rulers or objects; the status bar goes
        // back to its one pane.
        if (designView_) designView_->openReport();
        if (!singlePane_) {
            SetSinglePane(true);
            panes_[0]->clear();
            lastPrompt_.clear();
        }
        return;
    }
    if (!designView_) {
        formatDialogs_ = std::make_unique<FormatDialogs>(this);
        layoutDialogs_ = std::make_unique<LayoutDialogs>(this, *formatDialogs_);
        if (settingsCommands_) settingsCommands_->fonts = &formatDialogs_->fonts();
        designView_ = new design::DesignView(*doc, this, *layoutDialogs_);
        designView_->session().setFontFitting(formatDialogs_->fontFitting());
        layoutDialogs_->view = designView_;
        layoutDialogs_->ui = &app_.settings().ui;
        showViewPreferences(*designView_, app_.settings().ui);
        showSavedViewOptions(*designView_, app_.settings().ui);
        setCentralWidget(designView_);
        // The view's commands come first in the chain; the position pane,
        // the bars and the menus follow its selection and edit cursor.
        SetViewTarget(&designView_->commands());
        SetSelectionFormat(&designView_->selectionFormat());
        SetPromptSource(designView_);
        struct FramePrompt : design::StatusPrompt {
            CMainFrame* frame = nullptr;
            void showPrompt(const std::string& text) override { frame->SetStatusText(ui::toQt(text)); }
            void showDescription(const std::string& text) override { frame->ShowDescription(ui::toQt(text)); }
            void refreshPrompt() override { frame->UpdatePrompt(); }
        };
        auto prompt = std::make_unique<FramePrompt>();
        prompt->frame = this;
        designView_->commands().prompt = prompt.get();
        layoutDialogs_->prompt = prompt.get();
        prompt_ = std::move(prompt);
        connect(designView_, &design::DesignView::selectionChanged, this, [this] {
            panes_[1]->setText(designView_->positionText());
            SelectionChanged();
        });
        // A layout rebuilt under the prompt (a command that added or moved
        // objects) is described again.
        connect(designView_, &design::DesignView::layoutChanged, this, [this] { UpdatePrompt(); });
    } else {
        designView_->openReport();
    }
    designView_->setFocus();
    // The layout's prompt and position take the status bar's four panes.
    SetSinglePane(false);
}

void CMainFrame::UpdateLockPanes() {
    // Unknown states show as off.
    const kz::ui::LockKeys keys = kz::ui::lockKeyStates().value_or(kz::ui::LockKeys{});
    panes_[2]->setEnabled(keys.caps);
    panes_[3]->setEnabled(keys.num);
}

void CMainFrame::SetSinglePane(bool single) {
    singlePane_ = single;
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
            width <= kMaxExtent && height <= kMaxExtent && left <= kMaxExtent && top <= kMaxExtent) {
            setGeometry(left, top, static_cast<int>(width), static_cast<int>(height));
        } else if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
            // A first run: the frame is placed in the middle of the screen
            // at once, so that what is centred over it (the start-up
            // chooser) is not centred over a place the window system has
            // not given it yet.
            const QRect area = screen->availableGeometry();
            QRect placed(QPoint(), size().boundedTo(area.size()));
            placed.moveCenter(area.center());
            setGeometry(placed);
        }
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
    // Plain messages until the layout of a report shows its first prompt.
    CKzDoc* doc = app_.document();
    SetSinglePane(!designView_ || !doc || !doc->reportOpen);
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
    ShowSplash(false);
    app_.splashEnabled = 0;
    // The viewer keeps no placement; its window simply shows.
    if (app_.kind.viewer())
        show();
    else
        RestorePlacement();
    // The new-report choice follows here once the report document offers it.
    UpdateCommandStates();
    Q_EMIT splashEnded();
    // With no report open the designer offers the new-report choice, with
    // the open button, once the frame is up.
    if (!app_.kind.viewer() && !app_.unattended) {
        QTimer::singleShot(0, this, [this] {
            CKzDoc* doc = app_.document();
            if (!doc || doc->reportOpen || !isEnabled() || (modeWord & kModeModal)) return;
            NewReportFromChooser(app_, true);
            ReportChanged();
        });
    }
}

void CMainFrame::WatchWizard(pid_t pid) {
    wizardPid_ = pid;
    setEnabled(false);
    StartFrameTimer(kTimerWizard, 2000);
}

void CMainFrame::timerEvent(QTimerEvent* event) {
    if (event->timerId() == idleTimer_.timerId()) {
        if (isVisible() && isEnabled() && !(modeWord & kModeModal)) UpdateCommandStates();
        UpdateLockPanes();
    } else if (event->timerId() == splashTimer_.timerId()) {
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
            if (app_.settings().defaults.defMeas < 0) {
                doc->programMeasuringSystem = static_cast<std::uint8_t>(app_.settings().intl.measure);
                doc->ChangeMeasuringSystem(*doc->programMeasuringSystem);
            }
        }
    }
    // The viewer's frame holds no view of its own during a run (its preview
    // is a window of its own): restored by the user while the run keeps it
    // minimised, it goes back to the minimised state.
    if (event->type() == QEvent::WindowStateChange && app_.kind.viewer() && runActive && !isMinimized() &&
        (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized)) {
        QTimer::singleShot(0, this, [this] {
            if (runActive && !isMinimized()) showMinimized();
        });
    }
    QMainWindow::changeEvent(event);
}

void CMainFrame::FontsChanged() {
    CKzDoc* doc = app_.document();
    if (!doc || !formatDialogs_ || runActive || previewing || RunBusy()) return;
    formatDialogs_->fonts().RebuildFonts(*doc, doc->reportOpen);
    if (designView_ && doc->reportOpen) designView_->session().rebuild();
}

namespace {

// What a drop brings, by its one local file: a report file, a report or
// template library, or (Xbase edition) a table. Several files, or a file of
// none of these kinds, are refused: None.
PlainArgumentKind droppedFileKind(const QMimeData* data, Edition edition, std::string& path) {
    if (!data || !data->hasUrls()) return PlainArgumentKind::None;
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return PlainArgumentKind::None;
    path = files::fromNativePath(std::filesystem::path(urls.front().toLocalFile().toStdString()));
    const PlainArgumentKind kind = plainArgumentKind(
        path, edition, [](std::string_view name) { return doc::isCompoundFile(files::resolvePath(name)); });
    // A query definition opens from the command line only.
    return kind == PlainArgumentKind::Query ? PlainArgumentKind::None : kind;
}

}  // namespace

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    std::string path;
    if (CKzDoc* doc = app_.document();
        doc && droppedFileKind(event->mimeData(), doc->edition, path) != PlainArgumentKind::None) {
        // A dropped file is only read: always a copy, whatever the source
        // proposes, so that no file manager takes it away after a "move".
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CMainFrame::dropEvent(QDropEvent* event) {
    CKzDoc* doc = app_.document();
    std::string path;
    const PlainArgumentKind kind =
        doc ? droppedFileKind(event->mimeData(), doc->edition, path) : PlainArgumentKind::None;
    if (kind == PlainArgumentKind::None) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (runActive || previewing || RunBusy() || (modeWord & kModeModal)) return;
    if (doc->SaveModified() != Outcome::Done) return;
    if (kind == PlainArgumentKind::Table) {
        // A dropped table is the master table of a new instant report.
        doc::newReportSaveAsked(*doc, doc::NewReportMode::Instant, path);
    } else {
        // A library lists its reports, as File > Open does.
        doc::OpenReportPath(*doc, path);
    }
    ReportChanged();
}

namespace {

// Closes the preview windows that are open; whether there was one.
bool closeOpenPreview() {
    bool closed = false;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* preview = dynamic_cast<PreviewWindow*>(w); preview && preview->isVisible())
            closed |= preview->close();
    return closed;
}

}  // namespace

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
    // While the report wizard runs the designer waits for its script (the
    // window is disabled, but the window manager's close still comes): the
    // frame stays, so that the wizard's work is not left without a reader.
    if (!app_.kind.viewer() && WizardRunning()) {
        event->ignore();
        return;
    }
    // Closing during the designer's preview ends the preview as its Close
    // Preview Window does; the frame stays.
    if (!app_.kind.viewer() && !runActive) {
        const CKzDoc* doc = app_.document();
        if (doc && doc->previewOpen && !doc->runActive && closeOpenPreview()) {
            event->ignore();
            return;
        }
    }
    // A designer's run or preview still reads the report: the frame stays
    // until it ends (its own window and status dialog end it).
    if (!app_.kind.viewer() && RunBusy()) {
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
    // Going all the same (the program is ended): the wizard goes with it.
    EndWizardHandover();
    if (placed_ && !app_.kind.viewer()) SavePlacement();
    if (designView_) keepViewOptions(*designView_, app_.settings().ui);
    app_.ShutDown();
    // Ends the message loop; with no loop running (start-up ended early)
    // there is nothing to end, and exit() would end the next loop at once.
    if (QCoreApplication::instance() && QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(app_.exitStatus);
}

}  // namespace kz
