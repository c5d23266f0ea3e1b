// kzdrun runs the bundled sample report unattended to a PDF through the
// page driver: poppler reads the sample's values back from its page.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace kz::test {
namespace {

std::filesystem::path sourceDir() { return kz::test::sourceFolder(); }
std::string program(const char* name) {
    return (std::filesystem::path(kz::test::buildFolder()) / "bin" / name).string();
}

// Runs kzdrun on a control file in the folder; its exit status.
int runViewer(const TempDir& dir, const std::string& keys, const std::string& options = {},
              const std::string& extraEnv = {}) {
    writeFile(dir / "keys.txt", keys);
    std::filesystem::create_directories(dir / "run");
    const std::string env = "QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" + (dir / "config").string() +
                            "' XDG_RUNTIME_DIR='" + (dir / "run").string() + "' " + extraEnv + " ";
    const int status = std::system(
        ("cd '" + dir.path().string() + "' && " + env + program("kzdrun") + " " + options + " keys.txt > log.txt 2>&1")
            .c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The same with /H: no blank report for a selection without records (the
// control file then named by /T, as beside any switch).
int runViewerNoBlank(const TempDir& dir, const std::string& keys) {
    writeFile(dir / "keys.txt", keys);
    std::filesystem::create_directories(dir / "run");
    const std::string env = "QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" + (dir / "config").string() +
                            "' XDG_RUNTIME_DIR='" + (dir / "run").string() + "' ";
    const int status = std::system(
        ("cd '" + dir.path().string() + "' && " + env + program("kzdrun") + " /H /Tkeys.txt > log.txt 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string command(const std::string& cmd) { return test::commandOutput(cmd); }

struct SampleRun : ::testing::Test {
    TempDir dir;
    void SetUp() override {
        std::filesystem::copy_file(sourceDir() / "samples" / "orders.dbf", dir / "orders.dbf");
        std::filesystem::copy_file(sourceDir() / "samples" / "orders.spt", dir / "orders.spt");
        // The report file is made from its definition by the report writer.
        ASSERT_EQ(std::system(("'" + program("kzsample") + "' '" + (dir / "orders.spt").string() + "' '" +
                               (dir / "orders.kzd").string() + "' > /dev/null")
                                  .c_str()),
                  0);
    }
    std::string keys(const std::string& outFile) const {
        return "RI_REPORT=" + (dir / "orders.kzd").string() +
               "\nRI_PRINTER=0\nRI_WPTR=K&Z PDF Export\nRI_OUTFILE=" + outFile + "\nRI_DISPERR=N\n";
    }
};

TEST_F(SampleRun, TheSampleReportBecomesAPdf) {
    const std::string pdf = (dir / "orders.pdf").string();
    ASSERT_EQ(runViewer(dir, keys(pdf)), 0) << readFile(dir / "log.txt");
    EXPECT_EQ(command("pdfinfo '" + pdf + "' | sed -n 's/^Pages: *//p'"), "1\n");
    const std::string text = command("pdftotext -layout '" + pdf + "' -");
    // Every record, each city as its group's header, the city totals after
    // their records and the grand total last.
    for (const char* value : {"Orders by city", "Greenfield Farms", "Riverside Print", "Portside Marine", "Ashby",
                              "Kettering", "Marlow", "Portsmouth", "5120.75", "City total", "Grand total"})
        EXPECT_NE(text.find(value), std::string::npos) << value << "\n" << text;
    const auto ashbyTotal = text.find("1179.90"), kettering = text.find("Kettering"), grand = text.find("16641.05");
    EXPECT_NE(ashbyTotal, std::string::npos) << text;
    EXPECT_LT(ashbyTotal, kettering);
    EXPECT_NE(grand, std::string::npos) << text;
    EXPECT_GT(grand, text.find("5434.90"));
}

TEST_F(SampleRun, APdfRunLoadsNeitherMailNorPrintersNorQuick) {
    // The system loader's own record of the files it opened: the mail
    // library, the printers' server library and Qt Quick (which a dialog
    // template loader brings through its plugins) stay out of a PDF run.
    const std::string pdf = (dir / "orders.pdf").string();
    ASSERT_EQ(runViewer(dir, keys(pdf), {}, "LD_DEBUG=files LD_DEBUG_OUTPUT='" + (dir / "loader").string() + "'"), 0)
        << readFile(dir / "log.txt");
    std::string opened;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().filename().string().rfind("loader", 0) == 0) opened += readFile(entry.path());
    ASSERT_NE(opened.find("kzpd"), std::string::npos) << "the loader's record is missing";
    for (const char* library : {"libcurl", "libcups", "libQt6Quick", "libQt6Qml"})
        EXPECT_EQ(opened.find(library), std::string::npos) << library;
}

TEST_F(SampleRun, AFailedRunLeavesTheOldFileWhole) {
    // The output file's folder does not exist: the job cannot start, the
    // run fails with exit status 2; an existing PDF is not touched.
    EXPECT_EQ(runViewer(dir, keys((dir / "missing" / "orders.pdf").string())), 2);
    writeFile(dir / "orders.pdf", "old contents");
    writeFile(dir / "orders.dbf", "not a table");
    EXPECT_EQ(runViewer(dir, keys((dir / "orders.pdf").string())), 2);
    EXPECT_EQ(readFile(dir / "orders.pdf"), "old contents");
}

TEST_F(SampleRun, ThePreviewShowsTheFirstPage) {
    // The preview holds the report's pages; with a picture file named it
    // shows the first page, saves its picture and closes.
    const std::string shot = (dir / "preview.png").string();
    ASSERT_EQ(runViewer(dir, "RI_REPORT=" + (dir / "orders.kzd").string() + "\nRI_PRINTER=D\nRI_DISPERR=N\n",
                        "--screenshot '" + shot + "'"),
              0)
        << readFile(dir / "log.txt");
    const QImage image(QString::fromStdString(shot));
    ASSERT_FALSE(image.isNull());
    // A white page with the report's text on it below the toolbar.
    int white = 0, dark = 0;
    for (int y = image.height() / 8; y < image.height() / 2; ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int l = image.pixelColor(x, y).lightness();
            white += l > 250;
            dark += l < 100;
        }
    EXPECT_GT(white, image.width() * image.height() / 8);
    EXPECT_GT(dark, 500);
    EXPECT_NE(readFile(dir / "kzdrun.out").find("RO_PAGES=1"), std::string::npos);
}

// A report definition's positions print where they are written, and
// fields it places edge to edge stay apart: the words' left edges as
// poppler reads them from the page (the page's left margin is half an inch).
TEST_F(SampleRun, DefinitionPositionsPrintWhereWritten) {
    writeFile(dir / "places.spt",
              "[Report]\nMasterTable=orders.dbf\nReportName=Places\n[PageFormat]\nTopMargin=0.5\n"
              "BottomMargin=0.5\nLeftMargin=0.5\n[Title]\nTextField=\"AT0\",F,0,0\nTextField=\"AT1\",F,1.0,0\n"
              "TextField=\"AT4\",F,4.0,0\nTextField=\"AT65\",F,6.5,0\nTextField=\"AT72\",F,7.2,0\n[Record]\n"
              "NumField=QTY,F,1.0,,,5,0,0\nNumField=AMOUNT,F,+0,,,8,2,0\n");
    ASSERT_EQ(std::system(("'" + program("kzsample") + "' '" + (dir / "places.spt").string() + "' '" +
                           (dir / "places.kzd").string() + "' > /dev/null")
                              .c_str()),
              0);
    const std::string pdf = (dir / "places.pdf").string();
    ASSERT_EQ(runViewer(dir, "RI_REPORT=" + (dir / "places.kzd").string() +
                                 "\nRI_PRINTER=0\nRI_WPTR=K&Z PDF Export\nRI_OUTFILE=" + pdf + "\nRI_DISPERR=N\n"),
              0)
        << readFile(dir / "log.txt");
    const std::string words = command("pdftotext -bbox '" + pdf + "' -");
    const auto leftOf = [&](const std::string& word) {
        const std::regex at("<word xMin=\"([0-9.]+)\"[^>]*>" + word + "</word>");
        std::smatch m;
        return std::regex_search(words, m, at) ? std::stod(m[1].str()) : -1.0;
    };
    const struct {
        const char* word;
        double inches;  // as written
    } cases[] = {{"AT0", 0}, {"AT1", 1}, {"AT4", 4}, {"AT65", 6.5}, {"AT72", 7.2}};
    for (const auto& c : cases) EXPECT_NEAR(leftOf(c.word), (0.5 + c.inches) * 72, 1.5) << c.word << "\n" << words;
    // The first record: its quantity and its amount two words, not one.
    EXPECT_GT(leftOf("310.00"), 0) << words;
    EXPECT_EQ(words.find(">3310.00<"), std::string::npos) << words;
}

// A run's own filter selects the records in place of the report's query,
// to a PDF and to a CSV alike.
TEST_F(SampleRun, TheRunFilterSelectsTheRecords) {
    const std::string filter = "\nRI_QUERY=O\nRI_FILTER=QTY > 10\n";
    const std::string pdf = (dir / "orders.pdf").string();
    ASSERT_EQ(runViewer(dir, keys(pdf) + filter), 0) << readFile(dir / "log.txt") << readFile(dir / "kzdrun.out");
    const std::string text = command("pdftotext -layout '" + pdf + "' -");
    for (const char* kept : {"Lakeside Books", "Northwind Tools", "Old Mill Crafts", "Harbor Supply Co."})
        EXPECT_NE(text.find(kept), std::string::npos) << kept << "\n" << text;
    for (const char* dropped : {"Greenfield Farms", "Kettering Motors", "Summit Outfitters", "Portside Marine"})
        EXPECT_EQ(text.find(dropped), std::string::npos) << dropped << "\n" << text;

    const std::string csv = (dir / "orders.csv").string();
    ASSERT_EQ(runViewer(dir, "RI_REPORT=" + (dir / "orders.kzd").string() + "\nRI_PRINTER=CSV\nRI_OUTFILE=" + csv +
                                 "\nRI_DISPERR=N" + filter),
              0)
        << readFile(dir / "log.txt") << readFile(dir / "kzdrun.out");
    const std::string rows = readFile(csv);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 7) << rows;  // the names and six records
    EXPECT_EQ(rows.find("Greenfield Farms"), std::string::npos) << rows;
}

// A field placed twice in the record band, and the group's key shown again
// in its footer: each placement prints, to a PDF and to CSV, the same in
// every run (the copies were once dropped as unused while the layout still
// named them).
TEST_F(SampleRun, AFieldPlacedTwicePrintsTwiceInEveryRun) {
    writeFile(dir / "twice.spt",
              "[Report]\nMasterTable=orders.dbf\n\n[GroupHeader1]\nCharField=CITY,T,0,0,B\n\n"
              "[Record]\nCharField=CUSTOMER,F,0.3\nNumField=QTY,F,2.6\nCharField=CUSTOMER,F,4.0\n\n"
              "[GroupFooter1]\nTextField=\"Total for\",F,0.3,0,I\nCharField=CITY,F,1.5\n"
              "CalcNum=CityQty,F,5.5,0,,,,0,1,QTY,1,E,T\n\n[Sort]\nSortField1=CITY\nGroupField1=CITY\n");
    ASSERT_EQ(std::system(
                  ("cd '" + dir.path().string() + "' && '" + program("kzsample") + "' twice.spt twice.kzd > /dev/null")
                      .c_str()),
              0);
    const std::string report = (dir / "twice.kzd").string();
    std::string firstPdf, firstCsv;
    for (int run = 0; run < 10; ++run) {
        SCOPED_TRACE(run);
        const std::string pdf = (dir / "twice.pdf").string(), csv = (dir / "twice.csv").string();
        ASSERT_EQ(runViewer(dir, "RI_REPORT=" + report + "\nRI_PRINTER=0\nRI_WPTR=K&Z PDF Export\nRI_OUTFILE=" + pdf +
                                     "\nRI_DISPERR=N\n"),
                  0)
            << readFile(dir / "log.txt");
        ASSERT_EQ(runViewer(dir, "RI_REPORT=" + report + "\nRI_PRINTER=CSV\nRI_OUTFILE=" + csv + "\nRI_DISPERR=N\n"), 0)
            << readFile(dir / "log.txt");
        const std::string text = command("pdftotext -layout '" + pdf + "' -");
        const std::string rows = readFile(csv);
        if (run == 0) {
            firstPdf = text;
            firstCsv = rows;
            // Both placements on the record's line, the key in its footer.
            EXPECT_TRUE(std::regex_search(text, std::regex("Greenfield Farms +3 +Greenfield Farms"))) << text;
            EXPECT_TRUE(std::regex_search(text, std::regex("Total for +Ashby +34"))) << text;
            EXPECT_NE(rows.find("\"Greenfield Farms\",3,\"Greenfield Farms\""), std::string::npos) << rows;
        } else {
            EXPECT_EQ(text, firstPdf);
            EXPECT_EQ(rows, firstCsv);
        }
    }
}

// With /H a filter that keeps no record ends every output with "No
// records found" and writes nothing: the file already at the target stays
// whole.
TEST_F(SampleRun, AFilterKeepingNothingOutputsNothing) {
    for (const char* printer : {"0\nRI_WPTR=K&Z PDF Export", "T", "X", "W", "R", "M", "C", "H", "V"}) {
        SCOPED_TRACE(printer);
        const std::filesystem::path target = dir / "out.old";
        writeFile(target, "old contents");
        const int exit = runViewerNoBlank(dir, "RI_REPORT=" + (dir / "orders.kzd").string() +
                                                   "\nRI_PRINTER=" + printer + "\nRI_OUTFILE=" + target.string() +
                                                   "\nRI_DISPERR=N\nRI_QUERY=O\nRI_FILTER=.F.\n");
        EXPECT_EQ(exit, 2) << readFile(dir / "log.txt");
        EXPECT_NE(readFile(dir / "kzdrun.out").find("RO_EMSG=No records found\r\n"), std::string::npos)
            << readFile(dir / "kzdrun.out");
        EXPECT_EQ(readFile(target), "old contents");
    }
    // Nothing is made beside it either (no partial output, no list of pictures).
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"config", "keys.txt", "kzdrun.out", "log.txt", "orders.dbf", "orders.kzd",
                                              "orders.spt", "out.old", "run"}));
}

// Without /H a selection that finds no record still prints a report with
// a title or a summary once: the title and the summary, every field blank
// and every total at nothing, without the page header and footer, to a
// PDF, each page-style export and the preview. The record-style exports
// have no such lines: they find no records.
TEST_F(SampleRun, AFilterKeepingNothingPrintsTheTitleAndSummaryOnce) {
    const std::string report = "RI_REPORT=" + (dir / "orders.kzd").string();
    const std::string none = "\nRI_DISPERR=N\nRI_QUERY=O\nRI_FILTER=QTY>1000\n";
    const std::string pdf = (dir / "blank.pdf").string();
    ASSERT_EQ(runViewer(dir, report + "\nRI_PRINTER=0\nRI_WPTR=K&Z PDF Export\nRI_OUTFILE=" + pdf + none), 0)
        << readFile(dir / "log.txt") << readFile(dir / "kzdrun.out");
    EXPECT_EQ(command("pdfinfo '" + pdf + "' | sed -n 's/^Pages: *//p'"), "1\n");
    const std::string text = command("pdftotext -layout '" + pdf + "' -");
    EXPECT_NE(text.find("Orders by city"), std::string::npos) << text;
    EXPECT_NE(text.find("Grand total"), std::string::npos) << text;
    EXPECT_NE(text.find("0.00"), std::string::npos) << text;
    for (const char* absent : {"Customer", "City total", "Ashby", "Greenfield"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;
    // The title comes before the summary.
    EXPECT_LT(text.find("Orders by city"), text.find("Grand total"));

    for (const char* printer : {"T", "R", "H"}) {
        SCOPED_TRACE(printer);
        const std::filesystem::path target = dir / (std::string("blank.") + printer);
        EXPECT_EQ(runViewer(dir, report + "\nRI_PRINTER=" + printer + "\nRI_OUTFILE=" + target.string() + none), 0)
            << readFile(dir / "kzdrun.out");
        const std::string out = readFile(target);
        EXPECT_NE(out.find("Grand total"), std::string::npos) << out;
        EXPECT_EQ(out.find("City total"), std::string::npos) << out;
    }
    const std::filesystem::path csv = dir / "blank.csv";
    EXPECT_EQ(runViewer(dir, report + "\nRI_PRINTER=C\nRI_OUTFILE=" + csv.string() + none), 2);
    EXPECT_NE(readFile(dir / "kzdrun.out").find("RO_EMSG=No records found\r\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(csv));

    // The preview holds the one page, and the run ends well.
    const std::string shot = (dir / "blank.png").string();
    ASSERT_EQ(runViewer(dir, report + "\nRI_PRINTER=D" + none, "--screenshot '" + shot + "'"), 0)
        << readFile(dir / "log.txt") << readFile(dir / "kzdrun.out");
    EXPECT_NE(readFile(dir / "kzdrun.out").find("RO_PAGES=1"), std::string::npos) << readFile(dir / "kzdrun.out");
    EXPECT_FALSE(QImage(QString::fromStdString(shot)).isNull());
    // With /H the preview has nothing to show.
    EXPECT_EQ(runViewerNoBlank(dir, report + "\nRI_PRINTER=D" + none), 2);
    EXPECT_NE(readFile(dir / "kzdrun.out").find("RO_EMSG=No records found\r\n"), std::string::npos);
}

// A dot of a folder's name is no extension: every export to my.dir/out
// gets its type's default extension, and nothing is written as "out".
TEST_F(SampleRun, ADotOfAFolderIsNoExtension) {
    std::filesystem::create_directory(dir / "my.dir");
    const struct {
        const char* printer;
        const char* extension;
    } cases[] = {{"T", "TXT"}, {"X", "DBF"}, {"W", "XLS"}, {"R", "RTF"},
                 {"M", "CSV"}, {"C", "CSV"}, {"H", "HTM"}, {"V", "pdi"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        EXPECT_EQ(runViewer(dir, "RI_REPORT=" + (dir / "orders.kzd").string() + "\nRI_PRINTER=" + c.printer +
                                     "\nRI_OUTFILE=" + (dir / "my.dir" / "out").string() + "\nRI_DISPERR=N\n"),
                  0)
            << readFile(dir / "kzdrun.out");
        const std::filesystem::path made = dir / "my.dir" / (std::string("out.") + c.extension);
        EXPECT_TRUE(std::filesystem::exists(made)) << made;
        EXPECT_FALSE(std::filesystem::exists(dir / "my.dir" / "out"));
        std::filesystem::remove(made);
    }
}

// The paper and orientation of a text definition's [PageFormat] are the
// report's: its PDF pages are that size (in points), turned for landscape.
TEST_F(SampleRun, TheDefinitionsPageSizeIsThePdfsPageSize) {
    const struct {
        const char* keys;
        const char* size;
    } cases[] = {
        {"PageSize=1\n", "612 x 1008 pts"},
        {"PageSize=1\nLandscape=T\n", "1008 x 612 pts"},
        {"PageSize=3\n", "595 x 842 pts"},
        {"PageSize=3\nLandscape=T\n", "842 x 595 pts"},
        {"", "612 x 792 pts"},
    };
    const std::string definition = readFile(dir / "orders.spt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        std::string text = definition;
        text.insert(text.find("[PageFormat]\n") + 13, c.keys);
        writeFile(dir / "paper.spt", text);
        ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && '" + program("kzsample") +
                               "' paper.spt paper.kzd > /dev/null")
                                  .c_str()),
                  0);
        const std::string pdf = (dir / "paper.pdf").string();
        ASSERT_EQ(runViewer(dir, "RI_REPORT=" + (dir / "paper.kzd").string() +
                                     "\nRI_PRINTER=0\nRI_WPTR=K&Z PDF Export\nRI_OUTFILE=" + pdf + "\nRI_DISPERR=N\n"),
                  0)
            << readFile(dir / "kzdrun.out");
        const std::string size = command("pdfinfo '" + pdf + "' | sed -n 's/^Page size: *//p'");
        EXPECT_EQ(size.rfind(c.size, 0), 0u) << size;
    }
}

// A run that prints nothing fails and keeps the file already at the
// target: an empty table ("No records found", with /H) to a PDF and to CSV,
// a first page past the end to a PDF (a filter keeping nothing: above).
TEST_F(SampleRun, ARunThatPrintsNothingKeepsTheOldFile) {
    // The same table without its records (the header's count 0, no records).
    std::string table = readFile(dir / "orders.dbf");
    const auto headerLength =
        static_cast<std::size_t>(static_cast<unsigned char>(table[8]) | static_cast<unsigned char>(table[9]) << 8);
    std::string empty = table.substr(0, headerLength) + "\x1A";
    empty[4] = empty[5] = empty[6] = empty[7] = '\0';
    writeFile(dir / "empty.dbf", empty);
    ASSERT_EQ(
        std::system(("cd '" + dir.path().string() + "' && sed 's/^MasterTable=orders.dbf/MasterTable=empty.dbf/' " +
                     "orders.spt > empty.spt && '" + program("kzsample") + "' empty.spt empty.kzd > /dev/null")
                        .c_str()),
        0);
    const struct {
        const char* what;
        const char* report;
        const char* more;  // further keys
        bool pagesOnly;    // a record export has no pages to start from
    } cases[] = {
        {"an empty table", "empty.kzd", "", false},
        {"a first page past the end", "orders.kzd", "RI_BEGPAGE=5\n", true},
    };
    for (const auto& c : cases)
        for (const char* printer : {"0\nRI_WPTR=K&Z PDF Export", "C"}) {
            SCOPED_TRACE(std::string(c.what) + " to " + printer);
            if (c.pagesOnly && std::string(printer) == "C") continue;
            const std::filesystem::path target = dir / "out.old";
            writeFile(target, "old contents");
            const int exit =
                runViewerNoBlank(dir, "RI_REPORT=" + (dir / c.report).string() + "\nRI_PRINTER=" + printer +
                                          "\nRI_OUTFILE=" + target.string() + "\nRI_DISPERR=N\n" + c.more);
            EXPECT_EQ(exit, 2) << readFile(dir / "log.txt") << readFile(dir / "kzdrun.out");
            EXPECT_EQ(readFile(target), "old contents");
        }
}

}  // namespace
}  // namespace kz::test
