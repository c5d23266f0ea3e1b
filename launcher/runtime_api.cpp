/*
 * Supplies one shared do-nothing library object, created on the first call.
 */
#include "launcher/runtime_api.h"

namespace kz::launcher {

RuntimeApi& noRuntimeApi() {
    static RuntimeApi none;
    return none;
}

}  // namespace kz::launcher
