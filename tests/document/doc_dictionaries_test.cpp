// The document tells the data dictionary of what the designer changes in
// the data model: the master table opened, a relation added or changed, a
// calculated field defined; each through the document's own host methods.
#include <gtest/gtest.h>

#include <filesystem>

#include "document/kz_doc.h"
#include "expr/definitions/field_definition.h"
#include "expr/run/work_area.h"
#include "model/composite.h"
#include "model/data_dictionary.h"
#include "model/master_request.h"
#include "model/relation_change.h"
#include "platform/files/file_ops.h"
#include "tests/support/test_support.h"
#include "tests/xbase/dbf_builder.h"
#include "tests/xbase/ndx_builder.h"
#include "xbase/dialog_index_key.h"
#include "xbase/xbase_tables.h"

namespace kz {
namespace {

namespace fs = std::filesystem;

struct RecordingLauncher : DictionaryLauncher {
    std::vector<std::string> programs;
    std::vector<std::string> texts;
    void start(const fs::path&, const std::string& program, const std::vector<std::string>&,
               const fs::path& transferFile) override {
        programs.push_back(program);
        texts.push_back(transferFile.empty() ? std::string() : test::readFile(transferFile));
        if (!transferFile.empty()) files::removeFile(transferFile);
    }
};

std::string tableBytes(std::vector<test::DbfField> fields, const std::vector<std::vector<std::string>>& records) {
    test::DbfBuilder b;
    b.fields = std::move(fields);
    for (const auto& r : records) b.records.push_back(b.record(r));
    return b.bytes();
}

struct DocumentDictionary : ::testing::Test {
    test::TempDir dir;
    CKzComposite model;
    CKzDoc doc;
    RecordingLauncher launcher;
    std::unique_ptr<DataDictionaryUpkeep> upkeep;
    XbaseTables* tables = nullptr;

    void SetUp() override {
        const fs::path folder = dir / "zb";
        fs::create_directories(folder);
        for (const char* p : {"parvel", "parkin", "parsum"}) {
            test::writeFile(folder / p, "#!/bin/sh\nexit 0\n");
            fs::permissions(folder / p, fs::perms::owner_all);
        }
        test::writeFile(dir / "CUST.DBF", tableBytes({{"CUSTNO", 'N', 4}, {"NAME", 'C', 10}}, {{"1", "ada"}}));
        test::writeFile(dir / "ORDERS.DBF", tableBytes({{"CUSTNO", 'N', 4}, {"QTY", 'N', 3}}, {{"1", "5"}}));
        test::writeFile(dir / "ORDERS.NDX", test::buildNdx({{"", 1, 1}}, 8, true, "CustNo"));
        test::writeFile(dir / "CUST.NDX", test::buildNdx({{"ada", 0, 1}}, 10, false, "Upper(Name)"));

        tables = &XbaseTables::attach(model);
        doc.SetRecordModel(&model, nullptr);
        model.host = &doc;
        expr::exprState(model);
        DataDictionarySettings s;
        s.enabled = true;
        s.folder = folder;
        s.userName = "ANNA";
        upkeep = std::make_unique<DataDictionaryUpkeep>(model, s, launcher);
        doc.dataDictionary = upkeep.get();
    }
};

TEST_F(DocumentDictionary, MasterTableRelationsAndCalculationsReachTheDataDictionary) {
    std::string master = (dir / "CUST.DBF").string();
    ASSERT_EQ(model.OpenMasterTable(false, false, &master), EngineError::Ok);
    EXPECT_EQ(launcher.programs, std::vector<std::string>{"parvel"});
    ASSERT_EQ(launcher.texts.size(), 1u);
    EXPECT_EQ(launcher.texts[0].substr(0, 17), "ANNA\r\nCUST.DBF\r\nX");

    // A related table through an index: its fields, then its index.
    RelationRequest r;
    r.tablePath = (dir / "ORDERS.DBF").string();
    r.alias = "ORDERS";
    for (auto& f : model.fields)
        if (f->name == "CUSTNO" && f->tableSlot == 0) r.linkField = f.get();
    r.indexPath = (dir / "ORDERS.NDX").string();
    // The key expression the relation dialog shows for the index, as stored.
    DialogIndexKey shown;
    ASSERT_EQ(DialogKeyExpression(*tables, r.indexPath, "", KeyTextForm::AsStored, shown), EngineError::Ok);
    r.keyExpression = shown.expression;
    ASSERT_EQ(model.AddRelation(r), EngineError::Ok);
    EXPECT_EQ(launcher.programs, (std::vector<std::string>{"parvel", "parvel", "parkin"}));
    EXPECT_EQ(launcher.texts[1].substr(0, 19), "ANNA\r\nORDERS.DBF\r\nX");
    EXPECT_EQ(launcher.texts[2], "ANNA\r\nORDERS.DBF\r\nORDERS.NDX\r\nCustNo\r\nS\r\nN\r\n\r\n");

    // The master table's index changed: the master-table dialog's key
    // expression, lower-cased, goes with it.
    MasterTableRequest m;
    model.GetMasterTableSettings(m);
    m.indexPath = (dir / "CUST.NDX").string();
    m.keyType = kKeyCharacter;
    ASSERT_EQ(DialogKeyExpression(*tables, m.indexPath, m.tag, KeyTextForm::Lowered, shown), EngineError::Ok);
    m.keyExpression = shown.expression;
    ASSERT_EQ(model.CheckMasterTableChange(m), EngineError::Ok);
    ASSERT_TRUE(model.ApplyMasterTableChange(m));
    ASSERT_EQ(launcher.programs, (std::vector<std::string>{"parvel", "parvel", "parkin", "parvel", "parkin"}));
    EXPECT_EQ(launcher.texts[4], "ANNA\r\nCUST.DBF\r\nCUST.NDX\r\nupper(name)\r\nS\r\nC\r\n\r\n");
    launcher.programs.resize(3);
    launcher.texts.resize(3);

    // A calculation of the related table.
    expr::FieldDefinitionRequest calc;
    calc.name = "TWICE";
    calc.expression = "QTY * 2";
    int affected = 0;
    ASSERT_EQ(expr::prepareFieldDefinition(model, calc, affected), 0);
    expr::applyFieldDefinition(model, calc);
    ASSERT_EQ(launcher.programs.size(), 4u);
    EXPECT_EQ(launcher.programs[3], "parsum");
    EXPECT_EQ(launcher.texts[3].substr(0, 25), "ANNA\r\nORDERS.DBF\r\nTWICE\r\n");

    // The viewers' document has no upkeep: nothing more starts.
    doc.dataDictionary = nullptr;
    ASSERT_EQ(model.OpenMasterTable(false, false, &master), EngineError::Ok);
    EXPECT_EQ(launcher.programs.size(), 4u);
}

}  // namespace
}  // namespace kz
