/*
 * Tests reading a text report definition into a document and a record model. Each test writes a
 * script into a temporary directory, reads it through the fixture, and checks three places: the
 * document (band lines, settings, texts, sort and group levels), the model (the fields the script
 * added) and the ScriptResult (placements and values kept outside the document). The fixture first
 * opens an empty ORDERS.DBF, because the scripts name its fields. Messages are collected, so a
 * refused line is checked by its exact text.
 */
#include <gtest/gtest.h>

#include "platform/dialogs/message_sink.h"
#include "document/kz_doc.h"
#include "document/report_script.h"
#include "expr/definitions/field_dictionary.h"
#include "expr/definitions/text_file_reader.h"
#include "model/composite.h"
#include "tests/support/test_support.h"
#include "model/field_entry.h"
#include "xbase/xbase_tables.h"

using kz::CKzDoc;

using namespace kz::doc;

namespace {

// A dBASE III table without records: NAME C20, AMOUNT N10.2, PAID L1, DUE D8, QTY N5.
std::string ordersTable() {
    // Only what a field descriptor needs: len is the bytes the field takes in a record, dec its
    // decimals.
    struct F {
        const char* name;
        char type;
        int len, dec;
    };
    const F fields[] = {
        {"NAME", 'C', 20, 0}, {"AMOUNT", 'N', 10, 2}, {"PAID", 'L', 1, 0}, {"DUE", 'D', 8, 0}, {"QTY", 'N', 5, 0}};
    const int n = 5;
    // Everything not set below stays zero, including the record count in bytes 4 to 7, which is
    // what makes the table empty.
    std::string b(32, '\0');
    b[0] = 0x03;
    // Bytes 1 to 3 are the last update: years since 1900, month, day.
    b[1] = 126;
    b[2] = 1;
    b[3] = 1;
    // The 32-byte header, 32 bytes for each field and the one terminator byte: 32 + 160 + 1 = 193.
    const int headerLen = 32 + 32 * n + 1;
    // Starts at 1 for the deletion mark ahead of the fields, so the record is 1 + 20 + 10 + 1 + 8
    // + 5 = 45 bytes.
    int recordLen = 1;
    for (const auto& f : fields) recordLen += f.len;
    // Lengths are stored low byte first. The record length of 45 fits in byte 10, so its high byte
    // in 11 stays zero; a record over 255 bytes would need that one too.
    b[8] = static_cast<char>(headerLen & 0xFF);
    b[9] = static_cast<char>(headerLen >> 8);
    b[10] = static_cast<char>(recordLen);
    for (const auto& f : fields) {
        // A descriptor holds the name in its first 11 bytes, padded with zeros, so a name may have
        // at most 10 characters; the type is at 11, the length at 16 and the decimals at 17.
        std::string d(32, '\0');
        std::copy(f.name, f.name + std::strlen(f.name), d.begin());
        d[11] = f.type;
        d[16] = static_cast<char>(f.len);
        d[17] = static_cast<char>(f.dec);
        b += d;
    }
    // Ends the descriptors; it is the last byte counted in headerLen. The end-of-file mark after
    // it stands where records would begin.
    b += '\x0D';
    b += '\x1A';
    return b;
}

// Members are built in the order declared, so model must stay ahead of tables, which is attached
// to it.
struct ScriptFixture : ::testing::Test {
    kz::test::TempDir dir;
    kz::CKzComposite model;
    kz::XbaseTables& tables = kz::XbaseTables::attach(model);
    CKzDoc doc;
    std::vector<std::string> messages;
    kz::MessageHandler old;

    void SetUp() override {
        // The handler captures the fixture and answers OK, so no dialog waits for a user. TearDown
        // must put the old one back, or a later message would reach a destroyed fixture.
        old = kz::setMessageHandler([this](int, std::string_view t) {
            messages.emplace_back(t);
            return kz::kIdOk;
        });
        kz::test::writeFile(dir / "ORDERS.DBF", ordersTable());
        std::string path = (dir / "ORDERS.DBF").string();
        int slot = -1;
        // A failure here skips the test body, but TearDown still runs and restores the handler.
        ASSERT_EQ(model.source().openTable(path, slot, true, nullptr), kz::EngineError::Ok);
        doc.NewEmptyReport();
    }
    void TearDown() override { kz::setMessageHandler(old); }

    // Goes through a real file, overwritten by each call, with a new host over the same document
    // and model. What an earlier call left in those two is still there unless the test renews it.
    kz::Outcome read(const std::string& text, ScriptResult* res) {
        kz::test::writeFile(dir / "kzscript.spt", text);
        ModelScriptHost host(doc, model);
        return ReadReportScript(doc, dir / "kzscript.spt", host, res);
    }
    // Gives the field's index in model.fields, the number that placements, sort levels and groups
    // hold. Duplicates are passed over because placing a field twice adds a second entry; -1 means
    // no such field.
    int field(const char* name) {
        for (std::size_t i = 0; i < model.fields.size(); ++i)
            if (model.fields[i]->name == name && !model.fields[i]->isDuplicate()) return static_cast<int>(i);
        return -1;
    }
};

}  // namespace

TEST_F(ScriptFixture, BuildsBandsFieldsTotalsSortAndGroup) {
    // Mixes CRLF and LF line ends, a comment, an empty line and a lower-case [record], which must
    // all be read. [Record] returns after [Summary] to show that a band can get another line
    // later.
    const std::string script =
        "[Report]\r\n"
        "MasterTable=ORDERS.DBF\r\n"
        "ReportName=Orders by customer and more than thirty characters\r\n"
        "; a comment\r\n"
        "\r\n"
        "[PageFormat]\n"
        "PageSize=3\n"
        "TopMargin=0.5\n"
        "Landscape=T\n"
        "[RecordFormat]\n"
        "RecordWidth=8\n"
        "SuppressRecordLines=T\n"
        "[PageHeader]\n"
        "TextField=\"Name\",F,0,0,B\n"
        "TextField=\"Amount, total\",F,3.0,2\n"
        "[record]\n"
        "CharField=NAME\n"
        "NumField=AMOUNT,T,+0.1,2,,8,2,1\n"
        "DateField=DUE,F,5.0,0,,2\n"
        "CharField=NAME,T,6.0\n"
        "[Summary]\n"
        "CalcNum=GrAmount,F,3.0,2,,,,0,1,AMOUNT,G,E,T\n"
        "CalcChar=Upper,F,0,0,,20,\"UPPER(NAME)\"\n"
        "[Record]\n"
        "PointSize=12.5\n"
        "CharField=PAID,F,1.0\n"
        "[Sort]\n"
        "SortField1=NAME\n"
        "GroupField1=DUE\n"
        "SortField2=AMOUNT\n"
        "SortOrder1=F\n"
        "[Actions]\n"
        "Menu=FilePrintPreview\n";
    ScriptResult res;
    ASSERT_EQ(read(script, &res), kz::Outcome::Done) << (messages.empty() ? "" : messages.back());
    EXPECT_TRUE(messages.empty());
    // Band lines: page header, two record lines in file order, summary.
    EXPECT_EQ(doc.lastBandLine, 3);
    EXPECT_EQ(doc.bandLines[0].band, kBandPageHeader);
    EXPECT_EQ(doc.bandLines[1].band, kBandRecord);
    EXPECT_EQ(doc.bandLines[2].band, kBandRecord);
    EXPECT_EQ(doc.bandLines[3].band, kBandSummary);
    // Settings.
    EXPECT_EQ(res.paperSize, 9);
    // The name in the script is longer and is cut to 30 characters.
    EXPECT_EQ(res.reportName.size(), 30u);
    // Inches are kept in hundredths: 0.5 becomes 50, and the record width of 8 becomes 800.
    EXPECT_EQ(doc.settings[kz::kRsTopMargin], 50);
    EXPECT_EQ(doc.settings[kz::kRsLandscape], 1);
    EXPECT_EQ(doc.settings[kz::kRsRecordWidth], 800);
    // Stored inverted: T in the script gives 0.
    EXPECT_EQ(doc.settings[kz::kRsSuppressRecordLines], 0);
    EXPECT_EQ(res.menuActions, 1);
    // Texts.
    ASSERT_EQ(doc.textObjects.size(), 2u);
    // The comma inside the quotes belongs to the text and does not end the value.
    EXPECT_EQ(doc.textObjects[1].text, "Amount, total");
    // Its left edge at three inches, in layout pixels at the true inch (96
    // to the inch), where it prints; right-aligned, so its anchor column is
    // its right edge.
    EXPECT_EQ(doc.textObjects[1].layout.left, 3 * 96);
    // Ten columns to the inch put the left edge at column 30; the text's 13 characters bring the
    // right edge to 43.
    EXPECT_EQ(doc.textObjects[1].hrow, 30 + 13);
    // Fields: NAME, AMOUNT one tenth after NAME's end, DUE, a duplicate of NAME.
    ASSERT_EQ(res.placements.size(), 7u);
    const auto& name = res.placements[0];
    EXPECT_EQ(name.field, field("NAME"));
    EXPECT_EQ(name.width, 20);
    EXPECT_EQ(name.line, 1);
    EXPECT_EQ(name.picture, 16u);
    const auto& amount = res.placements[1];
    // The plus sign counts from the end of the field before: NAME covers columns 0 to 19, and 0.1
    // inch is one more column, so 20 + 1 = 21.
    EXPECT_EQ(amount.left, 21);
    EXPECT_EQ(amount.width, 10);
    EXPECT_EQ(amount.picture, 12288u | 1u);
    EXPECT_TRUE(amount.trim);
    EXPECT_EQ(res.placements[2].picture, 256u | 4u);
    EXPECT_EQ(res.placements[2].width, 8);
    // Checked with ASSERT because the next line uses it as an index.
    ASSERT_GE(res.placements[3].field, 0);
    EXPECT_TRUE(model.fields[res.placements[3].field]->isDuplicate());
    // The grand total: sum of AMOUNT, width from the source plus two digits.
    const auto& total = res.placements[4];
    const kz::FieldEntry* t = model.fields[total.field].get();
    EXPECT_TRUE(t->isTotal());
    EXPECT_EQ(t->totalKind, 1);
    EXPECT_EQ(t->totalLevel, 255);
    EXPECT_EQ(t->evalLevel, 253);
    EXPECT_EQ(t->sourceIndex, field("AMOUNT"));
    EXPECT_EQ(total.width, 9 + 2);
    // The line is the summary's final one, after the second record line moved in before it.
    EXPECT_EQ(total.line, 3);
    // The calculation was compiled.
    const kz::FieldEntry* upper = model.fields[res.placements[5].field].get();
    EXPECT_EQ(upper->name, "Upper");
    EXPECT_FALSE(upper->code.empty());
    // The second record section, with its point size.
    EXPECT_EQ(res.placements[6].line, 2);
    // Point sizes are kept in tenths, 12.5 as 125. The field is PAID, a logical one, which
    // CharField takes although it refuses a numeric.
    EXPECT_EQ(res.placements[6].pointSize, 125);
    // Sort and group: GroupField1 stops SortField2 from setting group 2.
    EXPECT_EQ(doc.sortFields[0], field("NAME"));
    EXPECT_EQ(doc.sortFields[1], field("AMOUNT"));
    EXPECT_EQ(doc.groups[0].field, field("DUE"));
    EXPECT_EQ(doc.groups[1].field, -1);
    EXPECT_EQ(doc.sortDirections[0], 0);
    EXPECT_EQ(doc.sortDirections[1], 1);  // no SortOrder2: ascending
    EXPECT_TRUE(doc.modified);
}

TEST_F(ScriptFixture, RefusedLinesStopWithTheirNumberAndWhy) {
    struct Case {
        const char* what;
        std::string script;
        std::string message;
    };
    // A message repeats the refused line, gives its number counted from 1 with comments and empty
    // lines included, and then the reason. Limits are tried just past their edge: level 9 of 8,
    // 25.4 inches of 25.3, widths 19 and 2 making 21 of 20.
    const Case cases[] = {
        {"header without bracket", "[Report\nMasterTable=X\n",
         "Invalid parameter: [Report\nScript line: 1\nit is neither a key (name=value) nor a section heading ([name])"},
        {"unknown section", "[Report]\n[Nowhere]\n",
         "Invalid parameter: [Nowhere]\nScript line: 2\nthere is no section of that name"},
        // The wizard's leading comments are read past, and counted.
        {"comments before the first section", "; Title: \r\n\r\n[Report]\r\n[Nowhere]\r\n",
         "Invalid parameter: [Nowhere]\nScript line: 4\nthere is no section of that name"},
        {"key of another section", "[Report]\nLandscape=T\n",
         "Invalid parameter: Landscape=T\nScript line: 2\nthe section has no key of that name"},
        {"NewPage after a field", "[Record]\nCharField=NAME\nNewPage=T\n",
         "Invalid parameter: NewPage=T\nScript line: 3\nNewPage comes once, before the band's objects"},
        {"NewPage in a page-level band", "[PageHeader]\nNewPage=T\n",
         "Invalid parameter: NewPage=T\nScript line: 2\na page header or footer cannot start a new page"},
        {"field after NewPage", "[Title]\nNewPage=T\nCharField=NAME\n",
         "Invalid parameter: CharField=NAME\nScript line: 3\nno object may follow NewPage in its band"},
        {"Menu value", "[Actions]\nMenu=FileExit\n",
         "Invalid parameter: Menu=FileExit\nScript line: 2\nthe action is neither FilePrintPreview nor FilePrint"},
        {"numeric in CharField", "[Record]\nCharField=AMOUNT\n",
         "Invalid parameter: CharField=AMOUNT\nScript line: 2\nthe value is not one the key takes (a number out of its "
         "range, a missing part, or a field whose type does not fit the key)"},
        {"unknown field", "[Sort]\nSortField1=NOPE\n",
         "Invalid parameter: SortField1=NOPE\nScript line: 2\nthe sort or group level is not 1 to 8, or names no "
         "field"},
        {"level 9", "[Sort]\nSortField9=NAME\n",
         "Invalid parameter: SortField9=NAME\nScript line: 2\nthe sort or group level is not 1 to 8, or names no "
         "field"},
        {"width over 20", "[Record]\nNumField=AMOUNT,F,0,0,,19,2\n",
         "Invalid parameter: NumField=AMOUNT,F,0,0,,19,2\nScript line: 2\nthe value is not one the key takes (a number "
         "out of its range, a missing part, or a field whose type does not fit the key)"},
        {"position too far", "[Record]\nCharField=NAME,F,25.4\n",
         "Invalid parameter: CharField=NAME,F,25.4\nScript line: 2\nthe position is past the widest report (25.3 "
         "inches)"},
        {"five style letters", "[Record]\nCharField=NAME,F,0,0,BIUSB\n",
         "Invalid parameter: CharField=NAME,F,0,0,BIUSB\nScript line: 2\nthe style has more than four letters"},
        {"bad expression type", "[Record]\nCalcNum=X,F,0,0,,5,0,0,\"NAME\"\n",
         "Invalid parameter: CalcNum=X,F,0,0,,5,0,0,\"NAME\"\nScript line: 2\nthe value is not one the key takes (a "
         "number out of its range, a missing part, or a field whose type does not fit the key)"},
        {"line too long", "[Report]\n;" + std::string(298, 'x') + "\n",
         "Invalid parameter: \nScript line: 2\nthe line is longer than a definition's lines may be"},
    };
    for (const auto& c : cases) {
        // Band lines and objects built before a refusal must not reach the next case; the NewPage
        // cases depend on what their band already holds.
        doc.NewEmptyReport();
        messages.clear();
        ScriptResult res;
        EXPECT_EQ(read(c.script, &res), kz::Outcome::Failed) << c.what;
        ASSERT_EQ(messages.size(), 1u) << c.what;
        EXPECT_EQ(messages[0], c.message) << c.what;
    }
    // A line of exactly 298 characters is read.
    messages.clear();
    ScriptResult res;
    // The semicolon counts: 1 + 297 is 298, while the refused case above has 299.
    EXPECT_EQ(read("[Report]\n;" + std::string(297, 'x') + "\n", &res), kz::Outcome::Done);
    EXPECT_TRUE(messages.empty());
    // A missing file fails without a message.
    ModelScriptHost host(doc, model);
    // Called directly, since read() would write a script first. With no line to quote, the outcome
    // alone reports the failure.
    EXPECT_EQ(ReadReportScript(doc, dir / "missing.spt", host, &res), kz::Outcome::Failed);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ScriptFixture, NewPageAndRecordsAcross) {
    ScriptResult res;
    ASSERT_EQ(read("[RecordFormat]\nRecordsAcross=3\nPrintColsAcross=F\nCompressRecordGroup=F\n[Title]\nNewPage=T\n["
                   "GroupHeader2]\nnewpage=F\n",
                   &res),
              kz::Outcome::Done)
        << (messages.empty() ? "" : messages.back());
    EXPECT_EQ(doc.settings[27], 1);                    // down first
    EXPECT_EQ(doc.settings[kz::kRsColumnsAcross], 3);  // the count carried over
    EXPECT_EQ(doc.settings[kz::kRsCompressLines], 1);  // stored inverted
    EXPECT_EQ(doc.bandLines[0].band, kBandTitle);
    EXPECT_EQ(doc.bandLines[0].flags & 1, 1);
    // GroupHeader2. Its section holds no object, only newpage=F, yet gets a band line; the key is
    // read in lower case too.
    EXPECT_EQ(doc.bandLines[1].band, 21);
    EXPECT_EQ(doc.bandLines[1].flags & 1, 0);
}

TEST_F(ScriptFixture, TextFileKeyAttachesAnExistingFile) {
    kz::test::writeFile(dir / "SALES.TXT", "A,1\r\nB,2\r\n");
    const std::string missing = (dir / "NONE.TXT").string();
    ScriptResult res;
    EXPECT_EQ(read("[Report]\nTextFile=" + missing + "\n", &res), kz::Outcome::Failed);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Invalid parameter: TextFile=" + missing +
                               "\nScript line: 2\nthe text file cannot be read as the report's data");
    // The refused key left no text file attached to the model.
    EXPECT_TRUE(kz::expr::getTextFileInfo(model).path.empty());

    messages.clear();
    const std::string path = (dir / "SALES.TXT").string();
    ASSERT_EQ(read("[Report]\nTextFile=" + path + "\n", &res), kz::Outcome::Done)
        << (messages.empty() ? "" : messages.back());
    const auto info = kz::expr::getTextFileInfo(model);
    EXPECT_EQ(info.path, path);
    EXPECT_EQ(info.alias, "SALES");
    EXPECT_EQ(info.ansi, 1);
}

// The text file a definition names is the report's: saved with it, and its
// blocks are fields the definition can place.
TEST_F(ScriptFixture, TheTextFileIsTheReportsWithItsBlocks) {
    // Set before the script is read, because CharField=B needs the blocks of NOTES.TXT as fields
    // right after TextFile; ORDERS.DBF has no field B.
    kz::expr::useModelTextFileReader(model);
    kz::test::writeFile(dir / "NOTES.TXT", ".A\r\n{x}\r\n.B\r\n{yy}\r\n");
    const std::string path = (dir / "NOTES.TXT").string();
    ScriptResult res;
    ASSERT_EQ(read("[Report]\nTextFile=" + path + "\n[Record]\nCharField=B,F,0\n", &res), kz::Outcome::Done)
        << (messages.empty() ? "" : messages.back());
    // The document's own copy, apart from the model's text file information, is what gets saved
    // with the report.
    ASSERT_TRUE(doc.content.textFile.has_value());
    EXPECT_EQ(doc.content.textFile->path, path);
}
