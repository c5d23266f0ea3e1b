// The run loop over a recording report service: what runs for each control
// source, what the run status says and the exit status of each ending.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <fstream>
#include <sstream>

#include "platform/dialogs/message_sink.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/test_hook.h"
#include "tests/support/test_support.h"
#include "tests/viewer/viewer_fakes.h"
#include "viewer/run_prompts.h"
#include "viewer/viewer_runtime.h"

namespace kz::test {
namespace {

using namespace kz::viewer;

// The default printer is the front of the list, so "Laser" is what a run falls back to, while
// "OFFICE-FAX" is there for the fax tests to find. The list is public and may be changed by a
// test, but it must keep at least one entry, because front() on an empty vector is undefined.
class FakePrinters : public PrinterCatalog {
public:
    std::vector<PrinterInfo> list = {{"Laser", "usb://laser"}, {"OFFICE-FAX", "fax://modem"}};
    std::vector<PrinterInfo> printers() override { return list; }
    std::optional<PrinterInfo> defaultPrinter() override { return list.front(); }
};

// Stands in for a machine with a modem. A test points LoopRun::fax at it, and the object has to
// live until run() has returned.
class ModemFound : public FaxProbe {
public:
    std::optional<std::string> findDataModem() override { return std::string("ttyS0"); }
};

// The world of one test: a temporary folder, the fakes and a message handler that lasts as long as
// the object. The handler captures this, so a LoopRun must not be copied or moved. Where two of
// them live in one scope, the later one receives the messages, and destruction in reverse order
// puts the handlers back correctly.
struct LoopRun {
    TempDir dir;
    FakeReportService reports;
    FakeFrame frame;
    FakePrinters printers;
    FaxProbe* fax = &noFaxProbe();
    // Texts of the message boxes, in the order they were raised. An empty vector means the run
    // showed none.
    std::vector<std::string> boxes;
    MessageHandler previous;

    LoopRun() {
        // Answers OK at once, so no run waits for a user, and keeps the old handler for the
        // destructor to restore.
        previous = setMessageHandler([this](int, std::string_view t) {
            boxes.emplace_back(t);
            return static_cast<int>(kIdOk);
        });
        // The content is plain text, not a real report. What makes it count as one is its full
        // path in the fake's set of compounds.
        writeFile(dir / "SALES.KZD", "report");
        reports.compounds.insert((dir / "SALES.KZD").string());
    }
    ~LoopRun() { setMessageHandler(previous); }

    std::string path(const std::string& name) const { return (dir / name).string(); }
    void file(const std::string& name, const std::string& text) { writeFile(dir / name, text); }

    // Parses the command line, points the three folders at the temporary one and runs a new
    // runtime over the fakes. The fakes outlive the runtime, so the test can look at their records
    // afterwards. A refused command line is checked with EXPECT because gtest's ASSERT macros
    // cannot be used in a function that returns a value.
    ExitStatus run(const std::string& commandLine) {
        ViewerCommandLine cl;
        auto refused = parseViewerCommandLine(
            commandLine, cl, [this](std::string_view p) { return reports.isCompoundFile(std::string(p)); });
        EXPECT_FALSE(refused) << commandLine;
        ViewerEnvironment env;
        env.startupFolder = dir.path().string();
        env.linkFolder = dir.path().string();
        env.libraryFolder = dir.path().string() + "/";
        ViewerServices s;
        s.reports = &reports;
        s.frame = &frame;
        s.printers = &printers;
        s.faxProbe = fax;
        CKzRuntime runtime(cl, env, s);
        return runtime.RunAll();
    }
    std::string status(const std::string& key, const std::string& name = "kzdrun.out") {
        std::istringstream in(readFile(dir / name));
        std::string line;
        while (std::getline(in, line)) {
            // getline splits at the line feed and would leave the carriage return at the end of
            // the value.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
        }
        return "<none>";
    }
};

// Follows one report from key to status: printer D becomes a preview with destination -2,
// RI_COPIES reaches the output request, and the three pages of the fake come back as RO_PAGES.
TEST(RunLoop, ATextControlFileRunsItsReport) {
    LoopRun r;
    r.reports.pagesPerOutput = 3;
    r.file("job.txt", "RI_REPORT=SALES\nRI_PRINTER=D\nRI_COPIES=2\n");
    EXPECT_EQ(r.run("/T" + r.path("job.txt")), ExitStatus::Ok);
    EXPECT_EQ(r.reports.calls, (std::vector<std::string>{"open file SALES.KZD", "preview dest=-2 copies=2", "close"}));
    EXPECT_EQ(r.status("RO_ECODE"), "N");
    EXPECT_EQ(r.status("RO_REPORTS"), "1");
    EXPECT_EQ(r.status("RO_PAGES"), "3");
    EXPECT_EQ(r.status("RO_RIRECNO"), "1");
    EXPECT_TRUE(r.boxes.empty());
}

// Every block builds its own LoopRun, so no status file or box of one ending can be taken for that
// of the next.
TEST(RunLoop, ExitStatusOfEachEnding) {
    {  // A bad key: the reading ends the viewer with J.
        LoopRun r;
        r.file("job.txt", "RI_REPORT=SALES\nRI_PRINTER=9\n");
        EXPECT_EQ(r.run("/T" + r.path("job.txt")), ExitStatus::RunError);
        EXPECT_EQ(r.status("RO_ECODE"), "J");
        EXPECT_EQ(r.status("RO_EMSG"), "Invalid printer indicator: 9");
    }
    {  // A report that cannot be read: its message, with R.
        LoopRun r;
        r.reports.openResult = OpenResult::Failed;
        r.file("job.txt", "RI_REPORT=SALES\n");
        EXPECT_EQ(r.run("/T" + r.path("job.txt")), ExitStatus::RunError);
        EXPECT_EQ(r.status("RO_ECODE"), "R");
        EXPECT_EQ(r.status("RO_EMSG"), "Error reading report");
    }
    {  // The output fails with a message of the shared code.
        LoopRun r;
        r.file("job.txt", "RI_REPORT=SALES\n");
        // LoopRun holds its report service by value and run() always passes that one, so a service
        // with another print() needs a runtime put together by hand. The job names no printer, and
        // the output then goes through print().
        struct Failing : FakeReportService {
            OutputEnd print(const OutputRequest&, PageEvents&) override {
                // The text reaches the status through the message call, not through the return
                // value: Failed ends the run with R, and RO_EMSG repeats what was shown.
                showMessage(kMsgError, "Unable to start print job");
                return OutputEnd::Failed;
            }
        } failing;
        // The new service starts with a set of its own and would not know SALES.KZD as a report.
        failing.compounds = r.reports.compounds;
        ViewerCommandLine cl;
        parseViewerCommandLine("/T" + r.path("job.txt"), cl);
        ViewerEnvironment env{r.dir.path().string(), r.dir.path().string(), r.dir.path().string() + "/"};
        ViewerServices s;
        s.reports = &failing;
        CKzRuntime runtime(cl, env, s);
        EXPECT_EQ(runtime.RunAll(), ExitStatus::RunError);
        EXPECT_EQ(r.status("RO_EMSG"), "Unable to start print job");
        EXPECT_EQ(r.status("RO_ECODE"), "R");
    }
    {  // A parameter that cannot be asked: cancelled.
        LoopRun r;
        // The report has one parameter and the keys give no value for it. The run ends as
        // cancelled, not as an error.
        r.reports.parameters = 1;
        r.file("job.txt", "RI_REPORT=SALES\n");
        EXPECT_EQ(r.run("/T" + r.path("job.txt")), ExitStatus::Cancelled);
    }
    {  // The status file cannot be written: the box shows whatever the run says.
        LoopRun r;
        r.file("job.txt", "RI_REPORT=SALES\n");
        // The folder of the status file does not exist. The report itself could run, yet the lost
        // status decides the exit status.
        EXPECT_EQ(r.run("/O" + r.path("no/such/folder/st.out") + " /T" + r.path("job.txt")), ExitStatus::StatusLost);
        // An ASSERT, since the next line reads boxes[0].
        ASSERT_EQ(r.boxes.size(), 1u);
        EXPECT_EQ(r.boxes[0].rfind("Cannot open status file\n", 0), 0u);
    }
    {  // A control file that is not there.
        LoopRun r;
        EXPECT_EQ(r.run("/T" + r.path("gone.txt")), ExitStatus::RunError);
        EXPECT_EQ(r.status("RO_EMSG"), r.path("gone.txt") + " not found");
    }
}

// With RI_REPPICK=? the loop asks again after a report that failed to open, and an empty pick ends
// it. The failure is not carried into the exit status, which stays Ok.
TEST(RunLoop, ReportsPickedOneByOneShowTheirErrorsAndEndWell) {
    LoopRun r;
    r.reports.openResult = OpenResult::Failed;
    r.file("job.txt", "RI_REPPICK=?\nRI_DISPERR=Y\n");
    // The user picks a report that does not open, then picks nothing.
    r.frame.picks = {r.path("SALES.KZD"), std::nullopt};
    EXPECT_EQ(r.run("/T" + r.path("job.txt")), ExitStatus::Ok);
    // Two questions: the first answered with SALES.KZD, the second with nothing.
    EXPECT_EQ(r.frame.picked, 2);
}

// With RI_REPPICK=R one pick is enough. A text file is opened as a script, together with the table
// that its MasterTable line names.
TEST(RunLoop, APickedTextDefinitionRunsOnItsMasterTable) {
    LoopRun r;
    r.file("orders.spt", "[Report]\nMasterTable=orders.dbf\n");
    r.file("notes.txt", "nothing of a report\n");
    r.file("job.txt", "RI_REPPICK=R\nRI_PRINTER=P\nRI_DISPERR=N\n");
    r.frame.picks = {r.path("orders.spt")};
    EXPECT_EQ(r.run("/T" + r.path("job.txt")), ExitStatus::Ok);
    EXPECT_TRUE(r.reports.called("open script orders.spt on orders.dbf"));
    EXPECT_TRUE(r.reports.called("print dest=1"));
    // A picked file that is no report says why the run stopped.
    LoopRun bad;
    // The picked text is taken for a definition too, and what stops the run is that it names no
    // master table.
    bad.file("notes.txt", "nothing of a report\n");
    bad.file("job.txt", "RI_REPPICK=R\nRI_PRINTER=P\nRI_DISPERR=N\n");
    bad.frame.picks = {bad.path("notes.txt")};
    EXPECT_EQ(bad.run("/T" + bad.path("job.txt")), ExitStatus::RunError);
    EXPECT_EQ(bad.status("RO_EMSG"), "No master table specified");
}

TEST(RunLoop, CommandFilesRunTheirNonBlankLines) {
    LoopRun r;
    r.file("a.txt", "RI_REPORT=SALES\nRI_PRINTER=P\n");
    r.file("b.txt", "RI_REPORT=SALES\nRI_PRINTER=C\nRI_OUTFILE=b.csv\n");
    // The list mixes empty lines, CRLF endings and blanks around a name, all of which have to be
    // dropped before the name is used as a path.
    r.file("jobs.lst", "\r\n  " + r.path("a.txt") + "  \r\n\r\n" + r.path("b.txt") + "\r\n");
    EXPECT_EQ(r.run("@" + r.path("jobs.lst")), ExitStatus::Ok);
    EXPECT_EQ(r.reports.calls,
              (std::vector<std::string>{"open file SALES.KZD", "print dest=1", "close", "open file SALES.KZD",
                                        "export 6 dest=-8 file=b.csv", "close"}));
    EXPECT_EQ(r.status("RO_REPORTS"), "2");
    // Counts the names, not the lines of the list: b.txt stands on the fourth line but is number
    // 2.
    EXPECT_EQ(r.status("RO_RIRECNO"), "2");
    LoopRun empty;
    // A list with nothing but blank lines is an error, not a run of zero reports.
    empty.file("jobs.lst", "\n\n");
    EXPECT_EQ(empty.run("@" + empty.path("jobs.lst")), ExitStatus::RunError);
    EXPECT_EQ(empty.status("RO_EMSG"), "No names in @ file: " + empty.path("jobs.lst"));
}

// Maps the printer keys to the call they lead to. The name is taken in lower case as well, T adds
// .TXT to a file name without extension, a name such as Weekly selects an export entry, and an
// empty value prints to destination 0.
TEST(RunLoop, DestinationsAndTheirOutput) {
    struct Case {
        std::string keys;
        std::string call;
    };
    const Case cases[] = {
        {"RI_PRINTER=html\nRI_OUTFILE=page", "export 8 dest=-9 file=page"},
        {"RI_PRINTER=T\nRI_OUTFILE=list", "export 0 dest=-1 file=list.TXT"},
        {"RI_PRINTER=Weekly\nRI_EXPDST=F\nRI_OUTFILE=w.xls", "export entry Weekly mode 2"},
        {"RI_PRINTER=3\nRI_OUTFILE=x.prn", "print dest=3"},  // the printer's port is no FILE port
        {"RI_PRINTER=", "print dest=0"},
    };
    for (const Case& c : cases) {
        LoopRun r;
        r.file("job.txt", "RI_REPORT=SALES\n" + c.keys + "\n");
        EXPECT_EQ(r.run("/T" + r.path("job.txt")), ExitStatus::Ok) << c.keys;
        ASSERT_GE(r.reports.calls.size(), 2u);
        // Call 0 is the opening of the report, so the output is call 1.
        EXPECT_EQ(r.reports.calls[1], c.call) << c.keys;
    }
    LoopRun r;
    // The same keys as in the table's row for printer 3. With a FILE: port the output file is now
    // passed on, where it was left out before.
    r.reports.printerPort = "FILE:";
    r.file("job.txt", "RI_REPORT=SALES\nRI_PRINTER=3\nRI_OUTFILE=x.prn\n");
    EXPECT_EQ(r.run("/T" + r.path("job.txt")), ExitStatus::Ok);
    EXPECT_EQ(r.reports.calls[1], "print dest=3 file=x.prn");
}

TEST(RunLoop, SortGroupWindowAndPrinterKeys) {
    // Calls name a field by its index here: 0 is CUST->NAME, 1 ORD->NAME, 2 ORD->TOTAL and 3 MEMO,
    // whose three flags are off. NAME occurs in two tables on purpose.
    auto fields = [] {
        return std::vector<RunKeyField>{
            {"CUST", "NAME"}, {"ORD", "NAME"}, {"ORD", "TOTAL"}, {"", "MEMO", false, false, false}};
    };
    {
        LoopRun r;
        r.reports.fields = fields();
        r.file("job.txt", "RI_REPORT=SALES\nRI_SORT1=-ORD->NAME\nRI_SORT2=total\nRI_GROUP1=CUST->NAME\n");
        EXPECT_EQ(r.run("/T" + r.path("job.txt")), ExitStatus::Ok);
        // Sort key 0 on field 1, descending because of the leading minus. The next key, "total",
        // finds field 2 without a table name and in lower case.
        EXPECT_TRUE(r.reports.called("sort 0 1 desc"));
        EXPECT_TRUE(r.reports.called("sort 1 2 asc"));
        EXPECT_TRUE(r.reports.called("group 0 0"));
    }
    struct Case {
        std::string keys;
        std::string message;
    };
    // NAME is refused because two tables have it, MISSING because none has, and MEMO although its
    // name is unique. X->TOTAL fails on the table, and the message leaves the prefix out. TOTAL
    // and ORD->TOTAL are both field 2, hence duplicates.
    const Case cases[] = {
        {"RI_SORT1=NAME", "Unknown or ambiguous sort field 'NAME'"},
        {"RI_SORT1=MISSING", "Unknown or ambiguous sort field 'MISSING'"},
        {"RI_SORT1=MEMO", "Unknown or ambiguous sort field 'MEMO'"},
        {"RI_GROUP1=X->TOTAL", "Unknown or ambiguous group field 'TOTAL'"},
        {"RI_SORT1=TOTAL\nRI_SORT2=ORD->TOTAL", "Duplicate sort fields"},
        {"RI_WHEIGHT=50", "Invalid RI_WHEIGHT value"},
        {"RI_WWIDTH=5000", "Invalid RI_WWIDTH value"},
        {"RI_WLEFT=2000", "Invalid RI_WTOP/RI_WLEFT value"},
        {"RI_WBORDER=4", "Invalid RI_WCONTROL value"},
        {"RI_WPTR=Nobody", "Cannot match printer or port in control file"},
    };
    for (const Case& c : cases) {
        LoopRun r;
        r.reports.fields = fields();
        r.file("job.txt", "RI_REPORT=SALES\n" + c.keys + "\n");
        EXPECT_EQ(r.run("/T" + r.path("job.txt")), ExitStatus::RunError) << c.keys;
        EXPECT_EQ(r.status("RO_EMSG"), c.message) << c.keys;
    }
    LoopRun r;
    // The printer's name is matched without regard to case. The word "default" further down leads
    // to the same printer by way of defaultPrinter().
    r.file("job.txt", "RI_REPORT=SALES\nRI_WPTR=laser\n");
    EXPECT_EQ(r.run("/T" + r.path("job.txt")), ExitStatus::Ok);
    EXPECT_TRUE(r.reports.called("printer Laser usb://laser"));
    LoopRun d;
    d.file("job.txt", "RI_REPORT=SALES\nRI_WPTR=default\n");
    EXPECT_EQ(d.run("/T" + d.path("job.txt")), ExitStatus::Ok);
    EXPECT_TRUE(d.reports.called("printer Laser usb://laser"));
}

// A control table written by python3-dbf: a typed key field, a parameter
// field and a deleted record.
void makeControlTable(const std::filesystem::path& dir) {
    const std::string path = (dir / "control.dbf").string();
    // Needs the dbf module for the system's Python. The script counts from 0, so t[1] is the
    // record that the viewer calls number 2.
    writeFile(dir / "make.py",
              "import dbf\n"
              "t = dbf.Table(r'" +
                  path +
                  "', 'RI_REPORT C(20); RI_PRINTER C(8); "
                  "RI_COPIES N(3,0); REGION C(10)', dbf_type='db3')\n"
                  "t.open(dbf.READ_WRITE)\n"
                  "t.append(('SALES', 'P', 1, 'North'))\n"
                  "t.append(('SALES', 'D', 2, 'South'))\n"
                  "t.append(('SALES', 'D', 3, 'East'))\n"
                  "dbf.delete(t[1])\n"
                  "t.close()\n");
    // A failure here leaves only this helper; the calling test goes on without its table.
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + (dir / "make.py").string() + "'").c_str()), 0);
}

TEST(RunLoop, ControlTableRecords) {
    {  // All records in turn; the deleted one is passed over.
        LoopRun r;
        makeControlTable(r.dir.path());
        EXPECT_EQ(r.run(r.path("control.dbf")), ExitStatus::Ok);
        // Copies 1 and 3 show that records 1 and 3 ran and that 2 was passed over.
        EXPECT_EQ(r.reports.calls,
                  (std::vector<std::string>{"open file SALES.KZD", "print dest=1 copies=1", "close",
                                            "open file SALES.KZD", "preview dest=-2 copies=3", "close"}));
        EXPECT_EQ(r.status("RO_REPORTS", "KZUNOUT.DBF"), "<none>");  // a dBASE status
        const std::string bytes = readFile(r.dir / "KZUNOUT.DBF");
        // The record starts at byte 194: a blank delete flag, the one-letter code and 80 bytes of
        // message make 82, the counts take 2 + 9 + 5 = 16, and one byte follows. 194 + 82 + 16 + 1
        // = 293.
        ASSERT_EQ(bytes.size(), 293u);
        EXPECT_EQ(bytes.substr(194, 2), " N");
        // Two reports, no pages, and 3 as the number of the last record that ran.
        EXPECT_EQ(bytes.substr(194 + 82, 16), " 2" + std::string("        0") + "    3");
    }
    {  // By number: record 3, then 9 which is not there.
        LoopRun r;
        makeControlTable(r.dir.path());
        EXPECT_EQ(r.run(r.path("control.dbf") + " 3 9"), ExitStatus::RunError);
        // Open, output and close of record 3. The bad number stops the run only when its turn
        // comes, so earlier records have already been output.
        EXPECT_EQ(r.reports.calls.size(), 3u);
        const std::string bytes = readFile(r.dir / "KZUNOUT.DBF");
        // Byte 196 is where the message starts, after the flag and the code. The blank after the 9
        // shows that the number ends there.
        EXPECT_EQ(bytes.substr(196, 38), "Invalid control file record number: 9 ");
    }
    {  // A deleted record named by number.
        LoopRun r;
        makeControlTable(r.dir.path());
        // Named by number, a deleted record is an error, unlike in the pass over the whole table.
        EXPECT_EQ(r.run(r.path("control.dbf") + " 2"), ExitStatus::RunError);
        EXPECT_EQ(readFile(r.dir / "KZUNOUT.DBF").substr(194, 40), " RInvalid control file record number: 2 ");
    }
}

// A refusal of the keys, whatever refuses them and wherever RI_DISPERR
// stands among them, shows a box only when the keys ask for one; the
// status says it in any case.
TEST(RunLoop, RefusalsShowABoxOnlyWhenTheKeysAskForOne) {
    const std::string longLine = "RI_OUTFILE=" + std::string(2000, 'x') + "\n";
    // what only labels the trace. said is searched for within RO_EMSG, which may hold more text
    // around it.
    const struct {
        const char* what;
        std::string keys;
        const char* said;
    } cases[] = {
        {"a key of the other viewer", "RI_WHERE=QTY > 1\n", "RI_WHERE is a key of the other viewer"},
        {"a line too long", longLine, "Bad input line"},
        {"a line without =", "JUNK\n", "Bad input line"},
        {"a name twice", "RI_COPIES=1\nri_copies=2\n", "Duplicate names found"},
        {"a bad value", "RI_PRINTER=9\n", "Invalid printer indicator: 9"},
    };
    for (const auto& c : cases) {
        for (const char* shown : {"N", "Y"}) {
            // With the flag last, the refused line comes before RI_DISPERR, and the answer to
            // whether a box is shown must still follow the flag.
            for (const bool first : {true, false}) {
                SCOPED_TRACE(std::string(c.what) + " RI_DISPERR=" + shown + (first ? " first" : " last"));
                LoopRun r;
                const std::string flag = std::string("RI_DISPERR=") + shown + "\n";
                r.file("job.txt", first ? flag + "RI_REPORT=SALES\n" + c.keys : "RI_REPORT=SALES\n" + c.keys + flag);
                EXPECT_EQ(r.run("/T" + r.path("job.txt")), ExitStatus::RunError);
                EXPECT_EQ(r.boxes.size(), shown[0] == 'Y' ? 1u : 0u);
                EXPECT_NE(r.status("RO_EMSG").find(c.said), std::string::npos) << r.status("RO_EMSG");
            }
        }
    }
    // A control table refused for its structure still says whether its
    // errors are shown.
    LoopRun r;
    // RI_COPIES is a character field here, where the table that runs has it numeric. RI_DISPERR is
    // False in the record, so no box may appear.
    writeFile(r.dir / "make.py",
              "import dbf\n"
              "t = dbf.Table(r'" +
                  r.path("bad.dbf") +
                  "', 'RI_REPORT C(20); RI_COPIES C(3); RI_DISPERR L', dbf_type='db3')\n"
                  "t.open(dbf.READ_WRITE)\n"
                  "t.append(('SALES', '1', False))\n"
                  "t.close()\n");
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + (r.dir / "make.py").string() + "'").c_str()), 0);
    EXPECT_EQ(r.run(r.path("bad.dbf")), ExitStatus::RunError);
    EXPECT_TRUE(r.boxes.empty());
}

// No control file takes part: the command line parser has to recognise the name as a report, and
// the output defaults to a preview.
TEST(RunLoop, AReportNamedAloneRunsOnceToTheScreen) {
    LoopRun r;
    EXPECT_EQ(r.run(r.path("SALES.KZD")), ExitStatus::Ok);
    EXPECT_EQ(r.reports.calls, (std::vector<std::string>{"open file SALES.KZD", "preview dest=-2", "close"}));
}

TEST(RunLoop, FaxOutput) {
    {  // No data modem on this machine: message 8001.
        LoopRun r;
        EXPECT_EQ(r.run("/F" + r.path("SALES.KZD")), ExitStatus::RunError);
        // A fax run without a control table also leaves its status in the dBASE file.
        EXPECT_EQ(readFile(r.dir / "KZUNOUT.DBF").substr(196, 40), "Fax/modem device not detected on machine");
    }
    {  // With one, the report prints to the fax printer; the default comes back.
        LoopRun r;
        ModemFound modem;
        r.fax = &modem;
        EXPECT_EQ(r.run("/F" + r.path("SALES.KZD")), ExitStatus::Ok);
        // The fax printer is chosen after the report is open, and the default returns before it is
        // closed. The destination is still -2, the screen's, but the report is printed and not
        // previewed.
        EXPECT_EQ(r.reports.calls, (std::vector<std::string>{"open file SALES.KZD", "printer OFFICE-FAX fax://modem",
                                                             "print dest=-2", "printer Laser usb://laser", "close"}));
    }
}

// ---- with the viewer's dialogs -----------------------------------------------

class DialogRun : public ::testing::Test {
protected:
    void SetUp() override {
        ui::addTemplateFolder((std::filesystem::path(kz::test::sourceFolder()) / "resources" / "ui").string());
        // The old handler must be fetched before the viewer's own is installed, or TearDown would
        // put back the wrong one.
        previous_ = setDialogHandler(nullptr);
        ui::installDialogHandler([] { return nullptr; });
    }
    void TearDown() override { setDialogHandler(previous_); }
    DialogHandler previous_;
};

// Clicks a button of the dialog the hook answers.
int click(DialogHost& host, int id) {
    // Throws std::bad_cast if the dialog runs on another kind of host, which fails the test.
    auto& qt = dynamic_cast<ui::QtDialogHost&>(host);
    // An id that is missing or is no button is passed over without a word, and the id is returned
    // all the same.
    if (auto* b = qobject_cast<QAbstractButton*>(ui::dialogItem(qt.dialog(), id))) b->click();
    return id;
}

TEST_F(DialogRun, DestinationPromptCancelledEndsWithThree) {
    LoopRun r;
    ui::TestHook hook;
    // Answers are queued before the run, because the dialog opens inside RunAll() and nothing else
    // would close it.
    hook.answerDialog([](DialogHost& h) { return click(h, kIdDlgCancel); });
    r.file("job.txt", "RI_REPORT=SALES\nRI_PRINTER=?\n");
    EXPECT_EQ(r.run("/T" + r.path("job.txt")), ExitStatus::Cancelled);
    EXPECT_EQ(r.status("RO_ECODE"), "C");
    EXPECT_EQ(r.status("RO_EMSG"), "Report canceled");
    ASSERT_EQ(hook.shown().size(), 1u);
    EXPECT_EQ(hook.shown()[0].name, "PRTDEST");
}

TEST_F(DialogRun, TestPatternAndParameterPrompts) {
    LoopRun r;
    ui::TestHook hook;
    // The parameter entry, then the test pattern: OK prints one, Print goes on.
    hook.answerDialog([](DialogHost& h) {
        // The text has to be in the field before OK is clicked, since the click ends the dialog.
        h.setItemText(kParamEdit, "4711");
        return click(h, kIdDlgOk);
    });
    hook.answerDialog([](DialogHost& h) { return click(h, kIdDlgOk); });
    hook.answerDialog([](DialogHost& h) { return click(h, kTestPrint); });
    // A value that starts with a question mark asks the user, and the typed text becomes the value
    // of CUSTNO.
    r.file("job.txt", "RI_REPORT=SALES\nRI_PRINTER=D\nRI_TEST=Y\nCUSTNO=?Customer number\n");
    EXPECT_EQ(r.run("/T" + r.path("job.txt")), ExitStatus::Ok);
    EXPECT_EQ(r.reports.calls,
              (std::vector<std::string>{"open file SALES.KZD", "test pattern", "preview dest=-2", "close"}));
    // The parameter dialog once and the test pattern dialog twice, as it returns after printing a
    // pattern.
    ASSERT_EQ(hook.shown().size(), 3u);
    EXPECT_EQ(hook.shown()[0].name, "DRIPARAM");
    EXPECT_EQ(hook.shown()[1].name, "DRUNTEST");
    bool answered = false;
    for (const auto& e : r.reports.entries) answered |= e.name == "CUSTNO" && e.value == "4711";
    EXPECT_TRUE(answered);
}

TEST_F(DialogRun, TestPatternCancelRunsNothing) {
    LoopRun r;
    ui::TestHook hook;
    hook.answerDialog([](DialogHost& h) { return click(h, kIdDlgCancel); });
    r.file("job.txt", "RI_REPORT=SALES\nRI_PRINTER=D\nRI_TEST=Y\n");
    EXPECT_EQ(r.run("/T" + r.path("job.txt")), ExitStatus::Cancelled);
    // The report is already open when the test dialog appears, so cancelling still has to close
    // it.
    EXPECT_EQ(r.reports.calls, (std::vector<std::string>{"open file SALES.KZD", "close"}));
}

}  // namespace
}  // namespace kz::test
