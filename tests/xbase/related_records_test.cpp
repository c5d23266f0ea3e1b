// Relation matching: seeking a related table's record for its link value,
// stepping to the next matching record, the deletion mark under the
// deleted-records setting and the key texts of text-key indexes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "services/calendar.h"
#include "tests/support/test_support.h"
#include "tests/xbase/dbf_builder.h"
#include "tests/xbase/ndx_builder.h"
#include "tests/xbase/xbase_model.h"
#include "tests/xbase_index/index_test_support.h"

namespace kz {
namespace {

using test::DbfBuilder;

// A master (LINK C12, NUM N6.2, RECNO N4) and a related table R (KEY C10,
// V N4) with indexes on KEY (R.NDX) and on V (V.NDX). R's third record is
// marked deleted.
struct Matching : ::testing::Test {
    test::TempDir dir;
    CKzComposite model;
    XbaseTables* tables = nullptr;
    int related = -1;
    const std::vector<std::pair<std::string, int>> rows = {
        {"SMIRNOV", 10}, {"SMITH", 20}, {"SMITHERS", 25}, {"SNOW", 30}, {"SMITHY", 40}};

    void SetUp() override {
        tables = &test::xbase(model);
        DbfBuilder m;
        m.fields = {{"LINK", 'C', 12}, {"NUM", 'N', 6, 2}, {"RECNO", 'N', 4}};
        m.records.push_back(m.record({"", "", ""}));
        test::writeFile(dir / "M.DBF", m.bytes());
        DbfBuilder r;
        r.fields = {{"KEY", 'C', 10}, {"V", 'N', 4}};
        std::vector<test::NdxKey> byKey, byValue;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            r.records.push_back(r.record({rows[i].first, std::to_string(rows[i].second)}, i == 2));
            byKey.push_back({rows[i].first, 0, static_cast<std::uint32_t>(i + 1)});
            byValue.push_back({"", static_cast<double>(rows[i].second), static_cast<std::uint32_t>(i + 1)});
        }
        test::writeFile(dir / "R.DBF", r.bytes());
        test::writeFile(dir / "R.NDX", test::buildNdx(byKey, 10, false, "KEY"));
        test::writeFile(dir / "V.NDX", test::buildNdx(byValue, 8, true, "V"));
        for (const char* name : {"M.DBF", "R.DBF"}) {
            std::string path = (dir / name).string();
            int slot = -1;
            ASSERT_EQ(tables->mfopen(path, slot, true, "R"), EngineError::Ok);
            related = slot;
        }
    }
    int field(const char* name) const {
        for (std::size_t i = 0; i < model.fields.size(); ++i)
            if (model.fields[i]->name == name) return static_cast<int>(i);
        return -1;
    }
    void relate(const char* link, const char* index, int kind, int partial = 0) {
        model.Slot(related)->partialMatchLength = partial;
        const std::string path = index ? (dir / index).string() : std::string(1, '\xFF');
        ASSERT_EQ(tables->SetTableIndex(0, related, field(link), path, kind, kRelNoMatchBlank, ""), EngineError::Ok);
        ASSERT_EQ(model.PrepareRecordAccess(0), EngineError::Ok);
        model.ResetTablePositions();
        model.Slot(0)->recordNumber = 1;
    }
    void setText(const char* name, const char* text) {
        std::strcpy(reinterpret_cast<char*>(model.GetFieldEntry(field(name))->value), text);
    }
    void setNumber(const char* name, double v) { std::memcpy(model.GetFieldEntry(field(name))->value, &v, 8); }
    std::uint32_t current() const { return model.Slot(related)->recordNumber; }
    std::uint32_t state() const { return model.Slot(related)->state; }
    void TearDown() override { model.EndRecordAccess(); }
};

TEST_F(Matching, PartialKeysFindAndStepThroughTheirPrefix) {
    relate("LINK", "R.NDX", 2, 3);
    setText("LINK", "SMITHSON");
    ASSERT_EQ(tables->seekRelatedRecord(related), MatchStatus::Found);
    std::vector<std::string> found{rows[current() - 1].first};
    while (tables->skipToNextRecord(related, true) == MatchStatus::Found) found.push_back(rows[current() - 1].first);
    // SMITHERS is deleted and passed over; SNOW does not begin with SMI.
    EXPECT_EQ(found, (std::vector<std::string>{"SMIRNOV", "SMITH", "SMITHY"}));
}

TEST_F(Matching, ALinkValueLongerThanTheKeyMatchesNothing) {
    relate("LINK", "R.NDX", 0);
    setText("LINK", "ABCDEFGHIJKL");
    EXPECT_EQ(tables->seekRelatedRecord(related), MatchStatus::NoMatch);
    EXPECT_TRUE(state() & kStLinkLonger);
    EXPECT_TRUE(state() & kStNoMatch);
    setText("LINK", "SMITH");
    EXPECT_EQ(tables->seekRelatedRecord(related), MatchStatus::Found);
    EXPECT_EQ(current(), 2u);
    EXPECT_FALSE(state() & kStLinkLonger);
}

TEST_F(Matching, ALookupWhoseKeyDidNotChangeKeepsItsRecordAndItsNoMatch) {
    relate("LINK", "R.NDX", 0);
    setText("LINK", "SMITH");
    ASSERT_EQ(tables->seekRelatedRecord(related), MatchStatus::Found);
    EXPECT_FALSE(state() & kStSameRecord);
    ASSERT_EQ(tables->seekRelatedRecord(related), MatchStatus::Found);
    EXPECT_TRUE(state() & kStSameRecord);  // the next decode is skipped
    model.Slot(related)->state &= ~static_cast<std::uint32_t>(kStSameRecord);
    setText("LINK", "NOBODY");
    EXPECT_EQ(tables->seekRelatedRecord(related), MatchStatus::NoMatch);
    EXPECT_EQ(tables->seekRelatedRecord(related), MatchStatus::NoMatch);
    EXPECT_FALSE(state() & kStSameRecord);
    // A parent without a record makes the related record blank, unsought.
    model.Slot(0)->recordNumber = 0;
    EXPECT_EQ(tables->seekRelatedRecord(related), MatchStatus::Found);
    EXPECT_EQ(current(), 0u);
    EXPECT_TRUE(state() & kStParentNoRecord);
}

// A look-up keeps its record when the key its link's text builds is the one
// it sought last: the space-dot character counts as a blank where the
// setting softens texts, and case counts only where keys combine it.
TEST_F(Matching, ALookupKeepsItsRecordWhenTheBuiltKeyIsTheSame) {
    relate("LINK", "R.NDX", 0);
    model.engine.readDeleted = model.engine.readUndeleted = true;
    struct Case {
        const char* first;
        const char* then;
        bool soften, caseCombined;
        bool kept;             // the second look-up keeps the first one's record
        MatchStatus second;    // and answers this
        std::uint32_t record;  // with this record (when found)
    };
    const Case cases[] = {
        {"SMITH", "SMITH", true, false, true, MatchStatus::Found, 2},
        {"SMITH", "SMITH\xB7", true, false, true, MatchStatus::Found, 2},
        {"SMITH", "SMITH\xB7", false, false, false, MatchStatus::NoMatch, 0},
        {"SMITH\xB7\xB7\xB7\xB7", "SMITH", true, false, true, MatchStatus::Found, 2},
        {"SMI\xB7HERS", "SMI HERS", true, false, true, MatchStatus::NoMatch, 0},  // kept, not found
        {"SMITHERS", "SMITHERS", true, false, true, MatchStatus::Found, 3},
        {"SMITHERS", "SMITHERX", true, false, false, MatchStatus::NoMatch, 0},
        {"SMITHERS", "SMITHY", true, false, false, MatchStatus::Found, 5},
        {"SMITH", "smith", true, true, true, MatchStatus::Found, 2},
        {"SMITH", "smith", true, false, false, MatchStatus::NoMatch, 0},
        {"SMITH", "SMITHS", true, false, false, MatchStatus::NoMatch, 0},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.first) + " then " + c.then;
        model.settings.softenDbFields = c.soften;
        model.compare.indexCaseCombined = c.caseCombined ? 1 : 0;
        model.Slot(related)->keyBuffer.clear();  // the first look-up seeks
        model.Slot(related)->state &= ~static_cast<std::uint32_t>(kStSameRecord | kStNoMatch);
        setText("LINK", c.first);
        tables->seekRelatedRecord(related);
        EXPECT_FALSE(state() & kStSameRecord) << what;
        const std::uint32_t firstRecord = current();
        const bool firstFound = !(state() & kStNoMatch);
        setText("LINK", c.then);
        EXPECT_EQ(tables->seekRelatedRecord(related), c.second) << what;
        if (c.kept) {
            EXPECT_EQ(current(), firstRecord) << what;
            EXPECT_EQ(bool(state() & kStSameRecord), firstFound) << what;
        } else {
            EXPECT_FALSE(state() & kStSameRecord) << what;
        }
        if (c.second == MatchStatus::Found) {
            EXPECT_EQ(current(), c.record) << what;
        }
    }
}

// The record a look-up kept stands as it was decoded: reading it again
// looks at nothing and leaves its values.
TEST_F(Matching, AKeptLookupIsNotDecodedAgain) {
    relate("LINK", "R.NDX", 0);
    setText("LINK", "SNOW");
    ASSERT_EQ(tables->seekRelatedRecord(related), MatchStatus::Found);
    tables->readRecord(*model.Slot(related));
    FieldEntry* key = model.GetFieldEntry(static_cast<std::int64_t>(model.fields.size()) - 2);
    ASSERT_EQ(key->name, "KEY");
    ASSERT_STREQ(key->textValue(), "SNOW");
    ASSERT_EQ(tables->seekRelatedRecord(related), MatchStatus::Found);
    std::strcpy(reinterpret_cast<char*>(key->value), "UNTOUCHED");
    model.Slot(related)->state |= kStNoKeepPrevious;
    tables->readRecord(*model.Slot(related));
    EXPECT_STREQ(key->textValue(), "UNTOUCHED");
    EXPECT_FALSE(state() & (kStSameRecord | kStNoKeepPrevious));
    // Sought anew, it is decoded.
    setText("LINK", "SMITH");
    ASSERT_EQ(tables->seekRelatedRecord(related), MatchStatus::Found);
    tables->readRecord(*model.Slot(related));
    EXPECT_STREQ(key->textValue(), "SMITH");
}

TEST_F(Matching, ApproximateNumbersTakeTheNextGreaterKey) {
    relate("NUM", "V.NDX", 1);
    setNumber("NUM", 15);
    ASSERT_EQ(tables->seekRelatedRecord(related), MatchStatus::Found);
    EXPECT_EQ(current(), 2u);  // 20
    setNumber("NUM", 99);
    EXPECT_EQ(tables->seekRelatedRecord(related), MatchStatus::NoMatch);
}

TEST_F(Matching, ExactNumbersMustBeThere) {
    relate("NUM", "V.NDX", 0);
    setNumber("NUM", 15);
    EXPECT_EQ(tables->seekRelatedRecord(related), MatchStatus::NoMatch);
    setNumber("NUM", 30);
    ASSERT_EQ(tables->seekRelatedRecord(related), MatchStatus::Found);
    EXPECT_EQ(current(), 4u);
}

// A Clipper index keeps numbers as text of its own width and decimals: the
// link NUM (two decimals) is sought in an index of V written with one,
// 20 as "020.0", not "20.00".
TEST_F(Matching, ANumberIsSoughtAsTheTextKeyOfTheIndexsOwnDecimals) {
    std::vector<test::BuiltKey> keys;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        char text[8];
        std::snprintf(text, sizeof text, "%05.1f", static_cast<double>(rows[i].second));
        keys.push_back({text, static_cast<std::uint32_t>(i + 1)});
    }
    std::string ntx = test::buildNtx(keys, 5, 4, false);
    ntx[16] = 1;  // the key's decimals
    test::writeFile(dir / "V.NTX", ntx);
    relate("NUM", "V.NTX", 0);
    setNumber("NUM", 20);
    ASSERT_EQ(tables->seekRelatedRecord(related), MatchStatus::Found);
    EXPECT_EQ(current(), 2u);
    setNumber("NUM", 1234.5);  // wider than the key
    EXPECT_EQ(tables->seekRelatedRecord(related), MatchStatus::NoMatch);
}

TEST_F(Matching, RecordNumberLinksAndTheDeletedRecordsSetting) {
    relate("RECNO", nullptr, 0);
    struct Case {
        double recno;
        bool readDeleted, readUndeleted;
        MatchStatus expected;
    };
    const Case cases[] = {
        {2, false, true, MatchStatus::Found},    {3, false, true, MatchStatus::NoMatch},  // record 3 is deleted
        {3, true, false, MatchStatus::Found},    {2, true, false, MatchStatus::NoMatch},  // only deleted records
        {3, true, true, MatchStatus::Found},     {6, true, true, MatchStatus::NoMatch},   // beyond the end
        {0.5, true, true, MatchStatus::NoMatch},
    };
    for (const auto& c : cases) {
        model.engine.readDeleted = c.readDeleted;
        model.engine.readUndeleted = c.readUndeleted;
        // The setting changes between passes: each case is a new pass, so
        // the look-up does not keep the previous case's answer.
        model.ResetTablePositions();
        model.Slot(0)->recordNumber = 1;
        setNumber("RECNO", c.recno);
        EXPECT_EQ(tables->seekRelatedRecord(related), c.expected) << c.recno << c.readDeleted << c.readUndeleted;
        if (c.expected == MatchStatus::Found) {
            EXPECT_EQ(current(), static_cast<std::uint32_t>(c.recno));
        }
    }
}

TEST(KeyTexts, NumbersForTextKeyIndexes) {
    struct Case {
        int width, decimals;
        double value;
        int result;
        const char* text;
    };
    const Case cases[] = {
        {6, 2, -5, 0, "-05.00"}, {6, 2, 1234.5, 1, ""}, {6, 2, 123.4, 0, "123.40"},         {4, 2, -0.5, 0, "-.50"},
        {5, 0, 42, 0, "00042"},  {3, 0, 1000, 1, ""},   {8, 2, kBlankNumber, 0, "00000.00"}};
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(XbaseTables::FormatKeyText(c.width, c.decimals, c.value, out), c.result) << c.value;
        if (c.result == 0) {
            EXPECT_EQ(out, c.text) << c.value;
        }
    }
    EXPECT_TRUE(XbaseTables::CompareNumericKeyText("0010", "-0020"));
    EXPECT_TRUE(XbaseTables::CompareNumericKeyText("-0010", "-0020"));
    EXPECT_FALSE(XbaseTables::CompareNumericKeyText("-0020", "-0010"));
    EXPECT_TRUE(XbaseTables::CompareNumericKeyText("0020", "0010"));
}

}  // namespace
}  // namespace kz
