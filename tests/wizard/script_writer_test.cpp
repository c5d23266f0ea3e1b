// The script writer's golden scripts: column widths, positions and totals
// of a columnar and a grouped report, the label lines with their
// separators, the record format and the sort section, written from plain
// choices records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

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
    s.tableRecords = 40;  // a sum of AMOUNT has two integer digits more than its values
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
                     "TextField=\"Amount\", F,2.90, 2, U",
                     "[Record]",
                     "CharField=NAME, F,0.0, 0, , 27",
                     "NumField=AMOUNT, F,2.4, 2, , 10,2",
                     "[PageFooter]",
                     "[PageFooter]",
                     "TextField=\"Page \", F, 3.00, 1, B",
                     "CalcNum=wizPage, T, 4.0, 2, B, 3, 0, 0, \"PageNo()\"",
                     "[Summary]",
                     "CalcNum=wizGrTot1, F, 2.4, 2, , 10, 2, 0, 1, AMOUNT, G, A, T",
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
                                         "TextField=\"Amount\", F,2.73, 2, U",
                                         "[Record]",
                                         "CharField=NAME, F,0.0, 0, , 27",
                                         "NumField=AMOUNT, F,2.4, 2, , 8,2",
                                         "[GroupFooter1]",
                                         "CalcNum=wizGpTot1, F, 2.4, 2, , 8, 2, 0, 2, AMOUNT, 1, A, T",
                                         "[Summary]",
                                         "CalcNum=wizGrTot1, F, 2.4, 2, , 8, 2, 0, 4, AMOUNT, G, A, T",
                                         ""}));
}

TEST(ScriptWriter, ColumnsShrinkOnlyAsMuchAsTheLineNeeds) {
    struct Case {
        const char* what;
        std::vector<std::string> fields;
        std::vector<int> widths;
    } const cases[] = {
        // The line less a tenth of an inch between two columns, at 96
        // pixels an inch and 8 pixels a character: 86 characters for four
        // columns, 87 for three, 88 for two. A number counts as it prints.
        {"four that fit keep their widths", {"ID=0,8", "A=0,18", "N=1,18,2", "M=1,18,2"}, {10, 20, 20, 20}},
        {"two of exactly the line", {"A=0,44", "B=0,40"}, {46, 42}},
        {"one character over", {"A=0,45", "B=0,40"}, {46, 42}},
        {"three of 50 on 87", {"A=0,48", "B=0,48", "C=0,48"}, {29, 29, 29}},
        {"60, 60 and a number of 10: 77 left", {"A=0,58", "B=0,58", "N=1,8,2"}, {39, 38, 10}},
        {"a memo column shrinks too", {"M=4,200", "N=1,8,2"}, {78, 10}},
        {"never below 3, the rest from the widest", {"N=1,68,0", "C=0,98", "D=0,2"}, {68, 15, 3}},
    };
    for (const Case& k : cases) {
        const WizardState s = test::stateWithFields(k.fields);
        ColumnReportChoices c;
        for (std::size_t i = 0; i < k.fields.size(); ++i) c.fields[i] = s.fields[i].name;
        const ColumnLayout layout = ComputeColumnLayout(s, c);
        for (std::size_t i = 0; i < k.widths.size(); ++i) EXPECT_EQ(layout[i].width, k.widths[i]) << k.what << i;
    }
}

// Wide columns that overflow the line fill it: the last column ends within
// one column gap (a tenth of an inch) of the right margin and nothing
// passes it; a heading cut by its column keeps as many characters as the
// column's values print. Five and eight columns, text and numbers mixed,
// at pitches that do and do not divide the screen's inch.
TEST(ScriptWriter, OverflowingColumnsFillTheLine) {
    for (const int ppi : {96, 120})
        for (const int cpi : {10, 12, 15, 17})
            for (const std::size_t count : {5u, 8u}) {
                std::vector<std::string> fields;
                for (std::size_t i = 0; i < count; ++i)
                    fields.push_back("F" + std::to_string(i) + (i % 3 == 2 ? "=1,9,2" : "=0,40"));
                WizardState s = test::stateWithFields(fields);
                s.screenDpi = ppi;
                s.charsPerInch = static_cast<std::int16_t>(cpi);
                s.lineChars = 7.5f * static_cast<float>(cpi);
                ColumnReportChoices c;
                for (std::size_t i = 0; i < count; ++i) {
                    c.fields[i] = s.fields[i].name;
                    c.headings[i] = i % 3 == 2 ? "Amount" : "A heading of column " + std::to_string(i) + ", long";
                }
                const ColumnLayout layout = ComputeColumnLayout(s, c);
                const std::vector<ColumnPlace> places = PlaceColumns(s, c, layout);
                ASSERT_EQ(places.size(), count);
                const ItemGeometry g(ppi, cpi);
                const int page = g.inches(7.5), gap = g.inches(0.1);
                const std::string what = std::to_string(ppi) + "/" + std::to_string(cpi) + " x" + std::to_string(count);
                int end = 0;
                for (const ColumnPlace& p : places) {
                    const int right = g.fieldLeft(p.fieldTenths) + g.fieldWidth(p.columns);
                    EXPECT_LE(right, page) << what << " slot " << p.slot;
                    end = std::max(end, right);
                    if (p.digit == "0") {
                        const int values = layout[static_cast<std::size_t>(p.slot)].width;
                        EXPECT_EQ(p.size, std::to_string(values)) << what;
                        const std::size_t whole = c.headings[static_cast<std::size_t>(p.slot)].size();
                        EXPECT_EQ(p.heading.size(), std::min(whole, static_cast<std::size_t>(values)))
                            << what << " " << p.heading;
                    }
                }
                EXPECT_GE(end, page - gap) << what;
            }
}

// A sum is as wide as one over every record of the table (its field's
// digits and as many more as the record count has; room for millions when
// the designer could not count them), within the designer's 20 characters;
// the field and both its totals take the widest total's width, and the
// column makes room for it.
TEST(ScriptWriter, TotalsFitTheirSums) {
    struct Case {
        const char* what;
        std::string field;
        std::optional<std::uint64_t> records;
        const char* summary;
        const char* groupFooter;
        int digits, decimals;
    } const cases[] = {
        {"a sum over 1000 records", "N=1,5,2", 1000, "Grnd Sum", "", 9, 2},
        {"a group's sum as wide", "N=1,5,2", 1000, "", "Grp Sum", 9, 2},
        {"few records: the designer's own width", "N=1,5,2", 5, "Sum", "", 6, 2},
        {"uncounted: room for millions", "N=1,5,2", std::nullopt, "Sum", "", 12, 2},
        {"within 20 characters", "N=1,15,4", std::nullopt, "Sum", "", 16, 4},
        {"an average needs no more", "N=1,5,2", 1000, "Avg", "Grp Max", 5, 2},
        {"a total not printed widens nothing", "N=1,5,2", 1000, "", "", 5, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        WizardState s = test::stateWithFields({"G=0,5", k.field});
        s.tableRecords = k.records;
        s.columnNumericField[0] = "N";
        ColumnReportChoices c;
        c.fields[0] = c.headings[0] = "N";
        c.record = c.summary = c.groupFooter = true;
        c.groupField = "G";
        c.summaryCaptions[0] = k.summary;
        c.groupFooterCaptions[0] = k.groupFooter;
        const std::string script = ColumnScript(s, c);
        auto lineOf = [&](const std::string& start) {
            const auto at = script.find("\r\n" + start);
            return at == std::string::npos ? std::string()
                                           : script.substr(at + 2, script.find("\r\n", at + 2) - at - 2);
        };
        const std::string digits = std::to_string(k.digits), decimals = std::to_string(k.decimals);
        EXPECT_TRUE(lineOf("NumField=N,").ends_with(", 2, , " + digits + "," + decimals)) << script;
        for (const char* total : {"CalcNum=wizGrTot0,", "CalcNum=wizGpTot0,"}) {
            const std::string line = lineOf(total);
            if (!line.empty()) {
                EXPECT_NE(line.find(", 2, , " + digits + ", " + decimals + ", 0, "), std::string::npos) << line;
            }
        }
        // A number counts as wide as it prints (its heading's "N" and a blank are less).
        EXPECT_EQ(ComputeColumnLayout(s, c)[0].width, k.digits + k.decimals);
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
            s.tableRecords = 40;
            c.summary = c.groupFooter = true;
            c.groupField = "NAME";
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
            // A sum over 40 records is two digits wider than its field, an
            // average one: the field and both totals take the sum's width.
            EXPECT_EQ(places[2].size, "10,2");
            EXPECT_EQ(places[2].columns, 12);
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
    // All four shrink (147 characters on 86) to 9, 7, 35 and 35. Slot 0: a
    // heading alone keeps its place; the memo heading is left-aligned;
    // headings are cut where their columns' values are.
    EXPECT_NE(script.find("TextField=\"Just a he\", F,0.00, 0, U\r\n"), std::string::npos) << script;
    EXPECT_NE(script.find("TextField=\"Notes\", F,0.90, 0, U\r\n"), std::string::npos) << script;
    EXPECT_NE(script.find("CharField=NOTES, F,0.9, 3, , 7\r\n"), std::string::npos) << script;
    EXPECT_NE(script.find("CharField=A, F,1.5, 0, , 35\r\n"), std::string::npos) << script;
    EXPECT_NE(script.find("TextField=\"A much longer heading than its colu\", F,4.50, 0, U"), std::string::npos)
        << script;
    EXPECT_NE(script.find("CharField=B, F,4.5, 0, , 35\r\n"), std::string::npos) << script;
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

// The title band's lines as the designer places their items: per line the
// texts with their left and right edges in pixels (the date at its widest,
// 10 characters, ending where its field does).
struct TitleItem {
    std::string text;
    int left, right;
};
std::vector<std::vector<TitleItem>> titleBand(const std::string& script, const ItemGeometry& g) {
    std::vector<std::vector<TitleItem>> band;
    std::size_t at = script.find("[Title]\r\n");
    for (std::size_t end; at != std::string::npos && at < script.size(); at = end + 2) {
        end = script.find("\r\n", at);
        const std::string line = script.substr(at, end - at);
        if (line == "[Title]") {
            band.emplace_back();
            continue;
        }
        if (line.starts_with("[") || line.empty()) break;
        const auto params = line.rfind("\", F, ");
        if (line.starts_with("TextField=\"")) {
            const std::string text = line.substr(11, params - 11);
            const int left = g.textLeft(static_cast<int>(std::lround(std::stod(line.substr(params + 5)) * 100)));
            band.back().push_back({text, left, left + g.textWidth(text.size())});
        } else if (line.starts_with("CalcDate=")) {
            const int tenths = static_cast<int>(std::lround(std::stod(line.substr(line.find(", F, ") + 5)) * 10));
            const int right = g.fieldLeft(tenths) + g.fieldWidth(8);
            band.back().push_back({"date", right - g.textWidth(10), right});
        }
    }
    return band;
}

// A title centred between the table's name and the date when it fits there;
// else on lines of its own, broken at blanks to the page: no two items of a
// line overlap, none passes the margin, and every word of the title prints.
TEST(ScriptWriter, TheTitleStaysInItsRoom) {
    std::string sentence;
    for (int i = 0; sentence.size() < 254; ++i) sentence += "word" + std::to_string(i) + " ";
    struct Case {
        std::string title;
        bool table, date;
        std::size_t lines;       // of the band, the empty last one included
        std::size_t titleFirst;  // the band line the title starts on
    } const cases[] = {
        {"Quarterly sales 2026", true, true, 2, 0},  {std::string(60, 'T'), true, true, 3, 1},
        {sentence.substr(0, 254), true, true, 5, 1}, {sentence.substr(0, 254), false, false, 4, 0},
        {std::string(254, 'L'), false, true, 5, 1},
    };
    const ItemGeometry g(96, 12);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.title);
        WizardState s = nameAmountState();
        ColumnReportChoices c = nameAmountChoices();
        c.titleText = k.title;
        if (!k.table) c.tableText.clear();
        if (!k.date) c.dateText.clear();
        const auto band = titleBand(ColumnScript(s, c), g);
        ASSERT_EQ(band.size(), k.lines);
        EXPECT_TRUE(band.back().empty());
        std::string printed;
        for (std::size_t l = 0; l < band.size(); ++l)
            for (std::size_t i = 0; i < band[l].size(); ++i) {
                const TitleItem& item = band[l][i];
                EXPECT_GE(item.left, 0) << item.text;
                EXPECT_LE(item.right, g.inches(7.5)) << item.text;
                for (std::size_t j = 0; j < i; ++j)
                    EXPECT_TRUE(item.left >= band[l][j].right || item.right <= band[l][j].left)
                        << item.text << " over " << band[l][j].text;
                if (item.text == "date" || item.text == c.tableText) continue;
                EXPECT_GE(l, k.titleFirst);
                printed += (printed.empty() || k.title.find(' ') == std::string::npos ? "" : " ") + item.text;
            }
        std::string words = k.title;
        while (words.ends_with(' ')) words.pop_back();
        EXPECT_EQ(printed, words);
    }
}

TEST(ScriptWriter, AQuoteInATextCannotBreakTheLine) {
    WizardState s = nameAmountState();
    ColumnReportChoices c = nameAmountChoices();
    c.titleText = "The \"best\" " + std::string(400, 'x');
    const std::string script = ColumnScript(s, c);
    // The quotes become apostrophes; the title is cut to what the designer
    // makes an item of (254 characters) and broken to the page's 90.
    EXPECT_NE(script.find("\r\nTextField=\"The 'best'\", F, "), std::string::npos) << script;
    EXPECT_NE(script.find("\r\nTextField=\"" + std::string(90, 'x') + "\", F, 0.00, 1, B\r\n"), std::string::npos);
    EXPECT_NE(script.find("\"" + std::string(63, 'x') + "\", F, "), std::string::npos);
    EXPECT_EQ(script.find(std::string(91, 'x')), std::string::npos);
}

}  // namespace
}  // namespace kz::wiz
