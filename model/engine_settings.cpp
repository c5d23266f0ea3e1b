/*
 * Decides character field widths: an explicit size wins, otherwise the index extension NTX means
 * two bytes.
 */
#include "model/engine_settings.h"

#include "platform/codepage/codepage.h"

namespace kz {

bool EngineSettings::twoByteCharWidths() const {
    if (charFldWidthSize == 2) return true;
    if (charFldWidthSize == 1) return false;
    return codepage::equalNoCase(indExt, "NTX");
}

}  // namespace kz
