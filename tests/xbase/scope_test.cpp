// The master table's scope: typed numbers as key texts, bounds shown as
// text, and a pass positioned at the scope start and stopped at its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "services/calendar.h"
#include "tests/support/test_support.h"
#include "tests/xbase/dbf_builder.h"
#include "tests/xbase/ndx_builder.h"
#include "tests/xbase/xbase_model.h"
#include "tests/xbase_index/index_test_support.h"
#include "xbase/index/index_engine.h"
#include "xbase/index/key_forms.h"

namespace kz {
namespace {

using test::DbfBuilder;

// The value is rewritten in place to exactly length characters, sign and point included, padded
// with zeros after the sign. A result of 0 means it fitted, 1 that it was refused.
TEST(Scope, TypedNumbersBecomeKeyTexts) {
    struct Case {
        const char* typed;
        int length, decimals;
        int result;
        const char* key;
    };
    // Width decides several cases: "123456" with two decimals would need nine characters, and
    // "-99999" needs six where five are allowed. A fraction is refused when there are no decimals,
    // while a plus sign and surrounding blanks are dropped.
    const Case cases[] = {
        {"-12.5", 8, 2, 0, "-0012.50"}, {"123456", 8, 2, 1, ""},  {"42", 5, 0, 0, "00042"},
        {"-42", 5, 0, 0, "-0042"},      {"+7", 5, 0, 0, "00007"}, {"1a", 5, 0, 1, ""},
        {"  3 ", 4, 1, 0, "03.0"},      {"4.5", 3, 0, 1, ""},     {"1.2.3", 8, 2, 1, ""},
        {"99999", 5, 0, 0, "99999"},    {"-99999", 5, 0, 1, ""},  {".5", 4, 2, 0, "0.50"},
    };
    for (const auto& c : cases) {
        std::string text = c.typed;
        EXPECT_EQ(CKzComposite::NormalizeNumericScopeValue(text, c.length, c.decimals), c.result) << c.typed;
        // After a refusal the text is not checked, so callers should not build on what it then
        // holds.
        if (c.result == 0) {
            EXPECT_EQ(text, c.key) << c.typed;
        }
    }
}

TEST(Scope, BoundsAsText) {
    CKzComposite m;
    auto& t = test::xbase(m);
    (void)t;
    // Without a master table the record-number scope is open both ways.
    EXPECT_EQ(m.FormatScopeValue(false, 0), "");
    // The first argument picks the bound, false for low and true for high. The second decides how
    // an open bound is shown: 0 gives an empty text, 1 the words.
    EXPECT_EQ(m.FormatScopeValue(false, 1), "<< Beginning of file >>");
    EXPECT_EQ(m.FormatScopeValue(true, 1), "<< End of file >>");
    m.scope.lowRecord = 5;
    EXPECT_EQ(m.FormatScopeValue(false, 1), "5");

    // A numeric key scope of binary keys shows the bounds' texts; an open
    // bound the key-scope words.
    m.scope.type = 'N';
    // For binary keys a bound holds the double in its first eight bytes and its text from offset
    // 8. The zero fill also ends the text copied there.
    m.scope.lowKey.assign(29, 0);
    m.scope.highKey.assign(29, 0);
    // This value marks the low bound as open, so the words appear instead of a number.
    double low = CKzComposite::GetScopeLowDefault();
    std::memcpy(m.scope.lowKey.data(), &low, 8);
    std::memcpy(m.scope.highKey.data() + 8, "12.50", 5);
    EXPECT_EQ(m.FormatScopeValue(true, 0), "12.50");
    EXPECT_EQ(m.FormatScopeValue(false, 1), "<< Lowest in file >>");

    // A date-time bound rounds to whole seconds, into the next day from
    // 23:59:59.5 on.
    m.scope.type = 'A';
    const std::int32_t day = dayFromYmd(2024, 2, 28);
    double julian;
    // 86399.6 seconds is 23:59:59.6, which rounds to 86400 and so to midnight of the next day. As
    // 2024 is a leap year, that day is 29 February.
    CKzComposite::DateTimeToJulianDate(day, 86399.6 * kMicrosPerSecond, julian);
    std::memcpy(m.scope.highKey.data(), &julian, 8);
    EXPECT_EQ(m.FormatScopeValue(true, 0), "02/29/2024 00:00:00");
    // 3723.4 seconds is 1 hour, 2 minutes and 3.4 seconds, which rounds down to 01:02:03.
    CKzComposite::DateTimeToJulianDate(day, 3723.4 * kMicrosPerSecond, julian);
    std::memcpy(m.scope.highKey.data(), &julian, 8);
    EXPECT_EQ(m.FormatScopeValue(true, 0), "02/28/2024 01:02:03");
    // A zero date-time counts as no bound, and with the second argument 0 it shows as empty.
    double zero = 0;
    std::memcpy(m.scope.lowKey.data(), &zero, 8);
    EXPECT_EQ(m.FormatScopeValue(false, 0), "");
}

TEST(Scope, NumericTextKeysLoseTheirLeadingZeros) {
    CKzComposite m;
    test::xbase(m);
    DbfBuilder b;
    b.fields = {{"N", 'N', 8, 2}};
    test::TempDir dir;
    test::writeFile(dir / "M.DBF", b.bytes());
    std::string path = (dir / "M.DBF").string();
    int slot = -1;
    ASSERT_EQ(test::xbase(m).mfopen(path, slot, true, nullptr), EngineError::Ok);
    // Set by hand because no index is opened here. With this flag the key text is read from the
    // start of the bound, not from offset 8 as for binary keys.
    m.Slot(0)->state |= kStTextKeys;
    m.scope.type = 'N';
    // Zeros go after a minus sign as well, and even the one before the point, so "0000.50" shows
    // as ".50". The decimals stay as they are.
    const struct {
        const char* key;
        const char* shown;
    } cases[] = {{"-0012.50", "-12.50"}, {"0000.50", ".50"}, {"\xFF", ""}, {"00001.00", "1.00"}};
    for (const auto& c : cases) {
        // Cleared for every case, so a short key does not keep the tail of a longer one before it,
        // and the text always ends in a zero.
        m.scope.highKey.assign(10, 0);
        std::memcpy(m.scope.highKey.data(), c.key, std::strlen(c.key));
        EXPECT_EQ(m.FormatScopeValue(true, 0), c.shown) << c.key;
    }
}

// A master table with an index; the records a pass reads from the scope start.
struct ScopedScan : ::testing::Test {
    test::TempDir dir;
    CKzComposite model;
    XbaseTables* tables = nullptr;
    // Opens the table, then the index if one is given, then allocates the bounds. An empty index
    // leaves the scope on record numbers. A failed ASSERT here returns from this helper only, not
    // from the calling test.
    void open(const DbfBuilder& table, const std::string& index, const std::string& indexName) {
        tables = &test::xbase(model);
        test::writeFile(dir / "M.DBF", table.bytes());
        std::string path = (dir / "M.DBF").string();
        int slot = -1;
        ASSERT_EQ(tables->mfopen(path, slot, true, nullptr), EngineError::Ok);
        if (!index.empty()) {
            test::writeFile(dir / indexName, index);
            ASSERT_EQ(model.OpenScopeIndex((dir / indexName).string(), ""), EngineError::Ok);
        }
        ASSERT_EQ(model.AllocScopeValues(), EngineError::Ok);
    }
    // Replaces the whole bound, cutting the text so that a final zero remains. The bound must
    // already have a size, so AllocScopeValues comes first: with an empty vector, size() - 1 would
    // wrap round and the copy would write out of range.
    void setText(std::vector<std::uint8_t>& bound, const std::string& text) {
        std::fill(bound.begin(), bound.end(), 0);
        std::memcpy(bound.data(), text.data(), std::min(text.size(), bound.size() - 1));
    }
    // The record numbers of the keys inside the scope, in index order.
    std::vector<std::uint32_t> pass() {
        // The order matters: prepare access, rewind to the scope start, then step. The rewind
        // stops just before the first key in scope, so the first skip reads it.
        EXPECT_EQ(model.PrepareRecordAccess(0), EngineError::Ok);
        EXPECT_EQ(model.RewindToScopeStart(), 0);
        std::vector<std::uint32_t> out;
        // The limit of 100 ends the loop should a pass never leave the scope. Each test has far
        // fewer records.
        while (tables->skipToNextRecord(0, false) == MatchStatus::Found && out.size() < 100)
            out.push_back(model.Slot(0)->recordNumber);
        model.EndRecordAccess();
        return out;
    }
};

TEST_F(ScopedScan, CharacterBoundsArePrefixes) {
    DbfBuilder b;
    b.fields = {{"NAME", 'C', 10}};
    const std::vector<std::string> names = {"SMITH", "ADAMS", "SMIRNOV", "SMYTHE", "SMI", "JONES", "SMITHSON"};
    std::vector<test::NdxKey> keys;
    for (std::size_t i = 0; i < names.size(); ++i) {
        b.records.push_back(b.record({names[i]}));
        // Record numbers start at 1. The keys are handed over in record order, while the expected
        // results below are in key order.
        keys.push_back({names[i], 0, static_cast<std::uint32_t>(i + 1)});
    }
    open(b, test::buildNdx(keys, 10, false, "NAME"), "M.NDX");
    EXPECT_EQ(model.scope.type, 'C');
    // With the same text on both sides, every key starting with SMI is in scope, including the
    // longer ones. SMYTHE, record 4, sorts after them and ends the pass.
    setText(model.scope.lowKey, "SMI");
    setText(model.scope.highKey, "SMI");
    EXPECT_EQ(pass(), (std::vector<std::uint32_t>{5, 3, 1, 7}));  // SMI SMIRNOV SMITH SMITHSON
    // An empty low text leaves that side open. JONES sorts before JZ and is kept, while SMI is
    // already past it.
    setText(model.scope.lowKey, "");
    setText(model.scope.highKey, "JZ");
    EXPECT_EQ(pass(), (std::vector<std::uint32_t>{2, 6}));  // ADAMS JONES
}

TEST_F(ScopedScan, NumericBoundsOnAscendingAndDescendingIndexes) {
    DbfBuilder b;
    b.fields = {{"N", 'N', 4}};
    const std::vector<int> values = {15, 5, 25, 10, 20};
    std::vector<test::NdxKey> ascending;
    std::vector<test::BuiltKey> descending;
    for (std::size_t i = 0; i < values.size(); ++i) {
        b.records.push_back(b.record({std::to_string(values[i])}));
        ascending.push_back({"", static_cast<double>(values[i]), static_cast<std::uint32_t>(i + 1)});
    }
    // Descending NTX text keys: 0025 0020 0015 0010 0005.
    for (int v : {25, 20, 15, 10, 5}) {
        // Finds the record holding v: 25 stands at position 2 of values, so it is record 3. The
        // search ends because each v listed occurs in values.
        std::size_t at = 0;
        while (values[at] != v) ++at;
        char text[8];
        std::snprintf(text, sizeof text, "%04d", v);
        descending.push_back({text, static_cast<std::uint32_t>(at + 1)});
    }
    open(b, test::buildNdx(ascending, 8, true, "N"), "M.NDX");
    ASSERT_EQ(model.scope.type, 'N');
    // The NDX has binary keys, so the bounds are copied in as doubles. Both ends belong to the
    // scope: 10 and 20 are returned along with 15.
    double low = 10, high = 20;
    std::memcpy(model.scope.lowKey.data(), &low, 8);
    std::memcpy(model.scope.highKey.data(), &high, 8);
    EXPECT_EQ(pass(), (std::vector<std::uint32_t>{4, 1, 5}));  // 10 15 20

    model.CloseScopeIndex();
    test::writeFile(dir / "M.NTX", test::buildNtx(descending, 4, 4, true));
    ASSERT_EQ(model.OpenScopeIndex((dir / "M.NTX").string(), ""), EngineError::Ok);
    // The type is set by hand, and the bounds are allocated again for it before any text is
    // written into them.
    model.scope.type = 'N';
    ASSERT_EQ(model.AllocScopeValues(), EngineError::Ok);
    // Low stays the smaller value even though the index runs downwards. The pass therefore begins
    // at the high bound, 20, and stops after the low one, 10.
    setText(model.scope.lowKey, "0010");
    setText(model.scope.highKey, "0020");
    EXPECT_EQ(pass(), (std::vector<std::uint32_t>{5, 1, 4}));  // 20 15 10
}

// Numeric NTX keys are texts, negatives stored in the complemented form
// that sorts them below the positives; the fixture orders the stored keys as
// the engine compares them. An empty bound is open: it must not end a walk
// at the first key whose sign differs from the bound's.
TEST_F(ScopedScan, NumericTextKeyBoundsWithNegativeKeys) {
    DbfBuilder b;
    b.fields = {{"N", 'N', 5}};
    const std::vector<int> values = {15, -5, 25, -20, 0, 10, -15};
    // A handle with no file behind it, carrying just the kind, length and type letter that
    // keyFromValue is given to form a key.
    IndexHandle form;
    form.kind = NtxIndex;
    form.keyLength = 5;
    IndexEngine::SetKeyTypeLetter(&form, 'N');
    std::vector<test::BuiltKey> keys;
    for (std::size_t i = 0; i < values.size(); ++i) {
        b.records.push_back(b.record({std::to_string(values[i])}));
        char text[8];
        // Both forms take five characters, the minus sign using one: 15 gives "00015" and -5 gives
        // "-0005".
        std::snprintf(text, sizeof text, values[i] < 0 ? "-%04d" : "%05d", std::abs(values[i]));
        std::string stored = text;
        bool inexact = false;
        // Turns the plain text into the form stored in the index, in place. The bounds in the
        // cases below stay in the plain form.
        keyFromValue(stored, form, inexact);
        keys.push_back({stored, static_cast<std::uint32_t>(i + 1)});
    }
    // std::string compares characters as unsigned bytes, so the order follows the stored bytes and
    // not the numbers' plain texts. The reversed copy serves the descending index.
    std::sort(keys.begin(), keys.end(), [](const auto& p, const auto& q) { return p.stored < q.stored; });
    std::vector<test::BuiltKey> reversed(keys.rbegin(), keys.rend());

    struct Case {
        bool descending;
        const char *low, *high;
        std::vector<std::uint32_t> records;
    };
    const Case cases[] = {
        {false, "", "", {4, 7, 2, 5, 6, 1, 3}},   // -20 -15 -5 0 10 15 25
        {false, "-0015", "00010", {7, 2, 5, 6}},  // -15 -5 0 10
        {false, "", "-0005", {4, 7, 2}},          // -20 -15 -5
        {false, "-0005", "", {2, 5, 6, 1, 3}},    // -5 0 10 15 25
        {true, "", "", {3, 1, 6, 5, 2, 7, 4}},    // 25 15 10 0 -5 -15 -20
        {true, "", "00010", {6, 5, 2, 7, 4}},     // 10 0 -5 -15 -20
        {true, "-0015", "00010", {6, 5, 2, 7}},   // 10 0 -5 -15
        {true, "-0015", "", {3, 1, 6, 5, 2, 7}},  // 25 15 10 0 -5 -15
        {true, "-0020", "-0005", {2, 7, 4}},      // -5 -15 -20
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.descending ? "descending " : "ascending ") + "[" + c.low + ", " + c.high + "]");
        // Releases the previous round's M.NTX before it is written again. In the first round there
        // is no index yet.
        model.CloseScopeIndex();
        // The table is opened in the first round only. tables is null until then, and later rounds
        // just change the index.
        if (!tables) open(b, "", "");
        test::writeFile(dir / "M.NTX", test::buildNtx(c.descending ? reversed : keys, 5, 4, c.descending));
        ASSERT_EQ(model.OpenScopeIndex((dir / "M.NTX").string(), ""), EngineError::Ok);
        model.scope.type = 'N';
        ASSERT_EQ(model.AllocScopeValues(), EngineError::Ok);
        setText(model.scope.lowKey, c.low);
        // An open high side keeps what AllocScopeValues put there. It is not overwritten with an
        // empty text, as the low side is.
        if (*c.high) setText(model.scope.highKey, c.high);
        EXPECT_EQ(pass(), c.records);
    }
}

TEST_F(ScopedScan, RecordNumberScopeStartsBeforeItsFirstRecord) {
    DbfBuilder b;
    b.fields = {{"N", 'N', 4}};
    for (int i = 0; i < 20; ++i) b.records.push_back(b.record({std::to_string(i)}));
    open(b, "", "");
    model.scope.lowRecord = 5;
    ASSERT_EQ(model.RewindToScopeStart(), 0);
    // One before the low bound of 5, so that the first step forward lands on record 5 itself.
    EXPECT_EQ(model.Slot(0)->recordNumber, 4u);
}

TEST_F(ScopedScan, ABlankLinkedDateLeavesTheSideOpen) {
    DbfBuilder b;
    b.fields = {{"D", 'D', 8}};
    std::vector<test::NdxKey> keys;
    const char* dates[] = {"20240105", "20231231", "20240301"};
    for (std::uint32_t i = 0; i < 3; ++i) {
        b.records.push_back(b.record({dates[i]}));
        double julian = 0;
        // The NDX holds dates as numbers, so each date text is converted to the value stored as
        // its key.
        CKzComposite::KeyToJulianDate(dates[i], julian);
        keys.push_back({"", julian, i + 1});
    }
    open(b, test::buildNdx(keys, 8, true, "D"), "M.NDX");
    // The index was built with numeric keys. The type has to say date before the bounds are
    // allocated, so that they are handled and shown as dates.
    model.scope.type = 'D';
    ASSERT_EQ(model.AllocScopeValues(), EngineError::Ok);
    // The low bound comes from a date entry whose value is blank; the high
    // bound from one holding 5 January 2024.
    FieldEntry* lowParam = model.AddFieldEntry();
    FieldEntry* highParam = model.AddFieldEntry();
    for (FieldEntry* p : {lowParam, highParam}) {
        p->fieldFlags = kFfDate | kFfUserDefined | kFfUsed;
        p->tableSlot = kClassReport;
    }
    // From here the bounds come from these two entries' values, not from text or numbers written
    // into the scope directly.
    model.scopeLowField = model.GetFieldIndex(lowParam);
    model.scopeHighField = model.GetFieldIndex(highParam);
    ASSERT_EQ(model.PrepareRecordAccess(0), EngineError::Ok);
    const std::int32_t blank = kBlankDate, jan5 = dayFromYmd(2024, 1, 5);
    // The values are written after access is prepared and before the rewind, which needs them to
    // find the start of the scope.
    std::memcpy(lowParam->value, &blank, 4);
    std::memcpy(highParam->value, &jan5, 4);
    ASSERT_EQ(model.RewindToScopeStart(), 0);
    std::vector<std::uint32_t> read;
    while (tables->skipToNextRecord(0, false) == MatchStatus::Found && read.size() < 10)
        read.push_back(model.Slot(0)->recordNumber);
    // 31 December 2023 is record 2 and 5 January 2024 is record 1. The high bound includes its own
    // day, and 1 March, record 3, lies beyond it.
    EXPECT_EQ(read, (std::vector<std::uint32_t>{2, 1}));
    // The texts follow the linked values: the blank date shows as an open side, the other as its
    // date.
    EXPECT_EQ(model.FormatScopeValue(false, 1), "<< Lowest in file >>");
    EXPECT_EQ(model.FormatScopeValue(true, 0), "01/05/2024");
    model.EndRecordAccess();
}

}  // namespace
}  // namespace kz
