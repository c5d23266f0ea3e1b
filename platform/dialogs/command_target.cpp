#include "platform/dialogs/command_target.h"

namespace kz {

// One shared instance, created at the first call and returned by reference.
CommandTarget& noCommandTarget() {
    static CommandTarget none;
    return none;
}

}  // namespace kz
