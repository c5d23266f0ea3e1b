#pragma once
// The frame's own commands in the command chain: File > Exit, the recent
// files, Help > Help Topics and Help > About. They act in every state (a
// close during a run only cancels the run).
#include "app/main_frame.h"
#include "platform/dialogs/command_target.h"

namespace kz {

class CMainFrame::FrameCommands : public CommandTarget {
public:
    explicit FrameCommands(CMainFrame& frame) : frame_(frame) {}
    bool handles(int id) const override;
    bool canAct(int id) const override;
    void act(int id) override;

private:
    // View > Toolbars: the bars shown and their tool tips.
    void toolbars();
    CMainFrame& frame_;
};

// While a run or the preview reads the report, the first target of the
// chain: it answers for every command but the frame's own (Exit, which
// only cancels or is refused, and the Help menu) and lets none act.
class CMainFrame::RunGate : public CommandTarget {
public:
    explicit RunGate(CMainFrame& frame) : frame_(frame) {}
    bool handles(int id) const override;

private:
    CMainFrame& frame_;
};

}  // namespace kz
