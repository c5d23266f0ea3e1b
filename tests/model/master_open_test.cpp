// Opening the master table: the path the document names into slot 0, the
// report dictionary when it names none, a failure shown unless quiet and
// never under /X, and no half-opened slot left behind.
#include <gtest/gtest.h>

#include "tests/model/model_test_support.h"

namespace kz {
namespace {

struct MasterHost : test::OrderHost {
    std::string master;
    bool quietData = false;
    int reloads = 0;
    std::vector<int> dictionaryUpdates;
    std::string masterTablePath() const override { return master; }
    bool quietDataOpen() const override { return quietData; }
    void reloadReportDictionary() override { ++reloads; }
    void updateDataDictionary(int slot, const std::string& /*keyExpression*/) override {
        dictionaryUpdates.push_back(slot);
    }
};

struct MasterOpen : ::testing::Test {
    test::TableModel t;
    MasterHost host;
    std::string good;
    void SetUp() override {
        t.model.host = &host;
        test::writeFile(t.dir / "M.DBF", test::table({{"NAME", 'C', 6}}, {{"one"}, {"two"}}).bytes());
        good = (t.dir / "M.DBF").string();
    }
};

TEST_F(MasterOpen, TheDocumentsTableGoesToSlotZero) {
    host.master = good;
    ASSERT_EQ(t.model.OpenMasterTable(false, false), EngineError::Ok);
    ASSERT_NE(t.model.Slot(0), nullptr);
    EXPECT_EQ(t.model.Slot(0)->path, good);
    EXPECT_EQ(t.model.tableCount, 1);
    EXPECT_GE(t.index("NAME"), 0);
    EXPECT_EQ(host.dictionaryUpdates, std::vector<int>{0});
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(host.reloads, 0);

    // Opened again: a fresh state, one slot, one set of fields.
    ASSERT_EQ(t.model.OpenMasterTable(true, false), EngineError::Ok);
    EXPECT_EQ(t.model.tableCount, 1);
    EXPECT_EQ(t.model.fields.size(), 1u);
    EXPECT_EQ(host.dictionaryUpdates.size(), 1u);  // quiet: no update

    // A report without a master table reloads the dictionary.
    host.master.clear();
    EXPECT_EQ(t.model.OpenMasterTable(false, false), EngineError::Ok);
    EXPECT_EQ(host.reloads, 1);
}

TEST_F(MasterOpen, AFailureFreesTheSlotAndIsShownOnlyWhenAsked) {
    const struct {
        bool quiet, quietData;
        std::size_t boxes;
    } cases[] = {{false, false, 1}, {true, false, 0}, {false, true, 0}, {true, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "quiet " << c.quiet << " /X " << c.quietData);
        host.boxes.clear();
        host.master = (t.dir / "GONE.DBF").string();
        host.quietData = c.quietData;
        EXPECT_EQ(t.model.OpenMasterTable(c.quiet, false), EngineError::CannotOpenTable);
        EXPECT_EQ(t.model.Slot(0), nullptr);
        EXPECT_EQ(t.model.tableCount, 0);
        EXPECT_EQ(host.boxes.size(), c.boxes);
        EXPECT_TRUE(host.dictionaryUpdates.empty());
    }
    // A damaged header: refused the same way.
    test::writeFile(t.dir / "BAD.DBF", std::string(20, '\x03'));
    host.master = (t.dir / "BAD.DBF").string();
    host.quietData = false;
    EXPECT_NE(t.model.OpenMasterTable(true, false), EngineError::Ok);
    EXPECT_EQ(t.model.Slot(0), nullptr);
}

TEST_F(MasterOpen, KeepReopensIntoTheSameSlot) {
    host.master = good;
    ASSERT_EQ(t.model.OpenMasterTable(true, false), EngineError::Ok);
    const TableSlot* slot = t.model.Slot(0);
    std::string again = good;
    ASSERT_EQ(t.model.OpenMasterTable(true, true, &again), EngineError::Ok);
    EXPECT_EQ(t.model.Slot(0), slot);
    EXPECT_EQ(t.model.tableCount, 1);
}

}  // namespace
}  // namespace kz
