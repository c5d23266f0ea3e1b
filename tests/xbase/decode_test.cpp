// Field decoding: every stored form of every field type, blanks, nulls and
// the limits, on small tables built byte by byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "services/calendar.h"
#include "model/composite.h"
#include "tests/support/test_support.h"
#include "tests/xbase/dbf_builder.h"
#include "tests/xbase/xbase_model.h"

namespace kz::test {
namespace {

// Writes the builder's table to a temporary directory and opens it in a model of its own. The
// directory is declared first and so destroyed last, after the model that uses the file. A failed
// open is kept in code, which a test checks before it touches fields.
struct Opened {
    TempDir dir;
    CKzComposite model;
    int slot = -1;
    EngineError code = EngineError::Ok;

    explicit Opened(const DbfBuilder& b, const EngineSettings& s = EngineSettings{}, bool ansi = true,
                    const std::string& name = "t.dbf")
        : model(s) {
        // Set before the open, because field names are converted while the table is opened.
        model.compare.dbCharsAnsi = ansi ? 1 : 0;
        std::string path = (dir / name).string();
        writeFile(path, b.bytes());
        code = xbase(model).mfopen(path, slot, true, nullptr);
        // Record access is prepared once the table is open; reads need the value buffers made
        // there.
        if (code == EngineError::Ok) {
            EXPECT_EQ(model.PrepareRecordAccess(0), EngineError::Ok);
        }
    }
    TableSlot& table() { return *model.Slot(slot); }
    // Clears the last error first, so that what a test finds afterwards comes from this read.
    // Record 0 stands for no current record.
    void read(std::uint32_t n) {
        model.engine.lastError = EngineError::Ok;
        table().recordNumber = n;
        xbase(model).lmfrdflds(table());
    }
    FieldEntry& f(int i) { return *model.GetFieldEntry(i); }
};

std::string le32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// Takes ints so that bytes above 0x7F can be listed without a cast.
std::string bytesOf(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s += static_cast<char>(c);
    return s;
}

// A text that is no number reads as 0 with kVsBlank set. An empty field is different: it reads as
// the blank number and leaves that bit clear.
TEST(Decode, NumericTexts) {
    struct Case {
        const char* text;
        double value;
        bool invalid;
    } cases[] = {
        {"  -12.50", -12.5, false}, {"1-2", 0, true}, {"12a", 0, true}, {"+3.25", 3.25, false}, {"***", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        DbfBuilder b;
        b.fields = {{"N", 'N', 8, 2}};
        b.records = {b.record({c.text})};
        Opened t(b);
        ASSERT_EQ(t.code, EngineError::Ok);
        t.read(1);
        EXPECT_EQ(t.f(0).numberValue(), c.value);
        EXPECT_EQ((t.f(0).valueState & kVsBlank) != 0, c.invalid);
    }
    DbfBuilder b;
    b.fields = {{"N", 'N', 8, 2}, {"W", 'N', 40, 0}};
    // 35 blanks and five digits fill the 40 characters of W exactly.
    b.records = {b.record({"", std::string(35, ' ') + "12345"})};
    Opened t(b);
    t.read(1);
    EXPECT_TRUE(isBlankNumber(t.f(0).numberValue()));
    EXPECT_EQ(t.f(0).valueState & kVsBlank, 0);
    // A number aligned right in a field wider than 30 characters.
    EXPECT_EQ(t.f(1).numberValue(), 12345.0);
}

// Blank and invalid dates are kept apart: kBlankDate is for a field with nothing in it,
// kInvalidDate for one whose text is no day in the calendar. 1900 was no leap year and 2000 was,
// hence the two 29 February cases.
TEST(Decode, Dates) {
    struct Case {
        const char* text;
        DayNumber day;
    } cases[] = {
        {"19991231", dayFromYmd(1999, 12, 31)},
        {"        ", kBlankDate},
        {"19991331", kInvalidDate},
        {"15991231", kInvalidDate},
        {"30000101", kInvalidDate},
        {"1999 231", kInvalidDate},
        {"0099 1231", kInvalidDate},
        {"1999123:", kInvalidDate},  // the characters just past the digits
        {"1999/231", kInvalidDate},
        {"19991\xB0"
         "31",
         kInvalidDate},
        {"2000022 ", kInvalidDate},
        {"20000229", dayFromYmd(2000, 2, 29)},
        {"19000229", kInvalidDate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        DbfBuilder b;
        b.fields = {{"D", 'D', 8}};
        // The builder cuts values to eight characters, so "0099 1231" is stored as "0099 123" and
        // is refused for the blank inside it.
        b.records = {b.record({c.text})};
        Opened t(b);
        t.read(1);
        EXPECT_EQ(t.f(0).dayValue(), c.day);
    }
    // Blanks and NULs in any mix are the blank date; a NUL among digits is not.
    for (const std::string& text : {std::string(8, '\0'), std::string(" \0 \0 \0 \0", 8),
                                    std::string("2000\0"
                                                "101",
                                                8)}) {
        // These texts carry explicit lengths because they contain NULs. The last is split after
        // \0, as the digits that follow would otherwise become part of the octal escape.
        DbfBuilder b;
        b.fields = {{"D", 'D', 8}};
        b.records = {b.record({text})};
        Opened t(b);
        t.read(1);
        EXPECT_EQ(t.f(0).dayValue(), text[0] == '2' ? kInvalidDate : kBlankDate);
    }
    // A two-digit stored year is taken in the current century.
    DbfBuilder b;
    b.fields = {{"D", 'D', 8}};
    b.records = {b.record({"00991231"})};
    Opened t(b);
    t.read(1);
    // In 2024, for example, 2024 / 100 * 100 + 99 gives 2099. The century comes from the clock, so
    // the expected year is computed and not written out.
    EXPECT_EQ(dateOfDay(t.f(0).dayValue()).year, currentLocalYear() / 100 * 100 + 99);
}

// "t" and "Y" read as 1; "?" and a blank read as 0. The 300-character field has a short one behind
// it, which comes out right if the long field's full length was counted.
TEST(Decode, LogicalsAndLongText) {
    DbfBuilder b;
    b.fields = {{"L", 'L', 1}, {"C", 'C', 300}, {"AFTER", 'C', 3}};
    b.records = {b.record({"?", std::string(300, 'x'), "abc"}), b.record({"t", "a  ", "z"}), b.record({" ", "", ""}),
                 b.record({"Y", "", ""})};
    EngineSettings s;
    s.charFldWidthSize = 2;
    Opened t(b, s);
    ASSERT_EQ(t.code, EngineError::Ok);
    t.read(1);
    EXPECT_EQ(t.f(0).value[0], 0);
    // An ordinary read cuts the text to 254 characters although the record stores 300.
    EXPECT_EQ(std::strlen(t.f(1).textValue()), 254u);
    EXPECT_STREQ(t.f(2).textValue(), "abc");  // 300 bytes on, the next field
    t.read(2);
    EXPECT_EQ(t.f(0).value[0], 1);
    EXPECT_STREQ(t.f(1).textValue(), "a");
    t.read(3);
    EXPECT_EQ(t.f(0).value[0], 0);
    t.read(4);
    EXPECT_EQ(t.f(0).value[0], 1);
    // The viewer's longer reads of a control record, switched on after the
    // buffers were made, still fit the buffer (and read 300 bytes here).
    t.model.engine.longFieldReads = true;
    t.read(1);
    EXPECT_EQ(std::strlen(t.f(1).textValue()), 300u);
    EXPECT_STREQ(t.f(2).textValue(), "abc");
    t.model.engine.longFieldReads = false;
}

TEST(Decode, TextLosesItsTrailingBlanksOnlyAtEveryWidth) {
    // Every split of a field between text and trailing blanks, for widths
    // on both sides of whole words; inner blanks and a NUL stay.
    for (int width = 1; width <= 19; ++width) {
        // kept runs from an empty field to a full one, so the cut is tried at each position of
        // each width.
        for (int kept = 0; kept <= width; ++kept) {
            std::string text(static_cast<std::size_t>(kept), 'x');
            // The inner blank needs an x after it. With two characters or fewer it would be a
            // trailing blank and be dropped.
            if (kept > 2) text[1] = ' ';
            DbfBuilder b;
            b.fields = {{"C", 'C', width}, {"N", 'C', 1}};
            b.records = {b.record({text, "z"})};
            Opened t(b);
            ASSERT_EQ(t.code, EngineError::Ok);
            t.read(1);
            ASSERT_EQ(std::string(t.f(0).textValue()), text) << width << " " << kept;
            // The neighbour field shows that trimming did not reach past the end of the first one.
            EXPECT_STREQ(t.f(1).textValue(), "z");
        }
    }
    DbfBuilder b;
    b.fields = {{"C", 'C', 12}};
    // The length of 11 keeps the NUL and the blanks behind it; the builder adds one more blank to
    // reach 12.
    b.records = {b.record({std::string("ab\0        ", 11)})};
    Opened t(b);
    t.read(1);
    EXPECT_STREQ(t.f(0).textValue(), "ab");
}

TEST(Decode, LongCharacterLengthsInTheDecimalByteAreFoundWithoutTheSetting) {
    // Written with the length's high byte in the decimal count: 44 + 256.
    DbfBuilder b;
    b.fields = {{"NOTE", 'C', 300}, {"AFTER", 'C', 3}};
    b.records = {b.record({"note", "abc"})};
    Opened t(b);
    ASSERT_EQ(t.code, EngineError::Ok);
    EXPECT_EQ(t.f(0).width, 300);
    // AFTER begins at byte 1 + 300 = 301 of the record. Had the length been taken as 44, this read
    // would land inside NOTE.
    t.read(1);
    EXPECT_STREQ(t.f(1).textValue(), "abc");
}

// Visual FoxPro's binary types hold raw bytes, so the record is joined by hand with its deletion
// flag in front. A T field is a julian day followed by the milliseconds of the day, both 32-bit
// and low byte first.
TEST(Decode, BinaryNumericForms) {
    DbfBuilder b;
    b.version = 0x30;
    b.fields = {{"Y", 'Y', 8, 4}, {"I", 'I', 4}, {"B", 'B', 8, 2}, {"T", 'T', 8}, {"T2", 'T', 8}, {"T3", 'T', 8}};
    double d = -2.5;
    std::string dbl(8, '\0');
    std::memcpy(dbl.data(), &d, 8);
    const std::uint32_t julian2000 = static_cast<std::uint32_t>(julianFromDay(kDay2000));
    b.records = {
        " " + std::string(8, '\xFF') + le32(static_cast<std::uint32_t>(-7)) + dbl + le32(julian2000) +
            le32(12 * 3600 * 1000 - 1) + std::string(8, '\0') + le32(0xFFFFFFF0u) + le32(0),
    };
    Opened t(b);
    ASSERT_EQ(t.code, EngineError::Ok);
    t.read(1);
    // Eight 0xFF bytes are the 64-bit integer -1, and a currency value has four implied decimals:
    // -1 / 10000 = -0.0001.
    EXPECT_DOUBLE_EQ(t.f(0).numberValue(), -0.0001);
    EXPECT_EQ(t.f(1).numberValue(), -7.0);
    EXPECT_EQ(t.f(2).numberValue(), -2.5);
    EXPECT_EQ(t.f(3).dayValue(), kDay2000);
    EXPECT_EQ(t.f(3).timeValue(), 12.0 * 3600 * 1e6);  // one millisecond short of noon reads as noon
    EXPECT_EQ(t.f(4).dayValue(), kBlankDate);
    EXPECT_EQ(t.f(5).dayValue(), kInvalidDate);  // a julian day beyond the calendar does not wrap
}

// Level 7 numbers are stored high byte first, in a form that sorts bytewise. Integers have the
// sign bit flipped: 0x80000005 is 5 and 0x7FFFFFFB is -5. Doubles have the sign bit set when
// positive and all their bits inverted when negative.
TEST(Decode, Level7Forms) {
    DbfBuilder b;
    b.version = 0x04;
    b.fields = {{"Plus", '+', 4}, {"Int", 'I', 4}, {"Dbl", 'O', 8}, {"Stamp", '@', 8}, {"Unknown", 'X', 2}};
    auto be = [](std::uint64_t v, int n) {
        std::string s;
        for (int i = n - 1; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    // Copies the double's bit pattern into an integer so that the sign bit can be set or the whole
    // value inverted.
    auto bits = [](double v) {
        std::uint64_t u;
        std::memcpy(&u, &v, 8);
        return u;
    };
    // 1 January 2000 at 06:00, as milliseconds since the day before 1 January of year 1.
    double stamp = (730119.0 + 1) * 86400000.0 + 6 * 3600000.0;
    b.records = {
        " " + bytesOf({0x80, 0, 0, 5}) + bytesOf({0x7F, 0xFF, 0xFF, 0xFB}) + be(~bits(-199.99), 8) +
            be(bits(stamp) | 0x8000000000000000ull, 8) + "??",
        " " + bytesOf({0, 0, 0, 0}) + bytesOf({0x80, 0, 0, 1}) + be(bits(43.65) | 0x8000000000000000ull, 8) +
            std::string(8, '\0') + "??",
        // A stamp far beyond any day number.
        " " + bytesOf({0, 0, 0, 0}) + bytesOf({0x80, 0, 0, 1}) + be(bits(1.0) | 0x8000000000000000ull, 8) +
            be(bits(1e300) | 0x8000000000000000ull, 8) + "??",
    };
    Opened t(b);
    ASSERT_EQ(t.code, EngineError::Ok);
    ASSERT_EQ(t.model.fieldCount(), 4u);  // unknown level-7 types are left out
    t.read(1);
    EXPECT_EQ(t.f(0).numberValue(), 5.0);
    EXPECT_EQ(t.f(1).numberValue(), -5.0);
    EXPECT_DOUBLE_EQ(t.f(2).numberValue(), -199.99);
    EXPECT_EQ(t.f(3).dayValue(), kDay2000);
    EXPECT_EQ(t.f(3).timeValue(), 6 * 3600 * 1e6);
    // Here zero bytes mean different things by type: the "+" field gives 0 and the stamp gives the
    // blank date.
    t.read(2);
    EXPECT_EQ(t.f(0).numberValue(), 0.0);
    EXPECT_EQ(t.f(1).numberValue(), 1.0);
    EXPECT_DOUBLE_EQ(t.f(2).numberValue(), 43.65);
    EXPECT_EQ(t.f(3).dayValue(), kBlankDate);
    t.read(3);
    // 1e300 milliseconds fit no day number, so the value has to be refused before it is converted
    // to an integer.
    EXPECT_EQ(t.f(3).dayValue(), kInvalidDate);
}

TEST(Decode, Level7FixturesWrittenByOtherPrograms) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    CKzComposite m;
    // The three tables are opened in one model, each in its own slot, and record access is then
    // prepared once for them together.
    auto open = [&](const char* rel) {
        std::string p = sharedFixture(rel).string();
        int slot = -1;
        EXPECT_EQ(xbase(m).mfopen(p, slot, true, nullptr), EngineError::Ok) << rel;
        return slot;
    };
    int dbl = open("xbase/php-xbase/dBase/dBaseVII_double.dbf");
    int ints = open("xbase/php-xbase/dBase/dBaseVII_int.dbf");
    int ts = open("xbase/php-xbase/dBase/dBaseVII_ts.dbf");
    ASSERT_TRUE(m.Slot(dbl) && m.Slot(ints) && m.Slot(ts));
    ASSERT_EQ(m.PrepareRecordAccess(0), EngineError::Ok);
    auto values = [&](int slot, std::uint32_t n) {
        std::vector<double> out;
        TableSlot& t = *m.Slot(slot);
        FieldEntry* e = nullptr;
        // The model keeps the fields of its open tables in one list, so they are picked out by
        // slot. Without a break the slot's last field wins, and the slot must have at least one.
        for (auto& f : m.fields)
            if (f->tableSlot == slot) e = f.get();
        for (std::uint32_t r = 1; r <= n; ++r) {
            t.recordNumber = r;
            xbase(m).lmfrdflds(t);
            // Day numbers and plain numbers share one list of doubles; for a date-time field the
            // time of day is left out.
            out.push_back(e->valueType() == kFfDateTime ? e->dayValue() : e->numberValue());
        }
        return out;
    };
    EXPECT_EQ(values(dbl, 5), (std::vector<double>{-199.99, -74.62, 43.65, 150.48, 0.0}));
    EXPECT_EQ(values(ints, 6), (std::vector<double>{1, -1, 5000000, -5000000, 2147483647, -2147483647}));
    auto days = values(ts, 4);
    EXPECT_EQ(days[0], dayFromYmd(1601, 1, 1));
    EXPECT_EQ(days[3], dayFromYmd(1970, 1, 1));
    EXPECT_EQ(m.engine.lastError, EngineError::Ok);
}

// The flag bits are counted from 1, starting at the lowest, and a bit number of 0 means the field
// has none. V takes two bits, its length bit before its null bit.
TEST(Decode, VisualFoxProNullFlagsAndVariableLengths) {
    // Bits in field order: N1 nullable (bit 1), V varlength (2) and nullable
    // (3), C not nullable, D nullable (4).
    DbfBuilder b;
    b.version = 0x32;
    b.fields = {
        {"N1", 'N', 4, 0, 0x02}, {"V", 'V', 6, 0, 0x02}, {"C", 'C', 2}, {"D", 'D', 8, 0, 0x02}, {"_NullFlags", '0', 1}};
    // In record 1 the flag byte 0x02 sets bit 2, so V's last byte holds its length, 2. In record
    // 2, 0x0D is 1 + 4 + 8, which sets bits 1, 3 and 4: N1, V and D are null whatever their bytes
    // say.
    b.records = {
        " " + std::string("  12") + std::string("ab\0\0\0\x02", 6) + std::string("xy") + "20000101" +
            "\x02",                                                         // V is 2 bytes long
        " " + std::string("  12") + "abcdef" + "xy" + "20000101" + "\x0D",  // N1, V and D null
    };
    Opened t(b);
    ASSERT_EQ(t.code, EngineError::Ok);
    // Five fields are described, but the flags column is not listed as a field of the model.
    ASSERT_EQ(t.model.fieldCount(), 4u);
    EXPECT_EQ(t.f(0).nullBit, 1);
    EXPECT_EQ(t.f(1).varLengthBit, 2);
    EXPECT_EQ(t.f(1).nullBit, 3);
    EXPECT_EQ(t.f(2).nullBit, 0);
    EXPECT_EQ(t.f(3).nullBit, 4);
    t.read(1);
    EXPECT_EQ(t.f(0).numberValue(), 12.0);
    EXPECT_STREQ(t.f(1).textValue(), "ab");
    EXPECT_EQ(t.f(3).dayValue(), kDay2000);
    t.read(2);
    EXPECT_TRUE(isBlankNumber(t.f(0).numberValue()));
    EXPECT_STREQ(t.f(1).textValue(), "");
    EXPECT_STREQ(t.f(2).textValue(), "xy");
    EXPECT_EQ(t.f(3).dayValue(), kBlankDate);
    EXPECT_NE(t.f(3).valueState & kVsBlank, 0);
}

// Record 1 is read first so that the buffers hold real values; reading record 0 must then replace
// them with blanks without reporting an error.
TEST(Decode, NoCurrentRecordGivesBlanks) {
    DbfBuilder b;
    b.fields = {{"C", 'C', 3}, {"N", 'N', 3}, {"D", 'D', 8}, {"L", 'L', 1}};
    b.records = {b.record({"abc", "1", "20000101", "T"})};
    Opened t(b);
    t.read(1);
    t.read(0);
    EXPECT_STREQ(t.f(0).textValue(), "");
    EXPECT_TRUE(isBlankNumber(t.f(1).numberValue()));
    EXPECT_EQ(t.f(2).dayValue(), kBlankDate);
    EXPECT_EQ(t.f(3).value[0], 0);
    EXPECT_EQ(t.model.engine.lastError, EngineError::Ok);
}

// Opened is not used here because it prepares record access in its constructor, before a test
// could mark fields.
TEST(Decode, MasterRecordKeepsPreviousValuesOfItsFieldsAndTheTextFileBlocks) {
    TempDir dir;
    DbfBuilder b;
    b.fields = {{"N", 'N', 3}};
    b.records = {b.record({"  1"}), b.record({"  2"})};
    std::string path = (dir / "t.dbf").string();
    writeFile(path, b.bytes());
    CKzComposite m;
    int slot = -1;
    ASSERT_EQ(xbase(m).mfopen(path, slot, true, nullptr), EngineError::Ok);
    FieldEntry& n = *m.GetFieldEntry(0);
    // Set before PrepareRecordAccess, so that the value gets room for a second half holding the
    // previous record's value.
    n.fieldFlags |= kFfKeepPrevious;
    // A text block belongs to no table: its slot is kClassTextFile. It is added by hand to show
    // that reading the master record saves its previous value as well.
    FieldEntry& block = *m.AddFieldEntry();
    block.fieldFlags = kFfMemo | kFfUsed | kFfKeepPrevious;
    block.kindFlags = kKfTextBlock;
    block.tableSlot = kClassTextFile;
    ASSERT_EQ(m.PrepareRecordAccess(0), EngineError::Ok);
    TableSlot& t = *m.Slot(slot);
    t.recordNumber = 1;
    xbase(m).lmfrdflds(t);
    memoHeaderOf(block.value)->memoStart = 77;  // the text file moved on with record 1
    t.recordNumber = 2;
    xbase(m).lmfrdflds(t);
    // The second read moved 1 into the kept half before it decoded 2 into the current one.
    EXPECT_EQ(n.numberValue(), 2.0);
    double previous;
    std::memcpy(&previous, n.value + m.GetFieldValueSize(n), 8);  // the kept half follows the current one
    EXPECT_EQ(previous, 1.0);
    const MemoValueHeader* h = memoHeaderOf(block.value);
    // A memo value finds its kept half through secondHalf, an offset from the start of the value,
    // not through the value's size as for the number above.
    EXPECT_EQ(memoHeaderOf(block.value + h->secondHalf)->memoStart, 77);
}

// With the ANSI flag off, stored bytes are converted from the OEM code page; with it on, they come
// through unchanged.
TEST(Decode, OemTextBecomesAnsiUnlessTheTablesAreAnsi) {
    DbfBuilder b;
    b.fields = {{"C", 'C', 2}};
    b.records = {b.record({"\x81\x9A"})};  // u and U with diaeresis in code page 437
    Opened oem(b, EngineSettings{}, false);
    oem.read(1);
    EXPECT_STREQ(oem.f(0).textValue(), "\xFC\xDC");
    Opened ansi(b, EngineSettings{}, true);
    ansi.read(1);
    EXPECT_STREQ(ansi.f(0).textValue(), "\x81\x9A");
    // The OEM page is the model's setting: 0x9B is a cent sign in page 437
    // and o with stroke in page 850; 0x81 is the same letter in both.
    DbfBuilder western;
    western.fields = {{"C", 'C', 3}};
    western.records = {western.record({"\x9B\x81x"})};
    Opened dos(western, EngineSettings{}, false);
    dos.read(1);
    EXPECT_STREQ(dos.f(0).textValue(), "\xA2\xFCx");
    // Changed after the open, and the next read already follows it, so texts are converted at each
    // read with the page set at that moment.
    dos.model.compare.oemCodePage = 850;
    dos.read(1);
    EXPECT_STREQ(dos.f(0).textValue(), "\xF8\xFCx");
    // Field names are converted as the texts are.
    DbfBuilder named;
    named.fields = {{"K\x9B", 'C', 1}, {"PLAIN", 'C', 1}};
    named.records = {named.record({"x", "y"})};
    Opened namesOem(named, EngineSettings{}, false);
    // No record has been read yet: names are converted during the open.
    EXPECT_EQ(namesOem.f(0).name, "K\xA2");
    EXPECT_EQ(namesOem.f(1).name, "PLAIN");
    Opened namesAnsi(named, EngineSettings{}, true);
    EXPECT_EQ(namesAnsi.f(0).name, "K\x9B");
}

TEST(Decode, RecordCutShortByTheEndOfTheFile) {
    DbfBuilder b;
    b.fields = {{"C", 'C', 4}};
    // The second record is three bytes of the five it should have. With the 0x1A the builder adds,
    // four can be read, still one short.
    b.records = {b.record({"abcd"}), " ab"};
    // Claims a third record, so that reading it is within the declared count but finds no bytes in
    // the file.
    b.recordCountOverride = 3;
    Opened t(b);
    ASSERT_EQ(t.code, EngineError::Ok);
    t.read(1);
    EXPECT_EQ(t.model.engine.lastError, EngineError::Ok);
    t.read(2);  // two bytes and the end-of-file mark arrive
    EXPECT_EQ(t.model.engine.lastError, EngineError::TableReadError);
    // The error also names the table it came from.
    EXPECT_EQ(t.model.engine.errorTable, &t.table());
    t.read(3);
    EXPECT_EQ(t.model.engine.lastError, EngineError::TableReadError);
    // A failed read leaves blanks, not the text of the record read before.
    EXPECT_STREQ(t.f(0).textValue(), "");
}

}  // namespace
}  // namespace kz::test

namespace kz::test {
namespace {

TEST(Decode, StoredDatesAgreeWithTheCalendarOverItsWholeRange) {
    // Every 37th day from 1 March 1600 to 31 December 2999, and the days
    // around both ends, read as the calendar numbers them.
    DbfBuilder b;
    b.fields = {{"D", 'D', 8}};
    std::vector<DayNumber> days;
    // A step of 37 days moves the day of the month on by 6 to 9, so the dates spread over days and
    // months without storing the whole range.
    for (DayNumber d = kFirstDay; d <= kLastDay; d += 37) days.push_back(d);
    days.push_back(kLastDay);
    for (DayNumber d : days) {
        DateRecord r = dateOfDay(d);
        char text[16];
        std::snprintf(text, sizeof text, "%04d%02d%02d", r.year, r.month, r.day);
        b.records.push_back(b.record({text}));
    }
    // Three days that must be refused: 29 February 1600 did exist but lies one day before the
    // calendar's first, 1 January 3000 one day after its last, and 1900 had no 29 February.
    b.records.push_back(b.record({"16000229"}));
    b.records.push_back(b.record({"30000101"}));
    b.records.push_back(b.record({"19000229"}));
    Opened t(b);
    ASSERT_EQ(t.code, EngineError::Ok);
    for (std::size_t i = 0; i < days.size(); ++i) {
        t.read(static_cast<std::uint32_t>(i + 1));
        ASSERT_EQ(t.f(0).dayValue(), days[i]) << i;
    }
    // The refused dates are the three records behind the valid ones, and record numbers start at
    // 1.
    for (std::uint32_t n = static_cast<std::uint32_t>(days.size()) + 1; n <= days.size() + 3; ++n) {
        t.read(n);
        EXPECT_EQ(t.f(0).dayValue(), kInvalidDate) << n;
    }
}

}  // namespace
}  // namespace kz::test

namespace kz::test {
namespace {

// Key conversion answers 0 for success and 1 for a text that is no date, such as month 13 or
// letters among the digits.
TEST(Decode, DateKeysAndJulianDates) {
    const double julian2000 = static_cast<double>(kDay2000) + kJulianOffset;
    double j = 0;
    EXPECT_EQ(CKzComposite::KeyToJulianDate("20000101", j), 0);
    EXPECT_EQ(j, julian2000);
    EXPECT_EQ(CKzComposite::KeyToJulianDate("20001301", j), 1);
    EXPECT_EQ(CKzComposite::KeyToJulianDate("2000AB01", j), 1);
    char key[9];
    // The fraction is the time since midnight, so 0.75 is 18:00 of the same day and is dropped
    // from the key. The buffer holds eight digits and the closing NUL.
    EXPECT_EQ(CKzComposite::JulianDateToKey(julian2000 + 0.75, key), 0);
    EXPECT_STREQ(key, "20000101");
    // Key values that are no day number (damaged index bytes) give the blank date's key.
    for (double bad : {1e300, -1e300, std::nan("")}) {
        // The result is still 0 for these values: the eight blanks are the answer, not an error.
        EXPECT_EQ(CKzComposite::JulianDateToKey(bad, key), 0);
        EXPECT_STREQ(key, "        ");
    }
    CKzComposite::DateTimeToJulianDate(kDay2000, 12 * 3600 * 1e6, j);
    // Noon is 43,200,000,000 of the day's 86,400,000,000 microseconds, hence 0.5.
    EXPECT_EQ(j, julian2000 + 0.5);
    std::int32_t day = 0;
    double micros = 0;
    CKzComposite::JulianDateToDateTime(j, day, micros);
    EXPECT_EQ(day, kDay2000);
    EXPECT_EQ(micros, 12 * 3600 * 1e6);
    CKzComposite::JulianDateToDateTime(1e300, day, micros);
    // Unlike the key, which turns blank, a value out of range gives the invalid date here.
    EXPECT_EQ(day, kInvalidDate);
}

}  // namespace
}  // namespace kz::test
