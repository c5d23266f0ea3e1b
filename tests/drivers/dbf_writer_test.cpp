// The dBASE writer's tables as python3-dbfread and our own Xbase engine
// read them.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "drivers/writers/dbf_writer.h"
#include "export/export_output.h"
#include "model/composite.h"
#include "tests/drivers/consumer.h"
#include "tests/support/test_support.h"
#include "tests/xbase/xbase_model.h"

namespace kz::exportw {
namespace {

TEST(DbfWriter, NamesAreCutAndMadeUnique) {
    EXPECT_EQ(dbfFieldNames({"Customer_Name_Long", "CUSTOMER_NAME_LONGER", "a b", "", "1st"}),
              (std::vector<std::string>{"CUSTOMER_N", "CUSTOMER_1", "A_B", "F", "F1ST"}));
}

TEST(DbfWriter, TableReadsBackInDbfreadAndOurEngine) {
    test::TempDir dir;
    const std::string path = (dir / "out.dbf").string();
    DbfWriter w;
    std::string error;
    ASSERT_TRUE(w.create(
        path, {{"NAME", 'C', 12, 0}, {"AMOUNT", 'N', 8, 2}, {"WHEN", 'D', 8, 0}, {"OK", 'L', 1, 0}, {"BIG", 'N', 4, 0}},
        &error))
        << error;
    w.setText(0, "Caf\xE9 au lait, too long");
    w.setNumber(1, -12.346);
    w.setDate(2, 2024, 2, 29);
    w.setLogical(3, true);
    w.setNumber(4, 123456);  // does not fit
    ASSERT_TRUE(w.appendRecord());
    ASSERT_TRUE(w.appendRecord());  // a blank record
    ASSERT_TRUE(w.close());

    EXPECT_EQ(test::runConsumer("read_dbf.py", "'" + path + "'"),
              "NAME C 12 0\nAMOUNT N 8 2\nWHEN D 8 0\nOK L 1 0\nBIG N 4 0\n"
              "['Café au lait', -12.35, datetime.date(2024, 2, 29), True, None]\n"
              "['', None, None, None, None]\n");

    CKzComposite m;
    m.compare.dbCharsAnsi = 1;
    int slot = -1;
    std::string tablePath = path;
    ASSERT_EQ(test::xbase(m).mfopen(tablePath, slot, true, nullptr), EngineError::Ok);
    EXPECT_EQ(m.Slot(slot)->recordCount, 2u);
    ASSERT_EQ(m.PrepareRecordAccess(0), EngineError::Ok);
    m.Slot(slot)->recordNumber = 1;
    test::xbase(m).lmfrdflds(*m.Slot(slot));
    EXPECT_STREQ(m.GetFieldEntry(0)->textValue(), "Caf\xE9 au lait");
    EXPECT_DOUBLE_EQ(m.GetFieldEntry(1)->numberValue(), -12.35);
}

TEST(DbfWriter, RefusesAFolder) {
    test::TempDir dir;
    std::filesystem::create_directory(dir / "x.dbf");
    DbfWriter w;
    std::string error;
    EXPECT_FALSE(w.create((dir / "x.dbf").string(), {{"A", 'C', 3, 0}}, &error));
    EXPECT_FALSE(error.empty());
}

// The export hands the driver a temporary name made from the user's target
// ("out.Dbf", "out.tbl"): the table is written under whatever name it gets.
TEST(DbfWriter, WritesUnderAnyName) {
    test::TempDir dir;
    for (const char* name : {"out.Dbf", "out.tbl", ".out.1234-abcdefgh.tmp", "noextension"}) {
        DbfWriter w;
        std::string error;
        ASSERT_TRUE(w.create((dir / name).string(), {{"A", 'C', 3, 0}}, &error)) << name << ": " << error;
        w.setText(0, "abc");
        ASSERT_TRUE(w.appendRecord());
        ASSERT_TRUE(w.close()) << name;
        EXPECT_EQ(test::runConsumer("read_dbf.py", "'" + (dir / name).string() + "'"), "A C 3 0\n['abc']\n") << name;
    }
}

// The export's output file made beside the target, the table written into
// it and the process killed half way: the next export into the folder
// sweeps what it left, and the old table was never touched.
TEST(DbfWriter, AKilledExportLeavesNothingBehind) {
    test::TempDir dir;
    const auto target = dir / "keep.dbf";
    test::writeFile(target, "the old table");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto out = ExportOutputFile::create(target);
        DbfWriter w;
        if (!out || !w.create(out->tempPath().string(), {{"A", 'C', 3, 0}})) ::_exit(1);
        w.setText(0, "abc");
        ::_exit(w.appendRecord() ? 0 : 1);  // as kill -9 ends it: nothing cleaned up
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(test::readFile(target), "the old table");
    {
        auto next = ExportOutputFile::create(target);
        ASSERT_TRUE(next);
    }  // not committed: removed
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"keep.dbf"});
}

}  // namespace
}  // namespace kz::exportw
