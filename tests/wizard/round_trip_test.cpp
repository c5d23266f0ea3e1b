// Every kind of wizard script read by the designer's text-definition
// reader into a report that is saved and runs to a PDF through kzdrun:
// the fields, headings and totals the wizard asked for are printed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <regex>

#include "document/kz_doc.h"
#include "document/label_stocks.h"
#include "document/report_script.h"
#include "model/composite.h"
#include "tests/document/doc_test_support.h"
#include "tests/support/test_support.h"
#include "tests/wizard/wizard_test_support.h"
#include "wizard/label_lines.h"
#include "wizard/script_writer.h"
#include "xbase/xbase_tables.h"

namespace kz::wiz {
namespace {

// NAME C12, CITY C8, AMOUNT N8.2, BORN D8: four customers in two cities.
std::string customers() {
    std::string b =
        kz::doctest::dbfTable({{"NAME", 'C', 12, 0}, {"CITY", 'C', 8, 0}, {"AMOUNT", 'N', 8, 2}, {"BORN", 'D', 8, 0}});
    // Takes off the table's last byte so that the records follow the header directly; the 0x1A end
    // mark is appended again at the return.
    b.pop_back();
    // The record count of a DBF header starts at byte 4, low byte first. It must equal the number
    // of rows added below.
    b[4] = 4;
    // Each row is a blank deletion flag and then the fields at full width without separators: 1 +
    // 12 + 8 + 8 + 8 = 37 bytes. Text is padded on the right, numbers on the left.
    b += " Ann         Oslo       12.5019800102";
    b += " Bob         Rome        7.2519811231";
    b += " Cid         Oslo      100.0019900615";
    b += " Dee         Rome        0.7520000101";
    return b + "\x1A";
}

WizardState customerState(const std::filesystem::path& dir) {
    // The first number after the name is the type: 0 text, 1 number, 2 date. Names must match the
    // columns of customers(), as the scripts built from this state are run against that table.
    WizardState s = test::stateWithFields({"NAME=0,12", "CITY=0,8", "AMOUNT=1,6,2", "BORN=2,8"});
    s.masterDir = dir.string() + "/";
    s.masterFileName = "CUST.DBF";
    s.headerComments = {"; Title: ", "; Product: KZD"};
    return s;
}

// The script made into a report file as the designer reads it; texts, when
// given, gets the texts of its text items.
void makeReport(const std::filesystem::path& dir, const std::string& script, const std::filesystem::path& report,
                std::vector<std::string>* texts = nullptr) {
    kz::test::writeFile(dir / "wiz.spt", script);
    // Collects what the reading reports: the last text explains a failed read, and a single
    // message fails the test even if the read succeeds.
    kz::doctest::MessageRecorder messages;
    kz::CKzComposite model;
    kz::XbaseTables::attach(model);
    CKzDoc doc;
    // Document and model point at each other from here on. The model is declared first and so
    // outlives the document that uses it.
    doc.SetRecordModel(&model, nullptr);
    model.host = &doc;
    doc.NewEmptyReport();
    int slot = -1;
    std::string master = (dir / "CUST.DBF").string();
    // A failed ASSERT leaves only this helper, which is why it returns void and its callers wrap
    // it in ASSERT_NO_FATAL_FAILURE; otherwise they would go on to run a report that was not made.
    ASSERT_EQ(model.source().openTable(master, slot, true, nullptr), kz::EngineError::Ok);
    doc.paths.set(kz::kPathMasterTable, master);
    doc.paths.set(kz::kPathWizardScript, (dir / "wiz.spt").string());
    kz::doc::ModelScriptHost host(doc, model);
    kz::doc::ScriptResult result;
    ASSERT_EQ(kz::doc::ReadReportScript(doc, dir / "wiz.spt", host, &result), kz::Outcome::Done)
        << (messages.texts.empty() ? "" : messages.texts.back()) << "\n"
        << script;
    // The streamed front() is evaluated only when the check fails, that is, when there is an entry
    // to show.
    EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();
    if (texts)
        for (const auto& t : doc.textObjects) texts->push_back(t.text);
    doc.UpdateLastBandLine();
    doc.reportOpen = true;
    ASSERT_EQ(doc.SaveReportFile(report), kz::Outcome::Done);
}

std::string pdfText(const std::filesystem::path& dir, const std::filesystem::path& report) {
    // The names in dir are fixed, so a second run in the same folder replaces the first one's PDF
    // and log. The wide column test relies on out.pdf staying there after the return.
    const std::string pdf = (dir / "out.pdf").string();
    kz::test::writeFile(dir / "keys.txt", "RI_REPORT=" + report.string() +
                                              "\nRI_PRINTER=0\nRI_WPTR=K&Z PDF Export\nRI_OUTFILE=" + pdf +
                                              "\nRI_DISPERR=N\n");
    // Serves as XDG_RUNTIME_DIR, which must be open to its owner alone; Qt complains about other
    // permissions, hence the chmod to 0700.
    std::filesystem::create_directories(dir / "run");
    ::chmod((dir / "run").c_str(), 0700);
    const std::string viewer = (kz::test::buildFolder() / "bin" / "kzdrun").string();
    // The offscreen platform needs no display, and the private configuration folder keeps the
    // user's own settings out of the result.
    const std::string env = "QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" + (dir / "config").string() +
                            "' XDG_RUNTIME_DIR='" + (dir / "run").string() + "' ";
    const int status =
        std::system(("cd '" + dir.string() + "' && " + env + viewer + " keys.txt > log.txt 2>&1").c_str());
    // Only EXPECT works here, since a fatal assertion cannot be used in a function that returns a
    // value. std::system gives a wait status, so a normal exit is checked before the exit code is
    // read.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << kz::test::readFile(dir / "log.txt");
    // With -layout the text follows the page from top to bottom, and the grouped test compares
    // positions in it.
    return kz::test::commandOutput("pdftotext -layout '" + pdf + "' -");
}

ColumnReportChoices customerColumns() {
    ColumnReportChoices c;
    // Headings, fields and captions share one index: slot 2 is AMOUNT in each of them, and an
    // empty string marks an unused slot.
    c.headings = {"Name", "Born", "Amount", "", "", "", "", ""};
    c.fields = {"NAME", "BORN", "AMOUNT", "", "", "", "", ""};
    c.pageHeader = c.record = c.summary = true;
    c.summaryCaptions[2] = "Sum";
    c.titleText = "Customers";
    c.tableText = "CUST";
    c.dateText = "today";
    c.sortFields = {"NAME"};
    return c;
}

TEST(WizardRoundTrip, ColumnarReportPrintsItsColumnsAndGrandTotal) {
    kz::test::TempDir dir;
    kz::test::writeFile(dir / "CUST.DBF", customers());
    WizardState s = customerState(dir.path());
    // The summed column is named in the state, not in the choices, under the same index as its
    // field. The expected 120.50 is 12.50 + 7.25 + 100.00 + 0.75 and stands in no record, so
    // finding it proves the total.
    s.columnNumericField[2] = "AMOUNT";
    ASSERT_NO_FATAL_FAILURE(makeReport(dir.path(), ColumnScript(s, customerColumns()), dir / "col.kzd"));
    const std::string text = pdfText(dir.path(), dir / "col.kzd");
    for (const char* expected : {"Customers", "Name", "Amount", "Ann", "Dee", "100.00", "120.50", "Page"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

TEST(WizardRoundTrip, ALongTitleIsCutNeverDropped) {
    kz::test::TempDir dir;
    kz::test::writeFile(dir / "CUST.DBF", customers());
    ColumnReportChoices c = customerColumns();
    for (const std::size_t length : {253u, 254u, 255u, 400u}) {
        // The closing mark shows where the cut falls: at 254 characters it is still kept, at 255
        // it is the one character lost.
        c.titleText = std::string(length - 1, 'T') + "!";
        std::vector<std::string> texts;
        ASSERT_NO_FATAL_FAILURE(
            makeReport(dir.path(), ColumnScript(customerState(dir.path()), c), dir / "title.kzd", &texts));
        // Wider than the page, it stands on lines of its own.
        std::string printed;
        // The title may be split over several text items, so the pieces are joined in document
        // order. They are known by their capital T, which no other text of this report may start
        // with; the date text is "today" in lower case.
        for (const std::string& t : texts)
            if (t.starts_with("T")) printed += t;
        EXPECT_EQ(printed, c.titleText.substr(0, std::min<std::size_t>(length, 254))) << length;
    }
}

TEST(WizardRoundTrip, GroupedReportPrintsEachGroupsTotal) {
    kz::test::TempDir dir;
    kz::test::writeFile(dir / "CUST.DBF", customers());
    WizardState s = customerState(dir.path());
    s.columnNumericField[2] = "AMOUNT";
    ColumnReportChoices c = customerColumns();
    c.groupField = "CITY";
    c.groupFooter = true;
    c.groupFooterCaptions[2] = "Grp Sum";
    c.summaryCaptions[2] = "Grnd Sum";
    // The city has to come first to keep each group together: by name alone the records would
    // alternate Oslo, Rome, Oslo, Rome.
    c.sortFields = {"CITY", "NAME"};
    ASSERT_NO_FATAL_FAILURE(makeReport(dir.path(), ColumnScript(s, c), dir / "grp.kzd"));
    const std::string text = pdfText(dir.path(), dir / "grp.kzd");
    // Oslo 12.50 + 100.00, Rome 7.25 + 0.75, then the grand total.
    const auto oslo = text.find("Oslo"), rome = text.find("Rome");
    // These checks must be fatal. npos is the largest possible value, so a missing grand total
    // would pass the comparison at the end.
    ASSERT_NE(oslo, std::string::npos) << text;
    ASSERT_NE(rome, std::string::npos) << text;
    // None of the three sums is an amount of a record, so the first match is the total itself and
    // not a detail line.
    const auto osloTotal = text.find("112.50"), romeTotal = text.find("8.00"), grand = text.find("120.50");
    ASSERT_NE(osloTotal, std::string::npos) << text;
    ASSERT_NE(romeTotal, std::string::npos) << text;
    ASSERT_NE(grand, std::string::npos) << text;
    EXPECT_LT(oslo, osloTotal);
    EXPECT_LT(osloTotal, rome);
    EXPECT_LT(rome, romeTotal);
    EXPECT_LT(romeTotal, grand);
}

// Seven text columns of 40 characters and an amount, one record whose
// texts fill their fields (no blank, so that each is one word of the PDF).
std::string wideColumns() {
    std::string b = kz::doctest::dbfTable({{"T0", 'C', 40, 0},
                                           {"T1", 'C', 40, 0},
                                           {"T2", 'C', 40, 0},
                                           {"T3", 'C', 40, 0},
                                           {"T4", 'C', 40, 0},
                                           {"T5", 'C', 40, 0},
                                           {"T6", 'C', 40, 0},
                                           {"N", 'N', 10, 2}});
    b.pop_back();
    b[4] = 1;
    b += ' ';
    // "V0" and 38 letters make exactly 40 characters. The prefix tells the columns apart in the
    // PDF even after the value has been cut.
    for (int i = 0; i < 7; ++i) b += "V" + std::to_string(i) + std::string(38, 'x');
    b += "1234567.89";
    return b + "\x1A";
}

// Horizontal extent of a word in points, 72 to the inch, measured from the page's left edge.
struct PdfWord {
    double left, right;
    std::string text;
};

std::vector<PdfWord> pdfWords(const std::filesystem::path& pdf) {
    const std::string xml = kz::test::commandOutput("pdftotext -bbox '" + pdf.string() + "' -");
    // Captures xMin, xMax and the text, and relies on pdftotext writing the attributes in this
    // order. Static, so that the pattern is compiled once.
    static const std::regex word(
        R"re(<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re");
    std::vector<PdfWord> words;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), word); it != std::sregex_iterator(); ++it)
        words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), (*it)[3]});
    return words;
}

// Wide columns that overflow the line fill it as printed: the amount, the
// last column, ends within a tenth of an inch (the gap between columns) of
// the right margin and nothing passes it; each text column's heading is
// cut where its values are.
TEST(WizardRoundTrip, WideColumnsFillTheLineAndHeadingsAreCutWithTheirValues) {
    // Four or seven text columns and the amount. Even the smaller case wants 4 x 40 + 10 = 170
    // characters on a line of 75.
    for (const std::size_t count : {5u, 8u}) {
        SCOPED_TRACE(std::to_string(count) + " columns");
        kz::test::TempDir dir;
        kz::test::writeFile(dir / "CUST.DBF", wideColumns());
        WizardState s = test::stateWithFields(
            {"T0=0,40", "T1=0,40", "T2=0,40", "T3=0,40", "T4=0,40", "T5=0,40", "T6=0,40", "N=1,10,2"});
        s.masterDir = dir.path().string() + "/";
        s.masterFileName = "CUST.DBF";
        s.headerComments = {"; Title: ", "; Product: KZD"};
        // The designer's pitch, as its input file gives it.
        s.charsPerInch = 10;
        // 75 characters at 10 to the inch make the 7.5 inches that the margin below is computed
        // from.
        s.lineChars = 75;
        ColumnReportChoices c;
        c.title = c.pageFooter = c.summary = false;
        c.pageHeader = c.record = true;
        for (std::size_t i = 0; i + 1 < count; ++i) {
            c.fields[i] = "T" + std::to_string(i);
            // 32 characters against the value's 40: uncut they would differ in length, so equal
            // lengths later show that both were cut at the same place.
            c.headings[i] = "H" + std::to_string(i) + std::string(30, 'h');
        }
        c.fields[count - 1] = "N";
        c.headings[count - 1] = "Amount";
        s.columnNumericField[count - 1] = "N";
        ASSERT_NO_FATAL_FAILURE(makeReport(dir.path(), ColumnScript(s, c), dir / "wide.kzd"));
        // Called for the PDF it leaves behind; the text is not needed.
        pdfText(dir.path(), dir / "wide.kzd");
        const std::vector<PdfWord> words = pdfWords(dir / "out.pdf");
        auto find = [&](const std::string& start) -> const PdfWord* {
            for (const PdfWord& w : words)
                if (w.text.starts_with(start)) return &w;
            return nullptr;
        };
        const PdfWord* first = find("V0");
        const PdfWord* amount = find("1234567.89");
        ASSERT_TRUE(first && amount);
        // The right margin is measured from where the first value starts, 7.5 x 72 = 540 points
        // on, so the page's left margin need not be known. The gap is 7.2 points, and the checks
        // allow half a point for rounding.
        const double margin = first->left + 7.5 * 72, gap = 0.1 * 72;
        EXPECT_LE(amount->right, margin + 0.5);
        EXPECT_GE(amount->right, margin - gap - 0.5);
        for (const PdfWord& w : words) EXPECT_LE(w.right, margin + 0.5) << w.text;
        for (std::size_t i = 0; i + 1 < count; ++i) {
            const PdfWord* heading = find("H" + std::to_string(i));
            const PdfWord* value = find("V" + std::to_string(i));
            ASSERT_TRUE(heading && value) << i;
            EXPECT_EQ(heading->text.size(), value->text.size()) << heading->text << " " << value->text;
        }
    }
}

TEST(WizardRoundTrip, LabelReportsOfAStockAndOfTypedSizes) {
    // Both runs carry the typed sizes; only the stock name differs between them.
    for (const bool stock : {true, false}) {
        kz::test::TempDir dir;
        kz::test::writeFile(dir / "CUST.DBF", customers());
        doc::setLabelsFilePath(kz::test::sourceFile("resources/labels/kzlabels.ini").string());
        WizardState s = customerState(dir.path());
        LabelGrid g;
        auto put = [&](int box, const std::string& t) { g[static_cast<std::size_t>(box)] = {t, LabelBoxTag(s, t)}; };
        put(0, "NAME");
        put(4, "Born:");
        put(5, "BORN");
        put(7, "CITY");
        // The ampersand is doubled in the item table, so finding "R&D" in the PDF shows that it is
        // printed as one again.
        put(8,
            "\xB7"
            "R&D");
        BuildLabelItems(g, s.label);
        LabelReportChoices c;
        if (stock) c.stock = "L-ADDR-30";
        c.width = "3,5";  // typed under a comma locale
        c.height = "1,125";
        c.sortFields = {"NAME"};
        const std::filesystem::path report = dir / "lab.kzd";
        ASSERT_NO_FATAL_FAILURE(makeReport(dir.path(), LabelScript(s, c), report));
        const std::string text = pdfText(dir.path(), report);
        for (const char* expected : {"Ann", "Bob", "Cid", "Dee", "Oslo", "Born:", "R&D"})
            EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
}

}  // namespace
}  // namespace kz::wiz
