// kzdrun exports a report unattended: the real program, a report file the
// document saved over a table, and the CSV read by Python's csv module.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QImage>
#include <cstdlib>
#include <regex>

#include "document/kz_doc.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "tests/document/doc_test_support.h"
#include "tests/document/saved_instant_report.h"
#include "tests/support/test_support.h"
#include "xbase/xbase_tables.h"

namespace kz {
namespace {

using test::TempDir;

// CITY C8, AMOUNT N8.2: three records, the second deleted.
std::string cityTable() {
    std::string b = doctest::dbfTable({{"CITY", 'C', 8, 0}, {"AMOUNT", 'N', 8, 2}});
    b.pop_back();
    b[4] = 3;
    b += " Oslo       12.50";
    b += "*Lima       99.00";
    b += " Rome        5.25";
    return b + "\x1A";
}

using doctest::saveInstantReport;

// Runs a command in the folder; its exit status and standard output.
int runIn(const TempDir& dir, const std::string& command, std::string* out) {
    std::filesystem::create_directories(dir / "run");
    ::chmod((dir / "run").c_str(), 0700);
    const std::string env = "QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" + (dir / "config").string() +
                            "' XDG_RUNTIME_DIR='" + (dir / "run").string() + "' ";
    const std::string outFile = (dir / "out.txt").string();
    const int status =
        std::system(("cd '" + dir.path().string() + "' && " + env + command + " > '" + outFile + "' 2>&1").c_str());
    if (out) *out = test::readFile(outFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string program(const char* name) { return (std::filesystem::path(KZ_TEST_BUILD_DIR) / "bin" / name).string(); }

TEST(ViewerExport, ControlFileExportsTheReportToCsv) {
    TempDir dir;
    test::writeFile(dir / "CITY.DBF", cityTable());
    saveInstantReport(dir / "CITY.DBF", dir / "city.kzd");
    const std::filesystem::path csv = dir / "city.csv";
    test::writeFile(dir / "jobs.txt", "RI_REPORT=" + (dir / "city.kzd").string() +
                                          "\nRI_PRINTER=CSV\nRI_OUTFILE=" + csv.string() + "\nRI_DISPERR=N\n");
    std::string out;
    EXPECT_EQ(runIn(dir, program("kzdrun") + " /Tjobs.txt", &out), 0) << out << test::readFile(dir / "kzdrun.out");
    // One row per record (the deleted one left out), after the names.
    const std::string script =
        "import csv,sys\nrows=list(csv.reader(open(sys.argv[1],newline='')))\n"
        "print(len(rows)-1, rows[0], rows[1], rows[2])\n";
    test::writeFile(dir / "read.py", script);
    EXPECT_EQ(runIn(dir, "/usr/bin/python3 read.py '" + csv.string() + "'", &out), 0);
    EXPECT_EQ(out, "2 ['CITY', 'AMOUNT'] ['Oslo', '12.50'] ['Rome', '5.25']\n");
}

TEST(ViewerExport, TheSampleReportBecomesOneCsvRowPerRecord) {
    TempDir dir;
    const std::filesystem::path source(KZ_TEST_SOURCE_DIR);
    std::filesystem::copy_file(source / "samples" / "orders.dbf", dir / "orders.dbf");
    std::string out;
    ASSERT_EQ(
        runIn(dir, program("kzsample") + " '" + (source / "samples" / "orders.spt").string() + "' orders.kzd", &out), 0)
        << out;
    test::writeFile(dir / "jobs.txt", "RI_REPORT=" + (dir / "orders.kzd").string() + "\nRI_PRINTER=CSV\nRI_OUTFILE=" +
                                          (dir / "orders.csv").string() + "\nRI_DISPERR=N\n");
    ASSERT_EQ(runIn(dir, program("kzdrun") + " /Tjobs.txt", &out), 0) << out;
    // The table's records counted straight from its bytes, against the
    // CSV's rows after the names.
    const std::string script =
        "import csv,struct\n"
        "b=open('orders.dbf','rb').read()\n"
        "n,hl,rl=struct.unpack('<IHH',b[4:12])\n"
        "live=sum(1 for i in range(n) if b[hl+i*rl:hl+i*rl+1]!=b'*')\n"
        "rows=list(csv.reader(open('orders.csv',newline='')))\n"
        "print(live==len(rows)-1, rows[0][0], all(len(r)==len(rows[0]) for r in rows))\n";
    test::writeFile(dir / "count.py", script);
    EXPECT_EQ(runIn(dir, "/usr/bin/python3 count.py", &out), 0);
    EXPECT_EQ(out, "True CUSTOMER True\n");
}

// The HTML export of a report with a picture in its title: the picture is
// decoded by the program's image store, written beside the page at its
// shown size and linked from the page.
TEST(ViewerExport, HtmlExportWritesThePicturesItShows) {
    TempDir dir;
    test::writeFile(dir / "CITY.DBF", cityTable());
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    ASSERT_TRUE(logo.save(QString::fromStdString((dir / "logo.png").string()), "PNG"));
    ASSERT_NO_FATAL_FAILURE(saveInstantReport(dir / "CITY.DBF", dir / "city.kzd", [&](CKzDoc& d, CKzComposite&) {
        doc::PictureObject p;
        p.line = 5;  // a record line
        p.left = 300;
        p.xinch = 50;  // half an inch by a quarter
        p.yinch = 25;
        p.option = 0;  // zoomed
        p.path = (dir / "logo.png").string();
        d.pictures.push_back(p);
    }));
    const std::filesystem::path page = dir / "city.htm";
    test::writeFile(dir / "jobs.txt", "RI_REPORT=" + (dir / "city.kzd").string() +
                                          "\nRI_PRINTER=H\nRI_OUTFILE=" + page.string() + "\nRI_DISPERR=N\n");
    std::string out;
    ASSERT_EQ(runIn(dir, program("kzdrun") + " /Tjobs.txt", &out), 0) << out << test::readFile(dir / "kzdrun.out");
    const std::string html = test::readFile(page);
    static const std::regex image(R"re(<img[^>]* src="([^"]+)")re");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(html, m, image)) << html;
    std::string link = m[1].str();
    for (std::size_t at; (at = link.find("%20")) != std::string::npos;) link.replace(at, 3, " ");
    EXPECT_EQ(link.find("logo Zoom "), 0u) << link;
    const QImage written(QString::fromStdString((dir / link).string()));
    ASSERT_FALSE(written.isNull()) << link;
    const QColor centre = written.pixelColor(written.width() / 2, written.height() / 2);
    EXPECT_GT(centre.red(), 200);
    EXPECT_LT(centre.green(), 60);
}

TEST(ViewerExport, AFolderAsOutputFileFailsTheRun) {
    TempDir dir;
    test::writeFile(dir / "CITY.DBF", cityTable());
    saveInstantReport(dir / "CITY.DBF", dir / "city.kzd");
    std::filesystem::create_directory(dir / "taken.csv");
    test::writeFile(dir / "jobs.txt", "RI_REPORT=" + (dir / "city.kzd").string() + "\nRI_PRINTER=CSV\nRI_OUTFILE=" +
                                          (dir / "taken.csv").string() + "\nRI_DISPERR=N\n");
    std::string out;
    EXPECT_EQ(runIn(dir, program("kzdrun") + " /Tjobs.txt", &out), 2) << out;
    EXPECT_TRUE(std::filesystem::is_directory(dir / "taken.csv"));
}

}  // namespace
}  // namespace kz
