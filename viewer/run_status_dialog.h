#pragma once
// The run status dialog (template 10013): a title and three label/value
// lines that whoever is busy fills - reading and selecting records,
// sorting, building indexes, group totals - and a Cancel that cancels the
// run. The rules of an update are plain C++ here; the window is the user
// interface's, behind the RunStatusWindow seam.
#include <string>

#include "model/run_progress.h"

namespace kz::viewer {

// Control ids of the template.
enum RunStatusItem : int {
    kRsLabel1 = 200,
    kRsLabel2 = 201,
    kRsLabel3 = 202,
    kRsValue1 = 203,
    kRsValue2 = 204,
    kRsValue3 = 205,
};

// One update (the record model's lines: ids, 0 leaves, negative blanks).
using RunStatusLines = kz::RunStatusLines;

// The window. Without one (the do-nothing default) updates show nothing.
class RunStatusWindow {
public:
    virtual ~RunStatusWindow() = default;
    // Shows the window; false when it cannot be made.
    virtual bool open() { return false; }
    virtual void setCaption(const std::string& /*text*/) {}
    virtual void setItem(int /*id*/, const std::string& /*text*/) {}
    // Lets the window handle its events; true once Cancel was pressed.
    virtual bool cancelled() { return false; }
    virtual void close() {}
};
RunStatusWindow& noRunStatusWindow();

// The dialog of one program: opened by the first update of a run, closed
// when the next run begins or by Cancel.
class RunStatusDialog {
public:
    explicit RunStatusDialog(RunStatusWindow& window = noRunStatusWindow()) : window_(window) {}
    ~RunStatusDialog() { CloseStatusDialog(); }
    RunStatusDialog(const RunStatusDialog&) = delete;
    RunStatusDialog& operator=(const RunStatusDialog&) = delete;

    // UpdateStatusDialog: nothing while the run state is not 0 (after a
    // Cancel, say) or while the dialog is not wanted (the viewer without
    // RI_STATUS); opens the window when it is closed; applies the lines.
    // False when the window cannot be made.
    bool UpdateStatusDialog(int runState, const RunStatusLines& lines);
    // Cancel pressed: the window goes, and the answer is the run state the
    // run must take (-3), else runState as given.
    int checkCancel(int runState);
    // CloseStatusDialog: the window goes (the next run begins).
    void CloseStatusDialog();

    void setWanted(bool wanted) { wanted_ = wanted; }
    bool isOpen() const { return open_; }

private:
    RunStatusWindow& window_;
    bool open_ = false;
    bool wanted_ = true;
};

}  // namespace kz::viewer
