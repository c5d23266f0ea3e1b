// The document tells the data dictionary of what the designer changes in
// the data model: the master table opened, a relation added or changed, a
// calculated field defined; each through the document's own host methods.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "document/kz_doc.h"
#include "document/new_report.h"
#include "expr/definitions/field_definition.h"
#include "expr/definitions/report_dictionary.h"
#include "expr/run/work_area.h"
#include "model/composite.h"
#include "model/data_dictionary.h"
#include "model/master_request.h"
#include "model/relation_change.h"
#include "platform/dialogs/message_sink.h"
#include "platform/files/file_ops.h"
#include "tests/support/test_support.h"
#include "tests/xbase/cdx_builder.h"
#include "tests/xbase/dbf_builder.h"
#include "tests/xbase/ndx_builder.h"
#include "xbase/dialog_index_key.h"
#include "xbase/xbase_tables.h"

namespace kz {
namespace {

namespace fs = std::filesystem;

// Takes the place of really starting programs and notes each launch instead. The transfer file is
// read during the call because it is removed right after; programs[k] and texts[k] belong to the
// same launch.
struct RecordingLauncher : DictionaryLauncher {
    std::vector<std::string> programs;
    std::vector<std::string> texts;
    void start(const fs::path&, const std::string& program, const std::vector<std::string>&,
               const fs::path& transferFile) override {
        programs.push_back(program);
        // A launch without a transfer file still adds an empty text, which keeps the two lists
        // equally long.
        texts.push_back(transferFile.empty() ? std::string() : test::readFile(transferFile));
        if (!transferFile.empty()) files::removeFile(transferFile);
    }
};

std::string tableBytes(std::vector<test::DbfField> fields, const std::vector<std::vector<std::string>>& records) {
    test::DbfBuilder b;
    b.fields = std::move(fields);
    // The fields are set before the first record is built, since a record is given as bare values
    // and takes its layout from them.
    for (const auto& r : records) b.records.push_back(b.record(r));
    return b.bytes();
}

struct DocumentDictionary : ::testing::Test {
    test::TempDir dir;
    CKzComposite model;
    CKzDoc doc;
    RecordingLauncher launcher;
    // Built over model and launcher and declared after them, so it is destroyed before either.
    std::unique_ptr<DataDictionaryUpkeep> upkeep;
    XbaseTables* tables = nullptr;

    void SetUp() override {
        const fs::path folder = dir / "zb";
        fs::create_directories(folder);
        // Small scripts with execute permission stand in the folder that the settings name; the
        // recording launcher never runs them.
        for (const char* p : {"parvel", "parkin", "parsum"}) {
            test::writeFile(folder / p, "#!/bin/sh\nexit 0\n");
            fs::permissions(folder / p, fs::perms::owner_all);
        }
        test::writeFile(dir / "CUST.DBF", tableBytes({{"CUSTNO", 'N', 4}, {"NAME", 'C', 10}}, {{"1", "ada"}}));
        test::writeFile(dir / "ORDERS.DBF", tableBytes({{"CUSTNO", 'N', 4}, {"QTY", 'N', 3}}, {{"1", "5"}}));
        test::writeFile(dir / "ORDERS.NDX", test::buildNdx({{"", 1, 1}}, 8, true, "CustNo"));
        test::writeFile(dir / "CUST.NDX", test::buildNdx({{"ada", 0, 1}}, 10, false, "Upper(Name)"));

        tables = &XbaseTables::attach(model);
        // The link has to run both ways: the document gets the model, and the model gets the
        // document as its host, through which its changes reach doc.dataDictionary.
        doc.SetRecordModel(&model, nullptr);
        model.host = &doc;
        expr::exprState(model);
        DataDictionarySettings s;
        s.enabled = true;
        s.folder = folder;
        s.userName = "ANNA";
        upkeep = std::make_unique<DataDictionaryUpkeep>(model, s, launcher);
        // The document gets a plain pointer; the fixture keeps ownership, so a test can set it to
        // null without losing the upkeep.
        doc.dataDictionary = upkeep.get();
    }
};

// Launches pile up in the recorder, and each step checks the whole list so far. A table opened
// gives parvel, an index parkin and a calculation parsum, so adding a relation through an index
// gives parvel and then parkin.
TEST_F(DocumentDictionary, MasterTableRelationsAndCalculationsReachTheDataDictionary) {
    std::string master = (dir / "CUST.DBF").string();
    ASSERT_EQ(model.OpenMasterTable(false, false, &master), EngineError::Ok);
    EXPECT_EQ(launcher.programs, std::vector<std::string>{"parvel"});
    ASSERT_EQ(launcher.texts.size(), 1u);
    // Only the start is compared: 6 characters for the user line, 10 for the table line and the
    // first character of what follows make 17.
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
    // The key text keeps the index's own spelling, CustNo. The sixth line is N for this numeric
    // key, where the master table's character key below gives C.
    EXPECT_EQ(launcher.texts[2], "ANNA\r\nORDERS.DBF\r\nORDERS.NDX\r\nCustNo\r\nS\r\nN\r\n\r\n");

    // The master table's index changed: the master-table dialog's key
    // expression, lower-cased, goes with it.
    MasterTableRequest m;
    // Starts from the settings in force, so that only the index, its key type and its key
    // expression differ when the change is applied.
    model.GetMasterTableSettings(m);
    m.indexPath = (dir / "CUST.NDX").string();
    m.keyType = kKeyCharacter;
    ASSERT_EQ(DialogKeyExpression(*tables, m.indexPath, m.tag, KeyTextForm::Lowered, shown), EngineError::Ok);
    m.keyExpression = shown.expression;
    ASSERT_EQ(model.CheckMasterTableChange(m), EngineError::Ok);
    ASSERT_TRUE(model.ApplyMasterTableChange(m));
    ASSERT_EQ(launcher.programs, (std::vector<std::string>{"parvel", "parvel", "parkin", "parvel", "parkin"}));
    // The index was built on Upper(Name); the Lowered form makes it upper(name), unlike the
    // relation's key, which went out as stored.
    EXPECT_EQ(launcher.texts[4], "ANNA\r\nCUST.DBF\r\nCUST.NDX\r\nupper(name)\r\nS\r\nC\r\n\r\n");
    // Drops the two launches of the master table's change, so that the calculation's launch is
    // expected at index 3.
    launcher.programs.resize(3);
    launcher.texts.resize(3);

    // A calculation of the related table.
    expr::FieldDefinitionRequest calc;
    calc.name = "TWICE";
    calc.expression = "QTY * 2";
    int affected = 0;
    // The request is prepared first and applied only when that gives 0.
    ASSERT_EQ(expr::prepareFieldDefinition(model, calc, affected), 0);
    expr::applyFieldDefinition(model, calc);
    ASSERT_EQ(launcher.programs.size(), 4u);
    EXPECT_EQ(launcher.programs[3], "parsum");
    // The request names no table; ORDERS.DBF can only come from the formula, as QTY is a column of
    // that table alone. The length is 6 + 12 + 7 = 25 characters.
    EXPECT_EQ(launcher.texts[3].substr(0, 25), "ANNA\r\nORDERS.DBF\r\nTWICE\r\n");

    // The viewers' document has no upkeep: nothing more starts.
    doc.dataDictionary = nullptr;
    ASSERT_EQ(model.OpenMasterTable(false, false, &master), EngineError::Ok);
    EXPECT_EQ(launcher.programs.size(), 4u);
}

// A field dictionary (FoxPro table, memo and index) in the fixture's "zb"
// folder for the user "bob", holding calculations of ORDERS.DBF.
struct DictionaryCalc {
    const char* name;
    const char* formula;
    const char* align;
    const char* table = "ORDERS.DBF";  // empty: a report-wide calculation
};
// Writes three files that must agree: record n of the table points to its formula's memo block,
// and the nth index key carries record number n. The folder must exist already, and the returned
// settings name the files in it.
ReportDictionarySettings writeReportDictionary(const fs::path& folder, const std::vector<DictionaryCalc>& calcs) {
    test::DbfBuilder table;
    table.version = 0xF5;
    table.fields = {{"TABLE_NAME", 'C', 12}, {"FIELD_NAME", 'C', 11}, {"OWNER", 'C', 4},     {"DATASRC", 'C', 2},
                    {"COMMENT", 'C', 10},    {"FORMULA", 'M', 4},     {"ALIGN_DISP", 'C', 1}};
    // A FoxPro memo file begins with a 512-byte header that holds the block size, high byte first,
    // in bytes 6 and 7; here it is 64.
    std::string memo(512, '\0');
    memo[7] = 64;
    test::CdxTagSpec calcKeys{"DICTCALC", "'C'+OWNER+TABLE_NAME+DATASRC", 19, {}};
    std::uint32_t recno = 0;
    for (const DictionaryCalc& c : calcs) {
        // The first formula goes into block 512 / 64 = 8 and the next into block 9, because each
        // one is padded to exactly one block.
        const auto block = static_cast<std::uint32_t>(memo.size() / 64);
        // Each memo block starts with two four-byte numbers, high byte first: the type, 1 for
        // text, and the length. That leaves 56 of the 64 bytes for the formula; a longer one would
        // be cut by the resize.
        std::string text(8, '\0');
        text[3] = 1;
        text[7] = static_cast<char>(std::string(c.formula).size());
        text += c.formula;
        text.resize(64, '\0');
        memo += text;
        // The memo field holds the block number in binary, low byte first, and only the low byte
        // is filled, so block numbers must stay below 256.
        std::string number(4, '\0');
        number[0] = static_cast<char>(block);
        table.records.push_back(table.record({c.table, c.name, "bob", "", c.name, number, c.align}));
        // The key has to match the tag's expression column by column: 1 for the letter C, 4 for
        // the owner, 12 for the table name and 2 for the blank data source make 19. A report-wide
        // calculation has 12 blanks as its table name.
        std::string owner = c.table;
        owner.resize(12, ' ');
        calcKeys.keys.emplace_back("Cbob " + owner + "  ", ++recno);
    }
    test::writeFile(folder / "DICTFLD.DBF", table.bytes());
    test::writeFile(folder / "DICTFLD.FPT", memo);
    // The DICTFLD tag is there without keys, so a search by field name finds nothing; its length
    // is 4 + 12 + 11 + 2 = 29.
    test::writeFile(folder / "DICTFLD.CDX",
                    test::CdxBuilder().bytes({{"DICTFLD", "OWNER+TABLE_NAME+FIELD_NAME+DATASRC", 29, {}}, calcKeys}));
    ReportDictionarySettings settings;
    settings.folder = folder.string() + "/";
    settings.fieldTable = (folder / "DICTFLD.DBF").string();
    settings.fieldIndex = (folder / "DICTFLD.CDX").string();
    settings.userName = "bob";
    settings.ansiData = true;
    return settings;
}

// Compares names exactly and over the fields of all tables, so a second entry shows wherever it
// was added.
int countNamed(const CKzComposite& m, const std::string& name) {
    return static_cast<int>(
        std::count_if(m.fields.begin(), m.fields.end(), [&](const auto& f) { return f->name == name; }));
}

// The report dictionary's calculations take the alignment it gives them,
// also one that uses a calculation listed after it (its type is known only
// once both are there).
TEST_F(DocumentDictionary, ReportDictionaryCalculationsKeepTheirAlignment) {
    const std::vector<DictionaryCalc> calcs = {
        {"LATE", "EARLY * 2", "C"}, {"EARLY", "QTY + 1", "L"}, {"OWN", "QTY * 3", "C"}};
    // Goes with calcs by position: the dictionary's C is expected as alignment 1 and its L as 0.
    const int expected[] = {1, 0, 1};
    ReportDictionary dictionary(writeReportDictionary(dir / "zb", calcs));
    model.dictionary = &dictionary;
    doc.dataDictionary = nullptr;

    std::string master = (dir / "ORDERS.DBF").string();
    ASSERT_EQ(model.OpenMasterTable(false, false, &master), EngineError::Ok);
    for (std::size_t k = 0; k < calcs.size(); ++k) {
        const FieldEntry* e = model.FindFieldByName(calcs[k].name);
        ASSERT_NE(e, nullptr) << calcs[k].name;
        // A name in the list is not enough: LATE gets its code only when EARLY is known, although
        // EARLY comes later in the list.
        EXPECT_FALSE(e->code.empty()) << calcs[k].name;
        EXPECT_EQ(doc.GetObjectAlignment(model.GetFieldIndex(e)), expected[k]) << calcs[k].name;
    }
    // The dictionary is a local that ends before the fixture's model does, so the model must not
    // keep pointing to it.
    model.dictionary = &noReportDictionary();
}

// A saved report holds the dictionary calculations its table brought; read
// again, each is the one the dictionary adds when the table opens, not a
// second entry of the same name (which the first would make ambiguous).
TEST_F(DocumentDictionary, AReportReadAgainHasOneEntryPerDictionaryCalculation) {
    const ReportDictionarySettings settings =
        writeReportDictionary(dir / "zb", {{"LATE", "EARLY * 2", "C"}, {"EARLY", "QTY + 1", "L"}});
    ReportDictionary dictionary(settings);
    model.dictionary = &dictionary;
    doc.dataDictionary = nullptr;
    doc.NewEmptyReport();
    int slot = -1;
    std::string master = (dir / "ORDERS.DBF").string();
    ASSERT_EQ(model.source().openTable(master, slot, true, nullptr), EngineError::Ok);
    ASSERT_EQ(doc.SaveReportFile(dir / "r.kzd"), Outcome::Done);
    model.dictionary = &noReportDictionary();

    std::vector<std::string> messages;
    // The handler writes into the local list, so the old one is put back once the report has been
    // read.
    const MessageHandler old = setMessageHandler([&](int, std::string_view text) {
        messages.emplace_back(text);
        return int(kIdOk);
    });
    CKzComposite other;
    XbaseTables::attach(other);
    CKzDoc reader;
    reader.SetRecordModel(&other, nullptr);
    other.host = &reader;
    expr::exprState(other);
    ReportDictionary again(settings);
    // Set before the report is opened, because opening its table is what brings in the
    // dictionary's calculations, next to those saved in the file.
    other.dictionary = &again;
    ASSERT_EQ(reader.OpenReportFile(dir / "r.kzd"), Outcome::Done);
    setMessageHandler(old);
    EXPECT_TRUE(messages.empty()) << (messages.empty() ? std::string() : messages.front());
    for (const char* name : {"LATE", "EARLY"}) {
        EXPECT_EQ(countNamed(other, name), 1) << name;
        const FieldEntry* e = other.FindFieldByName(name);
        ASSERT_NE(e, nullptr) << name;
        EXPECT_FALSE(e->code.empty()) << name;
    }
    // Locals end in reverse order, so the dictionary goes before the model that points to it.
    other.dictionary = &noReportDictionary();
}

// A new report without a master table, and such a report read again, take
// the dictionary's report-wide calculations (once).
TEST_F(DocumentDictionary, AReportWithoutMasterTableHasTheReportWideCalculations) {
    const ReportDictionarySettings settings =
        writeReportDictionary(dir / "zb", {{"WIDE", "3 * 4", "C", ""}, {"OWN", "QTY * 3", "C"}});
    ReportDictionary dictionary(settings);
    model.dictionary = &dictionary;
    doc.dataDictionary = nullptr;
    ASSERT_EQ(doc::newReportSaveAsked(doc, doc::NewReportMode::Blank, std::string()), Outcome::Done);
    ASSERT_NE(model.FindFieldByName("WIDE"), nullptr);
    // OWN belongs to ORDERS.DBF, which is not open in this report, so only the calculation without
    // a table is taken.
    EXPECT_EQ(model.FindFieldByName("OWN"), nullptr);
    ASSERT_EQ(doc.SaveReportFile(dir / "wide.kzd"), Outcome::Done);
    model.dictionary = &noReportDictionary();

    CKzComposite other;
    XbaseTables::attach(other);
    CKzDoc reader;
    reader.SetRecordModel(&other, nullptr);
    other.host = &reader;
    expr::exprState(other);
    ReportDictionary again(settings);
    other.dictionary = &again;
    ASSERT_EQ(reader.OpenReportFile(dir / "wide.kzd"), Outcome::Done);
    EXPECT_EQ(countNamed(other, "WIDE"), 1);
    other.dictionary = &noReportDictionary();
}

}  // namespace
}  // namespace kz
