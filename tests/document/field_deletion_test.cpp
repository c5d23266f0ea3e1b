// The document's field references follow the record model's deletions: a
// relation deleted takes its table's fields, and the references to fields
// after them (sort keys, groups, band-line conditions, placements, pictures)
// move up with them, through the saved report too.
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

std::string tableBytes(std::vector<test::DbfField> fields, const std::vector<std::vector<std::string>>& records) {
    test::DbfBuilder b;
    b.fields = std::move(fields);
    for (const auto& r : records) b.records.push_back(b.record(r));
    return b.bytes();
}

int fieldOf(const CKzComposite& m, const std::string& alias, const std::string& name) {
    for (std::size_t i = 0; i < m.fields.size(); ++i) {
        const FieldEntry& e = *m.fields[i];
        const TableSlot* t = e.tableSlot < kMaxTables ? m.Slot(e.tableSlot) : nullptr;
        if (e.name == name && !e.isDuplicate() && t && t->alias == alias) return static_cast<int>(i);
    }
    return -1;
}

std::string nameOf(const CKzComposite& m, int index) {
    const FieldEntry* e = index >= 0 ? m.GetFieldEntry(index) : nullptr;
    if (!e) return "(none)";
    const TableSlot* t = e->tableSlot < kMaxTables ? m.Slot(e->tableSlot) : nullptr;
    return (t ? t->alias + "->" : std::string()) + e->name;
}

TEST(FieldDeletion, ARelationDeletedMovesTheReferencesAfterItsFields) {
    test::TempDir dir;
    doctest::MessageRecorder recorder;
    test::writeFile(dir / "CUST.DBF", tableBytes({{"CUSTNO", 'N', 4}, {"NAME", 'C', 10}}, {{"1", "ada"}}));
    test::writeFile(dir / "ORDERS.DBF",
                    tableBytes({{"CUSTNO", 'N', 4}, {"QTY", 'N', 3}, {"TIME", 'C', 5}}, {{"1", "5", "09:00"}}));
    test::writeFile(dir / "ORDERS.NDX", test::buildNdx({{"", 1, 1}}, 8, true, "CustNo"));
    test::writeFile(dir / "STUDENT.DBF", tableBytes({{"CUSTNO", 'N', 4}, {"L_NAME", 'C', 12}}, {{"1", "Lovelace"}}));
    test::writeFile(dir / "STUDENT.NDX", test::buildNdx({{"", 1, 1}}, 8, true, "CustNo"));

    CKzComposite model;
    XbaseTables::attach(model);
    CKzDoc doc;
    doc.SetRecordModel(&model, nullptr);
    model.host = &doc;
    doc.NewEmptyReport();
    std::string master = (dir / "CUST.DBF").string();
    ASSERT_EQ(model.OpenMasterTable(false, false, &master), EngineError::Ok);
    for (const char* table : {"ORDERS", "STUDENT"}) {
        RelationRequest r;
        r.tablePath = (dir / (std::string(table) + ".DBF")).string();
        r.indexPath = (dir / (std::string(table) + ".NDX")).string();
        r.alias = table;
        r.linkField = model.GetFieldEntry(fieldOf(model, "CUST", "CUSTNO"));
        ASSERT_EQ(model.AddRelation(r), EngineError::Ok) << table;
    }
    const int lastName = fieldOf(model, "STUDENT", "L_NAME");
    const int name = fieldOf(model, "CUST", "NAME");
    const int time = fieldOf(model, "ORDERS", "TIME");
    ASSERT_GT(lastName, time);
    doc.sortFields[0] = lastName;
    doc.sortFields[1] = time;  // goes with its table: the keys close up
    doc.sortFields[2] = name;
    doc.groups[0].field = lastName;
    doc.bandLines[0].conditionField = lastName;
    doc.fieldPlacements.push_back(doc::FieldPlacement{.field = lastName, .width = 12});
    doc.fieldPlacements.push_back(doc::FieldPlacement{.field = time, .width = 5});
    doc.pictures.emplace_back().field = lastName;

    std::uint32_t lost = 0;
    const int orders = model.FindRelationByAlias("ORDERS");
    ASSERT_GT(orders, 0);
    ASSERT_EQ(model.CheckRelationDelete(orders, lost), EngineError::Ok);
    model.DeleteRelation();
    ASSERT_LT(fieldOf(model, "ORDERS", "TIME"), 0);

    EXPECT_EQ(nameOf(model, doc.sortFields[0]), "STUDENT->L_NAME");
    EXPECT_EQ(nameOf(model, doc.sortFields[1]), "CUST->NAME");
    EXPECT_EQ(doc.sortFields[2], -1);
    EXPECT_EQ(nameOf(model, doc.groups[0].field), "STUDENT->L_NAME");
    EXPECT_EQ(nameOf(model, doc.bandLines[0].conditionField), "STUDENT->L_NAME");
    ASSERT_EQ(doc.fieldPlacements.size(), 1u);  // the placement of TIME went with it
    EXPECT_EQ(nameOf(model, doc.fieldPlacements[0].field), "STUDENT->L_NAME");
    EXPECT_EQ(nameOf(model, *doc.pictures[0].field), "STUDENT->L_NAME");

    // The saved report names the same fields.
    doc::storeModelIntoContent(doc, model);
    const doc::Bytes bytes = doc::encodeReport(doc.content, doc::Encoding::Storage, nullptr);
    doc::MemoryRecordSource src(bytes.data(), bytes.size());
    CKzComposite again;
    XbaseTables::attach(again);
    CKzDoc reopened;
    reopened.SetRecordModel(&again, nullptr);
    again.host = &reopened;
    reopened.NewEmptyReport();
    ASSERT_EQ(doc::decodeReport(src, doc::Encoding::Storage, &reopened.content).status, doc::DecodeStatus::Ok);
    ASSERT_EQ(doc::loadContentIntoModel(reopened, again).outcome, Outcome::Done);
    EXPECT_EQ(nameOf(again, reopened.sortFields[0]), "STUDENT->L_NAME");
    EXPECT_EQ(nameOf(again, reopened.sortFields[1]), "CUST->NAME");
    EXPECT_EQ(nameOf(again, reopened.groups[0].field), "STUDENT->L_NAME");
}

}  // namespace
}  // namespace kz
