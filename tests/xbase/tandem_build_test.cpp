// Tandem indexes: the NDX bulk writer read back by our index engine, by the
// Xbase DBMS library (which seeks every key) and by the Perl XBase module;
// BuildTandemIndexes over a model's related tables, its cancel, its
// refusals and the outside fast builder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>
#include <xbase64/xbase64.h>

#include "model/composite.h"
#include "platform/files/file_ops.h"
#include "services/calendar.h"
#include "tests/support/test_support.h"
#include "tests/xbase/dbf_builder.h"
#include "tests/xbase/xbase_model.h"
#include "tests/xbase_index/index_test_support.h"
#include "xbase/index/index_types.h"
#include "xbase/index/ndx_bulk_writer.h"
#include "xbase/tandem_build.h"
#include "xbase/tandem_keys.h"

namespace kz {
namespace {

namespace fs = std::filesystem;
using test::DbfBuilder;

std::string padded(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// The eight bytes as they lie in memory, which is the form numeric keys are added and walked in.
std::string doubleBytes(double d) {
    std::string s(8, '\0');
    std::memcpy(s.data(), &d, 8);
    return s;
}

double keyDouble(const std::string& s) {
    double d = 0;
    std::memcpy(&d, s.data(), std::min<std::size_t>(8, s.size()));
    return d;
}

// The private work folder of each test is its own.
struct WorkFolder : ::testing::Test {
    test::TempDir dir;
    std::string savedRuntime;
    bool hadRuntime = false;
    fs::path work;
    void SetUp() override {
        // hadRuntime tells a variable that was unset from one set to an empty text, so TearDown
        // can bring back either state.
        if (const char* r = std::getenv("XDG_RUNTIME_DIR")) {
            hadRuntime = true;
            savedRuntime = r;
        }
        fs::create_directories(dir / "run");
        ::setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
        // Asked for after the variable points into dir, so that the folder belongs to this test;
        // the tests look for their index files here.
        work = *files::privateWorkFolder();
    }
    void TearDown() override {
        if (hadRuntime)
            ::setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    std::vector<std::string> workFiles(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(work))
            if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path().filename().string());
        return out;
    }
};

// ---- the bulk writer ------------------------------------------------------

using NdxWriter = WorkFolder;

TEST_F(NdxWriter, EveryKeyComesBackInOrderWithFullPages) {
    struct Case {
        const char* what;
        bool numeric;
        int keyLength;
        int count;
        int distinct;  // keys repeat after this many values
    };
    // A page takes 24 keys of 10 bytes, so the counts sit on and just past the edges: 24 fill one
    // leaf, 25 need two, and 577 need 25 leaves and with them a third level.
    const Case cases[] = {
        {"empty", false, 10, 0, 1},
        {"one key", false, 10, 1, 1},
        {"one full leaf", false, 10, 24, 24},
        {"one key over a leaf", false, 10, 25, 25},
        {"a page of leaves and one more key", false, 10, 24 * 24 + 1, 1000},
        {"three levels with duplicates", false, 10, 24 * 24 * 3 + 7, 97},
        {"longest key", false, 100, 300, 300},
        {"numbers, negatives too", true, 8, 31 * 31 + 2, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NdxKeys keys(c.keyLength);
        std::vector<test::WalkedKey> expected;
        for (int i = 0; i < c.count; ++i) {
            // 7919 is prime and shares no factor with the distinct counts used, so the values come
            // in scattered order and repeat only after c.distinct keys.
            const int v = (i * 7919) % c.distinct;
            // With 500 values the numbers run from -249.5 to 249.5. Text keys start from 100000 to
            // keep one width, which makes text order match number order.
            const std::string key = c.numeric ? doubleBytes(v - c.distinct / 2 + 0.5)
                                              : padded("K" + std::to_string(100000 + v), c.keyLength);
            keys.add(key.data(), static_cast<std::uint32_t>(i + 1));
            expected.push_back({key, static_cast<std::uint32_t>(i + 1)});
        }
        // The bytes of a double do not sort by value, so numbers are compared decoded. Being
        // stable, the sort leaves equal keys in record order, and the index must do the same.
        std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
            return c.numeric ? keyDouble(a.key) < keyDouble(b.key) : a.key < b.key;
        });
        keys.sort(c.numeric);
        const fs::path path = dir / "t.ndx";
        ASSERT_EQ(WriteNdxFile(path, {"KEYEXPR", c.keyLength, c.numeric, false}, keys), NdxWriteResult::Ok);

        // Full pages: every level holds as many entries as a page takes.
        const std::uint64_t per = static_cast<std::uint64_t>(ndxKeysPerPage(c.keyLength));
        // Starts with one page for the header, then adds each level up to the single root. 577
        // keys at 24 a page give 1 + 25 + 2 + 1 = 29 pages; an empty index still has one leaf, so
        // 2.
        std::uint64_t pages = 1, level = std::max<std::uint64_t>(1, (keys.size() + per - 1) / per);
        for (pages += level; level > 1; pages += level) level = (level + per - 1) / per;
        EXPECT_EQ(fs::file_size(path), pages * kNdxPageSize);

        IndexEngine engine;
        IndexHandle* h = nullptr;
        ASSERT_EQ(engine.OpenIndexFile(path.string(), h, ""), 0);
        int end = 0;
        const auto walked = test::walkIndex(engine, h, &end);
        // Closed ahead of the ASSERTs, which could leave the test early, and before the next case
        // writes the same path.
        engine.CloseIndexFile(h);
        ASSERT_EQ(walked.size(), expected.size());
        for (std::size_t i = 0; i < walked.size(); ++i) {
            ASSERT_EQ(walked[i].recno, expected[i].recno) << i;
            ASSERT_EQ(walked[i].key, expected[i].key) << i;
        }
    }
}

// Refused are a key of 101 bytes, a numeric key that is not 8 bytes wide, an expression of 488
// characters and an empty one. A missing folder passes the layout check and fails in the write.
TEST_F(NdxWriter, AFailedWriteKeepsTheOldIndexAndBadLayoutsAreRefused) {
    const fs::path path = dir / "t.ndx";
    test::writeFile(path, "the old index");
    NdxKeys keys(8);
    keys.add("ABCDEFGH", 1);
    EXPECT_EQ(WriteNdxFile(path, {"K", 101, false, false}, NdxKeys(101)), NdxWriteResult::BadLayout);
    EXPECT_EQ(WriteNdxFile(path, {"K", 4, true, false}, NdxKeys(4)), NdxWriteResult::BadLayout);
    EXPECT_EQ(WriteNdxFile(path, {std::string(488, 'K'), 8, false, false}, keys), NdxWriteResult::BadLayout);
    EXPECT_EQ(WriteNdxFile(path, {"", 8, false, false}, keys), NdxWriteResult::BadLayout);
    EXPECT_EQ(WriteNdxFile(dir / "missing" / "t.ndx", {"K", 8, false, false}, keys), NdxWriteResult::WriteFailed);
    EXPECT_EQ(test::readFile(path), "the old index");
    // A third entry here would be a temporary file left behind by a refused or failed write.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);  // t.ndx, run
}

// ---- keys through the library, read back by the library ----------------

// A table with duplicate names, negative and blank numbers and a blank date.
std::string orderTable(int records) {
    DbfBuilder b;
    b.fields = {{"CUST", 'C', 10}, {"AMOUNT", 'N', 8, 2}, {"DUE", 'D', 8}};
    // Six names in turn give duplicates in a table of seven or more records; "smith" and "Smith"
    // differ in CUST but are one key under UPPER.
    const char* names[] = {"smith", "Jones", "adams", "Smith", "", "zed"};
    for (int i = 0; i < records; ++i) {
        char amount[16];
        // Amounts run from -25.00 to 25.00 in quarters, which a double holds exactly: i = 1 gives
        // (37 - 100) / 4 = -15.75.
        std::snprintf(amount, sizeof amount, "%8.2f", ((i * 37) % 201 - 100) / 4.0);
        // Days stay within 1 to 28 and months within 1 to 12, so each date exists: i = 1 adds 13
        // days and 7 months and gives 19990814.
        const std::string due = i % 9 == 4 ? "" : std::to_string(19990101 + (i * 13) % 28 + ((i * 7) % 12) * 100);
        b.records.push_back(b.record({names[i % 6], i % 11 == 3 ? "" : amount, due}, i % 10 == 7));
    }
    return b.bytes();
}

// The library's seek without fetching the table record.
struct LibraryIndex : xbNdx {
    explicit LibraryIndex(xbDbf* d) : xbNdx(d) {}
    // The length goes along because the bytes of a numeric key can hold NULs.
    int seek(const std::string& key) { return FindKey(key.data(), static_cast<xbShort>(key.size()), 0); }
};

using TandemKeys = WorkFolder;

// The keys are collected and written by our code, and the library then opens table and index and
// must agree on each key's first record and on the whole order.
TEST_F(TandemKeys, TheLibrarySeeksEveryKeyOfTheWrittenIndex) {
    const fs::path table = dir / "ORDERS.DBF";
    test::writeFile(table, orderTable(700));
    struct Case {
        const char* expression;
        bool numeric;
    };
    for (const Case c :
         {Case{"UPPER(CUST)", false}, Case{"AMOUNT", true}, Case{"DUE", true}, Case{"CUST+DTOS(DUE)", false}}) {
        SCOPED_TRACE(c.expression);
        TandemKeySet set;
        std::string reason;
        ASSERT_EQ(CollectTandemKeys(table.string(), c.expression, noTandemProgress(), set, &reason), TandemKeyError::Ok)
            << reason;
        EXPECT_EQ(set.layout.numeric, c.numeric);
        EXPECT_EQ(set.keys.size(), 700u);  // deleted records too
        // The first record of every key, as a seek must find it.
        std::map<std::string, std::uint32_t> first;
        // emplace ignores a key that is already there, so the record kept is the first one
        // collected.
        for (std::size_t i = 0; i < set.keys.size(); ++i)
            first.emplace(std::string(set.keys.key(i)), set.keys.record(i));
        set.keys.sort(set.layout.numeric);
        const fs::path index = dir / "t.ndx";
        ASSERT_EQ(WriteNdxFile(index, set.layout, set.keys, &reason), NdxWriteResult::Ok) << reason;

        xbXBase x;
        xbDbf d(&x);
        ASSERT_EQ(d.OpenDatabase(table.c_str()), XB_NO_ERROR);
        LibraryIndex ix(&d);
        ASSERT_EQ(ix.OpenIndex(index.c_str()), XB_NO_ERROR);
        for (const auto& [key, recno] : first) {
            ASSERT_EQ(ix.seek(key), XB_FOUND) << "[" << key << "]";
            ASSERT_EQ(ix.GetCurDbfRec(), recno) << "[" << key << "]";
        }
        // And its walk holds every record once, in key order.
        std::vector<std::uint32_t> walked;
        // The loop ends on whatever code is not XB_NO_ERROR, the end or an error; a walk broken
        // off early shows up in the comparison as a shorter list.
        for (int rc = ix.GetFirstKey(); rc == XB_NO_ERROR; rc = ix.GetNextKey()) walked.push_back(ix.GetCurDbfRec());
        ix.CloseIndex();
        d.CloseDatabase();
        std::vector<std::uint32_t> expected;
        for (std::size_t i = 0; i < set.keys.size(); ++i) expected.push_back(set.keys.record(i));
        EXPECT_EQ(walked, expected);
    }
}

TEST_F(TandemKeys, DatesAreJulianDaysWithBlanksLastAndBadInputIsRefused) {
    const fs::path table = dir / "ORDERS.DBF";
    test::writeFile(table, orderTable(10));
    TandemKeySet set;
    ASSERT_EQ(CollectTandemKeys(table.string(), "DUE", noTandemProgress(), set), TandemKeyError::Ok);
    set.keys.sort(true);
    EXPECT_EQ(keyDouble(std::string(set.keys.key(0))), julianFromDay(dayFromYmd(1999, 1, 1)));  // record 1
    EXPECT_EQ(set.keys.record(9), 5u);  // the blank date of record 5 sorts last
    // The blank's key is far above a Julian day number, which is what puts it at the end.
    EXPECT_EQ(keyDouble(std::string(set.keys.key(9))), 1.0e100);

    struct Case {
        const char* what;
        std::string bytes;
        const char* expression;
        TandemKeyError expected;
    };
    std::string shortTable = orderTable(10);
    // A record takes 27 bytes: a deletion mark and fields of 10, 8 and 8. Cutting 30 takes the end
    // mark, the last record and two bytes of the ninth, while the header still counts ten.
    shortTable.resize(shortTable.size() - 30);
    // Eleven times CUST makes a key of 110 bytes, past the limit of 100.
    const Case cases[] = {
        {"no such field", orderTable(3), "NOSUCH", TandemKeyError::BadExpression},
        {"shorter than its records", shortTable, "CUST", TandemKeyError::DamagedTable},
        {"not a table", "hello", "CUST", TandemKeyError::CannotOpenTable},
        {"key wider than an index takes", orderTable(3), "CUST+CUST+CUST+CUST+CUST+CUST+CUST+CUST+CUST+CUST+CUST",
         TandemKeyError::BadExpression},
    };
    for (const Case& c : cases) {
        test::writeFile(dir / "BAD.DBF", c.bytes);
        TandemKeySet bad;
        std::string reason;
        EXPECT_EQ(CollectTandemKeys((dir / "BAD.DBF").string(), c.expression, noTandemProgress(), bad, &reason),
                  c.expected)
            << c.what;
        EXPECT_FALSE(reason.empty()) << c.what;
    }
    EXPECT_TRUE(workFiles("tkx").empty());  // the library's parse file is gone
}

// ---- BuildTandemIndexes over a model -------------------------------------

struct TandemModel : WorkFolder {
    CKzComposite model;
    XbaseTables* tables = nullptr;
    void SetUp() override {
        // The base goes first, since it sets up the work folder that the index paths and the
        // builds use.
        WorkFolder::SetUp();
        tables = &test::xbase(model);
        DbfBuilder b;
        b.fields = {{"NAME", 'C', 10}};
        b.records.push_back(b.record({"SMITH"}));
        test::writeFile(dir / "M.DBF", b.bytes());
        // Opened ahead of the other tables, so that its NAME is field 0, to which tandem() sets
        // linkField.
        open("M.DBF", nullptr);
    }
    int open(const std::string& file, const char* alias) {
        std::string p = (dir / file).string();
        int slot = -1;
        EXPECT_EQ(tables->mfopen(p, slot, true, alias), EngineError::Ok) << file;
        return slot;
    }
    // A related table linked on the master's NAME through a Tandem index.
    int tandem(const std::string& file, const char* alias, const std::string& key, int records = 60) {
        test::writeFile(dir / file, orderTable(records));
        const int slot = open(file, alias);
        TableSlot& s = *model.Slot(slot);
        // The slot is filled in by hand; this helper neither makes nor opens an index, and the
        // build calls make it from tandemKey at indexPath.
        s.tandem = kTandemIndex;
        s.tandemKey = key;
        s.indexPath = TandemIndexPath(alias)->string();
        s.linkField = 0;  // the master's NAME
        return slot;
    }
    std::vector<test::WalkedKey> walk(int slot) {
        IndexHandle* h = tables->files(slot).index;
        if (!h) return {};
        return test::walkIndex(tables->indexEngine(), h);
    }
};

// Cancels by answering true from recordRead at one record and notes the tables begun. Records
// count from 1, so CancelAt(0) lets the build run through.
struct CancelAt : TandemProgress {
    std::uint32_t at;
    std::vector<std::string> begun;
    explicit CancelAt(std::uint32_t record) : at(record) {}
    void begin(std::string_view table, std::string_view alias) override {
        begun.push_back(std::string(table) + " " + std::string(alias));
    }
    bool recordRead(std::uint32_t current, std::uint32_t) override { return current == at; }
};

TEST_F(TandemModel, OrdersGetsItsIndexInTheWorkFolderBuiltFromCurrentRecords) {
    const int slot = tandem("ORDERS.DBF", "ORDERS", "UPPER(CUST)");
    ASSERT_TRUE(BuildTandemIndex(model, slot));
    ASSERT_TRUE(fs::exists(work / "ORDERS.kzx"));
    EXPECT_EQ(tables->setTableIndex(0, slot, 0, model.Slot(slot)->indexPath, 0, 0, ""), EngineError::Ok);
    EXPECT_TRUE(walk(slot).empty());  // created empty

    CancelAt progress(0);
    TandemBuildFailure failure;
    // Runs while the empty index from above is set on the slot and must replace it with one that
    // holds the keys.
    ASSERT_TRUE(BuildTandemIndexes(model, progress, {}, &failure)) << failure.reason;
    EXPECT_EQ(progress.begun, std::vector<std::string>{"ORDERS.DBF ORDERS"});
    const auto keys = walk(slot);
    ASSERT_EQ(keys.size(), 60u);
    // CUST is 10 wide: its keys are blank-padded to 12.
    EXPECT_EQ(keys.front().key, padded("", 12));
    // Ten of the 60 names are empty and fill places 0 to 9, so place 10 holds the first "adams" in
    // capitals.
    EXPECT_EQ(keys[10].key, padded("ADAMS", 12));
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.key < b.key; }));
    EXPECT_EQ(model.Slot(slot)->keyLength, 13);
    EXPECT_EQ(tables->indexKeyType(slot), 'C');
    std::uint32_t recno = 0;
    ASSERT_EQ(tables->indexEngine().SeekIndexKey(tables->files(slot).index, padded("SMITH", 12), recno), kNavFound);
    EXPECT_EQ(recno, 1u);  // "smith" and "Smith" are one key; the first record first
}

// A million records, every value once in an order unlike the key order:
// every key is held, in order, and the library finds each one.
TEST_F(TandemModel, AMillionKeysAreAllHeldInOrderAndTheLibrarySeeksEach) {
    constexpr long kRecords = 1000000;
    DbfBuilder b;
    b.fields = {{"NAME", 'C', 10}};
    std::string bytes = b.bytes();
    bytes.pop_back();  // the end mark goes after the records
    // The header keeps the record count with the low byte first: 1000000 is 0x0F4240, stored as 40
    // 42 0F.
    bytes[4] = static_cast<char>(kRecords & 0xFF);
    bytes[5] = static_cast<char>((kRecords >> 8) & 0xFF);
    bytes[6] = static_cast<char>((kRecords >> 16) & 0xFF);
    std::vector<std::uint32_t> recordOf(kRecords);
    char rec[32];  // room for any long, so the compiler sees no cut
    for (long i = 0; i < kRecords; ++i) {
        // 7919 shares no factor with a million, so each value turns up once. The product reaches
        // about 7.9 billion, which is why it is taken in long long.
        const long v = static_cast<long>((static_cast<long long>(i) * 7919) % kRecords);
        // Eleven bytes: a blank for a record not deleted, then K and nine digits to fill NAME.
        std::snprintf(rec, sizeof rec, " K%09ld", v);
        bytes.append(rec, 11);
        recordOf[static_cast<std::size_t>(v)] = static_cast<std::uint32_t>(i + 1);
    }
    bytes += '\x1A';
    test::writeFile(dir / "BIG.DBF", bytes);
    const int slot = open("BIG.DBF", "BIG");
    model.Slot(slot)->tandem = kTandemIndex;
    model.Slot(slot)->tandemKey = "NAME";
    model.Slot(slot)->indexPath = TandemIndexPath("BIG")->string();
    TandemBuildFailure failure;
    ASSERT_TRUE(BuildTandemIndexes(model, noTandemProgress(), {}, &failure)) << failure.reason;

    const auto keys = walk(slot);
    ASSERT_EQ(keys.size(), static_cast<std::size_t>(kRecords));
    for (long v = 0; v < kRecords; ++v) {
        // The leading zeros make key order equal value order, so v is also the place in the walk.
        // The two blanks fill the key from 10 to 12.
        std::snprintf(rec, sizeof rec, "K%09ld  ", v);
        ASSERT_EQ(keys[static_cast<std::size_t>(v)].recno, recordOf[static_cast<std::size_t>(v)]) << v;
        ASSERT_EQ(keys[static_cast<std::size_t>(v)].key, rec) << v;
    }

    xbXBase x;
    xbDbf d(&x);
    ASSERT_EQ(d.OpenDatabase((dir / "BIG.DBF").c_str()), XB_NO_ERROR);
    LibraryIndex ix(&d);
    // The library opens an index only under its own extension.
    fs::copy_file(model.Slot(slot)->indexPath, dir / "big.ndx");
    ASSERT_EQ(ix.OpenIndex((dir / "big.ndx").c_str()), XB_NO_ERROR);
    for (long v = 0; v < kRecords; ++v) {
        std::snprintf(rec, sizeof rec, "K%09ld", v);
        ASSERT_EQ(ix.seek(rec), XB_FOUND) << v;
        ASSERT_EQ(ix.GetCurDbfRec(), recordOf[static_cast<std::size_t>(v)]) << v;
    }
    ix.CloseIndex();
    d.CloseDatabase();
}

TEST_F(TandemModel, ACancelFailsTheBuildStopsLaterOnesAndKeepsTheOldIndex) {
    const int first = tandem("ORDERS.DBF", "ORDERS", "CUST");
    const int second = tandem("ITEMS.DBF", "ITEMS", "CUST");
    ASSERT_TRUE(BuildTandemIndexes(model));
    const std::string before = test::readFile(work / "ORDERS.kzx");
    // With the file gone, its absence at the end proves that the second build did not start.
    fs::remove(work / "ITEMS.kzx");
    test::writeFile(dir / "ORDERS.DBF", orderTable(90));  // the table changed since

    // Stops at record 30 of the 90 now in ORDERS. A finished rebuild would hold 90 keys, so the 60
    // walked below mark the old index.
    CancelAt cancel(30);
    TandemBuildFailure failure;
    EXPECT_FALSE(BuildTandemIndexes(model, cancel, {}, &failure));
    EXPECT_EQ(failure.slot, first);
    EXPECT_EQ(cancel.begun.size(), 1u);
    EXPECT_FALSE(fs::exists(work / "ITEMS.kzx"));  // never started
    EXPECT_EQ(test::readFile(work / "ORDERS.kzx"), before);
    EXPECT_EQ(walk(first).size(), 60u);             // the old index open again
    EXPECT_EQ(workFiles("ORDERS.kzx").size(), 1u);  // no temporary file left
    (void)second;
}

TEST_F(TandemModel, IndexesAreMadeOnlyInTheWorkFolderAndBadKeysFail) {
    struct Case {
        const char* what;
        std::string indexPath;
        const char* key;
    };
    const std::string outside = (dir / "ORDERS.kzx").string();
    // The second path begins with the work folder's own text, so comparing the beginning of the
    // path would not be enough to refuse it.
    const Case cases[] = {
        {"outside the work folder", outside, "CUST"},
        {"beside it, through ..", (work / ".." / "ORDERS.kzx").string(), "CUST"},
        {"not a Tandem name", (work / "ORDERS.dbf").string(), "CUST"},
        {"a key the library cannot evaluate", (work / "ORDERS.kzx").string(), "NOSUCH"},
    };
    const int slot = tandem("ORDERS.DBF", "ORDERS", "CUST");
    for (const Case& c : cases) {
        model.Slot(slot)->indexPath = c.indexPath;
        model.Slot(slot)->tandemKey = c.key;
        TandemBuildFailure failure;
        EXPECT_FALSE(BuildTandemIndexes(model, noTandemProgress(), {}, &failure)) << c.what;
        EXPECT_EQ(failure.slot, slot) << c.what;
        EXPECT_FALSE(failure.reason.empty()) << c.what;
        EXPECT_FALSE(BuildTandemIndex(model, slot)) << c.what;
    }
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_FALSE(fs::exists(work / ".." / "ORDERS.kzx"));
    EXPECT_FALSE(fs::exists(work / "ORDERS.kzx"));
}

TEST_F(TandemModel, TheFastBuilderRunsOnlyFromAConfiguredPathAndOtherwiseTheLibraryBuilds) {
    const int slot = tandem("ORDERS.DBF", "ORDERS", "CUST");
    // A prepared FoxPro index the stand-in builder copies to the name it is given.
    std::vector<test::BuiltKey> built;
    for (std::uint32_t r = 1; r <= 5; ++r) built.push_back({padded("K" + std::to_string(r), 10), r});
    test::writeFile(dir / "prepared.idx", test::buildPlainIdx(built, 10, 4));
    // Each script begins by copying its command file, since the build removes that file before the
    // test can look at it.
    auto script = [&](const std::string& name, const std::string& body) {
        const fs::path p = dir / name;
        test::writeFile(p, "#!/bin/sh\ncp \"$1\" \"" + (dir / "command.txt").string() + "\"\n" + body);
        fs::permissions(p, fs::perms::owner_all);
        return p;
    };
    const fs::path good =
        script("good.sh", "idx=$(sed -n 2p \"$1\" | tr -d '\\r')\ncp \"" + (dir / "prepared.idx").string() +
                              "\" \"$idx\"\nprintf '0\\r\\n' >> \"$1\"\n");
    const fs::path failing = script("failing.sh", "printf '1\\r\\n' >> \"$1\"\n");
    // exec puts sleep in the shell's place, so the process that is stopped is the one that sleeps.
    const fs::path hanging = script("hanging.sh", "exec sleep 20\n");
    struct Case {
        const char* what;
        fs::path builder;
        bool usesIdx;
    };
    // A bare or relative builder name must not run at all, though the relative one leads to a
    // script that would succeed.
    const Case cases[] = {
        {"answers 1", failing, false},
        {"does not end in time", hanging, false},
        {"named without a folder", "good.sh", false},
        {"named relative to the current folder", fs::relative(good), false},
        {"succeeds", good, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy left by an earlier case would look like a sign that this builder ran.
        fs::remove(dir / "command.txt");
        model.Slot(slot)->indexPath = (work / "ORDERS.kzx").string();
        TandemBuildOptions options;
        options.fastBuilder = c.builder;
        // Only the hanging builder is meant to run out of time.
        options.fastBuilderTimeout = c.builder == hanging ? std::chrono::milliseconds(300) : std::chrono::seconds(60);
        // True is expected in all five cases, because the library builds the index when the
        // outside builder gives none.
        ASSERT_TRUE(BuildTandemIndexes(model, noTandemProgress(), options));
        EXPECT_EQ(model.Slot(slot)->indexPath, (work / (c.usesIdx ? "ORDERS.idx" : "ORDERS.kzx")).string());
        EXPECT_EQ(walk(slot).size(), c.usesIdx ? 5u : 60u);
        EXPECT_TRUE(workFiles("fst").empty());  // the command file goes whatever happened
        // A loaded machine may stop the hanging builder before its first line runs.
        if (c.builder == hanging) continue;
        // The absolute builders must have run, so their first command line is the table path ended
        // by a carriage return; the other two must have left no copy.
        if (c.builder.is_absolute()) {
            EXPECT_EQ(test::readFile(dir / "command.txt").substr(0, 1 + (dir / "ORDERS.DBF").string().size()),
                      (dir / "ORDERS.DBF").string() + "\r");
        } else {
            EXPECT_FALSE(fs::exists(dir / "command.txt"));
        }
    }
    // The last case ran good.sh, so its copy is still there: table, index and key expression, the
    // last without a line end. The script copied before it appended its answer, so no 0 follows.
    EXPECT_EQ(test::readFile(dir / "command.txt"),
              (dir / "ORDERS.DBF").string() + "\r\n" + (work / "ORDERS.idx").string() + "\r\nCUST");
}

// ---- tables written by other programs, read back by the Perl module -------

TEST_F(WorkFolder, FixtureKeysListInOrderByThePerlModule) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    const fs::path table = test::sharedFixture("xbase/harbour-core/tests/test.dbf");
    const test::SmallTable raw = test::readSmallTable(table.string());
    struct Case {
        const char* expression;
        const char* perlType;
    };
    for (const Case c : {Case{"LAST", "C"}, Case{"UPPER(CITY)+STATE", "C"}, Case{"AGE", "N"}, Case{"SALARY", "N"}}) {
        SCOPED_TRACE(c.expression);
        TandemKeySet set;
        ASSERT_EQ(CollectTandemKeys(table.string(), c.expression, noTandemProgress(), set), TandemKeyError::Ok);
        ASSERT_EQ(set.keys.size(), raw.records);
        set.keys.sort(set.layout.numeric);
        const fs::path index = dir / "t.ndx";
        ASSERT_EQ(WriteNdxFile(index, set.layout, set.keys), NdxWriteResult::Ok);

        // The expected order from the table's own bytes.
        std::vector<std::pair<std::string, std::uint32_t>> expected;
        for (std::uint32_t r = 1; r <= raw.records; ++r) {
            std::string k;
            // The expressions are worked out by hand here, one branch for each text form; AGE and
            // SALARY go through strtod below.
            if (std::string(c.expression) == "LAST") k = raw.field(r, "LAST");
            if (std::string(c.expression) == "UPPER(CITY)+STATE") {
                k = raw.field(r, "CITY") + raw.field(r, "STATE");
                for (char& ch : k) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            }
            if (set.layout.numeric) k = doubleBytes(std::strtod(raw.field(r, c.expression).c_str(), nullptr));
            expected.emplace_back(k, r);
        }
        std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
            return set.layout.numeric ? keyDouble(a.first) < keyDouble(b.first) : a.first < b.first;
        });
        bool ran = false;
        const auto listed = test::perlIndexKeys(index.string(), "", c.perlType, &ran);
        // ran separates a listing that could not be made from an index without keys.
        ASSERT_TRUE(ran);
        ASSERT_EQ(listed.size(), expected.size());
        for (std::size_t i = 0; i < listed.size(); ++i) {
            ASSERT_EQ(listed[i].second, expected[i].second) << i;
            // For numbers the record order alone is checked; text keys are also compared, without
            // their padding.
            if (!set.layout.numeric) {
                ASSERT_EQ(trimmed(listed[i].first), trimmed(expected[i].first));
            }
        }
    }
}

}  // namespace
}  // namespace kz
