/*
 * Supplies one shared fallback built from the base class's empty-selection defaults.
 */
#include "platform/dialogs/selection_format.h"

namespace kz {

SelectionFormat& noSelectionFormat() {
    static SelectionFormat none;
    return none;
}

}  // namespace kz
