// The script writer's golden scripts: column widths, positions and totals
// of a columnar and a grouped report, the label lines with their
// separators, the record format and the sort section, written from plain
// choices records.
#include <gtest/gtest.h>

#include "tests/wizard/wizard_test_support.h"
#include "wizard/item_geometry.h"
#include "wizard/label_lines.h"
#include "wizard/script_writer.h"

namespace kz::wiz {
namespace {

std::string lines(const std::vector<std::string>& l) {
    std::string t;
    for (const std::string& s : l) t += s + "\r\n";
    return t;
}

const std::vector<std::string> kHeader = {"; Title: ", "; Command: x"};

WizardState nameAmountState() {
    WizardState s = test::stateWithFields({"NAME=0,25", "AMOUNT=1,8,2", "CITY=0,20"});
    s.headerComments = kHeader;
    s.columnNumericField[1] = "AMOUNT";
    return s;
}

ColumnReportChoices nameAmountChoices() {
    ColumnReportChoices c;
    c.headings[0] = "Name";
    c.fields[0] = "NAME";
    c.headings[1] = "Amount";
    c.fields[1] = "AMOUNT";
    c.pageHeader = c.record = c.summary = true;
    c.summaryCaptions[1] = "Sum";
    c.tableText = "/data/CUST.DBF";
    c.titleText = "Customer list";
    c.dateText = "12/16/2026";
    c.sortFields = {"NAME"};
    return c;
}

TEST(ScriptWriter, ColumnarGolden) {
    EXPECT_EQ(ColumnScript(nameAmountState(), nameAmountChoices()),
              lines({"; Title: ",
                     "; Command: x",
                     "",
                     "; REPORT SECTION",
                     "[Report]",
                     "MasterTable=/data/CUST.DBF",
                     "",
                     "; ACTION SECTION",
                     "[Actions]",
                     "Menu=FilePrintPreview",
                     "",
                     "; BAND LINE DEFINITION SECTION",
                     "[Title]",
                     "TextField=\"/data/CUST.DBF\", F, 0.00, 0",
                     "TextField=\"Customer list\", F, 3.20, 1, B",
                     "CalcDate=wizDate, F, 6.8, 2, , 23, \"date()\"",
                     "[Title]",
                     "[PageHeader]",
                     "TextField=\"Name\", F,0.00, 0, U",
                     "TextField=\"Amount\", F,2.81, 2, U",
                     "[Record]",
                     "CharField=NAME, F,0.0, 0, , 27",
                     "NumField=AMOUNT, F,2.4, 2, , 9,2",
                     "[PageFooter]",
                     "[PageFooter]",
                     "TextField=\"Page \", F, 3.00, 1, B",
                     "CalcNum=wizPage, T, 4.0, 2, B, 3, 0, 0, \"PageNo()\"",
                     "[Summary]",
                     "CalcNum=wizGrTot1, F, 2.4, 2, , 9, 2, 0, 1, AMOUNT, G, A, T",
                     "",
                     "; SORT SECTION",
                     "[Sort]",
                     "SortField1=NAME"}));
}

TEST(ScriptWriter, GroupedGoldenWithTheTitleTrashedAndNoSort) {
    WizardState s = nameAmountState();
    ColumnReportChoices c = nameAmountChoices();
    c.tableText.clear();
    c.dateText.clear();
    c.titleText = "Enter a Title Here";
    c.groupField = "CITY";
    c.groupFooter = true;
    c.pageFooter = false;
    c.preview = false;
    c.groupFooterCaptions[1] = "Grp Avg";
    c.summaryCaptions[1] = "Grnd Max";
    c.sortFields.clear();
    EXPECT_EQ(ColumnScript(s, c), lines({"; Title: ",
                                         "; Command: x",
                                         "",
                                         "; REPORT SECTION",
                                         "[Report]",
                                         "MasterTable=/data/CUST.DBF",
                                         "",
                                         "; BAND LINE DEFINITION SECTION",
                                         "[Title]",
                                         "[Title]",
                                         "[GroupHeader1]",
                                         "[GroupHeader1]",
                                         "CharField=CITY, F, 0.0, 0, BI, 20",
                                         "[GroupHeader1]",
                                         "TextField=\"Name\", F,0.00, 0, U",
                                         "TextField=\"Amount\", F,2.83, 2, U",
                                         "[Record]",
                                         "CharField=NAME, F,0.0, 0, , 27",
                                         "NumField=AMOUNT, F,2.5, 2, , 8,2",
                                         "[GroupFooter1]",
                                         "CalcNum=wizGpTot1, F, 2.5, 2, , 8, 2, 0, 2, AMOUNT, 1, A, T",
                                         "[Summary]",
                                         "CalcNum=wizGrTot1, F, 2.5, 2, , 8, 2, 0, 4, AMOUNT, G, A, T",
                                         ""}));
}

TEST(ScriptWriter, ColumnsShrinkToTheLine) {
    struct Case {
        const char* what;
        std::vector<std::string> fields;
        std::vector<int> widths;
    } const cases[] = {
        // The line less a fifth of an inch a column, at 96 pixels an inch:
        // 82 characters for three columns, 85 for two.
        {"three of 50 on 82", {"A=0,48", "B=0,48", "C=0,48"}, {27, 27, 27}},
        {"60, 60 and a number of 12", {"A=0,58", "B=0,58", "N=1,8,2"}, {31, 31, 12}},
        {"a memo column shrinks too", {"M=4,200", "N=1,8,2"}, {68, 12}},
        {"never below 3", {"N1=1,40,0", "N2=1,40,0", "C=0,8"}, {42, 42, 3}},
    };
    for (const Case& k : cases) {
        const WizardState s = test::stateWithFields(k.fields);
        ColumnReportChoices c;
        for (std::size_t i = 0; i < k.fields.size(); ++i) c.fields[i] = s.fields[i].name;
        const ColumnLayout layout = ComputeColumnLayout(s, c);
        for (std::size_t i = 0; i < k.widths.size(); ++i) EXPECT_EQ(layout[i].width, k.widths[i]) << k.what << i;
    }
}

// Each column's heading ends, is centred or starts where its field and
// totals do, as the designer measures them, and no field passes the right
// margin: eight slots of every kind, at pitches that do and do not divide
// the screen's inch.
TEST(ScriptWriter, ColumnItemsShareTheirEdgeWithinAPixel) {
    for (const int ppi : {96, 120})
        for (const int cpi : {10, 12, 15, 17}) {
            WizardState s = test::stateWithFields({"NAME=0,25", "QTY=1,5,0", "AMOUNT=1,8,2", "ORDERED=2,8", "PAID=3,1",
                                                   "NOTES=4,10", "AT=6,8", "PRICE=1,5,2"});
            s.screenDpi = ppi;
            s.charsPerInch = static_cast<std::int16_t>(cpi);
            s.lineChars = 7.5f * static_cast<float>(cpi);
            ColumnReportChoices c;
            for (std::size_t i = 0; i < s.fields.size(); ++i) {
                c.headings[i] = c.fields[i] = s.fields[i].name;
                if (s.fields[i].type == kTypeNumeric) {
                    s.columnNumericField[i] = s.fields[i].name;
                    c.summaryCaptions[i] = "Grnd Sum";
                    c.groupFooterCaptions[i] = "Grp Avg";
                }
            }
            const std::vector<ColumnPlace> places = PlaceColumns(s, c, ComputeColumnLayout(s, c));
            ASSERT_EQ(places.size(), 8u);
            const ItemGeometry g(ppi, cpi);
            for (const ColumnPlace& p : places) {
                const int fieldLeft = g.fieldLeft(p.fieldTenths), field = g.fieldWidth(p.columns);
                const int headingLeft = g.textLeft(p.headingHundredths), heading = g.textWidth(p.heading.size());
                const std::string what = std::to_string(ppi) + "/" + std::to_string(cpi) + " " + p.heading;
                if (p.digit == "2")
                    EXPECT_NEAR(headingLeft + heading, fieldLeft + field, 1) << what;
                else if (p.digit == "1")
                    EXPECT_NEAR(2 * headingLeft + heading, 2 * fieldLeft + field, 2) << what;
                else
                    EXPECT_NEAR(headingLeft, fieldLeft, 1) << what;
                EXPECT_LE(fieldLeft + field, g.inches(7.5)) << what;
            }
            // A sum is one digit wider than an average: the field and both
            // totals take the sum's width.
            EXPECT_EQ(places[2].size, "9,2");
            EXPECT_EQ(places[2].columns, 11);
        }
}

// A field's size comes from the input file, where any number may stand: the
// width is kept to 0..254 and the decimals to 0..the width, so that even a
// size past an int gives a column (columns -1: the line's share, not
// checked here).
TEST(ScriptWriter, FieldSizesAreKeptToAFieldsRange) {
    const std::string huge(40, '9');
    struct Case {
        std::string field;
        int columnWidth, digits, decimals, columns;
    } const cases[] = {
        {"N=1,8,2", 12, 8, 2, 10},
        {"N=1,5,9", 12, 5, 5, 10},
        {"N=1,0,99999999999", 2, 0, 0, 0},
        {"N=1,99999999999,2", 258, 254, 2, 256},
        {"N=1,99999999999,99999999999", 510, 254, 254, 508},
        {"N=1," + huge + "," + huge, 510, 254, 254, 508},
        {"N=1,-99999999999,-3", 2, 0, 0, 0},
        {"N=1,99999999999", 256, 254, 0, 254},
        {"T=6,99999999999", 256, 0, 0, 254},
        {"T=6,-5", 2, 0, 0, 1},
        {"C=0,99999999999", 256, 0, 0, -1},
        {"C=0," + huge, 256, 0, 0, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.field);
        WizardState s = test::stateWithFields({k.field});
        ColumnReportChoices c;
        c.fields[0] = s.fields[0].name;
        if (s.fields[0].type == kTypeNumeric) s.columnNumericField[0] = s.fields[0].name;
        EXPECT_EQ(FieldColumnWidth(s, c.fields[0]), k.columnWidth);
        const std::vector<ColumnPlace> places = PlaceColumns(s, c, ComputeColumnLayout(s, c));
        ASSERT_EQ(places.size(), 1u);
        EXPECT_EQ(places[0].digits, k.digits);
        EXPECT_EQ(places[0].decimals, k.decimals);
        if (k.columns >= 0) {
            EXPECT_EQ(places[0].columns, k.columns);
        }
    }
}

TEST(ScriptWriter, HeadingWithoutFieldMemoAndCutHeadings) {
    WizardState s = test::stateWithFields({"NOTES=4,10", "A=0,58", "B=0,58", "N=1,8,2"});
    ColumnReportChoices c;
    c.title = c.pageFooter = c.preview = false;
    c.pageHeader = c.record = true;
    c.headings = {"Just a heading", "Notes", "", "A much longer heading than its column", "", "", "", ""};
    c.fields = {"", "NOTES", "A", "B", "", "", "", ""};
    const std::string script = ColumnScript(s, c);
    // All four shrink (147 characters on 82). Slot 0: a heading alone keeps
    // its place; the memo heading is left-aligned; headings are cut to
    // their columns.
    EXPECT_NE(script.find("TextField=\"Just a \", F,0.00, 0, U\r\n"), std::string::npos) << script;
    EXPECT_NE(script.find("TextField=\"Notes\", F,0.80, 0, U\r\n"), std::string::npos) << script;
    EXPECT_NE(script.find("CharField=NOTES, F,0.8, 3, , 6\r\n"), std::string::npos) << script;
    EXPECT_NE(script.find("CharField=A, F,1.4, 0, , 32\r\n"), std::string::npos) << script;
    EXPECT_NE(script.find("TextField=\"A much longer heading than its \", F,4.10, 0, U"), std::string::npos) << script;
    EXPECT_EQ(script.find("Field=, "), std::string::npos);
}

TEST(ScriptWriter, LabelGoldenUnderEitherSeparator) {
    for (const std::string sep : {".", ","}) {
        WizardState s = test::stateWithFields({"FIRST=0,10", "LAST=0,12", "CITY=0,15", "BORN=2,8"}, sep);
        s.headerComments = kHeader;
        LabelGrid g;
        auto put = [&](int box, const std::string& t) { g[static_cast<std::size_t>(box)] = {t, LabelBoxTag(s, t)}; };
        put(0, "FIRST");
        put(1, "LAST");
        put(4, "Dept\xB7R&D");
        put(5, "Born:");
        put(6, "BORN");
        put(7, "CITY");
        put(8, ",");
        BuildLabelItems(g, s.label);
        LabelReportChoices c;
        c.width = "3" + sep + "5";
        c.height = "2" + sep + "125";
        c.across = "3";
        c.sortFields = {"LAST", "FIRST"};
        EXPECT_EQ(LabelScript(s, c), lines({"; Title: ",
                                            "; Command: x",
                                            "",
                                            "; REPORT SECTION",
                                            "[Report]",
                                            "MasterTable=/data/CUST.DBF",
                                            "",
                                            "; ACTION SECTION",
                                            "[Actions]",
                                            "Menu=FilePrintPreview",
                                            "",
                                            "; RECORD FORMAT SECTION",
                                            "[RecordFormat]",
                                            "RecordsAcross=3",
                                            "RecordWidth=3.5",
                                            "RecordHeight=2.12",
                                            "",
                                            "; BAND LINE DEFINITION SECTION",
                                            "[Record]",
                                            "CharField=FIRST, T, +.1, 0",
                                            "TextField=\"\xB7\", T, +.1, 0",
                                            "CharField=LAST, T, +.1, 0",
                                            "[Record]",
                                            "TextField=\"Dept\xB7R&D\", T, +.1, 0",
                                            "[Record]",
                                            "TextField=\"Born:\", T, +.1, 0",
                                            "[Record]",
                                            "DateField=BORN, T, +.1, 0, , 23",
                                            "[Record]",
                                            "CharField=CITY, T, +.1, 0",
                                            "TextField=\",\", T, +.1, 0",
                                            "",
                                            "; SORT SECTION",
                                            "[Sort]",
                                            "SortField1=LAST",
                                            "SortField2=FIRST"}))
            << sep;
        c.stock = "L-ADDR-30";
        c.preview = false;
        const std::string stock = LabelScript(s, c);
        EXPECT_NE(stock.find("[RecordFormat]\r\nAveryLabel=L-ADDR-30\r\n\r\n"), std::string::npos);
        EXPECT_EQ(stock.find("[Actions]"), std::string::npos);
    }
}

TEST(ScriptWriter, AQuoteInATextCannotBreakTheLine) {
    WizardState s = nameAmountState();
    ColumnReportChoices c = nameAmountChoices();
    c.titleText = "The \"best\" " + std::string(400, 'x');
    const std::string script = ColumnScript(s, c);
    const auto at = script.find("TextField=\"The 'best' ");
    ASSERT_NE(at, std::string::npos);
    const std::string line = script.substr(at, script.find("\r\n", at) - at);
    // The text is cut to what the designer makes an item of.
    EXPECT_EQ(line, "TextField=\"The 'best' " + std::string(254 - 11, 'x') + "\", F, 0.00, 1, B");
}

}  // namespace
}  // namespace kz::wiz
