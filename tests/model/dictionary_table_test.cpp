// The report dictionary's tables read by our own small reader: columns by
// name in any order, records, FORMULA memos of the three memo kinds, the
// refusals and the index keys and display pictures.
#include <gtest/gtest.h>

#include <filesystem>

#include "model/dictionary_table.h"
#include "model/field_entry.h"
#include "tests/support/test_support.h"
#include "tests/xbase/dbf_builder.h"

namespace kz {
namespace {

using test::DbfBuilder;

// Low byte first, as a four-byte memo column and a dBASE IV block header store their numbers: 8
// becomes 08 00 00 00.
std::string le32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}
// High byte first, as a FoxPro memo file stores its numbers: 64 becomes 00 00 00 40.
std::string be32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
    return s;
}

// A FoxPro memo file of 64-byte blocks holding the texts from block 8 on;
// answers each text's block.
std::string fptFile(const std::vector<std::string>& texts, std::vector<std::uint32_t>& blocks) {
    // The header takes 512 bytes, which is eight blocks of 64, so the first text lands in block 8.
    std::string file(512, '\0');
    // The block size is in bytes 6 and 7, high byte first.
    file[6] = 0;
    file[7] = 64;
    for (const std::string& t : texts) {
        blocks.push_back(static_cast<std::uint32_t>(file.size() / 64));
        // A block starts with its kind, 1 for text, and the length of the text without these eight
        // bytes.
        std::string block = be32(1) + be32(static_cast<std::uint32_t>(t.size())) + t;
        // Rounded up to whole blocks, so that the next text starts on a block boundary: 1100
        // characters and the 8 before them make 1108 bytes, which take 18 blocks or 1152 bytes.
        block.resize((block.size() + 63) / 64 * 64, '\0');
        file += block;
    }
    // The first four bytes of the header name the next free block, known only once all texts are
    // in.
    const std::string next = be32(static_cast<std::uint32_t>(file.size() / 64));
    file.replace(0, 4, next);
    return file;
}

// The field dictionary with its columns in an order of its own.
DbfBuilder dictionary(std::uint8_t version, int formulaWidth) {
    DbfBuilder b;
    b.version = version;
    // Records list their values in this order, and a test that edits the columns relies on it:
    // COMMENT is the first and FIELD_NAME has index 3. A FORMULA width of 4 is for a binary block
    // number, one of 10 for a number in digits.
    b.fields = {{"COMMENT", 'C', 20},    {"TABLE_NAME", 'C', 12}, {"OWNER", 'C', 4},
                {"FIELD_NAME", 'C', 11}, {"DATASRC", 'C', 2},     {"FORMULA", 'M', formulaWidth},
                {"EXTENDED", 'L', 1},    {"FIELD_HIDE", 'C', 1},  {"FLD_TYPE", 'C', 1},
                {"SIZE_DISP", 'C', 4},   {"DEC_DISP", 'C', 3},    {"FORM_DISP", 'C', 1},
                {"ALIGN_DISP", 'C', 1},  {"SECURITY", 'C', 6}};
    return b;
}

struct DictionaryFiles : ::testing::Test {
    test::TempDir dir;
    std::string path(const char* name) const { return (dir / name).string(); }
};

TEST_F(DictionaryFiles, AFoxProDictionaryGivesItsColumnsAndFormulas) {
    std::vector<std::uint32_t> blocks;
    const std::string longText(1100, 'x');
    // The first text takes one block and the long one 18, so the three start at blocks 8, 9 and
    // 27.
    test::writeFile(dir / "DICT.FPT", fptFile({"QTY *\r\n PRICE\x8D", longText, "A+B\x1A+C"}, blocks));
    DbfBuilder b = dictionary(0xF5, 4);
    b.records.push_back(
        b.record({"Quantity  ", "ORDERS.DBF", "bob", "QTY", "", le32(0), "T", "n", "N", "+-12", "2", "C", "R", "42"}));
    // The last argument marks the record as deleted.
    b.records.push_back(b.record({"", "", "bob", "TOTAL", "", le32(blocks[0]), "y", "Y", "D"}, true));
    b.records.push_back(b.record({"", "", "", "LONG", "", le32(blocks[1])}));
    b.records.push_back(b.record({"", "", "", "ENDS", "", le32(blocks[2])}));
    test::writeFile(dir / "DICT.DBF", b.bytes());

    DictionaryTable t;
    // With true the texts are taken as they are; without it they count as OEM and are converted.
    ASSERT_EQ(t.open(path("DICT.DBF"), true), DictionaryError::None);
    EXPECT_EQ(t.memoKind(), DictMemoKind::FoxPro);
    EXPECT_EQ(t.memoBlockSize(), 64u);
    EXPECT_EQ(t.recordCount(), 4u);
    // Records are numbered from 1, so with four of them 5 is the first that gives nothing.
    auto r = t.readRecord(1);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->deleted);
    EXPECT_EQ(r->comment, "Quantity");
    EXPECT_EQ(r->fieldName, "QTY");
    EXPECT_TRUE(r->extended);
    EXPECT_FALSE(r->fieldHide);
    EXPECT_EQ(r->fieldType, 'N');
    // The column holds "+-12": the sign nearest the digits is the last one read, and it counts.
    EXPECT_EQ(r->sizeDisplay, -12);
    EXPECT_EQ(r->decimalsDisplay, 2);
    EXPECT_EQ(r->formDisplay, 'C');
    EXPECT_EQ(r->alignDisplay, 'R');
    EXPECT_EQ(r->security, 42);
    // Block 0 is the memo file's header, so a record with 0 there has no formula.
    EXPECT_EQ(r->formulaBlock, 0u);
    auto calc = t.readRecord(2);
    ASSERT_TRUE(calc);
    // A deleted record is still delivered, with its mark and all its columns; leaving it out is up
    // to the caller.
    EXPECT_TRUE(calc->deleted);
    EXPECT_TRUE(calc->fieldHide);
    // Line ends and 141 go: the formula reads as one line.
    EXPECT_EQ(t.readFormula(calc->formulaBlock), "QTY * PRICE");
    // A formula is cut at 1023 characters, here from 1100.
    EXPECT_EQ(t.readFormula(t.readRecord(3)->formulaBlock), std::string(1023, 'x'));
    // The character 0x1A ends the text even though the block's stored length also covers the "+C"
    // after it.
    EXPECT_EQ(t.readFormula(t.readRecord(4)->formulaBlock), "A+B");
    EXPECT_FALSE(t.readRecord(5));
    EXPECT_EQ(t.readFormula(999), "");  // past the end of the memo file
}

// A table of many columns has its descriptors past the first block read:
// the columns after them are found all the same, and OEM texts come
// converted.
TEST_F(DictionaryFiles, ColumnsPastTheFirstBlockAndOemTexts) {
    DbfBuilder b = dictionary(0x03, 10);
    std::vector<test::DbfField> fields;
    // 200 descriptors of 32 bytes put 6400 bytes in front of the first column the reader looks
    // for.
    for (int i = 0; i < 200; ++i) fields.push_back({"FILL" + std::to_string(i), 'C', 1});
    // The fillers come first, so the wanted columns also lie 200 bytes into each record.
    fields.insert(fields.end(), b.fields.begin(), b.fields.end());
    b.fields = fields;
    std::vector<std::string> values(200, "x");
    for (const char* v : {"Gr\x81n", "ORDERS.DBF", "bob", "QTY", "", "", "T", "", "N", "7"}) values.push_back(v);
    b.records.push_back(b.record(values));
    test::writeFile(dir / "WIDE.DBF", b.bytes());

    DictionaryTable t;
    // No second argument, so the comment goes through the OEM conversion.
    ASSERT_EQ(t.open(path("WIDE.DBF")), DictionaryError::None);
    auto r = t.readRecord(1);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->fieldName, "QTY");
    EXPECT_EQ(r->comment, "Gr\xFCn");  // OEM 0x81 is the ANSI 0xFC of the same letter
    EXPECT_TRUE(r->extended);
    EXPECT_EQ(r->fieldType, 'N');
    EXPECT_EQ(r->sizeDisplay, 7);
}

// Texts lose their trailing blanks and NULs, however many and wherever
// they fall against the eight-byte steps of the reading, and nothing else.
TEST_F(DictionaryFiles, TextsLoseOnlyTheirTrailingBlanksAndNuls) {
    // The column is 20 wide, so two of the cases fill it to the last byte. Strings with NULs
    // inside carry their length, as they would otherwise end at the first NUL. The blanks within
    // "AB  CD" and the NULs before "Z" must stay, and so must 0x80 and 0xA0, which are no plain
    // blanks.
    const std::string cases[] = {
        "",
        "A",
        "ABCDEFGH",
        "ABCDEFGHIJKL",
        "AB  CD",
        std::string("AB\0 \0 ", 6),
        "ABCDEFGHIJKLMNOPQRST",
        std::string("ABCDEFGHIJKLMNOPQRS\0", 20),
        "X\xA0",
        "X\x80",
        std::string(12, '\0') + "Z",
    };
    // The reference takes off one character at a time, so it can't share a mistake with a reader
    // that goes in larger steps.
    const auto expected = [](std::string text) {
        while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
        return text;
    };
    DbfBuilder b = dictionary(0x03, 10);
    for (const std::string& c : cases) b.records.push_back(b.record({c, "ORDERS.DBF", "bob", "F1"}));
    test::writeFile(dir / "TRIM.DBF", b.bytes());
    DictionaryTable t;
    // Opened without conversion, since the cases with high bytes are compared as they were stored.
    ASSERT_EQ(t.open(path("TRIM.DBF"), true), DictionaryError::None);
    std::uint32_t n = 0;
    for (const std::string& c : cases) {
        auto r = t.readRecord(++n);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->comment, expected(c)) << n;
        EXPECT_EQ(r->fieldName, "F1");
    }
}

TEST_F(DictionaryFiles, NumberColumnsReadAsTheirDigitsAndSigns) {
    // Each text stored in a column of nine (read at once when it holds
    // digits and blanks only) and one of twelve (always the general way);
    // both must read as the text's own number.
    const std::string nul(1, '\0'), oem(1, '\x81');
    // Among the cases are a NUL and an OEM letter beside a digit, which keep a text from being
    // digits and blanks only, and a number of twelve digits that is too large for an int.
    const std::string cases[] = {"12", " 7",  "7  ",       "1 2",     "-12",     "+5",      "-5+",         "12x",
                                 "",   "   ", "987654321", nul + "3", oem + "4", "4" + oem, "999999999999"};
    DbfBuilder b;
    // A table of its own, because the two number columns need these widths. The columns left out
    // here are not required, but COMMENT is, even when empty.
    b.fields = {{"TABLE_NAME", 'C', 12},
                {"FIELD_NAME", 'C', 11},
                {"COMMENT", 'C', 4},
                {"SIZE_DISP", 'C', 9},
                {"SECURITY", 'C', 12}};
    // The twelve-digit number doesn't fit the column of nine. That column is left empty in its
    // record and must then read as 0.
    for (const std::string& c : cases)
        b.records.push_back(b.record({"ORDERS.DBF", "F1", "", c.size() <= 9 ? c : "", c}));
    test::writeFile(dir / "NUMBERS.DBF", b.bytes());
    DictionaryTable t;
    ASSERT_EQ(t.open(path("NUMBERS.DBF")), DictionaryError::None);  // OEM texts
    std::uint32_t n = 0;
    for (const std::string& c : cases) {
        auto r = t.readRecord(++n);
        ASSERT_TRUE(r);
        // The expected value is worked out from the text before it was padded to the column, so
        // the padding must not change the number.
        EXPECT_EQ(r->security, DictionaryTable::ParseNumber(c)) << n;
        EXPECT_EQ(r->sizeDisplay, c.size() <= 9 ? DictionaryTable::ParseNumber(c) : 0) << n;
    }
}

TEST_F(DictionaryFiles, RecordsReadTogetherConvertTheirOemTexts) {
    // Read in one block: ASCII records and OEM ones side by side, and a
    // block of ASCII records only; each text as a lone record reads it.
    DbfBuilder b = dictionary(0x03, 10);
    // The letter is built apart from "ber" because a hex escape takes in all hex digits that
    // follow: in one literal, b and e would become part of it.
    const std::string uber = std::string(1, '\x9A') + "ber";
    const std::vector<std::string> comments = {"Plain", "Gr\x81n", "Also plain", uber, "Last"};
    for (const std::string& c : comments) b.records.push_back(b.record({c, "ORDERS.DBF", "bob", "F1"}));
    test::writeFile(dir / "OEM.DBF", b.bytes());
    DictionaryTable t;
    ASSERT_EQ(t.open(path("OEM.DBF")), DictionaryError::None);
    // The first list is out of order and starts with an OEM record, so results must follow the
    // order asked for and not that of the file. The second holds ASCII texts only.
    for (const std::vector<std::uint32_t>& numbers :
         {std::vector<std::uint32_t>{4, 1, 2, 3, 5}, std::vector<std::uint32_t>{1, 3, 5}}) {
        std::vector<DictionaryRecord> records(numbers.size());
        // The vector already has its full size, so the pointers stay valid while they are used.
        std::vector<DictionaryRecord*> into;
        for (DictionaryRecord& r : records) into.push_back(&r);
        std::string texts;
        t.readRecords(numbers, into, texts);
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            // Copied into a string of its own, because the record it comes from is gone at the end
            // of this statement.
            const std::string alone(t.readRecord(numbers[i])->comment);
            EXPECT_EQ(records[i].comment, alone) << numbers[i];
        }
    }
    EXPECT_EQ(t.readRecord(2)->comment, "Gr\xFCn");
    // 0x9A is the OEM code of the capital letter whose ANSI code is 0xDC.
    EXPECT_EQ(t.readRecord(4)->comment, std::string(1, '\xDC') + "ber");
}

TEST_F(DictionaryFiles, DbaseMemoKindsAndTheFoxProFallback) {
    // dBASE III: plain 512-byte blocks, the number as digits, 0x1A ends.
    {
        std::string dbt(1024, '\0');
        // Block 0 is the header, so offset 512 is the start of block 1, which the record names.
        // There is no stored length: the text runs up to the 0x1A.
        dbt.replace(512, 8, "N1+N2\x1A\x1A");
        test::writeFile(dir / "D3.DBT", dbt);
        DbfBuilder b = dictionary(0x83, 10);
        // The block number is digits set to the right of the ten-character column. The dBASE IV
        // case below gives it on the left, and both are read.
        b.records.push_back(b.record({"", "", "", "C3", "", "         1"}));
        test::writeFile(dir / "D3.DBF", b.bytes());
        DictionaryTable t;
        ASSERT_EQ(t.open(path("D3.DBF"), true), DictionaryError::None);
        EXPECT_EQ(t.memoKind(), DictMemoKind::DbaseIII);
        EXPECT_EQ(t.readFormula(t.readRecord(1)->formulaBlock), "N1+N2");
    }
    // dBASE IV: a headed block whose length counts its header.
    {
        std::string dbt(512, '\0');
        // The block size is stored low byte first here: 0 and 2 make 2 * 256 = 512.
        dbt[20] = 0;
        dbt[21] = 2;  // 512-byte blocks
        // The length is 15: the eight bytes of the block's own header and the seven of the text. A
        // FoxPro block would count the seven only.
        std::string block = std::string("\xFF\xFF\x08\x00", 4) + le32(8 + 7) + "N1*2\r\nX";
        block.resize(512, '\0');
        test::writeFile(dir / "D4.DBT", dbt + block);
        DbfBuilder b = dictionary(0x8B, 10);
        b.records.push_back(b.record({"", "", "", "C4", "", "1"}));
        test::writeFile(dir / "D4.DBF", b.bytes());
        DictionaryTable t;
        ASSERT_EQ(t.open(path("D4.DBF"), true), DictionaryError::None);
        EXPECT_EQ(t.memoKind(), DictMemoKind::DbaseIV);
        // The line end inside the text is dropped without a blank in its place, so "N1*2" and "X"
        // join.
        EXPECT_EQ(t.readFormula(t.readRecord(1)->formulaBlock), "N1*2X");
    }
    // A dBASE table whose memo file is an .FPT reads it as FoxPro's.
    {
        std::vector<std::uint32_t> blocks;
        test::writeFile(dir / "DF.FPT", fptFile({"F+1"}, blocks));
        // The version byte speaks of dBASE III, but the memo file found beside the table decides
        // the kind. The column still holds digits, here "8".
        DbfBuilder b = dictionary(0x83, 10);
        b.records.push_back(b.record({"", "", "", "CF", "", std::to_string(blocks[0])}));
        test::writeFile(dir / "DF.DBF", b.bytes());
        DictionaryTable t;
        ASSERT_EQ(t.open(path("DF.DBF"), true), DictionaryError::None);
        EXPECT_EQ(t.memoKind(), DictMemoKind::FoxPro);
        EXPECT_EQ(t.readFormula(t.readRecord(1)->formulaBlock), "F+1");
    }
    // No memo file: the table is usable, its formulas empty.
    {
        DbfBuilder b = dictionary(0xF5, 4);
        // The record names a block although there is no file to hold it. That is no error for the
        // open, and the formula reads as empty.
        b.records.push_back(b.record({"", "", "", "CN", "", le32(8)}));
        test::writeFile(dir / "DN.DBF", b.bytes());
        DictionaryTable t;
        ASSERT_EQ(t.open(path("DN.DBF"), true), DictionaryError::None);
        EXPECT_EQ(t.memoKind(), DictMemoKind::None);
        EXPECT_EQ(t.readFormula(t.readRecord(1)->formulaBlock), "");
    }
}

// A small table is held whole from its open and a large one read as its
// records are asked for: both give the same records, a reader opened on
// one table after the other reads the new one, and a record the file cuts
// short is not there either way.
TEST_F(DictionaryFiles, SmallAndLargeTablesReadTheSameRecords) {
    // Makes a table whose header claims more records than the file holds.
    const auto table = [](const std::string& prefix, int records, int claimed) {
        DbfBuilder b = dictionary(0x03, 10);
        for (int i = 1; i <= records; ++i)
            b.records.push_back(
                b.record({"Field " + std::to_string(i), "ORDERS.DBF", "bob", prefix + std::to_string(i)}));
        b.recordCountOverride = claimed;
        std::string bytes = b.bytes();
        // Taking off a byte and half a record leaves the last record incomplete. Of 11 written and
        // 12 claimed, 10 whole ones remain, and the reader has to count those and not trust the
        // header.
        bytes.resize(bytes.size() - 1 - static_cast<std::size_t>(b.recordLength()) / 2);  // the last record cut short
        return bytes;
    };
    test::writeFile(dir / "SMALL.DBF", table("S", 11, 12));
    test::writeFile(dir / "LARGE.DBF", table("L", 501, 502));
    // These two checks guard the test itself: should the columns change, they tell when the tables
    // no longer lie clearly on the small and the large side.
    ASSERT_LT(std::filesystem::file_size(dir / "SMALL.DBF"), 4096u);
    ASSERT_GT(std::filesystem::file_size(dir / "LARGE.DBF"), 32768u);
    DictionaryTable t;
    // One reader opens all three in turn, so anything it still held from the table before would
    // show as a name with the wrong first letter.
    for (const char* name : {"SMALL.DBF", "LARGE.DBF", "SMALL.DBF"}) {
        ASSERT_EQ(t.open(path(name)), DictionaryError::None) << name;
        const std::uint32_t count = std::string_view(name) == "SMALL.DBF" ? 10 : 500;
        EXPECT_EQ(t.recordCount(), count) << name;
        // The first number is just past the end and the others are out of order: 11, 10, 1, 5, 3
        // for the small table and 501, 500, 1, 250, 3 for the large one.
        const std::vector<std::uint32_t> numbers = {count + 1, count, 1, count / 2, 3};
        std::vector<DictionaryRecord> records(numbers.size());
        std::vector<DictionaryRecord*> into;
        for (DictionaryRecord& r : records) into.push_back(&r);
        // Starts at 1 to leave out the number past the end. The first letter of the file name is
        // also the prefix of the field names, so record 10 of SMALL.DBF must be "S10".
        for (std::size_t i = 1; i < numbers.size(); ++i)
            EXPECT_EQ(t.readRecord(numbers[i])->fieldName, name[0] + std::to_string(numbers[i])) << name;
        EXPECT_FALSE(t.readRecord(count + 1)) << name;
        std::string texts;
        t.readRecords(numbers, into, texts);
        // A lone read of a missing record gives no value, but a block read has to fill the place
        // it was handed and marks that record as deleted.
        EXPECT_TRUE(records[0].deleted) << name;
        for (std::size_t i = 1; i < numbers.size(); ++i)
            EXPECT_EQ(records[i].fieldName, name[0] + std::to_string(numbers[i])) << name;
    }
}

TEST_F(DictionaryFiles, UnusableTablesAreRefusedWithTheirReason) {
    struct Case {
        const char* name;
        // Each edit spoils one thing in an otherwise good dictionary, so the error can only come
        // from that. A missing column gives Format, a header that can't be used gives Read.
        void (*edit)(DbfBuilder&);
        DictionaryError error;
    } cases[] = {
        {"no COMMENT column", [](DbfBuilder& b) { b.fields.erase(b.fields.begin()); }, DictionaryError::Format},
        {"no FIELD_NAME column", [](DbfBuilder& b) { b.fields[3].name = "FIELDNAME"; }, DictionaryError::Format},
        {"encrypted", [](DbfBuilder& b) { b.encrypted = 1; }, DictionaryError::Read},
        {"header shorter than a descriptor", [](DbfBuilder& b) { b.headerLengthOverride = 20; }, DictionaryError::Read},
    };
    for (const Case& c : cases) {
        DbfBuilder b = dictionary(0x03, 10);
        c.edit(b);
        test::writeFile(dir / "BAD.DBF", b.bytes());
        DictionaryTable t;
        EXPECT_EQ(t.open(path("BAD.DBF"), true), c.error) << c.name;
        EXPECT_FALSE(t.isOpen()) << c.name;
    }
    // 20 bytes are less than the 32 that the fixed part of a DBF header takes.
    test::writeFile(dir / "SHORT.DBF", std::string(20, '\0'));
    DictionaryTable t;
    EXPECT_EQ(t.open(path("SHORT.DBF"), true), DictionaryError::Read);
    // The same reader goes on after a refusal. A missing file and an empty path are both failures
    // to open.
    EXPECT_EQ(t.open(path("NONE.DBF"), true), DictionaryError::Open);
    EXPECT_EQ(t.open("", true), DictionaryError::Open);
}

TEST_F(DictionaryFiles, KeysPadTheirPartsAndUpperCaseAllButTheOwner) {
    DbfBuilder b = dictionary(0x03, 10);
    test::writeFile(dir / "K.DBF", b.bytes());
    DictionaryTable t;
    ASSERT_EQ(t.open(path("K.DBF"), true), DictionaryError::None);
    // The parts are filled with blanks to the widths of their columns: 4 for the owner, 12 for the
    // table, 11 for the field and 2 at the end, 29 in all. The owner keeps its small letters.
    EXPECT_EQ(t.keys().fieldKey("bob", "orders.dbf", "qty"), "bob ORDERS.DBF  QTY          ");
    EXPECT_EQ(t.keys().fieldKeyLength(), 4 + 12 + 11 + 2);
    // A calculation's key starts with the letter C and has no field part: 1 + 4 + 12 + 2 = 19
    // characters.
    EXPECT_EQ(t.keys().calcKey("bob", "orders.dbf"), "Cbob ORDERS.DBF    ");
    // Here the table comes before the owner. Parts that are too long are cut to the same widths,
    // 12 and 4, so that the owner "bobby" becomes "bobb".
    EXPECT_EQ(t.keys().aliasKey("a_very_long_table.dbf", "bobby"), "A_VERY_LONG_bobb  ");
    // A backslash, a slash or a drive's colon ends the folder part. The case is kept, as the
    // capitals are the work of the keys.
    EXPECT_EQ(DictionaryTableName("C:\\DATA\\orders.dbf"), "orders.dbf");
    EXPECT_EQ(DictionaryTableName("/data/orders.dbf"), "orders.dbf");
    EXPECT_EQ(DictionaryTableName("C:orders.dbf"), "orders.dbf");
}

TEST(DictionaryNumbers, SignsAndDigitsWhateverStandsBetween) {
    // Digits are joined across anything between them, so " 1 2 " is 12. Of several signs the last
    // one counts, even after the digits: "-5+" is 5. A number too large for an int stops at the
    // highest one.
    const std::pair<const char*, int> cases[] = {{"12", 12},  {"-12", -12}, {" 1 2 ", 12}, {"-5+", 5},
                                                 {"+-3", -3}, {"", 0},      {"a7b", 7},    {"99999999999", 0x7FFFFFFF}};
    for (const auto& [text, value] : cases) EXPECT_EQ(DictionaryTable::ParseNumber(text), value) << text;
}

TEST(DictionaryTexts, SameTextFindsADifferenceAtEveryPlace) {
    // Lengths from 0 to 20 take in texts below, at and above 8 and 16 bytes, so a comparison that
    // goes in steps is tried with and without a remainder.
    for (std::size_t n = 0; n <= 20; ++n) {
        std::string a;
        for (std::size_t i = 0; i < n; ++i) a += static_cast<char>('A' + i);
        // The copy has its own storage, so equality must come from the characters and not from the
        // address.
        EXPECT_TRUE(SameText(a, std::string(a))) << n;
        EXPECT_FALSE(SameText(a, a + "A")) << n;
        for (std::size_t i = 0; i < n; ++i) {
            std::string b = a;
            // Flipping this bit turns a capital into its small letter, so the comparison must also
            // tell the two cases apart.
            b[i] = static_cast<char>(b[i] ^ 0x20);
            EXPECT_FALSE(SameText(a, b)) << n << " " << i;
        }
    }
}

TEST(DictionaryPictures, FormLettersOfNumbersAndDates) {
    struct Case {
        std::uint32_t picture;
        char type;
        char letter;
        std::uint32_t expected;
    } cases[] = {
        {0x123, 'N', 'C', 0x127},   {0x123, 'N', 'S', 0x121}, {0x123, 'N', 'X', 0x123},   {0xFFFF, 'D', 'A', 0xAF00},
        {0xFFFF, 'D', 'J', 0x0F17}, {0x0, 'D', 'R', 0x1},     {0x1234, 'D', 'Z', 0x1234}, {0x1234, 'C', 'C', 0x1234},
    };
    // For numbers C adds the bit 4 (0x123 becomes 0x127) and S clears the bit 2 (0x121). An
    // unknown letter, or a field that is neither number nor date, leaves the picture alone.
    for (const Case& c : cases)
        EXPECT_EQ(DictionaryPicture(c.picture, c.type, c.letter), c.expected) << c.type << c.letter;

    FieldEntry e;
    e.picture = 0x10;
    DictionaryRecord r;
    r.fieldType = 'N';
    r.decimalsDisplay = 2;
    r.sizeDisplay = 9;
    r.formDisplay = 'P';
    r.alignDisplay = 'X';
    // The record's values go into the entry's dictionary members, with the picture worked out from
    // the entry's own: 0x10 and the letter P give 0x14.
    ApplyDictionaryDisplay(e, r);
    EXPECT_EQ(e.dictDisplayWidth, 9);
    // Stored one higher than the 2 decimals of the record.
    EXPECT_EQ(e.dictDecimals, 3);
    EXPECT_EQ(e.dictPicture, 0x14u);
    // X is no alignment letter, so the entry gets 0 in place of the letter.
    EXPECT_EQ(e.dictAlignment, 0);
}

}  // namespace
}  // namespace kz
