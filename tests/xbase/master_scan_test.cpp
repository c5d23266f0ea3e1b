// The master record scan over real tables and indexes: scan relations
// enumerated depth first under each no-match action, look-ups sought for
// the evaluation, scan groups and their terminate bit, the record-number
// scope, deleted records, the callback and the query's verdicts.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "services/calendar.h"
#include "tests/support/test_support.h"
#include "tests/xbase/dbf_builder.h"
#include "tests/xbase/ndx_builder.h"
#include "tests/xbase/xbase_model.h"

namespace kz {
namespace {

using test::DbfBuilder;

// M (ID C2) A B C D E, record 5 deleted; S (MID C2, N N3) scanned from M.ID:
// A 1 2 3, C 4; T (MID C2, W N3), a second member of S's group: B 7, C 8;
// L (CODE C2, NAME C6) looked up from M.ID: A alpha, C gamma.
struct Scan : ::testing::Test {
    test::TempDir dir;
    CKzComposite model;
    XbaseTables* tables = nullptr;
    int s = -1, t = -1, l = -1;

    void write(const char* name, std::vector<test::DbfField> fields, std::vector<std::vector<std::string>> rows,
               const char* index = nullptr, int deleted = -1) {
        DbfBuilder b;
        b.fields = std::move(fields);
        std::vector<test::NdxKey> keys;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            b.records.push_back(b.record(rows[i], static_cast<int>(i) == deleted));
            keys.push_back({rows[i][0], 0, static_cast<std::uint32_t>(i + 1)});
        }
        std::stable_sort(keys.begin(), keys.end(), [](const auto& x, const auto& y) { return x.text < y.text; });
        test::writeFile(dir / name, b.bytes());
        if (index) test::writeFile(dir / index, test::buildNdx(keys, b.fields[0].length, false, "KEY"));
    }
    int open(const char* name, const char* alias) {
        std::string path = (dir / name).string();
        int slot = -1;
        EXPECT_EQ(tables->mfopen(path, slot, true, alias), EngineError::Ok);
        return slot;
    }
    int field(const char* alias, const char* name) const {
        for (std::size_t i = 0; i < model.fields.size(); ++i) {
            const FieldEntry& e = *model.fields[i];
            const TableSlot* slot = model.Slot(e.tableSlot);
            if (e.name == name && slot && slot->alias == alias) return static_cast<int>(i);
        }
        return -1;
    }
    void SetUp() override {
        tables = &test::xbase(model);
        write("M.DBF", {{"ID", 'C', 2}}, {{"A"}, {"B"}, {"C"}, {"D"}, {"E"}}, nullptr, 4);
        write("S.DBF", {{"MID", 'C', 2}, {"N", 'N', 3}}, {{"A", "1"}, {"C", "4"}, {"A", "2"}, {"A", "3"}}, "S.NDX");
        write("T.DBF", {{"MID", 'C', 2}, {"W", 'N', 3}}, {{"B", "7"}, {"C", "8"}}, "T.NDX");
        write("L.DBF", {{"CODE", 'C', 2}, {"NAME", 'C', 6}}, {{"A", "alpha"}, {"C", "gamma"}}, "L.NDX");
        open("M.DBF", "M");
    }
    // A scan relation of S (and of T in its group) and optionally the look-up L.
    void relate(int sAction, bool withT = false, int tAction = kRelNoMatchBlank, bool terminates = false,
                bool withLookup = false, int lAction = kRelNoMatchBlank) {
        if (s < 0) s = open("S.DBF", "S");
        ASSERT_EQ(tables->SetTableIndex(0, s, field("M", "ID"), (dir / "S.NDX").string(), 2, sAction, ""),
                  EngineError::Ok);
        if (withT) {
            t = open("T.DBF", "T");
            ASSERT_EQ(tables->SetTableIndex(0, t, field("M", "ID"), (dir / "T.NDX").string(), 2, tAction, ""),
                      EngineError::Ok);
            if (terminates) model.Slot(t)->relationFlags |= kRelGroupTerminates;
        }
        if (withLookup) {
            l = open("L.DBF", "L");
            ASSERT_EQ(tables->SetTableIndex(0, l, field("M", "ID"), (dir / "L.NDX").string(), 0, lAction, ""),
                      EngineError::Ok);
        }
        model.BuildRelationTree();
    }
    void prepare() {
        for (auto& f : model.fields) f->fieldFlags |= kFfUsed;
        ASSERT_EQ(model.BuildEvaluationOrder(), nullptr);
        ASSERT_EQ(model.PrepareRecordAccess(0), EngineError::Ok);
        ASSERT_EQ(model.RewindToScopeStart(), 0);
    }
    std::string text(const char* alias, const char* name) const {
        const FieldEntry* e = model.GetFieldEntry(field(alias, name));
        return e && e->value ? std::string(e->textValue()) : "?";
    }
    std::string number(const char* alias, const char* name) const {
        const FieldEntry* e = model.GetFieldEntry(field(alias, name));
        if (!e || !e->value) return "?";
        const double v = e->numberValue();
        return isBlankNumber(v) ? "-" : std::to_string(static_cast<int>(v));
    }
    // Every composite record of the pass as "ID S.N [T.W] [L.NAME]", and
    // the code that ended it.
    std::vector<std::string> records(EngineError& end) {
        std::vector<std::string> out;
        EngineError r = EngineError::Ok;
        for (int guard = 0; guard < 100; ++guard) {
            r = model.mfrdnext(nullptr, r);
            if (r == EngineError::RecordRejected) continue;
            if (r != EngineError::Ok) break;
            std::string row = text("M", "ID");
            if (s >= 0) row += " " + number("S", "N");
            if (t >= 0) row += " " + number("T", "W");
            if (l >= 0) row += " " + text("L", "NAME");
            out.push_back(row);
        }
        end = r;
        return out;
    }
    void TearDown() override { model.EndRecordAccess(); }
};

TEST_F(Scan, EachNoMatchActionOfAScanRelation) {
    struct Case {
        int action;
        std::vector<std::string> rows;
        EngineError end;
    };
    const std::vector<Case> cases = {
        // Blank: a master record without children comes once, S blank. The
        // deleted record E is passed over.
        {kRelNoMatchBlank, {"A 1", "A 2", "A 3", "B -", "C 4", "D -"}, EngineError::NoMoreRecords},
        // Skip: the master records without children are left out.
        {kRelNoMatchSkip, {"A 1", "A 2", "A 3", "C 4"}, EngineError::NoMoreRecords},
        // Terminate: the scan fails at B, naming S.
        {kRelNoMatchTerminate, {"A 1", "A 2", "A 3"}, EngineError::ScanFailure},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        relate(c.action);
        prepare();
        EngineError end;
        EXPECT_EQ(records(end), c.rows);
        EXPECT_EQ(end, c.end);
        if (c.end == EngineError::ScanFailure) {
            EXPECT_EQ(model.engine.errorTable, model.Slot(s));
        }
        model.EndRecordAccess();
        model.UnlinkTable(s);
    }
}

TEST_F(Scan, AScanGroupTakesItsMembersInTurn) {
    // S's records, then T's, under each master record; the member that is
    // not being read is blank.
    relate(kRelNoMatchBlank, true, kRelNoMatchBlank);
    prepare();
    EngineError end;
    EXPECT_EQ(records(end), (std::vector<std::string>{"A 1 -", "A 2 -", "A 3 -", "A - -", "B - -", "B - 7", "C 4 -",
                                                      "C - 8", "D - -", "D - -"}));
    EXPECT_EQ(end, EngineError::NoMoreRecords);
}

TEST_F(Scan, ATerminatingGroupFailsOnlyWhenNoMemberMatched) {
    relate(kRelNoMatchSkip, true, kRelNoMatchSkip, true);
    prepare();
    EngineError end;
    // A matched in S, B in T, C in both; D in neither: the group fails.
    EXPECT_EQ(records(end), (std::vector<std::string>{"A 1 -", "A 2 -", "A 3 -", "B - 7", "C 4 -", "C - 8"}));
    EXPECT_EQ(end, EngineError::GroupScanFailure);
    EXPECT_EQ(model.engine.errorTable, model.Slot(t));
}

TEST_F(Scan, LookupsAreSoughtForTheEvaluation) {
    struct Case {
        int action;
        std::vector<std::string> rows;
        EngineError end;
    };
    const std::vector<Case> cases = {
        {kRelNoMatchBlank,
         {"A 1 alpha", "A 2 alpha", "A 3 alpha", "B - ", "C 4 gamma", "D - "},
         EngineError::NoMoreRecords},
        {kRelNoMatchSkip, {"A 1 alpha", "A 2 alpha", "A 3 alpha", "C 4 gamma"}, EngineError::NoMoreRecords},
        {kRelNoMatchTerminate, {"A 1 alpha", "A 2 alpha", "A 3 alpha"}, EngineError::LookupFailure},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        relate(kRelNoMatchBlank, false, 0, false, true, c.action);
        prepare();
        EngineError end;
        EXPECT_EQ(records(end), c.rows);
        EXPECT_EQ(end, c.end);
        if (c.end == EngineError::LookupFailure) {
            EXPECT_EQ(model.engine.errorTable, model.Slot(l));
        }
        model.EndRecordAccess();
        model.UnlinkTable(l);
        model.UnlinkTable(s);
        model.FreeTableSlot(l);
        l = -1;
    }
}

TEST_F(Scan, RecordOrderScopeDeletedRecordsAndTheCallback) {
    prepare();
    EngineError end;
    // The master alone within its scope.
    model.scope.lowRecord = 2;
    model.scope.highRecord = 3;
    ASSERT_EQ(model.RewindToScopeStart(), 0);
    EXPECT_EQ(records(end), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(end, EngineError::NoMoreRecords);

    // Only the deleted record.
    model.scope = ScopeState{};
    model.engine.readDeleted = true;
    model.engine.readUndeleted = false;
    ASSERT_EQ(model.RewindToScopeStart(), 0);
    EXPECT_EQ(records(end), (std::vector<std::string>{"E"}));

    // A callback that stops: the record is not delivered.
    struct Stop : RecordCallback {
        bool stopAfterRecord() override { return true; }
    } stop;
    model.engine.readDeleted = false;
    model.engine.readUndeleted = true;
    ASSERT_EQ(model.RewindToScopeStart(), 0);
    EXPECT_EQ(model.mfrdnext(&stop, EngineError::Ok), EngineError::Stopped);
}

// The wizard's sample rows: every record of the pass from the tables, and
// the same again after the read ended and began anew.
TEST_F(Scan, TheSampleReadDeliversThePassAndRewinds) {
    relate(kRelNoMatchBlank);
    ASSERT_EQ(model.BuildEvaluationOrder(), nullptr);
    auto sample = [&] {
        std::vector<std::string> rows;
        EXPECT_EQ(model.BeginSampleRead(), EngineError::Ok);
        EXPECT_TRUE(model.IsSampleReading());
        EXPECT_FALSE(model.delivery.componentsWriter.isOpen());
        EngineError r = EngineError::Ok;
        for (int guard = 0; guard < 100 && (r = model.ReadSampleRecord()) == EngineError::Ok; ++guard)
            rows.push_back(text("M", "ID") + " " + number("S", "N"));
        EXPECT_EQ(r, EngineError::NoMoreRecords);
        EXPECT_EQ(model.EndSampleRead(), 0);
        EXPECT_FALSE(model.IsSampleReading());
        return rows;
    };
    const std::vector<std::string> expected = {"A 1", "A 2", "A 3", "B -", "C 4", "D -"};
    EXPECT_EQ(sample(), expected);
    for (const auto& f : model.fields) EXPECT_TRUE(f->fieldFlags & kFfUsed) << f->name;
    EXPECT_EQ(sample(), expected);
}

// A query that rejects the records it is told to, and fails everything
// early when told so.
struct ListQuery : RecordQuery {
    std::string reject;  // master IDs to reject
    bool failEarly = false;
    CKzComposite* model = nullptr;
    bool compiled() const override { return true; }
    int earlyCheck(const TableSlot*, const FieldEntry*) override { return failEarly ? -1 : 0; }
    bool recordFails(bool) override {
        const FieldEntry* e = model->GetFieldEntry(0);
        return reject.find(e->textValue()) != std::string::npos;
    }
};

TEST_F(Scan, RejectedRecordsAreReadAgainAndKeepThePreviousValues) {
    ListQuery q;
    q.model = &model;
    q.reject = "BC";
    model.recordQuery = &q;
    prepare();
    FieldEntry* id = model.GetFieldEntry(field("M", "ID"));
    std::uint8_t previous[8] = {};
    id->previous = previous;
    EXPECT_EQ(model.mfrdnext(nullptr, EngineError::Ok), EngineError::Ok);
    EXPECT_STREQ(id->textValue(), "A");
    EXPECT_EQ(model.mfrdnext(nullptr, EngineError::Ok), EngineError::RecordRejected);              // B
    EXPECT_EQ(model.mfrdnext(nullptr, EngineError::RecordRejected), EngineError::RecordRejected);  // C
    EXPECT_EQ(model.mfrdnext(nullptr, EngineError::RecordRejected), EngineError::Ok);              // D
    EXPECT_STREQ(id->textValue(), "D");
    // The previous value is A's: rejected records never became previous.
    EXPECT_STREQ(reinterpret_cast<const char*>(previous), "A");
    EXPECT_EQ(model.engine.recordsRead, 4u);
    EXPECT_EQ(model.run.deliveredRecords, 2u);
    id->previous = nullptr;

    // A query failed before any table is read rejects every record.
    q.failEarly = true;
    model.recordQuery->resetConditionTree();
    ASSERT_EQ(model.RewindToScopeStart(), 0);
    model.Slot(0)->fileFlags |= kSfQueryEarly;
    EngineError end;
    EXPECT_TRUE(records(end).empty());
    EXPECT_EQ(end, EngineError::NoMoreRecords);
    model.recordQuery = &noRecordQuery();
}

}  // namespace
}  // namespace kz

namespace kz {
namespace {

// All records of a pass through the record delivery.
std::vector<std::string> delivered(Scan& f, EngineError& end) {
    std::vector<std::string> out;
    EngineError r = EngineError::Ok;
    for (int guard = 0; guard < 100 && (r = f.model.GetNextRecord(nullptr)) == EngineError::Ok; ++guard)
        out.push_back(f.text("M", "ID") + " " + f.number("S", "N") + " " + f.text("L", "NAME"));
    end = r;
    return out;
}

TEST_F(Scan, AComponentsFileReplaysThePrePassRecords) {
    relate(kRelNoMatchBlank, false, 0, false, true, kRelNoMatchBlank);
    prepare();
    model.run.passNumber = 1;
    EngineError end;
    const auto read = delivered(*this, end);
    EXPECT_EQ(end, EngineError::NoMoreRecords);
    ASSERT_EQ(read.size(), 6u);
    const std::string name = model.delivery.componentsName;
    ASSERT_FALSE(name.empty());
    // Three tables: twelve bytes a record.
    EXPECT_EQ(model.ComponentRecordSize(), 12u);
    EXPECT_EQ(std::filesystem::file_size(name), 12u * read.size());

    model.run.passNumber = 3;
    ASSERT_EQ(model.OpenComponentsFile(name), EngineError::Ok);
    EXPECT_EQ(delivered(*this, end), read);
    EXPECT_EQ(end, EngineError::NoMoreRecords);
    model.CloseRunFiles(true);
    model.DeleteComponentsFile();
    EXPECT_FALSE(std::filesystem::exists(name));

    // A components file that is gone, and a record number beyond 29 bits.
    EXPECT_EQ(model.OpenComponentsFile(name), EngineError::PassFileMissing);
    std::vector<std::uint32_t> words;
    model.Slot(0)->recordNumber = 0x20000000;
    EXPECT_EQ(model.SaveTablePositions(words), EngineError::ComponentsWrite);
}

// A pre-pass left before its end: what it delivered is in the file, whole,
// when the file is replayed.
TEST_F(Scan, APrePassStoppedEarlyReplaysWhatItDelivered) {
    relate(kRelNoMatchBlank, false, 0, false, true, kRelNoMatchBlank);
    prepare();
    model.run.passNumber = 1;
    std::vector<std::string> read;
    for (int i = 0; i < 2 && model.GetNextRecord(nullptr) == EngineError::Ok; ++i)
        read.push_back(text("M", "ID") + " " + number("S", "N") + " " + text("L", "NAME"));
    ASSERT_EQ(read.size(), 2u);
    const std::string name = model.delivery.componentsName;
    ASSERT_FALSE(name.empty());
    model.run.passNumber = 3;
    ASSERT_EQ(model.OpenComponentsFile(name), EngineError::Ok);
    EXPECT_EQ(std::filesystem::file_size(name), 2 * model.ComponentRecordSize());
    EngineError end;
    EXPECT_EQ(delivered(*this, end), read);
    EXPECT_EQ(end, EngineError::NoMoreRecords);
    model.CloseRunFiles(true);
    model.DeleteComponentsFile();
}

TEST_F(Scan, APrePassWithoutRecordsLeavesNoComponentsFile) {
    model.scope.lowRecord = 9;
    prepare();
    model.run.passNumber = 1;
    EXPECT_EQ(model.GetNextRecord(nullptr), EngineError::NoMoreRecords);
    EXPECT_TRUE(model.delivery.componentsName.empty());
}

// A replay saves the values of its last record once it meets the end of
// the file, but not those of a combination it skipped last: the previous
// values stay those of the last record delivered.
TEST_F(Scan, AReplaySavesTheLastDeliveredValuesAtItsEnd) {
    relate(kRelNoMatchBlank, false, 0, false, true, kRelNoMatchBlank);
    prepare();
    model.run.passNumber = 1;
    EngineError end;
    ASSERT_EQ(delivered(*this, end).size(), 6u);
    const std::string name = model.delivery.componentsName;
    FieldEntry* id = model.GetFieldEntry(field("M", "ID"));
    std::uint8_t previous[8] = {};
    struct RejectD : RecordQuery {
        CKzComposite* model = nullptr;
        FieldEntry* id = nullptr;
        bool on = false;
        bool compiled() const override { return on; }
        bool usesComputed() const override { return on; }
        bool recordFails(bool) override { return on && std::string(id->textValue()) == "D"; }
    } query;
    query.id = id;
    model.recordQuery = &query;
    model.run.runSwitch = true;
    model.run.passNumber = 3;
    const struct {
        bool rejectLast;
        const char* lastDelivered;
        const char* previousAtEnd;
    } cases[] = {{false, "D", "D"}, {true, "C", "C"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rejectLast ? "last record skipped" : "every record delivered");
        query.on = c.rejectLast;
        model.EndRecordAccess();
        ASSERT_EQ(model.PrepareRecordAccess(0), EngineError::Ok);
        ASSERT_EQ(model.OpenComponentsFile(name), EngineError::Ok);
        std::memset(previous, 0, sizeof previous);
        id->previous = previous;
        const auto rows = delivered(*this, end);
        EXPECT_EQ(end, EngineError::NoMoreRecords);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.back().substr(0, 1), c.lastDelivered);
        EXPECT_STREQ(reinterpret_cast<const char*>(previous), c.previousAtEnd);
        model.CloseRunFiles(true);
    }
    id->previous = nullptr;
    model.recordQuery = &noRecordQuery();
    model.run.runSwitch = false;
    model.DeleteComponentsFile();
}

// Following the pre-processed totals, each totals record replays its count
// of component records from its first one; a count of 0 replays none.
TEST_F(Scan, ATotalsRecordReplaysItsCountOfComponentRecords) {
    relate(kRelNoMatchBlank, false, 0, false, true, kRelNoMatchBlank);
    prepare();
    model.run.passNumber = 1;
    EngineError end;
    const auto all = delivered(*this, end);
    ASSERT_EQ(all.size(), 6u);
    const std::string name = model.delivery.componentsName;

    // The innermost level holds no totals: each block is its level byte and
    // its record range.
    model.totals.levels.resize(2);
    model.totals.topLevel = 1;
    model.sortByTotals = true;
    std::string bytes;
    const std::uint8_t zero = 0, one = 1;
    bytes.append(reinterpret_cast<const char*>(&zero), 1);
    const std::array<std::int32_t, 2> ranges[] = {{0, 2}, {2, 0}, {4, 2}};  // first record, count
    for (const auto& range : ranges) {
        bytes.append(reinterpret_cast<const char*>(&one), 1);
        bytes.append(reinterpret_cast<const char*>(range.data()), 8);
    }
    test::writeFile(dir / "R.TOT", bytes);
    ASSERT_TRUE(model.totals.file.openRead((dir / "R.TOT").string()));
    model.run.passNumber = 3;
    ASSERT_EQ(model.OpenComponentsFile(name), EngineError::Ok);
    EXPECT_EQ(delivered(*this, end), (std::vector<std::string>{all[0], all[1], all[4], all[5]}));
    EXPECT_EQ(end, EngineError::NoMoreRecords);
    model.CloseRunFiles(true);
    model.sortByTotals = false;
    model.DeleteComponentsFile();
}

// With deleted records left out, a master whose records are all deleted
// ends the pass in the first call, without calling back for any of them.
TEST_F(Scan, AMasterOfDeletedRecordsEndsInOneCall) {
    DbfBuilder b;
    b.fields = {{"ID", 'C', 2}};
    for (const char* id : {"P", "Q", "R", "S"}) b.records.push_back(b.record({id}, true));
    test::writeFile(dir / "X.DBF", b.bytes());
    CKzComposite other;
    XbaseTables& t = test::xbase(other);
    std::string path = (dir / "X.DBF").string();
    int slot = -1;
    ASSERT_EQ(t.mfopen(path, slot, true, "X"), EngineError::Ok);
    for (auto& f : other.fields) f->fieldFlags |= kFfUsed;
    ASSERT_EQ(other.BuildEvaluationOrder(), nullptr);
    ASSERT_EQ(other.PrepareRecordAccess(0), EngineError::Ok);
    ASSERT_EQ(other.RewindToScopeStart(), 0);
    struct Count : RecordCallback {
        int calls = 0;
        bool stopAfterRecord() override { return ++calls, false; }
    } count;
    EXPECT_EQ(other.mfrdnext(&count, EngineError::Ok), EngineError::NoMoreRecords);
    EXPECT_EQ(count.calls, 0);
    EXPECT_EQ(other.engine.recordsRead, 0u);
    other.EndRecordAccess();
}

// Hand-written totals blocks: a report level with one total, then group
// blocks of the innermost level, each with its record range.
TEST_F(Scan, PreprocessedTotalsAreReadBackInOrder) {
    prepare();
    FieldEntry* total = model.GetFieldEntry(0);  // any entry with a value buffer of 8 bytes or more
    ASSERT_NE(total->value, nullptr);
    total->kindFlags = 0;
    model.totals.levels.resize(2);
    model.totals.topLevel = 1;
    model.totals.levels[1].totals.push_back({nullptr, 8});
    model.sortByTotals = true;
    model.run.passNumber = 3;
    std::string bytes;
    auto put = [&](const void* p, std::size_t n) { bytes.append(static_cast<const char*>(p), n); };
    const std::uint8_t zero = 0, one = 1;
    put(&zero, 1);  // the report level: no totals
    for (std::int32_t group = 0; group < 3; ++group) {
        const double sum = 10.0 * group;
        const std::int32_t range[2] = {group * 2, 2};
        put(&one, 1);
        put(&sum, 8);
        put(&zero, 1);
        put(range, 8);
    }
    const auto path = (dir / "T.TOT").string();
    test::writeFile(dir / "T.TOT", bytes);
    ASSERT_TRUE(model.totals.file.openRead(path));
    std::vector<std::int32_t> firsts;
    std::int32_t first = 0, count = 0;
    EngineError r;
    while ((r = model.ReadNextPreprocessedRecord(first, count)) == EngineError::Ok) firsts.push_back(first);
    EXPECT_EQ(r, EngineError::NoMoreRecords);
    EXPECT_EQ(firsts, (std::vector<std::int32_t>{0, 2, 4}));

    // A block cut short is an error, never a silent end.
    model.totals.file.close();
    test::writeFile(dir / "T.TOT", bytes.substr(0, bytes.size() - 5));
    ASSERT_TRUE(model.totals.file.openRead(path));
    while ((r = model.ReadNextPreprocessedRecord(first, count)) == EngineError::Ok) {}
    EXPECT_EQ(r, EngineError::TotalsRead);
    model.totals.file.close();
}

}  // namespace
}  // namespace kz
