// The start and end of a pass over the data: table positions, the memo
// readers' cache and what the pass's teardown leaves behind.
#include <gtest/gtest.h>

#include <memory>

#include "model/composite.h"

namespace kz {
namespace {

TEST(PassStart, TablesStartUnreadKeepingTheirKindBits) {
    CKzComposite m;
    struct {
        int slot;
        std::uint32_t state, kept;
    } cases[] = {
        {0, 0xFFFFFFFFu, 0x4380u},  // only the record-cache, index-kind, cache and text-key bits stay
        {1, 0x4380u | 0x400u | 0x1000u | 0x8000u, 0x4380u},
        {2, 0x0400u | 0x0001u, 0u},
    };
    for (const auto& c : cases) {
        m.tables[static_cast<std::size_t>(c.slot)] = std::make_unique<TableSlot>();
        TableSlot& t = *m.Slot(c.slot);
        t.state = c.state;
        t.recordNumber = 17;
        t.fileFlags = 0;
    }
    m.engine.recordsRead = 9;
    m.run.deliveredRecords = 4;
    m.ResetTablePositions();
    for (const auto& c : cases) {
        const TableSlot& t = *m.Slot(c.slot);
        EXPECT_EQ(t.state, c.kept) << c.slot;
        EXPECT_TRUE(t.fileFlags & kSfReplayChanged) << c.slot;  // decoded again before use
        // The master keeps its place (the scope rewind sets it); related
        // tables are on no record.
        EXPECT_EQ(t.recordNumber, c.slot == 0 ? 17u : 0u) << c.slot;
    }
    EXPECT_EQ(m.engine.recordsRead, 0u);
    EXPECT_EQ(m.run.deliveredRecords, 0u);
}

TEST(PassStart, MemoReadersLiveForOnePass) {
    CKzComposite m;
    FieldEntry* memo = m.AddFieldEntry();
    memo->name = "M";
    memo->fieldFlags = kFfMemo | kFfUsed;
    ASSERT_EQ(m.PrepareRecordAccess(0), EngineError::Ok);
    ASSERT_NE(m.memoReaders, nullptr);
    MemoReaders& cache = *m.memoReaders;

    // Three memos held; a fourth takes the reader used longest ago, and a
    // memo taken again is found with what it kept.
    cache.take(5, 10).length = 100;
    cache.take(5, 20).length = 200;
    cache.take(6, 10).length = 300;
    EXPECT_EQ(cache.take(5, 10).length, 100);  // now the most recent
    cache.take(7, 1);                          // replaces (5, 20)
    EXPECT_EQ(cache.byRecency(0).fileHandle, 7);
    EXPECT_EQ(cache.byRecency(1).memoStart, 10);
    EXPECT_EQ(cache.byRecency(2).fileHandle, 6);
    EXPECT_EQ(cache.take(5, 20).length, -1);  // read afresh

    // A second preparation empties the cache; the end frees it.
    ASSERT_EQ(m.PrepareRecordAccess(0), EngineError::Ok);
    for (int i = 0; i < MemoReaders::kReaders; ++i) EXPECT_EQ(m.memoReaders->byRecency(i).fileHandle, -1);
    m.EndRecordAccess();
    EXPECT_EQ(m.memoReaders, nullptr);
    EXPECT_EQ(memo->value, nullptr);
}

}  // namespace
}  // namespace kz
