/*
 * Translates the kind of an open index into flag bits on its table slot, and for FoxPro kinds also
 * sets the key type on the handle, which must not be null.
 */
#include "xbase/index_kind_flags.h"

#include <cstdint>

#include "model/table_slot.h"
#include "xbase/index/index_engine.h"
#include "xbase/index/index_kinds.h"

namespace kz {

void markIndexKind(TableSlot& slot, IndexHandle* handle) {
    // Cleared first, so nothing lingers from an index of another kind.
    slot.state &= ~static_cast<std::uint32_t>(kStTextKeys | kStFoxIndex);
    slot.fileFlags &= ~static_cast<std::uint32_t>(kSfIndexTags | kSfIndexNsx);
    if (handle->kind == NtxIndex) slot.state |= kStTextKeys;
    if (isFoxPro(handle->kind)) {
        IndexEngine::SetKeyTypeLetter(handle, 'C');
        slot.state |= kStFoxIndex;
    }
    if (handle->kind == MdxIndex || handle->kind == CdxIndex || handle->kind == WdxIndex)
        slot.fileFlags |= kSfIndexTags;
    if (handle->kind == NsxIndex) slot.fileFlags |= kSfIndexNsx;
}

}  // namespace kz
