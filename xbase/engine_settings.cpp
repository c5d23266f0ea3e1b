/*
 * A width size of 2 or 1 decides; otherwise an index extension of NTX, in any letter case, does.
 */
#include "xbase/engine_settings.h"

#include <strings.h>

namespace kz {

bool EngineSettings::twoByteCharWidths() const {
    if (charFldWidthSize == 2) return true;
    if (charFldWidthSize == 1) return false;
    return strcasecmp(indExt.c_str(), "NTX") == 0;
}

}  // namespace kz
