#pragma once
// The families of index kinds, for the code that treats a family alike.
#include "xbase/index/index_types.h"

namespace kz {

// The FoxPro kinds: single IDX, compact IDX and CDX.
inline bool isFoxPro(IndexKind kind) { return kind == IdxIndex || kind == CompactIdxIndex || kind == CdxIndex; }

}  // namespace kz
