#pragma once
// The program's one top-level window: menus, the status bar with its four
// panes, the splash-end and wizard-polling timers, the saved placement
// (section "Frame" of the program's profile) and the orderly shut-down when
// it is destroyed.
#include <QBasicTimer>
#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>

class CKzApp;
class QLabel;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kTimerSplash = 100;
    static constexpr int kTimerWizard = 101;
    // Mode word bits.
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
    // What timer 100 does: ends the splash phase.
    void EndSplash();
    // Polls a wizard process every 2000 ms with timer 101 while the frame
    // stays disabled.
    void WatchWizard(pid_t pid);
    pid_t WizardProcess() const { return wizardPid_; }

    // Help > About: the "DAbout" dialog with the product, version and user.
    void ShowAbout();
    void SetStatusText(const QString& text);
    void SetSinglePane(bool single);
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
    void Destroy();
    CKzApp& app_;
    QBasicTimer splashTimer_;
    QBasicTimer wizardTimer_;
    pid_t wizardPid_ = 0;
    bool placed_ = false;
    bool destroyed_ = false;
    QLabel* panes_[4] = {};
};
