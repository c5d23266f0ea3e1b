#include <gtest/gtest.h>

#include <algorithm>

#include "platform/dialogs/message_sink.h"
#include "document/kz_doc.h"
#include "document/file_locator.h"
#include "document/model_load.h"
#include "document/report_codec.h"
#include "expr/definitions/field_dictionary.h"
#include "expr/query/query_lines.h"
#include "model/table_slot.h"
#include "model/composite.h"
#include "model/query_code.h"
#include "platform/files/path_names.h"
#include "tests/document/doc_test_support.h"
#include "tests/support/test_support.h"
#include "model/field_entry.h"
#include "xbase/xbase_tables.h"

using kz::CKzDoc;

using namespace kz::doc;

namespace {

// A dBASE III table without records: NAME C20, AMOUNT N10.2, DUE D8.
std::string table() {
    return kz::doctest::dbfTable({{"NAME", 'C', 20, 0}, {"AMOUNT", 'N', 10, 2}, {"DUE", 'D', 8, 0}});
}

PlacedEntry stored(std::uint32_t number, std::uint32_t type, bool used = true) {
    PlacedEntry e;
    e.field.number = number;
    e.field.flags = fieldFlagsToStored(type | (used ? std::uint32_t{kz::kFfUsed} : 0u));
    return e;
}

// A new report over ORDERS.DBF in a private folder, with the messages
// recorded; each test adds what it needs.
struct ModelLoad : ::testing::Test {
    kz::test::TempDir dir;
    kz::doctest::MessageRecorder recorder;
    std::vector<std::string>& messages = recorder.texts;
    CKzDoc doc;
    ReportContent& c = doc.content;
    void SetUp() override {
        kz::test::writeFile(dir / "ORDERS.DBF", table());
        doc.NewEmptyReport();
        c.masterPath = (dir / "ORDERS.DBF").string();
        c.masterInReportDir = false;
    }
};

}  // namespace

TEST_F(ModelLoad, MatchesFieldsCompilesAndResolves) {
    c.masterPath = "C:\\ELSEWHERE\\orders.dbf";  // found beside the report
    c.masterInReportDir = true;
    doc.paths.set(kz::kPathReportFile, (dir / "r.kzd").string());
    // Stored numbers differ from the current positions on purpose.
    c.items.push_back({DataFieldItem{stored(7, 0), "name"}});
    c.items.push_back({DataFieldItem{stored(9, kz::kFfNumeric), "AMOUNT"}});
    c.items.push_back(
        {CalculationItem{stored(11, kz::kFfNumeric | kz::kFfCalculation), 253, "TAXED", "", "AMOUNT*2", std::nullopt}});
    c.items.push_back({CalculationItem{stored(12, kz::kFfNumeric | kz::kFfCalculation, false), 253, "BROKEN", "",
                                       "NOSUCH+1", std::nullopt}});
    PlacedEntry paramEntry = stored(15, kz::kFfNumeric | kz::kFfCalculation);
    paramEntry.field.flags3 = 0x10;  // a parameter field
    c.items.push_back({CalculationItem{paramEntry, 253, "LIMIT", "", "100",
                                       ParameterData{1, 0, "Limit", "", "", std::string("LIMIT>0")}}});
    c.items.push_back({TotalItem{stored(13, kz::kFfNumeric), 9, 1, 255, 252, 0, "AMOUNT>0", "SUM1", ""}});
    c.items.push_back({DuplicateItem{stored(14, 0), 7}});
    c.sorts[0].field = 9;
    c.sorts[1].field = 99;  // missing: the list ends here
    c.sorts[2].field = 7;
    c.groups[0].field = 7;
    c.page.recordCopiesField = 9;  // AMOUNT: numeric, kept
    c.mail.addressField = 7;
    c.mail.burstField = 99;  // gone
    doc.pictures.resize(1);
    doc.pictures[0].field = 7;  // a picture taken from a field
    doc.bandLines[0].band = kBandRecord;
    doc.bandLines[0].conditionField = 11;
    doc.UpdateLastBandLine();

    kz::CKzComposite model;

    kz::XbaseTables::attach(model);
    auto res = loadContentIntoModel(doc, model);
    ASSERT_EQ(res.outcome, kz::Outcome::Done) << (messages.empty() ? "" : messages.back());
    EXPECT_TRUE(messages.empty());  // the broken calculation is not used by the layout
    auto index = [&](const char* name) {
        for (std::size_t i = 0; i < model.fields.size(); ++i)
            if (model.fields[i]->name == name && !model.fields[i]->isDuplicate()) return static_cast<int>(i);
        return -1;
    };
    ASSERT_GE(index("name"), 0);  // the stored letter case
    const kz::FieldEntry* taxed = model.GetFieldEntry(index("TAXED"));
    ASSERT_NE(taxed, nullptr);
    EXPECT_FALSE(taxed->code.empty());
    EXPECT_EQ(res.uncompiled, std::vector<int>{index("BROKEN")});
    const kz::FieldEntry* sum = model.GetFieldEntry(index("SUM1"));
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(sum->sourceIndex, index("AMOUNT"));
    EXPECT_FALSE(sum->totalCondCode.empty());
    EXPECT_EQ(doc.sortFields[0], index("AMOUNT"));
    EXPECT_EQ(doc.sortFields[1], -1);
    EXPECT_EQ(doc.sortFields[2], -1);
    EXPECT_EQ(doc.groups[0].field, index("name"));
    EXPECT_EQ(doc.bandLines[0].conditionField, index("TAXED"));
    EXPECT_EQ(c.page.recordCopiesField, index("AMOUNT"));
    EXPECT_EQ(c.mail.addressField, index("name"));
    EXPECT_EQ(c.mail.burstField, -1);
    EXPECT_EQ(doc.pictures[0].field, index("name"));
    // Saving takes the parameter's prompt data back from the entry.
    const ReportContent before = c;
    storeModelIntoContent(doc, model);
    bool parameterKept = false;
    for (const auto& s : c.items)
        if (const auto* calc = std::get_if<CalculationItem>(&s.item); calc && calc->name == "LIMIT")
            parameterKept = calc->parameter && calc->parameter->caption == "Limit" && calc->entry.field.flags3 == 0x10;
    EXPECT_TRUE(parameterKept);
    c = before;
    c.page.recordCopiesField = 7;  // a character field cannot give the copies
    c.mail = MailOptions{};
    res = loadContentIntoModel(doc, model);
    EXPECT_EQ(c.page.recordCopiesField, 0xFFFF);
    int duplicates = 0;
    for (auto& f : model.fields) duplicates += f->isDuplicate() ? 1 : 0;
    EXPECT_EQ(duplicates, 1);

    // A used calculation that no longer compiles asks; Cancel abandons the load.
    std::get<CalculationItem>(c.items[3].item).entry = stored(12, kz::kFfNumeric | kz::kFfCalculation, true);
    recorder.answer = kz::kIdCancel;
    res = loadContentIntoModel(doc, model);
    EXPECT_EQ(res.outcome, kz::Outcome::Failed);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Calculated field 'BROKEN' must be edited");

    // A total condition of another type than the stored kind must be edited.
    messages.clear();
    recorder.answer = kz::kIdOk;
    c = before;
    for (auto& s : c.items)
        if (auto* t = std::get_if<TotalItem>(&s.item)) {
            t->condition = "AMOUNT+1";
            t->conditionKind = kz::kFfLogical;
        }
    res = loadContentIntoModel(doc, model);
    EXPECT_EQ(res.outcome, kz::Outcome::Done);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Total condition for 'SUM1' must be edited");
    c = before;

    // A missing used field names its type and table.
    messages.clear();
    c.items.push_back({DataFieldItem{stored(20, kz::kFfDate), "GONE"}});
    recorder.answer = kz::kIdCancel;
    res = loadContentIntoModel(doc, model);
    EXPECT_EQ(res.outcome, kz::Outcome::Failed);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], "Date field 'GONE' is no longer in database 'ORDERS'");

    // A table moved into the data directory is found there (record 52: the stored path first).
    messages.clear();
    c.items.clear();
    c.masterPath = "C:\\OLD\\ORDERS.DBF";
    c.masterInReportDir = false;
    doc.dataDirectory = dir.path().string();
    res = loadContentIntoModel(doc, model);
    EXPECT_EQ(res.outcome, kz::Outcome::Done) << (messages.empty() ? "" : messages.back());

    // A master table that cannot be found fails the load with its message.
    messages.clear();
    c.masterPath = "C:\\NOWHERE\\MISSING.DBF";
    res = loadContentIntoModel(doc, model);
    EXPECT_EQ(res.outcome, kz::Outcome::Failed);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], kz::files::resolvePath(c.masterPath).string() + " not found");
}

TEST_F(ModelLoad, RelatedTablesAndTextFileComeIntoTheModel) {
    kz::test::writeFile(dir / "CUST.DBF", table());
    kz::test::writeFile(dir / "LINES.TXT", "a\r\n");
    c.textFile = TextFileSource{
        "C:\\GONE\\LINES.TXT", "", {DataFieldItem{stored(20, 0), "LINE"}}};  // found beside the master table
    // A scan relation by record number from the master's AMOUNT.
    RelatedTableItem rel;
    rel.table = 1;
    rel.flags = 0x80 | 0x20;
    rel.linkTable = 0;
    rel.linkType = kz::kFfNumeric;
    rel.linkField = "AMOUNT";
    rel.path = "CUST.DBF";
    rel.indexPath = "\xFF";
    rel.alias = "CUST";
    rel.partialLength = 4;
    c.items.push_back({DataFieldItem{stored(3, kz::kFfNumeric), "AMOUNT"}});
    c.items.push_back({rel});
    c.items.push_back({DataFieldItem{stored(8, kz::kFfNumeric), "AMOUNT"}});  // the related table's field
    c.items.push_back({DuplicateItem{stored(9, kz::kFfNumeric), 8}});

    kz::CKzComposite model;

    kz::XbaseTables::attach(model);
    // The data engine's reader of text files makes one field per block.
    kz::expr::textFileService(model).open = [](kz::CKzComposite& m, const std::string&, const std::string&) {
        kz::FieldEntry* e = m.AddFieldEntry();
        e->name = "LINE";
        e->tableSlot = kz::kClassTextFile;
        return kz::EngineError::Ok;
    };
    auto res = loadContentIntoModel(doc, model);
    ASSERT_EQ(res.outcome, kz::Outcome::Done) << (messages.empty() ? "" : messages.back());
    EXPECT_TRUE(messages.empty());
    const kz::TableSlot* cust = model.Slot(1);
    ASSERT_NE(cust, nullptr);
    EXPECT_EQ(cust->parent, model.Slot(0));
    EXPECT_EQ(model.Slot(0)->firstChild, cust);
    EXPECT_EQ(cust->relationFlags, 0xA2);  // scan, blank on no match, by record number
    EXPECT_EQ(cust->level, 1);
    EXPECT_EQ(cust->partialMatchLength, 4);
    ASSERT_GE(cust->linkField, 0);
    EXPECT_EQ(model.GetFieldEntry(cust->linkField)->name, "AMOUNT");
    EXPECT_EQ(model.GetFieldEntry(cust->linkField)->tableSlot, 0);
    ASSERT_GE(res.storedToCurrent.size(), 9u);
    const kz::FieldEntry* amount = model.GetFieldEntry(res.storedToCurrent[8]);
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->tableSlot, 1);               // matched in the related table, not the master
    EXPECT_EQ(res.storedToCurrent[9] >= 0, true);  // the duplicate found its source
    EXPECT_EQ(kz::expr::getTextFileInfo(model).path, (dir / "LINES.TXT").string());

    // Saving keeps the relation, followed by its table's placed field and
    // before the duplicate that needs it.
    storeModelIntoContent(doc, model);
    std::vector<int> kinds;
    for (const auto& s : c.items) kinds.push_back(static_cast<int>(s.item.index()));
    const std::vector<int> expected = {0, 4, 0, 1};  // master field, relation, its field, duplicate
    EXPECT_EQ(kinds, expected);
    EXPECT_EQ(std::get<DataFieldItem>(c.items[2].item).name, "AMOUNT");
    ASSERT_EQ(c.textFile->fields.size(), 1u);
    EXPECT_EQ(c.textFile->fields[0].name, "LINE");
    // A relation the record model holds and the content does not is stored
    // from its slot.
    const ReportContent saved = c;
    c.items.erase(c.items.begin() + 1);
    storeModelIntoContent(doc, model);
    ASSERT_EQ(c.items.size(), 4u);
    const auto& made = std::get<RelatedTableItem>(c.items[1].item);
    EXPECT_EQ(made.linkField, "AMOUNT");
    EXPECT_EQ(made.path, "CUST.DBF");  // beside the master table: by its name
    EXPECT_EQ(made.alias, "CUST");
    EXPECT_EQ(made.flags, 0xA0);
    EXPECT_EQ(made.partialLength.value_or(0), 4);
    EXPECT_EQ(made.indexPath, "\xFF");
    c = saved;

    // A link field gone from the table: a placeholder keeps the relation and
    // the user is told to edit it.
    messages.clear();
    std::get<RelatedTableItem>(c.items[1].item).linkField = "GONE";
    res = loadContentIntoModel(doc, model);
    ASSERT_EQ(res.outcome, kz::Outcome::Done) << (messages.empty() ? "" : messages.back());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Relation must be edited");
    const kz::FieldEntry* placeholder = model.GetFieldEntry(model.Slot(1)->linkField);
    EXPECT_EQ(placeholder->name, "GONE");
    EXPECT_EQ(placeholder->useFlags, 0x100u);
    // The viewers cannot run such a report: the load fails.
    doc.viewerMode = true;
    EXPECT_EQ(loadContentIntoModel(doc, model).outcome, kz::Outcome::Failed);
    doc.viewerMode = false;

    // A link table that maps to no slot and a related table that cannot be
    // found fail the load with a message.
    struct Case {
        const char* what;
        std::uint8_t linkTable;
        const char* path;
    };
    const Case cases[] = {{"unmapped link table", 7, "CUST.DBF"}, {"missing table", 0, "NOWHERE.DBF"}};
    for (const auto& k : cases) {
        messages.clear();
        auto& r = std::get<RelatedTableItem>(c.items[1].item);
        r.linkField = "NAME";
        r.linkTable = k.linkTable;
        r.path = k.path;
        res = loadContentIntoModel(doc, model);
        EXPECT_EQ(res.outcome, kz::Outcome::Failed) << k.what;
        EXPECT_FALSE(messages.empty()) << k.what;
    }
}

TEST_F(ModelLoad, QueryFieldNumbersBecomeCurrentPositionsInTheRecordModel) {
    c.items.push_back({DataFieldItem{stored(5, kz::kFfNumeric), "AMOUNT"}});
    auto code = [](std::int32_t field) {
        kz::QueryCodeWriter w;
        w.field(field);
        w.op(1);
        w.text(
            "A\xB7"
            "B",
            false);  // written with the report's space-dot character
        w.end();
        w.finish();
        return w.take();
    };
    kz::CKzComposite model;
    kz::XbaseTables::attach(model);
    c.spaceDot = 0xB7;
    c.queryCode = code(5);
    ASSERT_EQ(loadContentIntoModel(doc, model).outcome, kz::Outcome::Done);
    std::vector<std::uint8_t> expected = code(1);  // AMOUNT is the table's second field
    std::replace(expected.begin(), expected.end(), std::uint8_t{0xB7}, std::uint8_t{' '});
    EXPECT_EQ(std::vector<std::uint8_t>(model.query.code.bytes().begin(), model.query.code.bytes().end()), expected);
    EXPECT_TRUE(messages.empty());
    // A field gone: the reference is -1 and the user is told to edit the query.
    c.queryCode = code(6);
    ASSERT_EQ(loadContentIntoModel(doc, model).outcome, kz::Outcome::Done);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Query must be edited: fields deleted");
    EXPECT_TRUE(kz::CodeRefersToField(model.query.code.bytes(), -1));
}

// The stored key type stands when the index's kind allows it: a dBASE
// numeric index also holds dates (as day numbers), so a date scope on one
// is kept; a type the index cannot hold warns and resets the scope.
TEST_F(ModelLoad, MasterIndexOpensBesideTheTable) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    struct Case {
        const char* what;
        const char* table;
        std::string path;
        std::uint8_t keyType;
        kz::Outcome outcome;
        std::size_t messages;
        char opened;
    };
    const Case cases[] = {
        {"same key type", "ndx-char", "ndx-char.ndx", 'C', kz::Outcome::Done, 0, 'C'},
        {"other key type", "ndx-char", "ndx-char.ndx", 'N', kz::Outcome::Done, 1, 'C'},
        {"missing index", "ndx-char", "gone.ndx", 'C', kz::Outcome::Failed, 1, 0},
        {"date on a numeric index of dates", "ndx-date", "ndx-date.ndx", 'D', kz::Outcome::Done, 0, 'D'},
        {"number on a numeric index of dates", "ndx-date", "ndx-date.ndx", 'N', kz::Outcome::Done, 0, 'N'},
        {"text on a numeric index", "ndx-date", "ndx-date.ndx", 'C', kz::Outcome::Done, 1, 'N'},
    };
    for (const auto& k : cases) {
        messages.clear();
        c.masterPath = kz::test::sharedFixture(std::string("xbase/dbd-xbase/") + k.table + ".dbf").string();
        c.index = MasterIndex{k.keyType, 10, k.path, std::nullopt};
        c.scope = Scope{};
        c.scope.lowRecord = 5;
        kz::CKzComposite model;
        kz::XbaseTables::attach(model);
        EXPECT_EQ(loadContentIntoModel(doc, model).outcome, k.outcome) << k.what;
        EXPECT_EQ(messages.size(), k.messages) << k.what;
        if (k.outcome != kz::Outcome::Done) {
            // Before the user is asked where it is: what is wrong, then the name.
            EXPECT_EQ(messages, std::vector<std::string>{"Cannot open index file (file may be in use): gone.ndx"});
            continue;
        }
        ASSERT_TRUE(model.source().hasIndex(0)) << k.what;
        EXPECT_EQ(c.index.keyType, k.opened) << k.what;
        EXPECT_EQ(model.scope.type, k.opened) << k.what;
        EXPECT_EQ(c.scope.lowRecord, k.messages ? 1u : 5u) << k.what;  // a discrepancy resets the scope
        if (k.messages) {
            EXPECT_EQ(messages[0], "Master index discrepancy");
        }
    }
}

TEST_F(ModelLoad, RelationLinkedByACalculationFollowsIt) {
    kz::test::writeFile(dir / "CUST.DBF", table());
    c.items.push_back(
        {CalculationItem{stored(4, kz::kFfNumeric | kz::kFfCalculation), 253, "KEY", "", "AMOUNT", std::nullopt}});
    RelatedTableItem rel;
    rel.table = 1;
    rel.linkType = kz::kFfNumeric | kz::kFfCalculation;
    rel.linkField = "KEY";
    rel.path = "CUST.DBF";
    rel.indexPath = "\xFF";
    rel.alias = "CUST";
    c.items.push_back({rel});
    kz::CKzComposite model;
    kz::XbaseTables::attach(model);
    ASSERT_EQ(loadContentIntoModel(doc, model).outcome, kz::Outcome::Done);
    storeModelIntoContent(doc, model);
    ASSERT_EQ(c.items.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<CalculationItem>(c.items[0].item));
    EXPECT_TRUE(std::holds_alternative<RelatedTableItem>(c.items[1].item));
    kz::CKzComposite again;
    kz::XbaseTables::attach(again);
    ASSERT_EQ(loadContentIntoModel(doc, again).outcome, kz::Outcome::Done);
    EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages.front());
    EXPECT_EQ(again.GetFieldEntry(again.Slot(1)->linkField)->name, "KEY");
}

TEST_F(ModelLoad, DamagedFieldNumbersDoNotSizeTheMap) {
    doc.content.items.push_back({DataFieldItem{stored(0x0FFFFFFE, 0), "NAME"}});
    kz::CKzComposite model;
    kz::XbaseTables::attach(model);
    const auto res = loadContentIntoModel(doc, model);
    EXPECT_EQ(res.outcome, kz::Outcome::Done);
    EXPECT_LT(res.storedToCurrent.size(), 1000u);
}

TEST_F(ModelLoad, TextFileWithoutItsReaderStaysAsRead) {
    kz::test::writeFile(dir / "LINES.TXT", "a\r\n");
    c.textFile = TextFileSource{(dir / "LINES.TXT").string(), "", {DataFieldItem{stored(20, 0), "LINE"}}};
    kz::CKzComposite model;
    kz::XbaseTables::attach(model);
    ASSERT_EQ(loadContentIntoModel(doc, model).outcome, kz::Outcome::Done);
    EXPECT_TRUE(messages.empty());
    storeModelIntoContent(doc, model);
    ASSERT_EQ(c.textFile->fields.size(), 1u);  // nothing lost on the save
}

// A total whose source did not come back cannot be evaluated: after the
// warning it is deleted, with a copy placed from it, and what named it or a
// later entry points where it should.
TEST_F(ModelLoad, TotalWhoseSourceIsGoneIsDeleted) {
    c.items.push_back({DataFieldItem{stored(1, kz::kFfNumeric), "AMOUNT"}});
    c.items.push_back({TotalItem{stored(2, kz::kFfNumeric), 40, 1, 255, 252, 0, "", "LOST", ""}});  // no field 40
    c.items.push_back({DuplicateItem{stored(3, kz::kFfNumeric), 2}});
    c.items.push_back({TotalItem{stored(4, kz::kFfNumeric), 1, 1, 255, 252, 0, "", "KEPT", ""}});
    c.items.push_back(
        {CalculationItem{stored(5, kz::kFfNumeric | kz::kFfCalculation), 253, "TWICE", "", "KEPT*2", std::nullopt}});
    c.sorts[0].field = 5;
    c.groups[0].field = 2;  // the lost total: the group goes with it

    kz::CKzComposite model;
    kz::XbaseTables::attach(model);
    const auto res = loadContentIntoModel(doc, model);
    ASSERT_EQ(res.outcome, kz::Outcome::Done);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("LOST"), std::string::npos) << messages[0];
    auto index = [&](const char* name) {
        for (std::size_t i = 0; i < model.fields.size(); ++i)
            if (model.fields[i]->name == name) return static_cast<int>(i);
        return -1;
    };
    EXPECT_EQ(index("LOST"), -1);
    for (const auto& f : model.fields) EXPECT_FALSE(f->isDuplicate()) << "the copy of the lost total stayed";
    const kz::FieldEntry* kept = model.GetFieldEntry(index("KEPT"));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->sourceIndex, index("AMOUNT"));
    EXPECT_FALSE(model.GetFieldEntry(index("TWICE"))->code.empty());
    EXPECT_EQ(doc.sortFields[0], index("TWICE"));
    EXPECT_EQ(doc.groups[0].field, -1);
    EXPECT_TRUE(doc.modified);
}

// /X: a placed field gone from its table is dropped without a word.
TEST_F(ModelLoad, QuietDataDropsGoneFieldsSilently) {
    c.items.push_back({DataFieldItem{stored(1, 0), "NAME"}});
    c.items.push_back({DataFieldItem{stored(2, 0), "GONE"}});
    doc.quietData = true;
    kz::CKzComposite model;
    kz::XbaseTables::attach(model);
    ASSERT_EQ(loadContentIntoModel(doc, model).outcome, kz::Outcome::Done);
    EXPECT_TRUE(messages.empty());
    doc.quietData = false;
    ASSERT_EQ(loadContentIntoModel(doc, model).outcome, kz::Outcome::Done);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("GONE"), std::string::npos);
}

// Pictures kept as files are found where they moved, as tables are, and in
// the picture folder; one found nowhere keeps its path.
TEST_F(ModelLoad, PicturesAreFoundWhereTheyMoved) {
    kz::test::writeFile(dir / "logo.bmp", "BM");
    std::filesystem::create_directories(dir / "images");
    kz::test::writeFile(dir / "images" / "Seal.BMP", "BM");
    doc.pictures.resize(3);
    doc.pictures[0].path = "C:\\OLD\\LOGO.BMP";
    doc.pictures[1].path = "C:\\OLD\\seal.bmp";
    doc.pictures[2].path = "C:\\OLD\\NONE.BMP";
    doc.imageDirectory = (dir / "images").string();
    kz::CKzComposite model;
    kz::XbaseTables::attach(model);
    ASSERT_EQ(loadContentIntoModel(doc, model).outcome, kz::Outcome::Done);
    EXPECT_EQ(doc.pictures[0].path, (dir / "logo.bmp").string());
    EXPECT_EQ(doc.pictures[1].path, (dir / "images" / "Seal.BMP").string());
    EXPECT_EQ(doc.pictures[2].path, "C:\\OLD\\NONE.BMP");
    // The one found nowhere is asked for; nobody pointed at it, so it keeps
    // its path.
    EXPECT_EQ(messages, std::vector<std::string>{"Cannot open picture file\nNONE.BMP"});

    // Pointed at, the picture takes the file chosen; Ignore asks no more.
    struct Chooser : FileLocator {
        std::vector<kz::LocateRequest> asked;
        std::string answer;
        std::optional<std::string> locate(const kz::LocateRequest& r) override {
            asked.push_back(r);
            return answer;
        }
    } chooser;
    chooser.answer = (dir / "logo.bmp").string();
    doc.fileLocator = &chooser;
    for (const int button : {int(kz::kIdOk), int(kz::kIdCancel)}) {
        recorder.answer = button;
        messages.clear();
        doc.pictures[2].path = "C:\\OLD\\NONE.BMP";
        kz::CKzComposite again;
        kz::XbaseTables::attach(again);
        ASSERT_EQ(loadContentIntoModel(doc, again).outcome, kz::Outcome::Done);
        EXPECT_EQ(messages.size(), 1u);
        EXPECT_EQ(doc.pictures[2].path, button == kz::kIdOk ? chooser.answer : "C:\\OLD\\NONE.BMP");
    }
    ASSERT_EQ(chooser.asked.size(), 1u);
    EXPECT_EQ(chooser.asked[0].kind, kz::LocateRequest::Picture);
    EXPECT_EQ(chooser.asked[0].initialDirectory, doc.imageDirectory);
    doc.fileLocator = &noFileLocator();
}

TEST_F(ModelLoad, SortAndGroupOnUnplacedFieldsSurviveSaveAndReopen) {
    // Only NAME is printed; the report sorts on AMOUNT and groups on DUE.
    c.items.push_back({DataFieldItem{stored(0, 0), "NAME"}});
    kz::CKzComposite model;
    kz::XbaseTables::attach(model);
    ASSERT_EQ(loadContentIntoModel(doc, model).outcome, kz::Outcome::Done);
    auto index = [](const kz::CKzComposite& m, const char* name) {
        for (std::size_t i = 0; i < m.fields.size(); ++i)
            if (m.fields[i]->name == name && !m.fields[i]->isDuplicate()) return static_cast<int>(i);
        return -1;
    };
    ASSERT_GE(index(model, "AMOUNT"), 0);
    ASSERT_GE(index(model, "DUE"), 0);
    doc.fieldPlacements.push_back(FieldPlacement{.field = index(model, "NAME"), .width = 20});
    doc.sortFields[0] = index(model, "AMOUNT");
    doc.sortDirections[0] = 1;
    doc.groups[0].field = index(model, "DUE");
    storeModelIntoContent(doc, model);

    // Through the file's record stream and into a fresh record model.
    const Bytes bytes = encodeReport(c, Encoding::Storage, nullptr);
    MemoryRecordSource src(bytes.data(), bytes.size());
    CKzDoc reopened;
    reopened.NewEmptyReport();
    ASSERT_EQ(decodeReport(src, Encoding::Storage, &reopened.content).status, DecodeStatus::Ok);
    int unplaced = 0;
    for (const auto& s : reopened.content.items)
        if (const auto* f = std::get_if<DataFieldItem>(&s.item))
            unplaced +=
                (f->name == "AMOUNT" || f->name == "DUE") && (f->entry.field.flags & 0x8000u) != 0  // stored inverted
                    ? 1
                    : 0;
    EXPECT_EQ(unplaced, 2);  // kept, and not put on the layout
    kz::CKzComposite model2;
    kz::XbaseTables::attach(model2);
    ASSERT_EQ(loadContentIntoModel(reopened, model2).outcome, kz::Outcome::Done);
    ASSERT_GE(reopened.sortFields[0], 0);
    ASSERT_GE(reopened.groups[0].field, 0);
    EXPECT_EQ(model2.GetFieldEntry(reopened.sortFields[0])->name, "AMOUNT");
    EXPECT_EQ(reopened.sortDirections[0], 1);
    EXPECT_EQ(model2.GetFieldEntry(reopened.groups[0].field)->name, "DUE");
    EXPECT_TRUE(messages.empty());

    // A field neither placed nor named is still left out.
    doc.groups[0].field = -1;
    storeModelIntoContent(doc, model);
    int stored = 0;
    for (const auto& s : c.items) stored += std::holds_alternative<DataFieldItem>(s.item) ? 1 : 0;
    EXPECT_EQ(stored, 2);
}

// A query on a field the layout does not print: the field is kept with the
// report, and the reopened query still compares it.
TEST_F(ModelLoad, AQueryOnAnUnplacedFieldSurvivesSaveAndReopen) {
    c.items.push_back({DataFieldItem{stored(0, 0), "NAME"}});
    kz::CKzComposite model;
    kz::XbaseTables::attach(model);
    ASSERT_EQ(loadContentIntoModel(doc, model).outcome, kz::Outcome::Done);
    auto index = [](const kz::CKzComposite& m, const char* name) {
        for (std::size_t i = 0; i < m.fields.size(); ++i)
            if (m.fields[i]->name == name && !m.fields[i]->isDuplicate()) return static_cast<int>(i);
        return -1;
    };
    ASSERT_GE(index(model, "AMOUNT"), 0);
    doc.fieldPlacements.push_back(FieldPlacement{.field = index(model, "NAME"), .width = 20});
    kz::expr::QueryEnvironment env;
    std::vector<kz::expr::QueryLine> lines(1);
    lines[0].fieldId = index(model, "AMOUNT");
    lines[0].op = kz::expr::kQueryGreater;
    lines[0].valueText = "20";
    kz::expr::QueryStatus status{};
    int line = 0;
    ASSERT_TRUE(kz::expr::ValidateQuery(model, env, lines, status, line));
    kz::expr::QueryEncodeError error{};
    bool changed = false;
    ASSERT_TRUE(kz::expr::EncodeQuery(model, env, lines, error, changed));
    storeModelIntoContent(doc, model);

    const Bytes bytes = encodeReport(c, Encoding::Storage, nullptr);
    MemoryRecordSource src(bytes.data(), bytes.size());
    CKzDoc reopened;
    reopened.NewEmptyReport();
    ASSERT_EQ(decodeReport(src, Encoding::Storage, &reopened.content).status, DecodeStatus::Ok);
    kz::CKzComposite model2;
    kz::XbaseTables::attach(model2);
    ASSERT_EQ(loadContentIntoModel(reopened, model2).outcome, kz::Outcome::Done);
    EXPECT_TRUE(messages.empty()) << messages.front();  // no "edit the query" warning
    std::vector<std::string> compared;
    kz::VisitQueryFields(model2.query.code.bytes(), [&](std::int32_t id) {
        if (const kz::FieldEntry* e = model2.GetFieldEntry(id)) compared.push_back(e->name);
    });
    EXPECT_EQ(compared, std::vector<std::string>{"AMOUNT"});
}

// A total condition of any result type (a text, a number, a date as well as
// a logical) is saved with the type it has, so the reopened report takes it
// without asking for it to be edited.
TEST_F(ModelLoad, TotalConditionsOfEveryTypeSurviveSaveAndReopen) {
    c.items.push_back({DataFieldItem{stored(0, 0), "NAME"}});
    c.items.push_back({DataFieldItem{stored(1, kz::kFfNumeric), "AMOUNT"}});
    const char* conditions[][2] = {
        {"TEXT", "IIF(AMOUNT>5,\"yes\",\"  \")"}, {"NUMBER", "AMOUNT-5"}, {"DATE", "DUE"}, {"LOGIC", "AMOUNT>5"}};
    std::uint32_t number = 10;
    for (const auto& [name, condition] : conditions)
        c.items.push_back({TotalItem{stored(number++, kz::kFfNumeric), 1, 1, 255, 252, 0, condition, name, ""}});
    kz::CKzComposite model;
    kz::XbaseTables::attach(model);
    ASSERT_EQ(loadContentIntoModel(doc, model).outcome, kz::Outcome::Done);
    ASSERT_TRUE(messages.empty()) << messages.front();
    storeModelIntoContent(doc, model);

    const Bytes bytes = encodeReport(c, Encoding::Storage, nullptr);
    MemoryRecordSource src(bytes.data(), bytes.size());
    CKzDoc reopened;
    reopened.NewEmptyReport();
    ASSERT_EQ(decodeReport(src, Encoding::Storage, &reopened.content).status, DecodeStatus::Ok);
    kz::CKzComposite model2;
    kz::XbaseTables::attach(model2);
    ASSERT_EQ(loadContentIntoModel(reopened, model2).outcome, kz::Outcome::Done);
    EXPECT_TRUE(messages.empty()) << messages.front();
    int compiled = 0;
    for (const auto& f : model2.fields) compiled += f->isTotal() && !f->totalCondCode.empty() ? 1 : 0;
    EXPECT_EQ(compiled, 4);
}
