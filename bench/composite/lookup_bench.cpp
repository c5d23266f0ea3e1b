// Composite records of a 1,000,000-record master with one look-up table
// (100,000 records, NDX): the look-up sought for link values that rise with
// the record (link-field order) and for link values in random order, against
// the plain scan of the master and a bare SeekIndexKey loop over the same
// keys; and a pass replayed from the components file a pre-pass wrote,
// against the same pass reading the tables again.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/composite/composite_tables.h"
#include "model/composite.h"
#include "platform/files/file_ops.h"
#include "xbase/xbase_tables.h"

namespace kz::bench {

namespace {

enum class Link { None, Ordered, Random };

// A model over the master and, unless Link::None, the look-up related by
// SEQ or RND; every field used.
struct CompositeModel {
    CKzComposite model;
    XbaseTables& tables;
    int lookupSlot = -1;
    bool ready = false;

    explicit CompositeModel(Link link) : tables(XbaseTables::attach(model)) {
        const CompositeTables& t = compositeTables();
        std::string path = t.master.string();
        int slot = -1;
        if (tables.mfopen(path, slot, true, "M") != EngineError::Ok) return;
        if (link != Link::None) {
            std::string lpath = t.lookup.string();
            if (tables.mfopen(lpath, lookupSlot, true, "L") != EngineError::Ok) return;
            const int linkField = fieldOf(link == Link::Ordered ? "SEQ" : "RND");
            if (tables.SetTableIndex(0, lookupSlot, linkField, t.index.string(), 0, kRelNoMatchBlank, "") !=
                EngineError::Ok)
                return;
        }
        for (auto& f : model.fields) f->fieldFlags |= kFfUsed;
        model.BuildRelationTree();
        ready = model.BuildEvaluationOrder() == nullptr;
    }
    int fieldOf(const char* name) const {
        for (std::size_t i = 0; i < model.fields.size(); ++i)
            if (model.fields[i]->name == name && model.fields[i]->tableSlot == 0) return static_cast<int>(i);
        return -1;
    }
    bool begin() { return model.PrepareRecordAccess(0) == EngineError::Ok && model.RewindToScopeStart() == 0; }
    // One pass by the scan; the records read and those whose look-up found
    // a record.
    void scan(std::uint32_t& records, std::uint32_t& found) {
        records = found = 0;
        EngineError r = EngineError::Ok;
        while ((r = model.mfrdnext(nullptr, r)) == EngineError::Ok) count(records, found);
    }
    // One pass through the record delivery (tables or components file).
    void deliver(std::uint32_t& records, std::uint32_t& found) {
        records = found = 0;
        while (model.GetNextRecord(nullptr) == EngineError::Ok) count(records, found);
    }
    void count(std::uint32_t& records, std::uint32_t& found) const {
        ++records;
        if (lookupSlot >= 0 && model.Slot(lookupSlot)->recordNumber != 0) ++found;
    }
};

void report(benchmark::State& state, std::uint32_t records, std::uint32_t found, bool withLookup) {
    if (records != kMasterRecords || (withLookup && found != kMasterRecords))
        state.SkipWithError("wrong number of records or look-ups");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kMasterRecords);
}

void scanPasses(benchmark::State& state, Link link) {
    CompositeModel m(link);
    if (!m.ready) {
        state.SkipWithError("tables did not open");
        return;
    }
    std::uint32_t records = 0, found = 0;
    for (auto _ : state) {
        if (!m.begin()) {
            state.SkipWithError("pass did not start");
            return;
        }
        m.scan(records, found);
        m.model.EndRecordAccess();
    }
    report(state, records, found, link != Link::None);
}

}  // namespace

void BM_PlainScan1M(benchmark::State& s) { scanPasses(s, Link::None); }
void BM_LookupOrdered1M(benchmark::State& s) { scanPasses(s, Link::Ordered); }
void BM_LookupRandom1M(benchmark::State& s) { scanPasses(s, Link::Random); }

// The index side alone: SeekIndexKey for each master record's RND key.
void BM_SeekLoop1M(benchmark::State& state) {
    std::string keys;
    keys.reserve(static_cast<std::size_t>(kMasterRecords) * kKeyLength);
    for (std::uint32_t r = 1; r <= kMasterRecords; ++r) keys += lookupKey(randomLinkOf(r));
    IndexEngine engine;
    IndexHandle* handle = nullptr;
    if (engine.OpenIndexFile(compositeTables().index.string(), handle, "") != 0) {
        state.SkipWithError("index did not open");
        return;
    }
    engine.ShareIndexCachePages({handle});
    std::uint32_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (std::size_t i = 0; i < keys.size(); i += kKeyLength) {
            std::uint32_t recno = 0;
            if (engine.SeekIndexKey(handle, std::string_view(keys).substr(i, kKeyLength), recno) == 0) ++found;
        }
    }
    if (found != kMasterRecords) state.SkipWithError("keys not found");
    engine.FreeIndexCachePages({handle});
    engine.CloseIndexFile(handle);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kMasterRecords);
}

// Delivery passes over the master with its look-up: a pre-pass
// (pass 1, not timed) writes the components file; then each timed pass
// either reads the tables again or replays that file.
void deliveryPasses(benchmark::State& state, bool replay, Link link) {
    CompositeModel m(link);
    std::uint32_t records = 0, found = 0;
    if (!m.ready || !m.begin()) {
        state.SkipWithError("tables did not open");
        return;
    }
    m.model.run.passNumber = 1;
    m.deliver(records, found);
    const std::string components = m.model.delivery.componentsName;
    m.model.EndRecordAccess();
    if (components.empty() || records != kMasterRecords) {
        state.SkipWithError("the pre-pass wrote no components file");
        return;
    }
    for (auto _ : state) {
        if (!m.begin()) {
            state.SkipWithError("pass did not start");
            break;
        }
        m.model.run.passNumber = replay ? 3 : 2;
        if (replay && m.model.OpenComponentsFile(components) != EngineError::Ok) {
            state.SkipWithError("components file did not open");
            break;
        }
        m.deliver(records, found);
        m.model.CloseRunFiles(true);
        m.model.EndRecordAccess();
    }
    m.model.delivery.componentsName = components;
    m.model.DeleteComponentsFile();
    report(state, records, found, true);
}

void BM_ReadTablesAgain1M(benchmark::State& s) { deliveryPasses(s, false, Link::Ordered); }
void BM_ComponentsReplay1M(benchmark::State& s) { deliveryPasses(s, true, Link::Ordered); }
void BM_ReadTablesAgainRandom1M(benchmark::State& s) { deliveryPasses(s, false, Link::Random); }
void BM_ComponentsReplayRandom1M(benchmark::State& s) { deliveryPasses(s, true, Link::Random); }

}  // namespace kz::bench
