#pragma once
// What the launcher's session asks of its window: the seam between the
// plain session and the Qt main window. Every method does nothing by
// default, so that the session runs headless (tests, unattended runs).
#include <string>
#include <vector>

#include "launcher/report_set.h"

namespace kz::launcher {

// The item dialogs behind the eight Runtime Settings check boxes and the
// Copy menu's dialogs.
enum class ItemDialog {
    Scope,
    DataSource,
    PageSettings,
    Parameters,
    Queries,
    Output,
    Relations,   // Xbase items; Joins for SQL items
    MasterInfo,  // Xbase items; the SQL master table dialog for SQL items
    CopyScope,
    CopyParameters,
    Instructions,
    Timer,
    FileSettings,
    About,
};

class LauncherView {
public:
    virtual ~LauncherView() = default;
    // The report list's rows (the items' descriptions) and its selection.
    virtual void fillReportList(const ReportSet& set) {}
    virtual void selectRow(int row) {}
    // One row's text (the running mark during a run).
    virtual void setRowText(int row, const std::string& text) {}
    // The Report Selection boxes and the check boxes of the current item;
    // null: cleared.
    virtual void showItem(const ReportItem* item) {}
    virtual void setCaption(const std::string& caption) {}
    // The enabling of the item controls and commands.
    virtual void enableControls() {}
    virtual void updateRecentMenu(const std::vector<std::string>& entries) {}
    // The schedule status text and whether it is shown bold.
    virtual void setTimerStatus(const std::string& text, bool bold) {}
    // Lets pending window events be handled (between the items of a run).
    virtual void processEvents() {}
    // Opens an item dialog modally on the set's current item; true on OK.
    virtual bool openDialog(ItemDialog dialog) { return false; }
};

LauncherView& noLauncherView();

}  // namespace kz::launcher
