// A calculation that links a related table may not read that table's
// fields: the table's record is found through the calculation's value, so
// neither could ever be read first. The designer refuses the definition,
// as it refuses two calculations that read each other, instead of keeping
// a report that no program can read again.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/kz_doc.h"
#include "expr/definitions/definition_errors.h"
#include "expr/definitions/field_definition.h"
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

FieldEntry* named(CKzComposite& m, const std::string& name) {
    for (auto& f : m.fields)
        if (f->name == name && !f->isDuplicate()) return f.get();
    return nullptr;
}

int define(CKzComposite& model, FieldEntry* entry, const std::string& name, const std::string& text,
           std::string* nameInError = nullptr) {
    expr::FieldDefinitionRequest req;
    req.name = name;
    req.expression = text;
    req.entry = entry;
    int affected = 0;
    const int rc = expr::prepareFieldDefinition(model, req, affected);
    if (rc == 0) expr::applyFieldDefinition(model, req);
    if (nameInError) *nameInError = req.nameInError;
    return rc;
}

TEST(LinkFieldCycle, ACalculationThatLinksATableMayNotReadItsFields) {
    doctest::MessageRecorder recorder;
    test::TempDir dir;
    test::writeFile(dir / "CUST.DBF", tableBytes({{"CUSTNO", 'N', 4}, {"NAME", 'C', 10}}, {{"1", "ada"}}));
    test::writeFile(dir / "ORDERS.DBF", tableBytes({{"CUSTNO", 'N', 4}, {"QTY", 'N', 3}}, {{"1", "5"}}));
    test::writeFile(dir / "ORDERS.NDX", test::buildNdx({{"", 1, 1}}, 8, true, "CustNo"));

    CKzComposite model;
    XbaseTables::attach(model);
    CKzDoc doc;
    doc.SetRecordModel(&model, nullptr);
    ASSERT_EQ(doc.NewReport(doc::NewReportMode::Instant, (dir / "CUST.DBF").string()), Outcome::Done);
    ASSERT_EQ(define(model, nullptr, "KEY", "CUSTNO + 0"), 0);
    FieldEntry* key = named(model, "KEY");
    ASSERT_NE(key, nullptr);

    RelationRequest r;
    r.tablePath = (dir / "ORDERS.DBF").string();
    r.indexPath = (dir / "ORDERS.NDX").string();
    r.alias = "ORDERS";
    r.linkField = key;
    ASSERT_EQ(model.AddRelation(r), EngineError::Ok);

    const std::vector<std::uint8_t> before = key->code;
    std::string culprit;
    EXPECT_EQ(define(model, key, "KEY", "ORDERS->QTY + 1", &culprit), kErrCircular);
    EXPECT_EQ(culprit, "KEY");
    EXPECT_EQ(named(model, "KEY")->code, before);
    EXPECT_EQ(model.BuildEvaluationOrder(), nullptr);  // every entry still has its place

    // Another calculation may read both.
    EXPECT_EQ(define(model, nullptr, "BOTH", "KEY + ORDERS->QTY"), 0);
}

}  // namespace
}  // namespace kz
