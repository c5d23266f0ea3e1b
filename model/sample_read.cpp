// The sample read: a plain pass over the report's records that gives the
// report wizard its sample rows. Every field is read (used, no previous
// value kept); the records come from the tables, never from a components
// file, and no record hook runs.
#include "model/composite.h"
#include "model/field_entry.h"

namespace kz {

EngineError CKzComposite::BeginSampleRead() {
    sampleReading_ = true;
    for (auto& f : fields) {
        f->fieldFlags |= kFfUsed;
        f->fieldFlags &= ~static_cast<std::uint32_t>(kFfKeepPrevious);
    }
    if (PrepareRecordAccess(1) != EngineError::Ok) {
        sampleReading_ = false;
        return EngineError::NoMemory;
    }
    BuildFieldIndexArray();
    return EngineError::Ok;
}

EngineError CKzComposite::ReadSampleRecord() { return GetNextRecord(nullptr); }

int CKzComposite::EndSampleRead() {
    sampleReading_ = false;
    const int closed = CloseRunFiles(false) != 0 ? 1 : 0;
    RewindToScopeStart();
    EndRecordAccess();
    return closed;
}

}  // namespace kz
