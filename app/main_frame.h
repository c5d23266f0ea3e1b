#pragma once
// The main window of the designers and viewers.
#include <QBasicTimer>
#include <QMainWindow>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/types.h>

#include "platform/dialogs/command_chain.h"
#include "platform/dialogs/selection_format.h"
#include "platform/dialogs/status_prompt.h"

class QAction;
class QLabel;
class QMenu;
class QToolBar;

namespace kz {
namespace design {
class DesignView;
class StatusPrompt;
}  // namespace design
namespace fields {
class CalculationCommands;
}
namespace data {
class DataCommands;
}

class CalculationLayout;
class CKzApp;
class CKzDoc;
class DocumentCommands;
class FormatBar;
class FormatDialogs;
class ChartCommands;
class SettingsCommands;
class LayoutDialogs;
class FormatCommands;
class RecentFileList;
class SplashWindow;

// CMainFrame: the main window, the program's one top-level window: menus,
// the main toolbar and the format bar, the status bar with its four panes,
// the splash-end and wizard-polling timers, the saved placement (section
// "Frame" of the program's profile) and the orderly shut-down when it is
// destroyed. Every menu item and button is an action named "cmd<id>" that
// goes through one chain of command targets: the design view, the
// document, the Calculations menu, the format bar, the frame.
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

    // The title screen shown (true) or closed for good (false); nothing
    // once the splash is over.
    void ShowSplash(bool show);
    QWidget* splashWindow() const;
    // Help > About: the "DAbout" dialog with the product, version and user.
    void ShowAbout();
    // The text of the status bar's first pane.
    void SetStatusText(const QString& text);
    // A description in the first pane that UpdatePrompt treats as its own:
    // the next prompt without a current object clears it.
    void ShowDescription(const QString& text);
    // The status bar with its first pane alone, or with all four.
    void SetSinglePane(bool single);
    // The Caps Lock and Num Lock panes enabled while their keys are on.
    void UpdateLockPanes();
    bool SinglePane() const { return singlePane_; }
    // The design view of the open report (null while none is open): made
    // the central widget when a report is open, shown again after each open.
    design::DesignView* DesignView() const { return designView_; }
    void ShowDesignView();
    // ---- the command path (designers)
    // The design view's commands, asked first (null: no view).
    void SetViewTarget(CommandTarget* view);
    // The design view's selection, which the format bar and the status bar
    // show and change (null: nothing selected).
    void SetSelectionFormat(SelectionFormat* selection);
    SelectionFormat& selectionFormat() const { return selection_ ? *selection_ : noSelectionFormat(); }
    // The design view's current object and selected band lines, which the
    // prompt pane describes (null: none).
    void SetPromptSource(PromptSource* source);
    PromptSource& promptSource() const { return prompts_ ? *prompts_ : noPromptSource(); }
    // UpdatePrompt (when the selection changes): the prompt pane from the
    // current object, else the print condition of the selected band lines,
    // else its own last prompt cleared; nothing changes while the mode word
    // is set unless forced.
    void UpdatePrompt(bool force = false);
    CommandChain& commands() { return chain_; }
    // The action of a menu id, or null.
    QAction* commandAction(int id) const;
    // Every action enabled and checked as its command answers, the format
    // bar's boxes and the status bar's panes shown again.
    void UpdateCommandStates();
    QToolBar* mainToolBar() const { return mainToolBar_; }
    FormatBar* formatBar() const { return formatBar_; }
    RecentFileList* recentFiles() const { return recent_.get(); }
    // Opens entry index of the recent-file list; a file that cannot be
    // opened is dropped from the list.
    void OpenRecentFile(int index);
    // After a command that may have opened or closed a report: the design
    // view shows what is open now, the recent-file list, the bars and the
    // title follow.
    void ReportChanged();
    // After Save or Save As: the same report stays in the view with its
    // selection, edit cursor and what Undo puts back; the recent-file
    // list, the bars and the title follow.
    void ReportSaved();
    // The position pane: the edit cursor's band line and column.
    void UpdateObjectPanes();
    QString statusPaneText(int pane) const;

    // What the frame is in (kModeModal).
    std::uint16_t modeWord = 0;

    // Run state the close handler reads (the document sets them).
    bool runActive = false;
    bool previewing = false;
    int* runCode = nullptr;
    // Set by the print preview while its view is shown: a close request
    // then stops the preview instead.
    std::function<void()> stopPreview;

public Q_SLOTS:
    // The design view's selection changed: the bars and panes follow.
    void SelectionChanged();
    // The installed fonts changed: the report's font table is built again
    // and the open report measured in it (not while a run reads it).
    void FontsChanged();

Q_SIGNALS:
    void splashEnded();

protected:
    void changeEvent(QEvent* event) override;
    // A report file dropped on a designer's frame opens (after the
    // question whether a changed report is saved); a drop of several
    // files does nothing.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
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
    bool singlePane_ = true;
    bool destroyed_ = false;
    QLabel* panes_[4] = {};
    design::DesignView* designView_ = nullptr;
    // Format > Properties and Format > Font of the design view.
    std::unique_ptr<FormatDialogs> formatDialogs_;
    std::unique_ptr<LayoutDialogs> layoutDialogs_;
    // The design view's prompts on the status line.
    std::unique_ptr<design::StatusPrompt> prompt_;
    // The command path.
    class FrameCommands;
    class RunGate;
    // True while a run or the preview of the designer reads the report.
    bool RunBusy() const;
    void BuildMenusAndBars();
    void RebuildRecentMenu();
    void ChainTargets();
    CommandChain chain_;
    CommandTarget* view_ = nullptr;
    SelectionFormat* selection_ = nullptr;
    PromptSource* prompts_ = nullptr;
    QString lastPrompt_;  // what UpdatePrompt last showed
    std::unique_ptr<DocumentCommands> documentCommands_;
    std::unique_ptr<FormatCommands> formatCommands_;
    std::unique_ptr<FrameCommands> frameCommands_;
    std::unique_ptr<RunGate> runGate_;
    std::unique_ptr<CalculationLayout> calculationLayout_;
    std::unique_ptr<fields::CalculationCommands> calculationCommands_;
    std::unique_ptr<data::DataCommands> dataCommands_;
    std::unique_ptr<ChartCommands> chartCommands_;
    std::unique_ptr<SettingsCommands> settingsCommands_;
    std::unique_ptr<RecentFileList> recent_;
    std::map<int, QAction*> actions_;
    QMenu* fileMenu_ = nullptr;
    QAction* recentAnchor_ = nullptr;  // the separator the recent files stand before
    QToolBar* mainToolBar_ = nullptr;
    FormatBar* formatBar_ = nullptr;
    QBasicTimer idleTimer_;
    QPointer<SplashWindow> splash_;
};

}  // namespace kz
