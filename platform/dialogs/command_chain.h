#pragma once
// The chain a command goes through: the active view first, then the
// document, then the frame. The first target that handles a menu id
// answers for it; an id nobody handles is disabled.
#include <vector>

#include "platform/dialogs/command_target.h"

namespace kz {

class CommandChain {
public:
    // Targets in the order they are asked; a later call to setTargets
    // replaces them (a view that comes or goes).
    void setTargets(std::vector<CommandTarget*> targets) { targets_ = std::move(targets); }
    // The target that handles the id, or null.
    CommandTarget* handler(int id) const;
    bool canAct(int id) const;
    bool checked(int id) const;
    bool mixed(int id) const;
    // Carries the command out when it can act; answers whether it did.
    bool act(int id);

private:
    std::vector<CommandTarget*> targets_;
};

}  // namespace kz
