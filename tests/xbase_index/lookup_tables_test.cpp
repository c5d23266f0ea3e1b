// Look-up tables: a field of another table fetched by key through an index.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/composite.h"
#include "services/calendar.h"
#include "tests/support/test_support.h"
#include "tests/xbase_index/index_test_support.h"
#include "xbase/index/key_forms.h"
#include "xbase/index/lookup_tables.h"

namespace kz {
namespace {

// Exercises look-ups from both ends: the text a number or date key takes in an index, then whole
// look-ups that resolve the paths, seek the key, step over records the settings refuse and return
// one field. The fixture shares one engine and one model between its helpers and the tables under
// test, and works on copies in a temporary folder. Create has to run before the first look-up, and
// running it again drops the remembered value, which the tests use to force a fresh read. The last
// two tests build their own tables byte by byte, so they need no shared fixtures.
std::string fixture(const std::string& rel) { return test::sharedFixture("xbase/" + rel).string(); }

TEST(LookupKeys, NtxNumbersAndDates) {
    // Width counts the sign and the point. -0.5 with one decimal would take four characters, so
    // its leading zero goes and "-.5" fits in 3; -10.5 has no digit to spare and fails. Zeros fill
    // up behind the sign: -1.25 in width 6 gives "-01.25". A blank number is written as zeros, not
    // as blanks.
    struct {
        int width, decimals;
        double value;
        int result;
        const char* text;
    } cases[] = {
        {3, 1, -0.5, 0, "-.5"},     {3, 1, -10.5, 1, ""},          {5, 0, 35, 0, "00035"},
        {6, 2, -1.25, 0, "-01.25"}, {2, 0, kBlankNumber, 0, "00"}, {2, 0, 123, 1, ""},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(LookupTables::FormatLookupKey(c.width, c.decimals, kLookupNumeric, numberKey(c.value), out), c.result)
            << c.value;
        // The text is compared only where formatting succeeds; what a failed call leaves in out is
        // not pinned down.
        if (c.result == 0) {
            EXPECT_EQ(out, c.text) << c.value;
        }
    }
    std::string out;
    // As a signed day count this is -2147483647. It stands for the empty date and must come out as
    // eight blanks, the width of a written date, not as some day far in the past.
    std::int32_t day = static_cast<std::int32_t>(0x80000001u);
    std::string key(reinterpret_cast<const char*>(&day), 4);
    ASSERT_EQ(LookupTables::FormatLookupKey(8, 0, kLookupDate, key, out), 0);
    EXPECT_EQ(out, "        ");
    day = 0;  // 1 March 1600
    key.assign(reinterpret_cast<const char*>(&day), 4);
    ASSERT_EQ(LookupTables::FormatLookupKey(8, 0, kLookupDate, key, out), 0);
    EXPECT_EQ(out, "16000301");
}

// Puts a table and its two indexes into a temporary folder and notes the age index's keys and
// records, so that tests can work out expected results from the data instead of fixing them in the
// code.
class LookupTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come first, as the next lines read the shared files.
        KZ_SKIP_WITHOUT_SHARED_FIXTURES();
        table = test::readSmallTable(fixture("openminigui/BASIC/EDIT_EXTENDED/Test2.dbf"));
        test::writeFile(dir / "Test2.dbf", table.bytes);
        test::writeFile(dir / "test2age.ntx", test::readFile(fixture("openminigui/BASIC/EDIT_EXTENDED/test2age.ntx")));
        test::writeFile(dir / "test2com.ntx", test::readFile(fixture("openminigui/BASIC/EDIT_EXTENDED/test2com.ntx")));
        // Names without a folder are found beside the master table.
        model.tables[0] = std::make_unique<TableSlot>();
        // Only the folder of this path matters; no master.dbf is written here.
        model.tables[0]->path = (dir / "master.dbf").string();
        lookups.Create(1);
        // Ages in index order with their records.
        IndexHandle* h = nullptr;
        ASSERT_EQ(engine.OpenIndexFile((dir / "test2age.ntx").string(), h, ""), 0);
        ages = test::walkIndex(engine, h);
        engine.CloseIndexFile(h);
    }

    // Does one look-up the way most tests here need it: bare file names are first resolved in
    // place in the request, then the value is fetched. Returns the look-up's own result, 0 for
    // success.
    int look(const char* data, const char* index, std::string field, int type, const std::string& key,
             LookupResult& out) {
        LookupRequest request{data, index, ""};
        lookups.ResolveLookupFilePaths(request);
        return lookups.LookupValue(request, field, type, key, out);
    }

    // An age held by at least two records, and its records in index order.
    std::vector<std::uint32_t> recordsOfRepeatedAge(std::string& age) {
        // Equal keys stand side by side in index order, so comparing neighbours finds a repeat.
        // Writing i + 1 < size, not i < size - 1, keeps an empty list from wrapping round. With no
        // repeat the result is empty and age is left as it was, which is why callers check for two
        // records first.
        for (std::size_t i = 0; i + 1 < ages.size(); ++i)
            if (ages[i].key == ages[i + 1].key) {
                age = ages[i].key;
                std::vector<std::uint32_t> out;
                for (const auto& a : ages)
                    if (a.key == age) out.push_back(a.recno);
                return out;
            }
        return {};
    }

    void markDeleted(std::uint32_t recno) {
        std::string bytes = test::readFile(dir / "Test2.dbf");
        // The first byte of a record is its deletion mark. Record numbers start at 1, so record 1
        // lies right at headerLength; 0 must not be passed, as the unsigned subtraction would
        // wrap.
        bytes[table.headerLength + (recno - 1) * table.recordLength] = '*';
        test::writeFile(dir / "Test2.dbf", bytes);
    }

    // Declared first so that it is destroyed last, after the engine and the look-ups that read
    // files in it.
    test::TempDir dir;
    test::SmallTable table;
    CKzComposite model;
    IndexEngine engine;
    // Must stay below engine and model, since members are built in the order they are declared and
    // this one is built from both.
    LookupTables lookups{engine, model};
    std::vector<test::WalkedKey> ages;
};

TEST_F(LookupTablesTest, FindsFieldsByNumericAndCharacterKeys) {
    std::string age;
    const auto records = recordsOfRepeatedAge(age);
    ASSERT_GE(records.size(), 2u);
    LookupResult out;
    // The field name is given in lower case on purpose: names match without regard to case. Of
    // several records with this age, the first in index order is the one expected.
    ASSERT_EQ(look("Test2.dbf", "test2age.ntx", "last", kLookupNumeric, numberKey(std::stod(age)), out), 0);
    EXPECT_EQ(out.valueKind, 0);
    EXPECT_EQ(out.text, table.field(records[0], "LAST"));
    ASSERT_EQ(look("Test2.dbf", "test2age.ntx", "SALARY", kLookupNumeric, numberKey(std::stod(age)), out), 0);
    EXPECT_EQ(out.valueKind, 1);
    EXPECT_DOUBLE_EQ(out.number, std::stod(table.field(records[0], "SALARY")));

    // The character index over FIRST + LAST; a short key is padded with blanks.
    const std::string first = table.field(7, "FIRST"), last = table.field(7, "LAST");
    ASSERT_EQ(look("Test2.dbf", "test2com.ntx", "CITY", kLookupCharacter, first + last, out), 0);
    EXPECT_EQ(out.text, table.field(7, "CITY"));
    // The space-dot character stands for a blank in the key.
    std::string dotted = first + last;
    const auto blank = dotted.find(' ');
    // Without a blank in the key, the next line would write outside the string.
    ASSERT_NE(blank, std::string::npos);
    dotted[blank] = '\xB7';
    // Forgets the value just found for the same record, so that the dotted key has to be sought
    // itself.
    lookups.Create(1);
    ASSERT_EQ(look("Test2.dbf", "test2com.ntx", "CITY", kLookupCharacter, dotted, out), 0);
    EXPECT_EQ(out.text, table.field(7, "CITY"));
    // Three separate ways to fail: no such key, no such field, no such table.
    EXPECT_NE(look("Test2.dbf", "test2com.ntx", "CITY", kLookupCharacter, "Nobody at all", out), 0);
    EXPECT_NE(look("Test2.dbf", "test2com.ntx", "NOFIELD", kLookupCharacter, first + last, out), 0);
    EXPECT_NE(look("Missing.dbf", "test2com.ntx", "CITY", kLookupCharacter, first + last, out), 0);
}

TEST_F(LookupTablesTest, DeletedRecordsAndTheRememberedValue) {
    std::string age;
    const auto records = recordsOfRepeatedAge(age);
    ASSERT_GE(records.size(), 2u);
    markDeleted(records[0]);
    LookupResult out;
    // The first record of the key is deleted now, so the search must go on to the next one with
    // the same key instead of failing.
    ASSERT_EQ(look("Test2.dbf", "test2age.ntx", "LAST", kLookupNumeric, numberKey(std::stod(age)), out), 0);
    EXPECT_EQ(out.text, table.field(records[1], "LAST"));
    // The same key again is answered from memory, even after the file changed.
    for (auto r : records) markDeleted(r);
    ASSERT_EQ(look("Test2.dbf", "test2age.ntx", "LAST", kLookupNumeric, numberKey(std::stod(age)), out), 0);
    EXPECT_EQ(out.text, table.field(records[1], "LAST"));
    // A fresh look-up with every record of the key deleted fails.
    lookups.Create(1);
    EXPECT_EQ(look("Test2.dbf", "test2age.ntx", "LAST", kLookupNumeric, numberKey(std::stod(age)), out), 1);
    // There is no Create before this look-up, so it also shows that the failure just above was not
    // remembered: the same key now succeeds under the changed setting.
    model.engine.readDeleted = true;
    EXPECT_EQ(look("Test2.dbf", "test2age.ntx", "LAST", kLookupNumeric, numberKey(std::stod(age)), out), 0);
}

// The report's deleted-records setting decides which records of a key a
// look-up accepts.
TEST_F(LookupTablesTest, DeletedRecordsFollowTheReportsSetting) {
    std::string age;
    const auto records = recordsOfRepeatedAge(age);
    ASSERT_GE(records.size(), 2u);
    markDeleted(records[0]);
    // Only records[0] is marked deleted. Taking deleted records alone, or both kinds, therefore
    // gives records[0]; undeleted ones alone give records[1]; refusing both kinds leaves nothing
    // and the look-up fails. The record number 0 in that last case is never used.
    struct {
        bool deleted, undeleted;
        int result;
        std::uint32_t record;
    } cases[] = {
        {false, true, 0, records[1]}, {true, false, 0, records[0]}, {true, true, 0, records[0]}, {false, false, 1, 0}};
    for (const auto& c : cases) {
        model.engine.readDeleted = c.deleted;
        model.engine.readUndeleted = c.undeleted;
        lookups.Create(1);  // nothing remembered from the last case
        LookupResult out;
        ASSERT_EQ(look("Test2.dbf", "test2age.ntx", "LAST", kLookupNumeric, numberKey(std::stod(age)), out), c.result)
            << c.deleted << c.undeleted;
        if (c.result == 0) {
            EXPECT_EQ(out.text, table.field(c.record, "LAST")) << c.deleted << c.undeleted;
        }
    }
}

// With room for a single entry, each look-up here needs another index and another field than the
// one before. Three rounds make sure that nothing kept from one pair leaks into the answer for the
// other.
TEST_F(LookupTablesTest, OneEntryServesAlternatingTables) {
    const std::string first = table.field(3, "FIRST"), last = table.field(3, "LAST");
    LookupResult out;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(look("Test2.dbf", "test2com.ntx", "STATE", kLookupCharacter, first + last, out), 0);
        EXPECT_EQ(out.text, table.field(3, "STATE"));
        ASSERT_EQ(look("Test2.dbf", "test2age.ntx", "FIRST", kLookupNumeric, numberKey(std::stod(ages[0].key)), out),
                  0);
        EXPECT_EQ(out.text, table.field(ages[0].recno, "FIRST"));
    }
    // Create is never called on this one, so it has no entry to work with. The look-up must fail
    // and leave the setup error in the model.
    LookupTables none(engine, model);
    LookupRequest request{"Test2.dbf", "test2age.ntx", ""};
    std::string field = "FIRST";
    EXPECT_EQ(none.LookupValue(request, field, kLookupNumeric, numberKey(1), out), 1);
    EXPECT_EQ(model.engine.lastError, EngineError::InternalSetup);
}

// Integer, currency and double fields, in a table and index made here.
TEST(LookupBinaryFields, IntegerCurrencyAndDouble) {
    test::TempDir dir;
    // One byte for the deletion mark, then the four fields: 25 bytes, with the fields starting at
    // 1, 5, 9 and 17. The memcpy offsets below depend on this order.
    const int recordLength = 1 + 4 + 4 + 8 + 8;
    // The fixed part, four field descriptors of 32 bytes and an end byte make 161, which is also
    // the header length stored at 8.
    std::string dbf(32 + 4 * 32 + 1, '\0');
    dbf[0] = 0x30;
    test::putLe32(dbf, 4, 2);
    test::putLe16(dbf, 8, static_cast<unsigned>(dbf.size()));
    test::putLe16(dbf, 10, recordLength);
    const char* names[] = {"CODE", "COUNT", "PRICE", "RATIO"};
    const char types[] = {'C', 'I', 'Y', 'B'};
    const int widths[] = {4, 4, 8, 8};
    for (int i = 0; i < 4; ++i) {
        std::memcpy(dbf.data() + 32 + 32 * i, names[i], std::strlen(names[i]));
        dbf[32 + 32 * i + 11] = types[i];
        dbf[32 + 32 * i + 16] = static_cast<char>(widths[i]);
    }
    dbf.back() = 0x0D;
    for (int r = 0; r < 2; ++r) {
        std::string rec(recordLength, '\0');
        rec[0] = ' ';
        std::memcpy(rec.data() + 1, r == 0 ? "AAAA" : "BBBB", 4);
        const std::int32_t count = r == 0 ? -7 : 12;
        // Currency is kept as a whole number of ten-thousandths: -5 reads back as -0.0005 and
        // 123456 as 12.3456.
        const std::int64_t price = r == 0 ? -5 : 123456;
        const double ratio = r == 0 ? 0.25 : -3.5;
        std::memcpy(rec.data() + 5, &count, 4);
        std::memcpy(rec.data() + 9, &price, 8);
        std::memcpy(rec.data() + 17, &ratio, 8);
        dbf += rec;
    }
    test::writeFile(dir / "t.dbf", dbf);
    test::writeFile(dir / "t.idx", test::buildPlainIdx({{"AAAA", 1}, {"BBBB", 2}}, 4, 10));
    CKzComposite model;
    IndexEngine engine;
    LookupTables lookups(engine, model);
    lookups.Create(2);
    // The kind tells the numeric types apart: 2 for integer, 4 for currency, 8 for double. The
    // value arrives in number for all three.
    struct {
        const char* key;
        const char* field;
        int kind;
        double value;
    } cases[] = {{"AAAA", "COUNT", 2, -7},
                 {"AAAA", "PRICE", 4, -0.0005},
                 {"BBBB", "PRICE", 4, 12.3456},
                 {"AAAA", "RATIO", 8, 0.25},
                 {"BBBB", "ratio", 8, -3.5}};
    for (const auto& c : cases) {
        // Full paths, so nothing needs resolving and the model can do without a master table.
        LookupRequest request{(dir / "t.dbf").string(), (dir / "t.idx").string(), ""};
        std::string field = c.field;
        LookupResult out;
        ASSERT_EQ(lookups.LookupValue(request, field, kLookupCharacter, c.key, out), 0)
            << c.key << " " << c.field << " state " << engine.indexError;
        EXPECT_EQ(out.valueKind, c.kind);
        EXPECT_DOUBLE_EQ(out.number, c.value) << c.key << c.field;
    }
    // A short key is sought padded with blanks, not as a prefix.
    LookupRequest request{(dir / "t.dbf").string(), (dir / "t.idx").string(), ""};
    std::string field = "COUNT";
    LookupResult out;
    // "BB" is sought as "BB" and two blanks, which is not "BBBB". In the second index that padded
    // key does exist and leads to record 2, whose count is 12.
    EXPECT_EQ(lookups.LookupValue(request, field, kLookupCharacter, "BB", out), 1);
    test::writeFile(dir / "u.idx", test::buildPlainIdx({{"AA  ", 1}, {"BB  ", 2}}, 4, 10));
    request.indexPath = (dir / "u.idx").string();
    ASSERT_EQ(lookups.LookupValue(request, field, kLookupCharacter, "BB", out), 0);
    EXPECT_EQ(out.number, 12);
}

// The wide-field table variant (header byte 28 is 4): record length in the
// word at 4, field widths in the words at 14, fields up to 512 bytes read.
TEST(LookupWideFields, VariantWithSixteenBitWidths) {
    test::TempDir dir;
    // 300 does not fit in one byte, so a reader that took the width from a single byte would cut
    // the note short.
    const int noteWidth = 300, recordLength = 1 + 4 + noteWidth;
    std::string dbf(32 + 2 * 32 + 1, '\0');
    dbf[0] = 0x04;  // no version this table variant is tested for
    dbf[28] = 4;
    test::putLe16(dbf, 4, recordLength);
    test::putLe16(dbf, 8, static_cast<unsigned>(dbf.size()));
    std::memcpy(dbf.data() + 32, "CODE", 4);
    dbf[32 + 11] = 'C';
    test::putLe16(dbf, 32 + 14, 4);
    std::memcpy(dbf.data() + 64, "NOTE", 4);
    dbf[64 + 11] = 'C';
    test::putLe16(dbf, 64 + 14, noteWidth);
    dbf.back() = 0x0D;
    std::string notes[2];
    for (int r = 0; r < 2; ++r) {
        // The closing "!" is the 300th character, and each record has its own letter, so both a
        // cut-off text and a wrong record show up in the comparison.
        notes[r] = std::string(noteWidth - 1, static_cast<char>('p' + r)) + "!";
        dbf += std::string(" ") + (r == 0 ? "AAAA" : "BBBB") + notes[r];
    }
    test::writeFile(dir / "wide.dbf", dbf);
    test::writeFile(dir / "wide.idx", test::buildPlainIdx({{"AAAA", 1}, {"BBBB", 2}}, 4, 10));
    CKzComposite model;
    IndexEngine engine;
    LookupTables lookups(engine, model);
    lookups.Create(1);
    LookupRequest request{(dir / "wide.dbf").string(), (dir / "wide.idx").string(), ""};
    std::string field = "NOTE";
    LookupResult out;
    ASSERT_EQ(lookups.LookupValue(request, field, kLookupCharacter, "BBBB", out), 0);
    EXPECT_EQ(out.valueKind, 0);
    EXPECT_EQ(out.text, notes[1]);

    // The same bytes without the variant mark are not a table look-ups read.
    dbf[28] = 0;
    // A new file name keeps what was remembered for wide.dbf from answering; only the cleared mark
    // differs in the bytes.
    test::writeFile(dir / "plain.dbf", dbf);
    request.dataPath = (dir / "plain.dbf").string();
    EXPECT_EQ(lookups.LookupValue(request, field, kLookupCharacter, "BBBB", out), 1);
}

}  // namespace
}  // namespace kz
