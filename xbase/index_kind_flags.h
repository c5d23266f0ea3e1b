#pragma once
// The flags a table slot carries of its open index's kind, which the key
// forms, the relation texts and the look-ups read.
namespace kz {

struct IndexHandle;
struct TableSlot;

// markIndexKind: sets the slot's flags anew for the index open on it: text
// keys for NTX; FoxPro keys for the FoxPro kinds, whose key type then reads
// as character; a file of tags for MDX, CDX and WDX; NSX for NSX.
void markIndexKind(TableSlot& slot, IndexHandle* handle);

}  // namespace kz
