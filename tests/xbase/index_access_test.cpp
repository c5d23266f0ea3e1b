// The record model's use of index files: key expressions for the dialogs,
// and indexes closed for the file budget and opened again.
#include <gtest/gtest.h>

#include "model/composite.h"
#include "xbase/xbase_tables.h"
#include "xbase/index/index_engine.h"
#include "xbase/index/index_types.h"
#include "tests/support/test_support.h"

namespace kz::test {
namespace {

TEST(IndexAccess, KeyExpressionsAndReopening) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    CKzComposite m;
    XbaseTables& x = XbaseTables::attach(m);
    std::string table = sharedFixture("xbase/infused-dbf/foxprodb/calls.dbf").string();
    std::string cdx = sharedFixture("xbase/infused-dbf/foxprodb/calls.CDX").string();
    int slot = -1;
    ASSERT_EQ(x.mfopen(table, slot, true, nullptr), EngineError::Ok);
    TableSlot& t = *m.Slot(slot);
    t.indexPath = cdx;
    t.tagName = "CALL_ID";
    x.ReopenIndexes();
    ASSERT_NE(x.files(t).index, nullptr);
    EXPECT_EQ(x.openFileCount(), 3);  // table, memo file and index

    std::string key;
    EXPECT_EQ(x.GetIndexKeyExpression(key, cdx, "CONTACT_ID"), EngineError::Ok);
    EXPECT_EQ(key, "contact_id");
    EXPECT_EQ(x.GetIndexKeyExpression(key, sharedFixture("xbase/none.cdx").string(), "X"),
              EngineError::CannotOpenIndex);
    EXPECT_NE(x.files(t).index, nullptr);

    // Handing file handles to another user closes index files first when asked so.
    EXPECT_EQ(x.ReleaseFileHandles(-1), EngineError::Ok);
    EXPECT_EQ(x.files(t).index, nullptr);
    EXPECT_EQ(x.openFileCount(), 2);
    x.ReopenIndexes();
    ASSERT_NE(x.files(t).index, nullptr);
    // The master index comes back with the key type given to it before.
    IndexEngine::SetKeyTypeLetter(x.files(t).index, 'A');  // 'A' comes back as 'D'
    EXPECT_EQ(x.ReleaseFileHandles(-1), EngineError::Ok);
    x.ReopenIndexes();
    ASSERT_NE(x.files(t).index, nullptr);
    EXPECT_EQ(x.files(t).index->typeLetter(), 'D');
    EXPECT_EQ(x.ReleaseFileHandles(5), EngineError::NoFileHandle);  // fewer than five files are open
    m.FreeTableSlot(slot);
    EXPECT_EQ(x.openFileCount(), 0);
}

// A related table's index closed for the file budget comes back with the key
// type its link gave it: a numeric NTX stays numeric (as text it would seek
// negative numbers among the positive ones).
TEST(IndexAccess, ReopenedRelatedIndexKeepsItsKeyType) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    CKzComposite m;
    XbaseTables& x = XbaseTables::attach(m);
    const auto folder = sharedFixture("xbase/openminigui/BASIC/EDIT_EXTENDED");
    std::string master = (folder / "Test2.dbf").string(), related = master;
    int slot0 = -1, slot1 = -1;
    ASSERT_EQ(x.mfopen(master, slot0, true, nullptr), EngineError::Ok);
    ASSERT_EQ(x.mfopen(related, slot1, true, "REL"), EngineError::Ok);
    TableSlot& t = *m.Slot(slot1);
    t.indexPath = (folder / "test2age.ntx").string();
    x.ReopenIndexes();
    ASSERT_NE(x.files(t).index, nullptr);
    IndexEngine::SetKeyTypeLetter(x.files(t).index, 'N');
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(x.ReleaseFileHandles(-1), EngineError::Ok);
        EXPECT_EQ(x.files(t).index, nullptr);
        x.ReopenIndexes();
        ASSERT_NE(x.files(t).index, nullptr);
        EXPECT_EQ(x.files(t).index->typeLetter(), 'N') << round;
    }
}

}  // namespace
}  // namespace kz::test
