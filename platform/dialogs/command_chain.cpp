/*
 * Routes each menu command to the first target that claims its id. State queries and execution
 * share that lookup, so a later target is not consulted even when the first one cannot act.
 */
#include "platform/dialogs/command_chain.h"

namespace kz {

CommandTarget* CommandChain::handler(int id) const {
    for (CommandTarget* target : targets_)
        if (target && target->handles(id)) return target;
    return nullptr;
}

bool CommandChain::canAct(int id) const {
    const CommandTarget* target = handler(id);
    return target && target->canAct(id);
}

bool CommandChain::checked(int id) const {
    const CommandTarget* target = handler(id);
    return target && target->checked(id);
}

bool CommandChain::mixed(int id) const {
    const CommandTarget* target = handler(id);
    return target && target->mixed(id);
}

bool CommandChain::act(int id) {
    CommandTarget* target = handler(id);
    // Tested again here, so callers need not ask canAct first.
    if (!target || !target->canAct(id)) return false;
    target->act(id);
    return true;
}

}  // namespace kz
