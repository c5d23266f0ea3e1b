#pragma once
// The main window of the designers and viewers.
#include <QBasicTimer>
#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>

class QLabel;

namespace kz {
namespace design {
class DesignView;
}

class CKzApp;

// CMainFrame: the main window, the program's one top-level window: menus, the
// status bar with its four panes, the splash-end and wizard-polling timers,
// the saved placement (section "Frame" of the program's profile) and the
// orderly shut-down when it is destroyed.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // The frame's timers: the end of the splash phase, the wizard poll.
    static constexpr int kTimerSplash = 100;
    static constexpr int kTimerWizard = 101;
    // Mode word bits: a modal dialog or message box is up.
    static constexpr std::uint16_t kModeModal = 0x8000;

    explicit CMainFrame(CKzApp& app);
    ~CMainFrame() override;

    // Shows the frame with the saved placement (once), then puts the status
    // bar into its single-pane mode.
    void RestorePlacement();
    // Writes the placement to section "Frame".
    void SavePlacement();

    // The frame's timers by their ids; false when the timer cannot start.
    bool StartFrameTimer(int id, int milliseconds);
    void KillFrameTimer(int id);
    bool FrameTimerActive(int id) const;
    // What kTimerSplash does: ends the splash phase.
    void EndSplash();
    // Polls a wizard process every 2000 ms with kTimerWizard while the frame
    // stays disabled.
    void WatchWizard(pid_t pid);
    pid_t WizardProcess() const { return wizardPid_; }

    // Help > About: the "DAbout" dialog with the product, version and user.
    void ShowAbout();
    // The text of the status bar's first pane.
    void SetStatusText(const QString& text);
    // The status bar with its first pane alone, or with all four.
    void SetSinglePane(bool single);
    // The design view of the open report (null while none is open): made
    // the central widget when a report is open, shown again after each open.
    design::DesignView* DesignView() const { return designView_; }
    void ShowDesignView();
    // What the frame is in (kModeModal).
    std::uint16_t modeWord = 0;

    // Run state the close handler reads (the document sets them).
    bool runActive = false;
    bool previewing = false;
    int* runCode = nullptr;
    // Set by the print preview while its view is shown: a close request
    // then stops the preview instead.
    std::function<void()> stopPreview;

Q_SIGNALS:
    void splashEnded();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // The destroy steps, once: the placement saved (designers), the
    // application shut down and the message loop ended.
    void Destroy();
    CKzApp& app_;
    QBasicTimer splashTimer_;
    QBasicTimer wizardTimer_;
    pid_t wizardPid_ = 0;
    bool placed_ = false;
    bool destroyed_ = false;
    QLabel* panes_[4] = {};
    design::DesignView* designView_ = nullptr;
};

}  // namespace kz
