// Database containers written by other programs: their tables, paths and
// long field names; damaged copies refused with the file they name.
#include <gtest/gtest.h>

#include <filesystem>

#include "model/containers.h"
#include "tests/support/test_support.h"

namespace kz {
namespace {

namespace fs = std::filesystem;

// Keeps the order of tables(), so comparing the result checks the order of the tables as well as
// their names.
std::vector<std::string> tableNames(const DatabaseContainer& c) {
    std::vector<std::string> out;
    for (const ContainerTable& t : c.tables()) out.push_back(t.name);
    return out;
}

TEST(Containers, RealContainersListTablesPathsAndLongFieldNames) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    struct {
        const char* file;
        std::vector<std::string> tables;
        const char* table;
        const char* shortName;
        const char* longName;
    } cases[] = {
        {"xbase/go-dbase/database/EXPENSES.DBC",
         {"employees", "expense_categories", "expense_details", "expense_reports"},
         "expense_categories",
         "EXPENSECA2",
         "expensecategory"},
        {"xbase/infused-dbf/foxprodb/FOXPRO-DB-TEST.DBC",
         {"types", "setup", "contacts", "calls"},
         "contacts",
         "COMPANY_NA",
         "company_name"},
    };
    for (const auto& c : cases) {
        DatabaseContainer dbc;
        // Each case goes through a fresh container, so no table of the one before can satisfy the
        // lookups below.
        const ContainerResult r = dbc.read(test::sharedFixture(c.file).string());
        ASSERT_EQ(r.status, ContainerStatus::Ok) << c.file << ": " << r.message();
        EXPECT_EQ(tableNames(dbc), c.tables) << c.file;
        for (const ContainerTable& t : dbc.tables()) {
            // The paths the container gives must already be usable as they stand: they name
            // existing files in the container's own folder.
            EXPECT_TRUE(fs::exists(t.path)) << t.path;
            EXPECT_EQ(fs::path(t.path).parent_path(), test::sharedFixture(c.file).parent_path()) << t.path;
            EXPECT_FALSE(t.fields.empty()) << t.name;
            for (const ContainerField& f : t.fields) EXPECT_FALSE(f.tableName.empty()) << t.name << " " << f.name;
        }
        // The path found by name is the key for the two calls below: it must lead back to the same
        // table name and find that table's fields.
        const std::optional<std::string> path = dbc.pathOfTable(std::string(c.table));
        ASSERT_TRUE(path);
        EXPECT_EQ(dbc.tableNameOfPath(*path), c.table);
        // A DBF column name has room for ten characters, so the table itself says EXPENSECA2 and
        // only the container knows "expensecategory".
        EXPECT_EQ(dbc.GetContainerFieldName(*path, c.shortName), c.longName);
        // An unknown column and a path of no table here both give an empty text, whereas an
        // unknown table name gives no value at all.
        EXPECT_EQ(dbc.GetContainerFieldName(*path, "NOSUCH"), "");
        EXPECT_EQ(dbc.GetContainerFieldName("/elsewhere.dbf", c.shortName), "");
        EXPECT_FALSE(dbc.pathOfTable("nosuch"));
    }
    // A name with blanks in its file: "expense categories.dbf".
    DatabaseContainer dbc;
    ASSERT_EQ(dbc.read(test::sharedFixture("xbase/go-dbase/database/EXPENSES.DBC").string()).status,
              ContainerStatus::Ok);
    // The lookup ignores case, and the file's name has a blank where the table's has an
    // underscore, so a path can't be made from the table name.
    EXPECT_EQ(fs::path(*dbc.pathOfTable("EXPENSE_CATEGORIES")).filename(), "expense categories.dbf");
    // Fields are numbered from 0, and a number past the last one gives no value.
    EXPECT_EQ(dbc.fieldName("employees", 0), "employeeid");
    EXPECT_FALSE(dbc.fieldName("employees", 99));
}

TEST(Containers, TruncatedTablesNamedDbcAreRefused) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    for (const char* file : {"xbase/javadbf/dbc-files/sids.dbc", "xbase/javadbf/dbc-files/storm.dbc"}) {
        DatabaseContainer dbc;
        const std::string path = test::sharedFixture(file).string();
        const ContainerResult r = dbc.read(path);
        EXPECT_EQ(r.status, ContainerStatus::ReadError) << file;
        // A read error gives the whole path, while a file that can't be opened is named below
        // without its folder.
        EXPECT_EQ(r.message(), "Error reading file " + path);
        EXPECT_TRUE(dbc.tables().empty());
    }
    DatabaseContainer dbc;
    const ContainerResult r = dbc.read("/no/such/folder/X.DBC");
    EXPECT_EQ(r.status, ContainerStatus::CannotOpen);
    EXPECT_EQ(r.message(), "Cannot open file: X.DBC");
}

// A copy of a real container in a temporary folder, damaged one way.
struct DamagedContainer : ::testing::Test {
    // Each test gets its own copy of the whole database folder, since the damage is written into
    // the files and the shared fixtures must stay as they are.
    test::TempDir dir;
    std::string dbcPath;
    void SetUp() override {
        KZ_SKIP_WITHOUT_SHARED_FIXTURES();
        const fs::path from = test::sharedFixture("xbase/go-dbase/database");
        for (const auto& e : fs::directory_iterator(from)) {
            fs::copy_file(e.path(), dir / e.path().filename().string());
            // A copy can come out read-only like its source, and patch has to write to it.
            fs::permissions(dir / e.path().filename().string(), fs::perms::owner_write, fs::perm_options::add);
        }
        dbcPath = (dir / "EXPENSES.DBC").string();
    }
    // Overwrites as many bytes as it is given, so the file keeps its length and all later offsets
    // hold, provided the bytes end within the file. An offset past the end makes replace throw.
    void patch(const std::string& file, std::size_t at, std::string bytes) {
        std::string data = test::readFile(dir / file);
        data.replace(at, bytes.size(), bytes);
        test::writeFile(dir / file, data);
    }
    // The offset of the record whose OBJECTNAME starts with the name.
    std::size_t recordOf(const std::string& name) {
        const std::string data = test::readFile(dir / "EXPENSES.DBC");
        // These two numbers hold for EXPENSES.DBC only. The loop steps from record to record and
        // leaves out an incomplete last one. The blank added to the name in the comparison keeps a
        // longer name with the same beginning from matching.
        const std::size_t header = 552, length = 165;
        for (std::size_t at = header; at + length <= data.size(); at += length)
            if (data.compare(at + 19, name.size() + 1, name + " ") == 0) return at;
        // ADD_FAILURE and not FAIL, because the fatal form needs a function that returns void. The
        // test is marked failed and goes on with offset 0.
        ADD_FAILURE() << name;
        return 0;
    }
};

TEST_F(DamagedContainer, AMemoBlockSizeOver2048IsRefusedNamingTheMemoFile) {
    // Bytes 6 and 7 of the memo header hold the block size, high byte first: 0x10 0x00 is 4096.
    // The explicit length keeps the zero byte in the string.
    patch("EXPENSES.DCT", 6, std::string("\x10\x00", 2));
    DatabaseContainer dbc;
    const ContainerResult r = dbc.read(dbcPath);
    EXPECT_EQ(r.status, ContainerStatus::ReadError);
    EXPECT_EQ(r.name, (dir / "EXPENSES.DCT").string());
}

TEST_F(DamagedContainer, ADeletedTableTakesItsFieldsAlong) {
    // The first byte of a DBF record is its deletion mark, and "*" means deleted.
    patch("EXPENSES.DBC", recordOf("employees"), "*");
    DatabaseContainer dbc;
    ASSERT_EQ(dbc.read(dbcPath).status, ContainerStatus::Ok);
    EXPECT_EQ(tableNames(dbc), (std::vector<std::string>{"expense_categories", "expense_details", "expense_reports"}));
    // The first table left still has its own three fields: those of the deleted one have not
    // slipped over to it.
    EXPECT_EQ(dbc.tables()[0].fields.size(), 3u);
}

TEST_F(DamagedContainer, ATableThatIsNoVisualFoxProTableEndsTheRead) {
    // The first byte of a table file tells its kind, and 0x03 is a plain dBASE table without the
    // Visual FoxPro additions.
    patch("expense details.dbf", 0, "\x03");
    DatabaseContainer dbc;
    const ContainerResult r = dbc.read(dbcPath);
    EXPECT_EQ(r.status, ContainerStatus::ReadError);
    // Here the name is the table's, in quotes and with a trailing blank, and not a file path as
    // for the memo file.
    EXPECT_EQ(r.name, "\"expense_details \"");
    // What was read stays.
    EXPECT_EQ(dbc.tables().size(), 4u);
}

TEST_F(DamagedContainer, ARecordCountPastTheEndIsRefused) {
    // The record count is stored low byte first, so these bytes claim 255 records. With the header
    // that would take 552 + 255 * 165 = 42627 bytes.
    patch("EXPENSES.DBC", 4, std::string("\xFF\x00\x00\x00", 4));
    DatabaseContainer dbc;
    EXPECT_EQ(dbc.read(dbcPath).status, ContainerStatus::ReadError);
}

TEST(Containers, StoredPathsResolveAgainstTheContainersFolder) {
    struct {
        const char* stored;
        const char* resolved;
    } cases[] = {
        {"..\\data\\orders.dbf", "/app/data/orders.dbf"}, {"orders.dbf", "/app/db/orders.dbf"},
        {".\\orders.dbf", "/app/db/orders.dbf"},          {"..\\..\\x.dbf", "/x.dbf"},
        {"sub\\orders.dbf", "/app/db/sub/orders.dbf"},    {"C:\\data\\orders.dbf", "C:\\data\\orders.dbf"},
        {"\\data\\orders.dbf", "\\data\\orders.dbf"},
    };
    // Each ".." takes one folder off "/app/db/", so "..\data\orders.dbf" becomes
    // "/app/data/orders.dbf" with its backslashes turned. A path with a drive or a leading
    // backslash is not relative to the container and comes back unchanged, backslashes included.
    for (const auto& c : cases) EXPECT_EQ(DatabaseContainer::ResolveContainerPath("/app/db/", c.stored), c.resolved);
}

}  // namespace
}  // namespace kz
