// The report dictionary applied to tables opened through the xBase engine:
// dictionary tables and compound indexes written for the test, the fields
// it describes, hides and formats, the calculations it adds or leaves out,
// each error shown once, and the alias it gives a table file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "expr/definitions/report_dictionary.h"
#include "model/master_request.h"
#include "model/model_strings.h"
#include "platform/strings/message_text.h"
#include "tests/model/model_test_support.h"
#include "tests/xbase/cdx_builder.h"

namespace kz {
namespace {

using test::CdxBuilder;
using test::CdxTagSpec;
using test::DbfBuilder;

std::string le32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}
std::string pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

// One record of the field dictionary.
struct Entry {
    std::string table{}, field{}, comment{};
    std::string formula{};  // empty: none
    std::string hide{}, filterHide{}, type{}, size{}, decimals{}, form{}, align{};
    bool deleted = false;
    std::string extended = "T";
};

// The field dictionary (FoxPro table, FPT memo, CDX with "dictfld" and
// "dictcalc") for the owner "bob"; columns OWNER 4, TABLE_NAME 12,
// FIELD_NAME 11, DATASRC 2.
void writeDictionary(const std::filesystem::path& dir, const std::vector<Entry>& entries, int fieldKeyLength = 29,
                     bool withComment = true) {
    DbfBuilder b;
    b.version = 0xF5;
    b.fields = {{"TABLE_NAME", 'C', 12}, {"FIELD_NAME", 'C', 11}, {"OWNER", 'C', 4},     {"DATASRC", 'C', 2},
                {"COMMENT", 'C', 30},    {"FORMULA", 'M', 4},     {"EXTENDED", 'L', 1},  {"FIELD_HIDE", 'C', 1},
                {"FILTR_HIDE", 'C', 1},  {"FLD_TYPE", 'C', 1},    {"SIZE_DISP", 'C', 4}, {"DEC_DISP", 'C', 2},
                {"FORM_DISP", 'C', 1},   {"ALIGN_DISP", 'C', 1},  {"SECURITY", 'C', 4}};
    if (!withComment) b.fields[4].name = "REMARK";
    std::string fpt(512, '\0');
    fpt[7] = 64;
    CdxTagSpec fields{"DICTFLD", "OWNER+TABLE_NAME+FIELD_NAME+DATASRC", fieldKeyLength, {}};
    CdxTagSpec calcs{"DICTCALC", "'C'+OWNER+TABLE_NAME+DATASRC", 19 + 11, {}};
    std::uint32_t recno = 0;
    for (const Entry& e : entries) {
        ++recno;
        std::uint32_t block = 0;
        if (!e.formula.empty()) {
            block = static_cast<std::uint32_t>(fpt.size() / 64);
            std::string memo(8, '\0');
            memo[3] = 1;
            for (int i = 0; i < 4; ++i)
                memo[static_cast<std::size_t>(4 + i)] = static_cast<char>((e.formula.size() >> (24 - 8 * i)) & 0xFF);
            memo += e.formula;
            memo.resize((memo.size() + 63) / 64 * 64, '\0');
            fpt += memo;
        }
        b.records.push_back(b.record({e.table, e.field, "bob", "", e.comment, le32(block), e.extended, e.hide,
                                      e.filterHide, e.type, e.size, e.decimals, e.form, e.align, "7"},
                                     e.deleted));
        const std::string table = pad(e.table, 12), field = pad(e.field, 11);
        if (e.formula.empty())
            fields.keys.emplace_back("bob " + table + field + "  ", recno);
        else
            calcs.keys.emplace_back("Cbob " + table + "  " + field, recno);
    }
    test::writeFile(dir / "DICTFLD.DBF", b.bytes());
    test::writeFile(dir / "DICTFLD.FPT", fpt);
    test::writeFile(dir / "DICTFLD.CDX", CdxBuilder().bytes({fields, calcs}));
}

struct ReportDictionaryUse : ::testing::Test {
    test::TableModel t;
    ReportDictionarySettings settings;
    std::unique_ptr<ReportDictionary> dictionary;

    void SetUp() override {
        settings.folder = t.dir.path().string() + "/";
        settings.fieldTable = (t.dir / "DICTFLD.DBF").string();
        settings.fieldIndex = (t.dir / "DICTFLD.CDX").string();
        settings.userName = "bob";
        settings.ansiData = true;
        use(settings);
    }
    void use(const ReportDictionarySettings& s) {
        dictionary = std::make_unique<ReportDictionary>(s);
        t.model.dictionary = dictionary.get();
    }
    // ORDERS.DBF, its first field the one the dictionary hides.
    int openOrders(const char* file = "orders.dbf") {
        return t.open(file, test::table({{"SECRET", 'C', 5}, {"QTY", 'N', 5}, {"PRICE", 'N', 8, 2}, {"NOTE", 'C', 9}},
                                        {{"x", "2", "1.50", "n"}}));
    }
};

const std::vector<Entry> kOrdersDictionary = {
    {"ORDERS.DBF", "SECRET", "Hidden", "", "Y"},
    {"ORDERS.DBF", "QTY", "Quantity", "", "", "Y", "N", "8", "1", "C", "R"},
    {"ORDERS.DBF", "PRICE", "Old price", "", "", "", "", "", "", "", "", true},
    {"ORDERS.DBF", "PRICE", "Unit price", "", "", "", "", "", "", "", "", false, "F"},
    // The first uses the second: both compile once both are there.
    {"ORDERS.DBF", "DOUBLED", "Twice the total", "LINE * 2", "", "", "N", "12", "0", "", "C"},
    {"ORDERS.DBF", "LINE", "Line total", "QTY *\r\n PRICE"},
    {"ORDERS.DBF", "CONSTANT", "Uses no field", "1 + 2"},
    {"", "WIDE", "Report-wide", "3 * 4"},
    {"", "WIDEBAD", "Uses a field", "QTY + 1"},
};

TEST_F(ReportDictionaryUse, FieldsTakeTheirEntriesAndHiddenFieldsGo) {
    writeDictionary(t.dir.path(), kOrdersDictionary);
    ASSERT_EQ(openOrders(), 0);
    EXPECT_TRUE(t.host.boxes.empty());
    EXPECT_EQ(t.index("SECRET"), -1);
    // The table's first entry moved past the hidden field.
    ASSERT_NE(t.model.fieldList(), nullptr);
    EXPECT_EQ(t.model.fieldList()->name, "QTY");

    FieldEntry* qty = t.entry("QTY");
    ASSERT_NE(qty, nullptr);
    EXPECT_EQ(qty->description, "Quantity");
    EXPECT_EQ(qty->dictExtended, 1);
    EXPECT_EQ(qty->securityLevel, 7);
    EXPECT_EQ(qty->optionFlags & 0x2, 0x2u);
    EXPECT_EQ(qty->dictDisplayWidth, 8);
    EXPECT_EQ(qty->dictDecimals, 2);
    EXPECT_EQ(qty->dictAlignment, 'R');
    EXPECT_EQ(qty->dictPicture & 0xF, 7u);
    // A deleted record is passed over for the next one of the same key.
    EXPECT_EQ(t.entry("PRICE")->description, "Unit price");
    EXPECT_EQ(t.entry("PRICE")->dictExtended, 0);
    // No record: extended, level 0, no description.
    FieldEntry* note = t.entry("NOTE");
    EXPECT_EQ(note->description, "");
    EXPECT_EQ(note->dictExtended, 1);
    EXPECT_EQ(note->securityLevel, 0);
}

TEST_F(ReportDictionaryUse, CalculationsAreAddedWhenTheirTableBindingIsRight) {
    writeDictionary(t.dir.path(), kOrdersDictionary);
    ASSERT_EQ(openOrders(), 0);
    for (const char* name : {"DOUBLED", "LINE", "WIDE"}) {
        FieldEntry* e = t.entry(name);
        ASSERT_NE(e, nullptr) << name;
        EXPECT_FALSE(e->code.empty()) << name;
        EXPECT_EQ(e->optionFlags & 0x1, 0x1u) << name;
        EXPECT_EQ(e->fieldFlags & kFfCalculation, kFfCalculation) << name;
    }
    EXPECT_EQ(t.entry("LINE")->tableSlot, 0);
    EXPECT_EQ(t.entry("LINE")->description, "Line total");
    // The formula's line ends went; its names took the table's alias.
    std::string text = t.entry("LINE")->exprText;
    text.erase(text.find_last_not_of(' ') + 1);
    EXPECT_EQ(text, "orders->QTY * orders->PRICE");
    EXPECT_EQ(t.entry("DOUBLED")->displayWidth, 12);
    EXPECT_EQ(t.entry("DOUBLED")->decimals, 0);
    EXPECT_EQ(t.entry("WIDE")->tableSlot, kClassReport);
    // A table calculation using no field, a report-wide one using a field.
    EXPECT_EQ(t.index("CONSTANT"), -1);
    EXPECT_EQ(t.index("WIDEBAD"), -1);
}

// The descriptions share the texts the dictionary read for the table: they
// stay when the dictionary and all it kept are gone.
TEST_F(ReportDictionaryUse, DescriptionsOutliveTheDictionaryThatReadThem) {
    writeDictionary(t.dir.path(), kOrdersDictionary);
    ASSERT_EQ(openOrders(), 0);
    t.model.dictionary = &noReportDictionary();
    dictionary.reset();
    EXPECT_EQ(t.entry("QTY")->description, "Quantity");
    EXPECT_EQ(t.entry("PRICE")->description, "Unit price");
    EXPECT_EQ(t.entry("LINE")->description, "Line total");
    EXPECT_EQ(t.entry("WIDE")->description, "Report-wide");
}

TEST_F(ReportDictionaryUse, FileNamesMatchInUpperCaseAndARelatedTableLoadsItsOwnOnly) {
    std::vector<Entry> entries = kOrdersDictionary;
    entries.push_back({"ITEMS.DBF", "CODE", "Item code"});
    writeDictionary(t.dir.path(), entries);
    ASSERT_EQ(openOrders("Orders.Dbf"), 0);
    EXPECT_EQ(t.entry("QTY")->description, "Quantity");
    EXPECT_EQ(t.open("items.dbf", test::table({{"CODE", 'C', 4}})), 1);
    EXPECT_EQ(t.entry("CODE")->description, "Item code");
    // The report-wide calculation came once, with the master table.
    int wide = 0;
    for (const auto& e : t.model.fields) wide += e->name == "WIDE";
    EXPECT_EQ(wide, 1);
}

TEST_F(ReportDictionaryUse, AMasterTableReplacedByAnotherFileKeepsOneEntryPerCalculation) {
    // The new file brings the dictionary's calculations again: each takes
    // the place of the old table's one of the same name, none is doubled,
    // and the report-wide ones are not loaded a second time.
    writeDictionary(t.dir.path(), kOrdersDictionary);
    ASSERT_EQ(openOrders(), 0);
    std::filesystem::create_directories(t.dir / "copy");
    test::writeFile(t.dir / "copy" / "orders.dbf",
                    test::table({{"SECRET", 'C', 5}, {"QTY", 'N', 5}, {"PRICE", 'N', 8, 2}, {"NOTE", 'C', 9}},
                                {{"y", "3", "2.50", "m"}})
                        .bytes());
    MasterTableRequest m;
    t.model.GetMasterTableSettings(m);
    m.tablePath = (t.dir / "copy" / "orders.dbf").string();
    ASSERT_EQ(t.model.CheckMasterTableChange(m), EngineError::Ok);
    t.model.ApplyMasterTableChange(m);
    for (const char* name : {"DOUBLED", "LINE", "WIDE", "QTY"}) {
        int n = 0;
        for (const auto& e : t.model.fields) n += e->name == name && !e->isDuplicate();
        EXPECT_EQ(n, 1) << name;
    }
}

TEST_F(ReportDictionaryUse, DictionaryFilesStoredInAnotherCaseAreFound) {
    writeDictionary(t.dir.path(), kOrdersDictionary);
    // Settled, so the second open goes by what the first read.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    for (const char* f : {"DICTFLD.DBF", "DICTFLD.FPT", "DICTFLD.CDX"})
        std::filesystem::last_write_time(t.dir / f, old);
    ReportDictionarySettings lower = settings;
    lower.fieldTable = (t.dir / "dictfld.dbf").string();
    lower.fieldIndex = (t.dir / "dictfld.cdx").string();
    use(lower);
    ASSERT_EQ(openOrders(), 0);
    EXPECT_EQ(t.entry("QTY")->description, "Quantity");
    EXPECT_EQ(t.open("ORDERS.DBF", test::table({{"QTY", 'N', 5}})), 1);
    EXPECT_EQ(t.model.fields.back()->description, "Quantity");
    EXPECT_TRUE(t.host.boxes.empty());
}

TEST_F(ReportDictionaryUse, SwitchedOffOrViewerReadsLess) {
    writeDictionary(t.dir.path(), kOrdersDictionary);
    ReportDictionarySettings off = settings;
    off.enabled = false;
    use(off);
    ASSERT_EQ(openOrders(), 0);
    EXPECT_GE(t.index("SECRET"), 0);
    EXPECT_EQ(t.entry("QTY")->description, "");
    EXPECT_EQ(t.index("LINE"), -1);

    test::TableModel viewerModel;
    ReportDictionarySettings viewer = settings;
    viewer.viewer = true;
    ReportDictionary viewerDictionary(viewer);
    viewerModel.model.dictionary = &viewerDictionary;
    // A run that shows no query dialog reads nothing.
    EXPECT_FALSE(viewerDictionary.reading());
    viewerDictionary.enableForRun(true);
    test::writeFile(viewerModel.dir / "ORDERS.DBF", test::table({{"QTY", 'N', 5}}).bytes());
    std::string path = (viewerModel.dir / "ORDERS.DBF").string();
    int slot = -1;
    ASSERT_EQ(viewerModel.tables.mfopen(path, slot, true, "ORDERS"), EngineError::Ok);
    FieldEntry* qty = viewerModel.entry("QTY");
    EXPECT_EQ(qty->description, "Quantity");
    EXPECT_EQ(qty->optionFlags & 0x2, 0x2u);
    EXPECT_EQ(qty->dictDisplayWidth, 0);
    EXPECT_EQ(qty->dictAlignment, 0);
}

TEST_F(ReportDictionaryUse, EachErrorIsShownOncePerRunAndTheTableStillOpens) {
    struct Case {
        const char* name;
        void (*prepare)(const std::filesystem::path&);
        std::string box;  // empty: none
    } cases[] = {
        {"no COMMENT column", [](const std::filesystem::path& d) { writeDictionary(d, kOrdersDictionary, 29, false); },
         messageText(kStrDictFormat)},
        {"index of another key length",
         [](const std::filesystem::path& d) { writeDictionary(d, kOrdersDictionary, 30); }, ""},
        {"index without the tag",
         [](const std::filesystem::path& d) {
             writeDictionary(d, kOrdersDictionary);
             test::writeFile(d / "DICTFLD.CDX", CdxBuilder().bytes({{"OTHER", "X", 29, {}}}));
         },
         "index"},
        {"damaged header",
         [](const std::filesystem::path& d) {
             writeDictionary(d, kOrdersDictionary);
             test::writeFile(d / "DICTFLD.DBF", std::string(20, '\xF5'));
         },
         messageText(kStrDictRead)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TableModel m;
        ReportDictionarySettings s = settings;
        s.fieldTable = (m.dir / "DICTFLD.DBF").string();
        s.fieldIndex = (m.dir / "DICTFLD.CDX").string();
        ReportDictionary d(s);
        m.model.dictionary = &d;
        c.prepare(m.dir.path());
        EXPECT_EQ(m.open("ORDERS.DBF", test::table({{"SECRET", 'C', 5}, {"QTY", 'N', 5}})), 0);
        EXPECT_EQ(m.open("ITEMS.DBF", test::table({{"CODE", 'C', 4}})), 1);
        // Nothing of the dictionary was applied.
        EXPECT_GE(m.index("SECRET"), 0);
        EXPECT_EQ(m.entry("QTY")->description, "");
        if (c.box.empty()) {
            EXPECT_TRUE(m.host.boxes.empty());
        } else {
            ASSERT_EQ(m.host.boxes.size(), 1u);
            if (c.box == "index")
                EXPECT_EQ(m.host.boxes[0], messageText(kStrDictIndex, {std::string_view(s.fieldIndex)}));
            else
                EXPECT_EQ(m.host.boxes[0], c.box);
            EXPECT_TRUE(d.errorOccurred());
        }
    }
}

// What a table open read is kept for the next open only while the files
// stay as they were: a dictionary rewritten (even at the same size and
// modification time), removed, or an alias table made later is read again.
TEST_F(ReportDictionaryUse, AChangedDictionaryIsReadAgain) {
    // Files modified an hour ago have settled: what is read from them is
    // kept. Each change below keeps that one time.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    const auto settle = [&] {
        for (const char* f : {"DICTFLD.DBF", "DICTFLD.FPT", "DICTFLD.CDX", "DICTTABL.DBF", "DICTTABL.CDX"})
            if (std::filesystem::exists(t.dir / f)) std::filesystem::last_write_time(t.dir / f, old);
        std::filesystem::last_write_time(t.dir.path(), old);
    };
    std::vector<Entry> entries = kOrdersDictionary;
    writeDictionary(t.dir.path(), entries);
    ASSERT_EQ(openOrders(), 0);
    settle();
    EXPECT_EQ(t.entry("QTY")->description, "Quantity");

    const auto reopen = [&](const char* field) {
        test::TableModel m;
        m.model.dictionary = dictionary.get();
        std::string path = (t.dir / "orders.dbf").string();
        int slot = -1;
        EXPECT_EQ(m.tables.mfopen(path, slot, true, "ORDERS"), EngineError::Ok);
        FieldEntry* e = m.entry(field);
        return e ? e->description.str() : std::string("(gone)");
    };
    EXPECT_EQ(reopen("QTY"), "Quantity");
    EXPECT_EQ(reopen("QTY"), "Quantity");
    entries[1].comment = "Pieces  ";  // the same record size
    writeDictionary(t.dir.path(), entries);
    settle();
    EXPECT_EQ(reopen("QTY"), "Pieces");
    std::filesystem::remove(t.dir / "DICTFLD.DBF");
    EXPECT_EQ(reopen("QTY"), "");
    EXPECT_EQ(reopen("SECRET"), "");

    settle();
    EXPECT_EQ(dictionary->lookupTableAlias("ORDERS.DBF"), std::nullopt);
    DbfBuilder b;
    b.fields = {{"TABLE_NAME", 'C', 12}, {"OWNER", 'C', 4}, {"DATASRC", 'C', 2}, {"TABL_ALIAS", 'C', 10}};
    b.records.push_back(b.record({"ORDERS.DBF", "bob", "", "ORD"}));
    test::writeFile(t.dir / "DICTTABL.DBF", b.bytes());
    test::writeFile(t.dir / "DICTTABL.CDX",
                    CdxBuilder().bytes({{"TBLSRC", "TABLE_NAME+OWNER+DATASRC", 18, {{"ORDERS.DBF  bob   ", 1}}}}));
    settle();
    EXPECT_EQ(dictionary->lookupTableAlias("ORDERS.DBF"), "ORD");
    b.records[0] = b.record({"ORDERS.DBF", "bob", "", "SAL"});
    test::writeFile(t.dir / "DICTTABL.DBF", b.bytes());
    settle();
    EXPECT_EQ(dictionary->lookupTableAlias("ORDERS.DBF"), "SAL");
}

TEST_F(ReportDictionaryUse, AMemoFileThatAppearsLaterIsReadWithTheTablesStillToRead) {
    // The dictionary read first without its memo file; the memo file comes
    // back; the next table opened is one not read yet, so the files are
    // opened again and everything kept before is forgotten.
    std::vector<Entry> entries = kOrdersDictionary;
    entries.push_back({"ITEMS.DBF", "CODE", "Item code"});
    writeDictionary(t.dir.path(), entries);
    std::filesystem::rename(t.dir / "DICTFLD.FPT", t.dir / "SAVED.FPT");
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    for (const char* f : {"DICTFLD.DBF", "DICTFLD.CDX"}) std::filesystem::last_write_time(t.dir / f, old);
    ASSERT_EQ(openOrders(), 0);
    EXPECT_EQ(t.entry("QTY")->description, "Quantity");
    EXPECT_EQ(t.index("LINE"), -1);  // no memo, no formula
    std::filesystem::rename(t.dir / "SAVED.FPT", t.dir / "DICTFLD.FPT");
    std::filesystem::last_write_time(t.dir / "DICTFLD.FPT", old);
    EXPECT_EQ(t.open("items.dbf", test::table({{"CODE", 'C', 4}})), 1);
    EXPECT_EQ(t.entry("CODE")->description, "Item code");
}

TEST_F(ReportDictionaryUse, AReportWithoutAMasterTableLoadsTheReportWideCalculations) {
    writeDictionary(t.dir.path(), kOrdersDictionary);
    dictionary->reload(t.model);
    ASSERT_NE(t.entry("WIDE"), nullptr);
    EXPECT_EQ(t.entry("WIDE")->tableSlot, kClassReport);
    EXPECT_EQ(t.entry("WIDE")->description, "Report-wide");
    EXPECT_EQ(t.index("WIDEBAD"), -1);
    EXPECT_EQ(t.index("LINE"), -1);
}

TEST_F(ReportDictionaryUse, NoDictionaryInstalledOpensQuietly) {
    ASSERT_EQ(openOrders(), 0);
    EXPECT_TRUE(t.host.boxes.empty());
    EXPECT_GE(t.index("SECRET"), 0);
}

TEST_F(ReportDictionaryUse, TheAliasTableNamesTheMasterTable) {
    writeDictionary(t.dir.path(), {});
    DbfBuilder b;
    b.fields = {{"TABLE_NAME", 'C', 12}, {"OWNER", 'C', 4}, {"DATASRC", 'C', 2}, {"TABL_ALIAS", 'C', 10}};
    b.records.push_back(b.record({"ORDERS.DBF", "bob", "", "OLDALIAS"}, true));
    b.records.push_back(b.record({"ORDERS.DBF", "bob", "", "ORD SALES"}));
    b.records.push_back(b.record({"ORDERS.DBF", "ann", "", "ANNS"}));
    test::writeFile(t.dir / "dicttabl.dbf", b.bytes());
    CdxTagSpec tag{"TBLSRC", "TABLE_NAME+OWNER+DATASRC", 18, {}};
    tag.keys = {{"ORDERS.DBF  bob   ", 1}, {"ORDERS.DBF  bob   ", 2}, {"ORDERS.DBF  ann   ", 3}};
    test::writeFile(t.dir / "dicttabl.cdx", CdxBuilder().bytes({tag}));

    // Opened under a lower-case name; the deleted record is passed over and
    // the alias ends at its first blank.
    EXPECT_EQ(dictionary->lookupTableAlias("orders.dbf"), "ORD");
    ASSERT_EQ(openOrders(), 0);
    EXPECT_EQ(t.model.Slot(0)->alias, "ORD");
    EXPECT_EQ(dictionary->lookupTableAlias("ITEMS.DBF"), std::nullopt);

    // A key length that does not fit the columns, or no index: no alias, no message.
    tag.keyLength = 20;
    test::writeFile(t.dir / "dicttabl.cdx", CdxBuilder().bytes({tag}));
    EXPECT_EQ(dictionary->lookupTableAlias("ORDERS.DBF"), std::nullopt);
    std::filesystem::remove(t.dir / "dicttabl.cdx");
    EXPECT_EQ(dictionary->lookupTableAlias("ORDERS.DBF"), std::nullopt);
    EXPECT_TRUE(t.host.boxes.empty());
}

// The alias table and its index are found whatever the case of their
// names: the name as given first, else the first in name order of those
// that differ only in case. An index that cannot serve (a key length that
// does not fit) gives no alias, so each case shows which index was taken.
TEST_F(ReportDictionaryUse, AliasTableFilesFoundWhateverTheCaseOfTheirNames) {
    DbfBuilder b;
    b.fields = {{"TABLE_NAME", 'C', 12}, {"OWNER", 'C', 4}, {"DATASRC", 'C', 2}, {"TABL_ALIAS", 'C', 10}};
    b.records.push_back(b.record({"ORDERS.DBF", "bob", "", "ORD"}));
    const std::string good =
        CdxBuilder().bytes({{"TBLSRC", "TABLE_NAME+OWNER+DATASRC", 18, {{"ORDERS.DBF  bob   ", 1}}}});
    const std::string bad =
        CdxBuilder().bytes({{"TBLSRC", "TABLE_NAME+OWNER+DATASRC", 20, {{"ORDERS.DBF  bob   ", 1}}}});
    struct Case {
        const char* table;
        std::vector<std::pair<const char*, bool>> indexes;  // name, usable
        bool found;
    };
    const Case cases[] = {
        {"dicttabl.dbf", {{"DICTTABL.CDX", true}}, true},
        {"DICTTABL.DBF", {{"DICTTABL.CDX", true}}, true},
        {"DICTTABL.DBF", {{"dicttabl.cdx", true}, {"DICTTABL.CDX", false}}, true},
        {"DICTTABL.DBF", {{"dicttabl.cdx", false}, {"DICTTABL.CDX", true}}, false},
        {"Dicttabl.dbf", {{"dICTTABL.CDX", false}, {"Dicttabl.cdx", true}}, true},
        {"Dicttabl.dbf", {{"DICTTABL.CDX", false}, {"Dicttabl.cdx", true}}, false},
        {"DICTTABL.DBF", {}, false},
    };
    for (const Case& c : cases) {
        const test::TempDir folder;
        ReportDictionarySettings s = settings;
        s.folder = folder.path().string() + "/";
        use(s);
        test::writeFile(folder / c.table, b.bytes());
        for (const auto& [name, usable] : c.indexes) test::writeFile(folder / name, usable ? good : bad);
        EXPECT_EQ(dictionary->lookupTableAlias("ORDERS.DBF").has_value(), c.found) << c.table;
    }
}

TEST(DictionaryLookUp, EveryNameFindsItsFirstRecordAndNoOther) {
    // Lengths around the hash's word steps; names alike but for one byte
    // at their start, end or (past 16 characters) middle; one name twice.
    const std::vector<std::string> names = {"A",
                                            "AB",
                                            "ABC",
                                            "ABCD",
                                            "ABCDEFG",
                                            "ABCDEFGH",
                                            "ABCDEFGHI",
                                            "ABCDEFGHIJK",
                                            "ABCDEFGHIJX",
                                            "XBCDEFGHIJK",
                                            "ABCDEFGHIJKLMNOPQRSTU",
                                            "ABCDEFGHIJZLMNOPQRSTU",
                                            "AB"};
    DictionaryTableEntries entries;
    entries.fields.resize(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        entries.fields[i].name = names[i];
        entries.fields[i].hash = DictionaryNameHash(names[i]);
        entries.fields[i].record.security = static_cast<std::int32_t>(i);
    }
    entries.indexFields();
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        const DictionaryRecord* r = entries.field(names[i]);
        ASSERT_NE(r, nullptr) << names[i];
        EXPECT_EQ(r->security, static_cast<std::int32_t>(i)) << names[i];
    }
    for (const char* absent : {"", "B", "ABCDEF", "ABCDEFGHIJ", "ABCDEFGHIJKLMNOPQRST"})
        EXPECT_EQ(entries.field(absent), nullptr) << absent;
}

}  // namespace
}  // namespace kz
