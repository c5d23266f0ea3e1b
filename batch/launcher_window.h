#pragma once
// The launcher's main window frmBatchstart: the report list at the left,
// the selected item's report and description and the eight Runtime
// Settings check boxes at the right, the menus, the toolbar with the
// schedule status, and the schedule's one-second timer. The window only
// shows the session's state and hands every command to it.
#include <QMainWindow>
#include <functional>
#include <map>
#include <string>

#include "launcher/launcher_session.h"
#include "launcher/launcher_view.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QTimer;

namespace kz::batch {

class ReportList;

class LauncherWindow : public QMainWindow, public launcher::LauncherView {
    Q_OBJECT
public:
    explicit LauncherWindow(launcher::LauncherSession& session, QWidget* parent = nullptr);
    ~LauncherWindow() override;

    // The item dialogs: the window calls the opener installed for a dialog
    // (the dialogs' own library installs them); without one nothing opens.
    using DialogOpener = std::function<bool(QWidget* owner, launcher::LauncherSession& session)>;
    void setDialogOpener(launcher::ItemDialog dialog, DialogOpener opener);

    // LauncherView.
    void fillReportList(const launcher::ReportSet& set) override;
    void selectRow(int row) override;
    void setRowText(int row, const std::string& text) override;
    void showItem(const launcher::ReportItem* item) override;
    void setCaption(const std::string& caption) override;
    void enableControls() override;
    void updateRecentMenu(const std::vector<std::string>& entries) override;
    void setTimerStatus(const std::string& text, bool bold) override;
    void processEvents() override;
    bool openDialog(launcher::ItemDialog dialog) override;

    QTimer* scheduleTimer() const { return timer_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void buildToolbar();
    void buildBody();
    QAction* action(QMenu* menu, const char* text, const char* name, const std::function<void()>& run,
                    const QKeySequence& key = {});
    void armTimer();
    void showItemOverrides(const launcher::ReportItem* item);

    launcher::LauncherSession& session_;
    std::map<launcher::ItemDialog, DialogOpener> openers_;
    bool filling_ = false;
    bool placed_ = false;
    ReportList* list_ = nullptr;
    QLineEdit* description_ = nullptr;
    QLineEdit* report_ = nullptr;
    QLineEdit* library_ = nullptr;
    QLabel* descLabel_ = nullptr;
    QLineEdit* timerStatus_ = nullptr;
    QTimer* timer_ = nullptr;
    std::map<std::string, QCheckBox*> checks_;
    std::map<std::string, QAction*> actions_;
    QMenu* reportsMenu_ = nullptr;
    QMenu* copyMenu_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QAction* recentSeparator_ = nullptr;
    std::vector<QAction*> recent_;
};

}  // namespace kz::batch
