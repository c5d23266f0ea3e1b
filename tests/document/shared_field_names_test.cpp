// A related table that brings a field name the report already has: the
// calculations that used the older field by its bare name name it with its
// table's alias from then on, so that they keep reading the same field.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/kz_doc.h"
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

// Gives the field's index, or -1 when no entry matches; entries marked as duplicates are passed
// over even if their name matches.
int fieldOf(const CKzComposite& m, const std::string& name) {
    for (std::size_t i = 0; i < m.fields.size(); ++i)
        if (m.fields[i]->name == name && !m.fields[i]->isDuplicate()) return static_cast<int>(i);
    return -1;
}

// Drops trailing spaces before comparing. For empty or all-blank text the search gives npos, which
// wraps to 0 when 1 is added, so the result is empty.
std::string textOf(const FieldEntry& e) { return e.exprText.substr(0, e.exprText.find_last_not_of(' ') + 1); }

TEST(SharedFieldNames, ARelatedTableWithTheSameNameQualifiesTheOlderField) {
    doctest::MessageRecorder recorder;
    test::TempDir dir;
    test::writeFile(dir / "CUST.DBF", tableBytes({{"CUSTNO", 'N', 4}, {"NAME", 'C', 10}}, {{"1", "ada"}}));
    test::writeFile(dir / "ORDERS.DBF", tableBytes({{"CUSTNO", 'N', 4}, {"NAME", 'C', 10}}, {{"1", "lamp"}}));
    test::writeFile(dir / "ORDERS.NDX", test::buildNdx({{"", 1, 1}}, 8, true, "CustNo"));

    CKzComposite model;
    XbaseTables::attach(model);
    CKzDoc doc;
    doc.SetRecordModel(&model, nullptr);
    ASSERT_EQ(doc.NewReport(doc::NewReportMode::Instant, (dir / "CUST.DBF").string()), Outcome::Done);
    // Both calculations are added while CUST is the only table, so a bare NAME can only mean its
    // field.
    const int upper = doc.AddSystemField("UPNAME", "UPPER(NAME)", -1, 5, 60, 0, 0);
    // NAME appears twice, inside a call and on its own, so qualifying just the first use would
    // fail the test.
    const int both = doc.AddSystemField("BOTH", "TRIM(NAME)+\"/\"+NAME", -1, 5, 60, 0, 0);
    // A negative index would become a huge one in the casts below, so the test stops here.
    ASSERT_GE(upper, 0);
    ASSERT_GE(both, 0);
    const std::string alias = model.Slot(0)->alias;

    RelationRequest r;
    r.tablePath = (dir / "ORDERS.DBF").string();
    r.indexPath = (dir / "ORDERS.NDX").string();
    r.alias = "ORDERS";
    // Looked up before the relation is added, while CUSTNO still belongs to one table.
    r.linkField = model.GetFieldEntry(fieldOf(model, "CUSTNO"));
    ASSERT_EQ(model.AddRelation(r), EngineError::Ok);

    // The indexes taken before the relation must still reach the same entries. With the alias
    // CUST, the text would be UPPER(CUST->NAME).
    EXPECT_EQ(textOf(*model.fields[static_cast<std::size_t>(upper)]), "UPPER(" + alias + "->NAME)");
    EXPECT_EQ(textOf(*model.fields[static_cast<std::size_t>(both)]),
              "TRIM(" + alias + "->NAME)+\"/\"+" + alias + "->NAME");
}

}  // namespace
}  // namespace kz
