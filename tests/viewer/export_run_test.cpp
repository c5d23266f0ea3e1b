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
#include "tests/support/other_programs_lock.h"
#include "tests/support/test_support.h"
#include "xbase/xbase_tables.h"

namespace kz {
namespace {

using test::TempDir;

using doctest::cityTable;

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

std::string program(const char* name) {
    return (std::filesystem::path(kz::test::buildFolder()) / "bin" / name).string();
}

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
    const std::filesystem::path source(kz::test::sourceFolder());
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
    // Writing the picture as JPEG makes Qt load its JPEG plugin, whose
    // libjpeg carries thread-local storage; the leak checker of this
    // compiler's sanitizer faults on such a library's TLS block at exit
    // after the run has ended well. The address and UB checks stay on.
#ifdef __SANITIZE_ADDRESS__
    const std::string checks = "ASAN_OPTIONS=detect_leaks=0 ";
#else
    const std::string checks;
#endif
    ASSERT_EQ(runIn(dir, checks + program("kzdrun") + " /Tjobs.txt", &out), 0)
        << out << test::readFile(dir / "kzdrun.out");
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

// A viewer file lists the pictures it refers to beside itself, each once.
TEST(ViewerExport, ViewerFileListsItsPictures) {
    TempDir dir;
    test::writeFile(dir / "CITY.DBF", cityTable());
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    ASSERT_TRUE(logo.save(QString::fromStdString((dir / "logo.png").string()), "PNG"));
    ASSERT_NO_FATAL_FAILURE(saveInstantReport(dir / "CITY.DBF", dir / "city.kzd", [&](CKzDoc& d, CKzComposite&) {
        doc::PictureObject p;
        p.line = 5;  // a record line: the same picture on every record
        p.left = 300;
        p.xinch = 50;
        p.yinch = 25;
        p.option = 0;
        p.path = (dir / "logo.png").string();
        d.pictures.push_back(p);
    }));
    test::writeFile(dir / "jobs.txt", "RI_REPORT=" + (dir / "city.kzd").string() + "\nRI_PRINTER=V\nRI_OUTFILE=" +
                                          (dir / "city.pdi").string() + "\nRI_DISPERR=N\n");
    std::string out;
    ASSERT_EQ(runIn(dir, program("kzdrun") + " /Tjobs.txt", &out), 0) << out << test::readFile(dir / "kzdrun.out");
    ASSERT_TRUE(std::filesystem::exists(dir / "city.ini"));
    const std::string list = test::readFile(dir / "city.ini");
    EXPECT_NE(list.find("[Images]"), std::string::npos) << list;
    EXPECT_NE(list.find("FileCount=1"), std::string::npos) << list;
    EXPECT_NE(list.find("File1=logo.png"), std::string::npos) << list;  // as the report names it
}

// A viewer with nobody to answer it never waits: started with no display
// it runs on the offscreen platform, every box is answered at once (its
// text on standard error and in the run status), and a switch it does not
// know is refused with exit status 2.
TEST(ViewerUnattended, NeverWaitsForNobody) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    TempDir dir;
    test::writeFile(dir / "CITY.DBF", cityTable());
    saveInstantReport(dir / "CITY.DBF", dir / "city.kzd");
    std::filesystem::copy_file(test::sharedFixture("damaged/control-long-outfile-line.kzs"), dir / "long.kzs");
    test::writeFile(dir / "missing.txt", "RI_REPORT=" + (dir / "missing.kzd").string() + "\nRI_DISPERR=Y\n");
    test::writeFile(dir / "csv.txt", "RI_REPORT=" + (dir / "city.kzd").string() + "\nRI_PRINTER=CSV\nRI_OUTFILE=" +
                                         (dir / "city.csv").string() + "\nRI_DISPERR=N\n");
    const std::string noDisplay = "env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY ";
    const struct {
        std::string command;
        int exit;
        const char* said;  // on standard error and, when the run began, in the run status
        bool status;
    } cases[] = {
        {"/Tlong.kzs", 2, "", true},  // its first line says RI_DISPERR=N: the run status alone
        {"/Tmissing.txt", 2, "missing.kzd", true},
        {"--help", 2, "", false},
        {"", 0, "no screen to show the report file dialog on; cancelled", false},  // picks its reports itself
        {"/F" + (dir / "city.kzd").string(), 2, "", false},
        {"/Tcsv.txt", 0, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        std::filesystem::remove(dir / "kzdrun.out");
        std::string out;
        const int exit = runIn(dir, "timeout 60 " + noDisplay + program("kzdrun") + " " + c.command, &out);
        if (c.command == "/F" + (dir / "city.kzd").string()) {
            EXPECT_NE(exit, 124) << out;  // ended by itself, however the fax went
            continue;
        }
        EXPECT_EQ(exit, c.exit) << out;
        EXPECT_NE(out.find(c.said), std::string::npos) << out;
        if (c.status) {
            const std::string status = test::readFile(dir / "kzdrun.out");
            EXPECT_NE(status.find("RO_EMSG="), std::string::npos) << status;
            EXPECT_NE(status.find(c.said), std::string::npos) << status;
        }
        if (c.command == "/Tlong.kzs") {
            EXPECT_NE(test::readFile(dir / "kzdrun.out").find("Bad input line"), std::string::npos);
        }
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "city.csv"));
}

// The SQL viewer with nobody in front of it ends by itself too, as the
// Xbase viewer does: with no command line (it would wait for a report file
// to be chosen) and with a report it cannot read; a switch it does not
// know is refused.
TEST(ViewerUnattended, TheSqlViewerNeverWaitsForNobody) {
    TempDir dir;
    test::writeFile(dir / "jobs.txt", "RI_REPORT=" + (dir / "missing.kzd").string() + "\nRI_DISPERR=Y\n");
    const struct {
        const char* arguments;
        int exit;
        const char* said;
    } cases[] = {
        {"", 0, "no screen to show the report file dialog on; cancelled"},
        {"/TTjobs.txt", 2, "missing.kzd"},
        {"--help", 2, "Invalid or duplicate command line argument"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::string out;
        const int exit = runIn(
            dir,
            "timeout 60 env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY " + program("kqdrun") + " " + c.arguments,
            &out);
        EXPECT_EQ(exit, c.exit) << out;
        EXPECT_NE(out.find(c.said), std::string::npos) << out;
    }
}

// A table another program locks is waited for as often and as long as the
// settings say (here twice, without a pause), and the run status says what
// the run waited for.
TEST(ViewerExport, ALockedTableIsWaitedFor) {
    TempDir dir;
    test::writeFile(dir / "CITY.DBF", cityTable());
    saveInstantReport(dir / "CITY.DBF", dir / "city.kzd");
    std::filesystem::create_directories(dir / "config" / "kzreport");
    test::writeFile(dir / "config" / "kzreport" / "kzd.ini", "[Special]\nLockWaitTries=2\nLockWaitSeconds=0\n");
    test::writeFile(dir / "jobs.txt", "RI_REPORT=" + (dir / "city.kzd").string() + "\nRI_PRINTER=CSV\nRI_OUTFILE=" +
                                          (dir / "city.csv").string() + "\nRI_DISPERR=N\n");
    std::string out;
    int exit = -1;
    {
        test::OtherProgramsLock lock(dir / "CITY.DBF");
        ASSERT_TRUE(lock.held());
        exit = runIn(dir, "timeout 60 " + program("kzdrun") + " /Tjobs.txt", &out);
    }
    EXPECT_EQ(exit, 2) << out;
    const std::string status = test::readFile(dir / "kzdrun.out");
    EXPECT_NE(status.find("CITY.DBF: locked by another program; waited 0 seconds in 2 tries"), std::string::npos)
        << status;
    EXPECT_FALSE(std::filesystem::exists(dir / "city.csv"));
}

// A disk that fills during the output (here the file-size limit) is
// reported by every output alike, in the run status, and the target is
// not made.
TEST(ViewerExport, AFullDiskIsReportedByEveryOutput) {
    TempDir dir;
    std::string table = doctest::dbfTable({{"CITY", 'C', 8, 0}, {"AMOUNT", 'N', 8, 2}});
    table.pop_back();
    const int records = 400;
    table[4] = static_cast<char>(records % 256);
    table[5] = static_cast<char>(records / 256);
    for (int i = 0; i < records; ++i) table += " Oslo       12.50";
    test::writeFile(dir / "CITY.DBF", table + "\x1A");
    saveInstantReport(dir / "CITY.DBF", dir / "city.kzd");
    for (const auto& [printer, name] : {std::pair{"0\nRI_WPTR=K&Z PDF Export", "city.pdf"}, std::pair{"T", "city.txt"},
                                        std::pair{"H", "city.htm"}, std::pair{"CSV", "city.csv"}}) {
        const std::filesystem::path target = dir / name;
        test::writeFile(dir / "jobs.txt", "RI_REPORT=" + (dir / "city.kzd").string() + "\nRI_PRINTER=" + printer +
                                              "\nRI_OUTFILE=" + target.string() + "\nRI_DISPERR=N\n");
        std::string out;
        EXPECT_EQ(runIn(dir, "bash -c \"trap '' XFSZ; ulimit -f 4; exec " + program("kzdrun") + " /Tjobs.txt\"", &out),
                  2)
            << name << out;
        EXPECT_FALSE(std::filesystem::exists(target)) << name;
        const std::string status = test::readFile(dir / "kzdrun.out");
        EXPECT_NE(status.find("RO_EMSG=Error creating or writing to " + target.string()), std::string::npos)
            << name << "\n"
            << status;
    }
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

// Page-style exports make pages as a print run does, and the run status
// counts them the same way.
TEST(ViewerExport, PageStyleExportsCountTheirPages) {
    TempDir dir;
    test::writeFile(dir / "CITY.DBF", cityTable());
    saveInstantReport(dir / "CITY.DBF", dir / "city.kzd");
    for (const char* printer : {"T", "R", "H", "V"}) {
        const std::filesystem::path target = dir / (std::string("city.") + printer);
        test::writeFile(dir / "jobs.txt", "RI_REPORT=" + (dir / "city.kzd").string() + "\nRI_PRINTER=" + printer +
                                              "\nRI_OUTFILE=" + target.string() + "\nRI_DISPERR=N\n");
        std::string out;
        ASSERT_EQ(runIn(dir, program("kzdrun") + " /Tjobs.txt", &out), 0) << printer << out;
        EXPECT_TRUE(std::filesystem::exists(target)) << printer;
        const std::string status = test::readFile(dir / "kzdrun.out");
        EXPECT_NE(status.find("RO_PAGES=1\r\n"), std::string::npos) << printer << "\n" << status;
    }
}

}  // namespace
}  // namespace kz
