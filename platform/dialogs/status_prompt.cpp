/*
 * Supplies one shared fallback that answers with the base class's defaults.
 */
#include "platform/dialogs/status_prompt.h"

namespace kz {

PromptSource& noPromptSource() {
    static PromptSource none;
    return none;
}

}  // namespace kz
