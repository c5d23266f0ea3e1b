/*
 * Hands out one shared RunProgress that does nothing, created on first use.
 */
#include "model/run_progress.h"

namespace kz {

RunProgress& noRunProgress() {
    static RunProgress none;
    return none;
}

}  // namespace kz
