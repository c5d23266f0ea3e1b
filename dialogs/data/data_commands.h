#pragma once
// The Database menu's dialogs as a command target, by their menu ids. A
// command acts when a report's record model is there, no run holds it and
// its dialog is in this build; the others answer that they cannot act, so
// their menu items stay disabled.
#include <functional>

#include "dialogs/fields/layout_host.h"
#include "platform/dialogs/command_target.h"
#include "services/settings.h"

class QWidget;

namespace kz {
class CKzDoc;
}

namespace kz::data {

enum DataCommand : int {
    kCmdMasterTable = 30600,
    kCmdRelations = 30610,
    kCmdGroupOrder = 30630,
    kCmdQuery = 30640,
};

class DataCommands : public CommandTarget {
public:
    // document answers the program's document (null: none); the owner is
    // the window the dialogs open over; the layout is shown again after a
    // change.
    DataCommands(std::function<CKzDoc*()> document, const UiSettings& settings, QWidget* owner,
                 fields::LayoutHost& layout = fields::noLayoutHost())
        : document_(std::move(document)), settings_(settings), owner_(owner), layout_(layout) {}

    bool handles(int id) const override;
    bool canAct(int id) const override;
    void act(int id) override;

private:
    std::function<CKzDoc*()> document_;
    const UiSettings& settings_;
    QWidget* owner_;
    fields::LayoutHost& layout_;
};

}  // namespace kz::data
