// Changing the master table, its index and its scope from typed texts:
// the check's refusals and where they point, applying the scope keys, and
// a replaced master table cancelled or kept.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "model/master_request.h"
#include "tests/support/test_support.h"
#include "tests/xbase/dbf_builder.h"
#include "tests/xbase/ndx_builder.h"
#include "tests/xbase/xbase_model.h"
#include "tests/xbase_index/index_test_support.h"

namespace kz {
namespace {

using test::DbfBuilder;

struct MasterChange : ::testing::Test {
    test::TempDir dir;
    CKzComposite model;
    XbaseTables* tables = nullptr;
    std::string numberIndex, nameIndex, dateIndex, ntxIndex;

    void SetUp() override {
        tables = &test::xbase(model);
        DbfBuilder b;
        b.fields = {{"N", 'N', 4}, {"NAME", 'C', 6}, {"D", 'D', 8}};
        b.records.push_back(b.record({"5", "bob", "20200102"}));
        b.records.push_back(b.record({"9", "ann", "20200101"}));
        test::writeFile(dir / "M.DBF", b.bytes());
        std::string path = (dir / "M.DBF").string();
        int slot = -1;
        ASSERT_EQ(tables->mfopen(path, slot, true, nullptr), EngineError::Ok);
        test::writeFile(dir / "N.NDX", test::buildNdx({{"", 5, 1}, {"", 9, 2}}, 8, true, "N"));
        test::writeFile(dir / "NAME.NDX", test::buildNdx({{"ann", 0, 2}, {"bob", 0, 1}}, 6, false, "NAME"));
        // A numeric NTX key of width 4 without decimals.
        test::writeFile(dir / "N.NTX", test::buildNtx({{"0005", 1}, {"0009", 2}}, 4, 4, false));
        numberIndex = (dir / "N.NDX").string();
        nameIndex = (dir / "NAME.NDX").string();
        ntxIndex = (dir / "N.NTX").string();
    }
    MasterTableRequest request() {
        MasterTableRequest r;
        model.GetMasterTableSettings(r);
        return r;
    }
};

TEST_F(MasterChange, ScopeTextsAreRefusedWithTheirLocus) {
    struct Case {
        const char* name;
        int index;  // 0 none, 1 numeric NDX, 2 character NDX, 3 numeric NTX, 4 date on the numeric NDX
        std::uint32_t keyType;
        const char* low;
        const char* high;
        EngineError code;
        int locus;
    } cases[] = {
        {"numeric trailing letters", 1, kKeyNumeric, "12abc", "", EngineError::InvalidLowScope, kLocusLowScope},
        {"numeric trailing blanks", 1, kKeyNumeric, "12   ", "", EngineError::Ok, kLocusNone},
        {"numeric bad high", 1, kKeyNumeric, "", "x", EngineError::InvalidHighScope, kLocusHighScope},
        {"numeric low above high", 1, kKeyNumeric, "20", "10", EngineError::ScopeLowAboveHigh, kLocusLowScope},
        {"numeric both open", 1, kKeyNumeric, "", "", EngineError::Ok, kLocusNone},
        {"text key too wide", 3, kKeyNumeric, "12345", "", EngineError::InvalidLowScope, kLocusLowScope},
        {"text key high too wide", 3, kKeyNumeric, "1", "99999", EngineError::InvalidHighScope, kLocusHighScope},
        {"text key fits", 3, kKeyNumeric, "12", "9999", EngineError::Ok, kLocusNone},
        {"character low above high", 2, kKeyCharacter, "M", "C", EngineError::ScopeLowAboveHigh, kLocusLowScope},
        {"character prefix", 2, kKeyCharacter, "CAT", "C", EngineError::Ok, kLocusNone},
        {"date invalid", 4, kKeyDate, "13/45/2020", "", EngineError::InvalidLowScope, kLocusLowScope},
        {"date low above high", 4, kKeyDate, "02/01/2020", "01/01/2020", EngineError::ScopeLowAboveHigh,
         kLocusLowScope},
        {"date-time bad high", 4, kKeyDateTime, "", "soon", EngineError::InvalidHighScope, kLocusHighScope},
        {"date-time same day", 4, kKeyDateTime, "01/01/2020", "01/01/2020", EngineError::Ok, kLocusNone},
        {"records zero", 0, 0, "0", "", EngineError::RecordScopeRange, kLocusLowScope},
        {"records past the end", 0, 0, "3", "", EngineError::RecordScopeRange, kLocusLowScope},
        {"records high past the end", 0, 0, "1", "5", EngineError::RecordScopeRange, kLocusHighScope},
        {"records reversed", 0, 0, "2", "1", EngineError::ScopeLowAboveHigh, kLocusLowScope},
        {"records not a number", 0, 0, "2x", "", EngineError::InvalidLowScope, kLocusLowScope},
        {"records whole table", 0, 0, "", "", EngineError::Ok, kLocusNone},
        {"records all of them", 0, 0, " 1", "2 ", EngineError::Ok, kLocusNone},
    };
    for (const Case& c : cases) {
        MasterTableRequest r = request();
        const std::string indexes[] = {"", numberIndex, nameIndex, ntxIndex, numberIndex};
        r.indexPath = indexes[c.index];
        r.keyType = c.keyType;
        r.lowText = c.low;
        r.highText = c.high;
        EXPECT_EQ(model.CheckMasterTableChange(r), c.code) << c.name;
        EXPECT_EQ(r.locus, c.locus) << c.name;
        if (c.code == EngineError::Ok) model.CancelMasterTableChange();
    }
    EXPECT_EQ(model.masterChange.recordCount, 2u);
}

TEST_F(MasterChange, AliasesWithOperatorsOrOfAnotherTableAreRefused) {
    DbfBuilder b;
    b.fields = {{"X", 'N', 2}};
    test::writeFile(dir / "R.DBF", b.bytes());
    std::string path = (dir / "R.DBF").string();
    int slot = -1;
    ASSERT_EQ(tables->mfopen(path, slot, true, "REL"), EngineError::Ok);
    struct {
        const char* alias;
        EngineError code;
    } cases[] = {{"A-B", EngineError::InvalidAlias},
                 {"A B", EngineError::InvalidAlias},
                 {"A:B", EngineError::InvalidAlias},
                 {"rel", EngineError::DuplicateAlias},
                 {"A_B", EngineError::Ok}};
    for (const auto& c : cases) {
        MasterTableRequest r = request();
        r.alias = c.alias;
        EXPECT_EQ(model.CheckMasterTableChange(r), c.code) << c.alias;
        EXPECT_EQ(r.locus, c.code == EngineError::Ok ? kLocusNone : kLocusAlias) << c.alias;
        if (c.code == EngineError::Ok) model.CancelMasterTableChange();
    }
}

TEST_F(MasterChange, IndexKeyTypesAndAMissingIndex) {
    std::uint32_t allowed = 0;
    bool tagNeeded = true;
    ASSERT_EQ(model.GetIndexKeyTypes(numberIndex, "", allowed, tagNeeded), EngineError::Ok);
    EXPECT_FALSE(tagNeeded);
    EXPECT_EQ(allowed, kKeyDate | kKeyNumeric);
    ASSERT_EQ(model.GetIndexKeyTypes(nameIndex, "", allowed, tagNeeded), EngineError::Ok);
    EXPECT_EQ(allowed, kKeyCharacter);
    ASSERT_EQ(model.GetIndexKeyTypes(ntxIndex, "", allowed, tagNeeded), EngineError::Ok);
    EXPECT_EQ(allowed, kKeyCharacter | kKeyNumeric);

    MasterTableRequest r = request();
    r.indexPath = (dir / "NONE.NDX").string();
    r.keyType = kKeyNumeric;
    EXPECT_EQ(model.CheckMasterTableChange(r), EngineError::CannotReadIndex);
    EXPECT_EQ(r.locus, kLocusIndex);
}

TEST_F(MasterChange, ApplyingSetsTheScopeKeys) {
    MasterTableRequest r = request();
    r.indexPath = numberIndex;
    r.keyType = kKeyNumeric;
    r.lowText = "  6";
    r.highText = "";
    ASSERT_EQ(model.CheckMasterTableChange(r), EngineError::Ok);
    model.engine.preTotalsChanged = 0;
    EXPECT_TRUE(model.ApplyMasterTableChange(r));
    EXPECT_NE(model.engine.preTotalsChanged, 0);  // the totals' records changed
    EXPECT_EQ(model.scope.type, 'N');
    double low = 0, high = 0;
    std::memcpy(&low, model.scope.lowKey.data(), 8);
    std::memcpy(&high, model.scope.highKey.data(), 8);
    EXPECT_EQ(low, 6.0);
    EXPECT_EQ(high, CKzComposite::GetScopeHighDefault());
    EXPECT_EQ(model.Slot(0)->indexPath, numberIndex);

    // Back to record numbers 2 to the end.
    r = request();
    EXPECT_EQ(r.keyType, kKeyNumeric);
    r.indexPath.clear();
    r.keyType = 0;
    r.lowText = "2";
    ASSERT_EQ(model.CheckMasterTableChange(r), EngineError::Ok);
    model.ApplyMasterTableChange(r);
    EXPECT_EQ(model.scope.type, 0);
    EXPECT_EQ(model.scope.lowRecord, 2);
    EXPECT_EQ(model.scope.highRecord, INT_MAX);
    EXPECT_TRUE(model.Slot(0)->indexPath.empty());
}

TEST_F(MasterChange, DateTimeBoundsOfADateAlone) {
    DateTimeTextSettings s;
    std::int32_t day = 0;
    double time = -1;
    ASSERT_TRUE(CKzComposite::ParseDateTimeScope("01/02/2020", s, day, time, true));
    EXPECT_EQ(time, 0.0);
    ASSERT_TRUE(CKzComposite::ParseDateTimeScope("01/02/2020", s, day, time, false));
    EXPECT_EQ(time, 86399000000.0);
    EXPECT_FALSE(CKzComposite::ParseDateTimeScope("10:00", s, day, time, true));
}

TEST_F(MasterChange, AnotherMasterTableIsTentativeUntilApplied) {
    DbfBuilder b;
    b.fields = {{"N", 'N', 4}, {"OTHER", 'C', 3}};
    b.records.push_back(b.record({"1", "x"}));
    test::writeFile(dir / "M2.DBF", b.bytes());
    const std::string oldPath = model.Slot(0)->path;
    const auto count = model.fields.size();
    for (auto& f : model.fields) f->fieldFlags |= kFfUsed;  // the report shows them all

    MasterTableRequest r = request();
    r.tablePath = (dir / "M2.DBF").string();
    r.alias = "M2";
    ASSERT_EQ(model.CheckMasterTableChange(r), EngineError::Ok);
    EXPECT_EQ(r.locus, kLocusTable);  // NAME and D would go
    model.CancelMasterTableChange();
    EXPECT_EQ(model.Slot(0)->path, oldPath);
    EXPECT_EQ(model.fields.size(), count);

    r = request();
    r.tablePath = (dir / "M2.DBF").string();
    r.alias = "M2";
    ASSERT_EQ(model.CheckMasterTableChange(r), EngineError::Ok);
    EXPECT_TRUE(model.ApplyMasterTableChange(r));
    EXPECT_EQ(model.Slot(0)->path, r.tablePath);
    std::vector<std::string> names;
    for (auto& f : model.fields) names.push_back(f->name);
    EXPECT_EQ(names, (std::vector<std::string>{"N", "OTHER"}));
}

// A table refused for its missing memo file is named in the message, also
// after the old master table has been opened again in its place.
TEST_F(MasterChange, AMissingMemoFileNamesItsTable) {
    DbfBuilder b;
    b.version = 0x83;
    b.fields = {{"N", 'N', 4}, {"NOTES", 'M', 10}};
    b.records.push_back(b.record({"1", "         1"}));
    test::writeFile(dir / "NOMEMO.DBF", b.bytes());
    const std::string oldPath = model.Slot(0)->path;

    MasterTableRequest r = request();
    r.tablePath = (dir / "NOMEMO.DBF").string();
    r.alias = "NOMEMO";
    const EngineError rc = model.CheckMasterTableChange(r);
    ASSERT_EQ(rc, EngineError::CannotOpenMemo);
    EXPECT_EQ(model.GetEngineErrorText(rc), "Cannot open memo file for NOMEMO.DBF");
    EXPECT_EQ(model.Slot(0)->path, oldPath);
}

}  // namespace
}  // namespace kz
