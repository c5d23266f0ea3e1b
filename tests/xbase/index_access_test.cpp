// The record model's use of index files: key expressions for the dialogs,
// and indexes closed for the file budget and opened again.
#include <gtest/gtest.h>

#include "model/composite.h"
#include "xbase/index/index_engine.h"
#include "xbase/index/index_types.h"
#include "tests/support/test_support.h"

namespace kz::test {
namespace {

TEST(IndexAccess, KeyExpressionsAndReopening) {
    CKzComposite m;
    std::string table = sharedFixture("xbase/infused-dbf/foxprodb/calls.dbf").string();
    std::string cdx = sharedFixture("xbase/infused-dbf/foxprodb/calls.CDX").string();
    int slot = -1;
    ASSERT_EQ(m.mfopen(table, slot, true, nullptr), 0);
    TableSlot& t = *m.Slot(slot);
    t.indexPath = cdx;
    t.tagName = "CALL_ID";
    m.ReopenIndexes();
    ASSERT_NE(t.index, nullptr);
    EXPECT_EQ(m.openFileCount, 3);  // table, memo file and index

    std::string key;
    EXPECT_EQ(m.GetIndexKeyExpression(key, cdx, "CONTACT_ID"), 0);
    EXPECT_EQ(key, "contact_id");
    EXPECT_EQ(m.GetIndexKeyExpression(key, sharedFixture("xbase/none.cdx").string(), "X"), kEngCannotOpenIndex);
    EXPECT_NE(t.index, nullptr);

    // Handing file handles to another user closes index files first when asked so.
    EXPECT_EQ(m.ReleaseFileHandles(-1), 0);
    EXPECT_EQ(t.index, nullptr);
    EXPECT_EQ(m.openFileCount, 2);
    m.ReopenIndexes();
    ASSERT_NE(t.index, nullptr);
    // The master index comes back with the key type given to it before.
    IndexEngine::SetKeyTypeLetter(t.index, 'A');  // 'A' comes back as 'D'
    EXPECT_EQ(m.ReleaseFileHandles(-1), 0);
    m.ReopenIndexes();
    ASSERT_NE(t.index, nullptr);
    EXPECT_EQ(t.index->typeLetter(), 'D');
    EXPECT_EQ(m.ReleaseFileHandles(5), 1);  // fewer than five files are open
    m.FreeTableSlot(slot);
    EXPECT_EQ(m.openFileCount, 0);
}

}  // namespace
}  // namespace kz::test
