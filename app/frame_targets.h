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

}  // namespace kz
