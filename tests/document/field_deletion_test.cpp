// The document's field references follow the record model's deletions: a
// relation deleted takes its table's fields, a table replaced by a file
// without some of its fields loses those, and a text file's blocks go with
// the file; the references to fields after them (sort keys, groups,
// band-line conditions, placements, pictures) move up with them, through
// the saved report too.
#include <gtest/gtest.h>

#include "document/kz_doc.h"
#include "document/model_load.h"
#include "document/report_codec.h"
#include "model/composite.h"
#include "model/relation_change.h"
#include "tests/document/doc_test_support.h"
#include "tests/support/test_support.h"
#include "tests/xbase/dbf_builder.h"
#include "tests/xbase/ndx_builder.h"
#include "xbase/xbase_tables.h"

namespace kz {
namespace {

// The tests point a report's references at fields of small DBF tables written to a temporary
// folder, delete or replace tables through the record model, and check where each reference ends
// up. A reference is a position in the model's field list, so the helpers turn table and field
// names into positions before the change and back into names after it. The fixture links the model
// and the document both ways, which lets an edit made on the model alone reach the document's
// references. Several tests then encode the report in memory and decode it into a fresh model and
// document, where the names must still agree.
std::string tableBytes(std::vector<test::DbfField> fields, const std::vector<std::vector<std::string>>& records) {
    test::DbfBuilder b;
    b.fields = std::move(fields);
    for (const auto& r : records) b.records.push_back(b.record(r));
    return b.bytes();
}

// The alias is needed because CUSTNO occurs in all three tables. tableSlot can also hold a class
// value such as kClassTextFile, so it is compared with kMaxTables before it is used as a slot
// number. Duplicate entries are passed over, and -1 means that no such field is left.
int fieldOf(const CKzComposite& m, const std::string& alias, const std::string& name) {
    for (std::size_t i = 0; i < m.fields.size(); ++i) {
        const FieldEntry& e = *m.fields[i];
        const TableSlot* t = e.tableSlot < kMaxTables ? m.Slot(e.tableSlot) : nullptr;
        if (e.name == name && !e.isDuplicate() && t && t->alias == alias) return static_cast<int>(i);
    }
    return -1;
}

// Gives "ALIAS->NAME", the bare name for a field outside the table slots, and "(none)" for a
// negative index or a missing entry. Comparing names keeps the expectations free of the positions,
// which shift with each deletion.
std::string nameOf(const CKzComposite& m, int index) {
    const FieldEntry* e = index >= 0 ? m.GetFieldEntry(index) : nullptr;
    if (!e) return "(none)";
    const TableSlot* t = e->tableSlot < kMaxTables ? m.Slot(e->tableSlot) : nullptr;
    return (t ? t->alias + "->" : std::string()) + e->name;
}

// A customer master with two related tables, each table's last field read
// by the report's references.
struct FieldDeletion : ::testing::Test {
    // Declared first, so it is destroyed last, after the models and documents that work on its
    // files.
    test::TempDir dir;
    doctest::MessageRecorder recorder;
    CKzComposite model;
    CKzDoc doc;
    CKzComposite again;
    CKzDoc reopened;

    void SetUp() override {
        test::writeFile(dir / "CUST.DBF", tableBytes({{"CUSTNO", 'N', 4}, {"NAME", 'C', 10}}, {{"1", "ada"}}));
        test::writeFile(dir / "ORDERS.DBF",
                        tableBytes({{"CUSTNO", 'N', 4}, {"QTY", 'N', 3}, {"TIME", 'C', 5}}, {{"1", "5", "09:00"}}));
        // A numeric index with 8-byte keys and a single entry for customer 1. The key type has to
        // agree with the numeric CUSTNO that links the tables.
        test::writeFile(dir / "ORDERS.NDX", test::buildNdx({{"", 1, 1}}, 8, true, "CustNo"));
        test::writeFile(dir / "STUDENT.DBF",
                        tableBytes({{"CUSTNO", 'N', 4}, {"L_NAME", 'C', 12}}, {{"1", "Lovelace"}}));
        test::writeFile(dir / "STUDENT.NDX", test::buildNdx({{"", 1, 1}}, 8, true, "CustNo"));

        XbaseTables::attach(model);
        doc.SetRecordModel(&model, nullptr);
        // The deletions in the tests are called on the model only. This pointer leads from the
        // model back to the document, so it is set before a table is opened.
        model.host = &doc;
        doc.NewEmptyReport();
        std::string master = (dir / "CUST.DBF").string();
        ASSERT_EQ(model.OpenMasterTable(false, false, &master), EngineError::Ok);
        // ORDERS is added before STUDENT, so its fields lie between those of CUST and STUDENT.
        // With nothing but table fields in the list, CUST takes 0 and 1, ORDERS 2 to 4 and STUDENT
        // 5 and 6; without ORDERS, L_NAME moves from 6 to 3.
        for (const char* table : {"ORDERS", "STUDENT"}) {
            RelationRequest r;
            r.tablePath = (dir / (std::string(table) + ".DBF")).string();
            r.indexPath = (dir / (std::string(table) + ".NDX")).string();
            r.alias = table;
            r.linkField = model.GetFieldEntry(fieldOf(model, "CUST", "CUSTNO"));
            ASSERT_EQ(model.AddRelation(r), EngineError::Ok) << table;
        }
    }

    // Saves the report and opens it again into `reopened` over `again`.
    void saveAndReopen() { reopen(doc, model, reopened, again); }

    // Static and given both pairs, so that a report already reopened can be saved and opened once
    // more. A failed ASSERT leaves this function only; the calling test continues with whatever
    // was loaded by then.
    static void reopen(CKzDoc& from, CKzComposite& fromModel, CKzDoc& to, CKzComposite& toModel) {
        // As the save and the open do: the model's part, then the tables.
        doc::storeModelIntoContent(from, fromModel);
        from.StoreTablesToContent();
        const doc::Bytes bytes = doc::encodeReport(from.content, doc::Encoding::Storage, nullptr);
        doc::MemoryRecordSource src(bytes.data(), bytes.size());
        XbaseTables::attach(toModel);
        to.SetRecordModel(&toModel, nullptr);
        toModel.host = &to;
        to.NewEmptyReport();
        ASSERT_EQ(doc::decodeReport(src, doc::Encoding::Storage, &to.content).status, doc::DecodeStatus::Ok);
        // The loading runs in the reverse order of the save: first the tables, then the model's
        // part.
        to.LoadTablesFromContent();
        ASSERT_EQ(doc::loadContentIntoModel(to, toModel).outcome, Outcome::Done);
    }
};

TEST_F(FieldDeletion, ARelationDeletedMovesTheReferencesAfterItsFields) {
    const int lastName = fieldOf(model, "STUDENT", "L_NAME");
    const int name = fieldOf(model, "CUST", "NAME");
    const int time = fieldOf(model, "ORDERS", "TIME");
    // If L_NAME did not come after TIME, deleting ORDERS would not move it, and the expectations
    // on moved references would prove nothing.
    ASSERT_GT(lastName, time);
    doc.sortFields[0] = lastName;
    doc.sortFields[1] = time;  // goes with its table: the keys close up
    doc.sortFields[2] = name;
    doc.groups[0].field = lastName;
    // This condition is also checked after the reopening, so the line gets a band and the last
    // used line is worked out again. The tests that skip these steps check conditions before the
    // save only.
    doc.bandLines[0].band = doc::kBandRecord;
    doc.bandLines[0].conditionField = lastName;
    doc.UpdateLastBandLine();
    doc.fieldPlacements.push_back(doc::FieldPlacement{.field = lastName, .width = 12});
    doc.fieldPlacements.push_back(doc::FieldPlacement{.field = time, .width = 5});
    doc.pictures.emplace_back().field = lastName;
    // This reference is an unsigned 16-bit number, unlike the int ones around it, hence the cast.
    // It names a STUDENT field, so it has to move up and not be cleared.
    doc.content.page.recordCopiesField = static_cast<std::uint16_t>(fieldOf(model, "STUDENT", "CUSTNO"));
    doc.content.mail.addressField = lastName;
    doc.content.mail.burstField = time;
    // Data kept by entry: the entry that goes takes its own along (a new
    // entry at the freed address must not find it).
    const FieldEntry* timeEntry = model.GetFieldEntry(time);
    doc.entryParameters.emplace_back(timeEntry, doc::ParameterData{});
    doc.entryLayouts.emplace_back(timeEntry, doc::PlacedEntry{});

    std::uint32_t lost = 0;
    // The tests take a relation number above zero as found, and zero or less as no such relation.
    const int orders = model.FindRelationByAlias("ORDERS");
    ASSERT_GT(orders, 0);
    // DeleteRelation takes no argument: it deletes the relation that this check was given, so the
    // check must come first and succeed.
    ASSERT_EQ(model.CheckRelationDelete(orders, lost), EngineError::Ok);
    model.DeleteRelation();
    ASSERT_LT(fieldOf(model, "ORDERS", "TIME"), 0);

    // Sort keys L_NAME, TIME, NAME become L_NAME, NAME, -1: the gap closes and the freed last key
    // is emptied.
    EXPECT_EQ(nameOf(model, doc.sortFields[0]), "STUDENT->L_NAME");
    EXPECT_EQ(nameOf(model, doc.sortFields[1]), "CUST->NAME");
    EXPECT_EQ(doc.sortFields[2], -1);
    EXPECT_EQ(nameOf(model, doc.groups[0].field), "STUDENT->L_NAME");
    EXPECT_EQ(nameOf(model, doc.bandLines[0].conditionField), "STUDENT->L_NAME");
    ASSERT_EQ(doc.fieldPlacements.size(), 1u);  // the placement of TIME went with it
    EXPECT_EQ(nameOf(model, doc.fieldPlacements[0].field), "STUDENT->L_NAME");
    EXPECT_EQ(nameOf(model, *doc.pictures[0].field), "STUDENT->L_NAME");
    EXPECT_EQ(nameOf(model, doc.content.page.recordCopiesField), "STUDENT->CUSTNO");
    EXPECT_EQ(nameOf(model, doc.content.mail.addressField), "STUDENT->L_NAME");
    // A single reference has nothing that could move into its place, so it is cleared to -1.
    EXPECT_EQ(doc.content.mail.burstField, -1);
    EXPECT_TRUE(doc.entryParameters.empty());
    EXPECT_TRUE(doc.entryLayouts.empty());

    // The saved report names the same fields.
    saveAndReopen();
    // The reopened model numbers its fields itself, so these positions are looked up in `again`;
    // looking them up in `model` could name other fields.
    EXPECT_EQ(nameOf(again, reopened.sortFields[0]), "STUDENT->L_NAME");
    EXPECT_EQ(nameOf(again, reopened.sortFields[1]), "CUST->NAME");
    EXPECT_EQ(nameOf(again, reopened.groups[0].field), "STUDENT->L_NAME");
    EXPECT_EQ(nameOf(again, reopened.bandLines[0].conditionField), "STUDENT->L_NAME");
    EXPECT_EQ(nameOf(again, reopened.content.page.recordCopiesField), "STUDENT->CUSTNO");
    EXPECT_EQ(nameOf(again, reopened.content.mail.addressField), "STUDENT->L_NAME");
    ASSERT_EQ(reopened.pictures.size(), 1u);
    // The picture's field is optional, and the next line dereferences it, so the test must stop
    // here if it came back empty.
    ASSERT_TRUE(reopened.pictures[0].field);
    EXPECT_EQ(nameOf(again, *reopened.pictures[0].field), "STUDENT->L_NAME");
}

// The group levels close up over a level whose field went, each level
// with its options; the last level is left empty.
TEST_F(FieldDeletion, TheGroupLevelsAfterAGoneGroupFieldMoveUp) {
    const int name = fieldOf(model, "CUST", "NAME");
    const int time = fieldOf(model, "ORDERS", "TIME");
    const int lastName = fieldOf(model, "STUDENT", "L_NAME");
    const int custNo = fieldOf(model, "STUDENT", "CUSTNO");
    // Each level carries a different flag value, so a field that moved without its options would
    // show. TIME on level 2 goes with its 0x04, and L_NAME then brings 0x20 from level 3 to level
    // 2.
    const std::pair<int, std::uint8_t> levels[] = {{name, 0x02}, {time, 0x04}, {lastName, 0x20}, {custNo, 0x08}};
    for (std::size_t i = 0; i < std::size(levels); ++i) {
        doc.groups[i].field = levels[i].first;
        doc.groups[i].flags1 = levels[i].second;
    }
    std::uint32_t lost = 0;
    const int orders = model.FindRelationByAlias("ORDERS");
    ASSERT_EQ(model.CheckRelationDelete(orders, lost), EngineError::Ok);
    model.DeleteRelation();

    const std::pair<std::string, int> want[] = {
        {"CUST->NAME", 0x02}, {"STUDENT->L_NAME", 0x20}, {"STUDENT->CUSTNO", 0x08}, {"(none)", 0}};
    for (std::size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(nameOf(model, doc.groups[i].field), want[i].first) << "level " << i + 1;
        EXPECT_EQ(doc.groups[i].flags1, want[i].second) << "level " << i + 1;
    }
    // nameOf gives "(none)" for every negative index; this pins the empty level to exactly -1.
    EXPECT_EQ(doc.groups[3].field, -1);
}

TEST_F(FieldDeletion, AReplacedTableLosesWhatTheNewFileLacks) {
    // ORDERS gives way to a file without QTY: its other fields stay
    // themselves, QTY goes with its references. Both relations are new
    // since the load, and both are saved.
    test::writeFile(dir / "ORDERS2.DBF", tableBytes({{"CUSTNO", 'N', 4}, {"TIME", 'C', 5}}, {{"1", "10:00"}}));
    const int lastName = fieldOf(model, "STUDENT", "L_NAME");
    const int qty = fieldOf(model, "ORDERS", "QTY");
    const int time = fieldOf(model, "ORDERS", "TIME");
    const int name = fieldOf(model, "CUST", "NAME");
    // QTY stands before TIME in ORDERS, so its loss moves TIME as well as the STUDENT fields by
    // one position. The keys L_NAME, QTY, TIME, NAME must end as L_NAME, TIME, NAME, -1.
    doc.sortFields[0] = lastName;
    doc.sortFields[1] = qty;
    doc.sortFields[2] = time;
    doc.sortFields[3] = name;
    doc.groups[0].field = time;
    doc.groups[1].field = qty;
    doc.bandLines[0].conditionField = lastName;
    doc.fieldPlacements.push_back(doc::FieldPlacement{.field = qty, .width = 3});
    doc.fieldPlacements.push_back(doc::FieldPlacement{.field = lastName, .width = 12});
    doc.pictures.emplace_back().field = lastName;

    const int orders = model.FindRelationByAlias("ORDERS");
    ASSERT_GT(orders, 0);
    ASSERT_EQ(model.BeginTableEdit(), EngineError::Ok);
    // The alias stays ORDERS although the file is now ORDERS2.DBF, so the fields kept are still
    // found under ORDERS. The fields the new file lacks are dropped in the matching step that
    // follows.
    ASSERT_EQ(model.ReplaceTable(orders, (dir / "ORDERS2.DBF").string(), "ORDERS"), EngineError::Ok);
    ASSERT_EQ(model.MatchFieldsToNewTable(true), EngineError::Ok);
    ASSERT_LT(fieldOf(model, "ORDERS", "QTY"), 0);

    EXPECT_EQ(nameOf(model, doc.sortFields[0]), "STUDENT->L_NAME");
    EXPECT_EQ(nameOf(model, doc.sortFields[1]), "ORDERS->TIME");
    EXPECT_EQ(nameOf(model, doc.sortFields[2]), "CUST->NAME");
    EXPECT_EQ(doc.sortFields[3], -1);
    EXPECT_EQ(nameOf(model, doc.groups[0].field), "ORDERS->TIME");
    // QTY was the last group level in use, so no level moves up and this one is simply emptied.
    EXPECT_EQ(doc.groups[1].field, -1);
    EXPECT_EQ(nameOf(model, doc.bandLines[0].conditionField), "STUDENT->L_NAME");
    ASSERT_EQ(doc.fieldPlacements.size(), 1u);
    EXPECT_EQ(nameOf(model, doc.fieldPlacements[0].field), "STUDENT->L_NAME");
    EXPECT_EQ(nameOf(model, *doc.pictures[0].field), "STUDENT->L_NAME");

    saveAndReopen();
    EXPECT_EQ(nameOf(again, reopened.sortFields[0]), "STUDENT->L_NAME");
    EXPECT_EQ(nameOf(again, reopened.sortFields[1]), "ORDERS->TIME");
    EXPECT_EQ(nameOf(again, reopened.sortFields[2]), "CUST->NAME");
    EXPECT_EQ(nameOf(again, reopened.groups[0].field), "ORDERS->TIME");
}

TEST_F(FieldDeletion, ARelatedTableReadWithTheReportAndReplacedSavesItsNewFile) {
    // The relations are read with the report, then ORDERS is replaced by
    // another file under another alias, its failure action changed, and
    // STUDENT deleted: the next save keeps all three.
    test::writeFile(dir / "ORDERS2.DBF", tableBytes({{"CUSTNO", 'N', 4}, {"TIME", 'C', 5}}, {{"1", "10:00"}}));
    test::writeFile(dir / "ORDERS2.NDX", test::buildNdx({{"", 1, 1}}, 8, true, "CustNo"));
    // The one reference followed through both saves: it starts as ORDERS->TIME and must end as
    // ORD2->TIME.
    doc.sortFields[0] = fieldOf(model, "ORDERS", "TIME");
    saveAndReopen();

    const int orders = again.FindRelationByAlias("ORDERS");
    ASSERT_GT(orders, 0);
    ASSERT_EQ(again.BeginTableEdit(), EngineError::Ok);
    ASSERT_EQ(
        again.ReplaceTable(again.SlotIndex(again.GetRelationSlot(orders)), (dir / "ORDERS2.DBF").string(), "ORD2"),
        EngineError::Ok);
    ASSERT_EQ(again.MatchFieldsToNewTable(true), EngineError::Ok);
    RelationRequest r;
    // Filling the request from the existing relation keeps its other settings, so only the index
    // and the failure action differ. ReplaceTable was given no index, which is why the new one is
    // set here.
    ASSERT_EQ(again.GetRelation(r, again.FindRelationByAlias("ORD2")), 0);
    r.indexPath = (dir / "ORDERS2.NDX").string();
    r.failure = kRelationFailSkip;
    std::uint32_t lost = 0;
    // The relation number goes to the check only; ApplyRelationChange gets just the request, so
    // the two calls belong together in this order.
    ASSERT_EQ(again.CheckRelationChange(r, again.FindRelationByAlias("ORD2"), lost), EngineError::Ok);
    bool changed = false;
    ASSERT_EQ(again.ApplyRelationChange(r, changed), EngineError::Ok);
    ASSERT_EQ(again.CheckRelationDelete(again.FindRelationByAlias("STUDENT"), lost), EngineError::Ok);
    again.DeleteRelation();

    CKzComposite third;
    CKzDoc thirdDoc;
    reopen(reopened, again, thirdDoc, third);
    EXPECT_LE(third.FindRelationByAlias("STUDENT"), 0);  // deleted, it stays so
    EXPECT_LE(third.FindRelationByAlias("ORDERS"), 0);
    const int ord2 = third.FindRelationByAlias("ORD2");
    ASSERT_GT(ord2, 0);
    const TableSlot* slot = third.GetRelationSlot(ord2);
    ASSERT_NE(slot, nullptr);
    // Only the file names are compared, so the result does not depend on how the folder is written
    // in the stored path.
    EXPECT_EQ(std::filesystem::path(slot->path).filename(), "ORDERS2.DBF");
    EXPECT_EQ(std::filesystem::path(slot->indexPath).filename(), "ORDERS2.NDX");
    // The failure action is one part of relationFlags, so the other bits are masked out before
    // comparing.
    EXPECT_EQ(slot->relationFlags & kRelNoMatchMask, kRelNoMatchSkip);
    EXPECT_EQ(nameOf(third, thirdDoc.sortFields[0]), "ORD2->TIME");
}

TEST_F(FieldDeletion, AFullMatchStaysFullWhenItsLinkFieldIsGoneOrNarrowed) {
    // NAME (10 characters) links NAMES through an index of 10-character
    // keys with a full match. Reopened after the master table lost NAME, or
    // narrowed it, the relation must still match in full: a partial length
    // worked out from the link as it now stands would change what the
    // relation finds.
    struct Case {
        const char* what;
        std::vector<test::DbfField> fields;
    };
    // In both cases the link no longer supplies 10 characters. A length taken from the narrowed
    // NAME would be 5 against keys of 10, turning the full match into a partial one.
    const Case cases[] = {
        {"NAME gone", {{"CUSTNO", 'N', 4}, {"OTHER", 'C', 10}}},
        {"NAME narrowed", {{"CUSTNO", 'N', 4}, {"NAME", 'C', 5}}},
    };
    test::writeFile(dir / "NAMES.DBF", tableBytes({{"NAME", 'C', 10}}, {{"ada"}}));
    test::writeFile(dir / "NAMES.NDX", test::buildNdx({{"ada", 0, 1}}, 10, false, "NAME"));
    RelationRequest r;
    r.tablePath = (dir / "NAMES.DBF").string();
    r.indexPath = (dir / "NAMES.NDX").string();
    r.alias = "NAMES";
    r.linkField = model.GetFieldEntry(fieldOf(model, "CUST", "NAME"));
    ASSERT_EQ(model.AddRelation(r), EngineError::Ok);
    // Zero stands for a full match. It is checked before the save so that the zero expected after
    // the reopening is a value that was kept.
    ASSERT_EQ(model.GetRelationSlot(model.FindRelationByAlias("NAMES"))->partialMatchLength, 0);
    doc::storeModelIntoContent(doc, model);
    // The report is encoded once, before CUST.DBF is rewritten, so both cases open the same saved
    // bytes against a different master table.
    const doc::Bytes bytes = doc::encodeReport(doc.content, doc::Encoding::Storage, nullptr);

    for (const Case& c : cases) {
        test::writeFile(dir / "CUST.DBF", tableBytes(c.fields, {{"1", "ada"}}));
        CKzComposite m;
        CKzDoc d;
        doc::MemoryRecordSource src(bytes.data(), bytes.size());
        XbaseTables::attach(m);
        d.SetRecordModel(&m, nullptr);
        m.host = &d;
        d.NewEmptyReport();
        ASSERT_EQ(doc::decodeReport(src, doc::Encoding::Storage, &d.content).status, doc::DecodeStatus::Ok) << c.what;
        // The outcome is not asserted, unlike in reopen(): the master table no longer has its
        // saved fields, and the test asks only about the relation.
        doc::loadContentIntoModel(d, m);
        const int names = m.FindRelationByAlias("NAMES");
        ASSERT_GT(names, 0) << c.what;
        EXPECT_EQ(m.GetRelationSlot(names)->partialMatchLength, 0) << c.what;
    }
}

TEST_F(FieldDeletion, ATextFilesBlocksGoWithTheirReferences) {
    test::writeFile(dir / "LETTER.TXT", ".GREET\n{Dear}\n.CLOSE\n{Yours}\n");
    ASSERT_EQ(model.OpenTextFile((dir / "LETTER.TXT").string(), "T"), EngineError::Ok);
    int greet = -1, close = -1;
    for (std::size_t i = 0; i < model.fields.size(); ++i) {
        // Text blocks are recognised by their class value and belong to no table slot, so fieldOf
        // cannot find them. The file holds two blocks, so the one not named GREET is CLOSE.
        if (model.fields[i]->tableSlot != kClassTextFile) continue;
        (model.fields[i]->name == "GREET" ? greet : close) = static_cast<int>(i);
    }
    ASSERT_GE(greet, 0);
    ASSERT_GE(close, 0);
    const int lastName = fieldOf(model, "STUDENT", "L_NAME");
    const int name = fieldOf(model, "CUST", "NAME");
    doc.sortFields[0] = name;
    doc.sortFields[1] = greet;
    doc.sortFields[2] = lastName;
    doc.groups[0].field = close;
    doc.bandLines[0].conditionField = lastName;
    doc.bandLines[1].conditionField = greet;
    doc.fieldPlacements.push_back(doc::FieldPlacement{.field = greet, .width = 40});
    doc.fieldPlacements.push_back(doc::FieldPlacement{.field = lastName, .width = 12});

    // The block fields are deleted while the text file is still open, so no entry for a block is
    // left once it closes.
    model.DeleteTextBlockFields();
    model.CloseTextFile();

    EXPECT_EQ(nameOf(model, doc.sortFields[0]), "CUST->NAME");
    EXPECT_EQ(nameOf(model, doc.sortFields[1]), "STUDENT->L_NAME");
    EXPECT_EQ(doc.sortFields[2], -1);
    EXPECT_EQ(doc.groups[0].field, -1);
    EXPECT_EQ(nameOf(model, doc.bandLines[0].conditionField), "STUDENT->L_NAME");
    EXPECT_EQ(doc.bandLines[1].conditionField, -1);
    ASSERT_EQ(doc.fieldPlacements.size(), 1u);
    EXPECT_EQ(nameOf(model, doc.fieldPlacements[0].field), "STUDENT->L_NAME");

    saveAndReopen();
    EXPECT_EQ(nameOf(again, reopened.sortFields[0]), "CUST->NAME");
    EXPECT_EQ(nameOf(again, reopened.sortFields[1]), "STUDENT->L_NAME");
    EXPECT_EQ(reopened.sortFields[2], -1);
}

}  // namespace
}  // namespace kz
