#pragma once
// The sort of the records a report selects: every accepted composite
// record read once, its sort keys and the record numbers of all its tables
// sorted into the sorted-records file, which the later passes replay like
// a components file.
#include <cstdint>
#include <string>
#include <vector>

#include "model/model_callbacks.h"

namespace kz {
class CKzComposite;
struct FieldEntry;
}  // namespace kz

namespace kz::doc {

// What the run shows and asks while the records are sorted. The defaults
// show nothing and never cancel.
class RecordSortHooks {
public:
    virtual ~RecordSortHooks() = default;
    // The read callback of the record scan (the run's read progress).
    virtual RecordCallback* readCallback() { return nullptr; }
    // A record was selected (the run's count).
    virtual void recordSelected() {}
    // The read progress, brought up to date before a run is written.
    virtual void refreshProgress() {}
    // Asked every hundred merged records; true cancels the sort.
    virtual bool cancelRequested() { return false; }
    // "Merge files remaining:" and the count; -1 clears the line.
    virtual void mergeStatus(int /*remaining*/) {}
};
RecordSortHooks& noRecordSortHooks();

// The pool the sort uses for the setting's value: the settings' default
// gives the larger default pool; any other value is used as it is.
std::size_t recordSortPoolSize(int setting);

// One key of a sort record from its field's current value: the room it
// takes (a text's as it stands), and the descriptor byte and value written
// at out, answering the bytes written.
std::size_t sortKeySize(int keyType, const FieldEntry* entry);
std::size_t putSortKey(const CKzComposite& model, int keyType, const FieldEntry* entry, std::uint8_t* out);

// SortSelectedRecords: sorts the selected records by the keys (ascending
// flags per key) into a new temporary "SOR" file, named in resultName.
// 0 on success, 1 on failure (the failure shown; no file left, resultName
// empty).
int SortSelectedRecords(CKzComposite& model, const std::vector<const FieldEntry*>& keys,
                        const std::vector<std::uint8_t>& ascending, std::string& resultName,
                        RecordSortHooks& hooks = noRecordSortHooks());

}  // namespace kz::doc
