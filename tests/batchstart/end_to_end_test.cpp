// The launcher end to end: a set of two items over the sample report (one
// to PDF, one to CSV) run through the real run-time library and viewer,
// by the session and by the program unattended, whose exit status tells
// whether one report failed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "launcher/launcher_session.h"
#include "launcher/set_file.h"
#include "runapi/binding/runtime_library.h"
#include "tests/launcher/message_recorder.h"
#include "tests/support/csv_rows.h"
#include "tests/support/sample_report.h"
#include "tests/support/test_support.h"

namespace kz::batchstart {
namespace {

using kz::test::buildFolder;
using kz::test::commandOutput;
using kz::test::readFile;

struct EndToEnd : ::testing::Test {
    kz::test::TempDir dir;
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(kz::test::copySampleOrdersReport(dir.path()));
        kz::test::useOwnUserFolders(dir.path());
    }
    // The sample report to PDF, and the Ashby orders to CSV.
    launcher::ReportSet twoItems() {
        launcher::ReportSet set;
        launcher::ReportItem pdf;
        pdf.ReportType = launcher::kTypeXbase;
        pdf.RI_REPORT = (dir / "orders.kzd").string();
        pdf.Description = "Orders to PDF";
        pdf.RI_PRINTER = ' ';
        pdf.Printer = "K&Z PDF Export";
        pdf.RI_OUTFILE = (dir / "orders.pdf").string();
        pdf.RI_QUERY = 'S';
        pdf.RI_SCOPE = 'S';
        launcher::ReportItem csv = pdf;
        csv.Description = "Ashby to CSV";
        csv.RI_PRINTER = 'C';
        csv.Printer.clear();
        csv.RI_OUTFILE = (dir / "ashby.csv").string();
        csv.RI_QUERY = 'O';
        csv.RI_FILTER = "CITY = \"Ashby\"";
        set.Items = {pdf, csv};
        return set;
    }
    std::string pdfText(const std::string& name) const {
        return commandOutput("pdftotext -layout '" + (dir / name).string() + "' - 2>&1");
    }
    void expectOutputs() {
        const std::string text = pdfText("orders.pdf");
        EXPECT_NE(text.find("Orders by city"), std::string::npos) << text;
        EXPECT_NE(text.find("16641.05"), std::string::npos) << text;
        const std::string csv = readFile(dir / "ashby.csv");
        const auto rows = kz::test::csvRows(csv);
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const std::string& r) {
            return r.find("Ashby") != std::string::npos;
        })) << csv;
        EXPECT_EQ(csv.find("Kettering"), std::string::npos) << csv;
    }
};

TEST_F(EndToEnd, TheSessionRunsASetToPdfAndCsvAndLogsIt) {
    launcher::test::MessageRecorder messages;
    runapi::RuntimeLibrary xbase(true), sql(false);
    launcher::ItemRunner runner(xbase, sql);
    launcher::LauncherSettings settings;
    launcher::LauncherSession session(runner, settings);
    ASSERT_TRUE(session.startLibraries(xbase.initRuntimeInstance() != 0, sql.initRuntimeInstance() != 0))
        << xbase.error();
    const std::string path = (dir / "Daily.set").string();
    ASSERT_TRUE(launcher::saveSetFile(twoItems(), path));
    ASSERT_TRUE(session.OpenReportSet(path));
    const launcher::SetRunOutcome out = session.RunSet();
    EXPECT_EQ(out.failed, 0) << out.logText;
    expectOutputs();
    const std::string log = readFile(dir / "Daily.log");
    EXPECT_NE(log.find("Orders to PDF // Lo= // Hi= // Q= // Parameters: "), std::string::npos) << log;
    EXPECT_NE(log.find("Ashby to CSV // Lo= // Hi= // Q=CITY = \"Ashby\" // Parameters:  //Output: C "),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("!!"), std::string::npos) << log;
    session.end();
    xbase.endRuntimeInstance();
}

TEST_F(EndToEnd, TheProgramRunsTheSetUnattendedAndFailsWhenOneReportFails) {
    const std::string bin = (buildFolder() / "bin" / "batchstart").string();
    const std::string path = (dir / "Daily.set").string();
    ASSERT_TRUE(launcher::saveSetFile(twoItems(), path));
    const std::string home = "HOME='" + dir.path().string() + "' ";
    EXPECT_EQ(std::system((home + "'" + bin + "' '" + path + "' /run 2> '" + (dir / "err.txt").string() + "'").c_str()),
              0)
        << readFile(dir / "err.txt");
    expectOutputs();
    EXPECT_NE(readFile(dir / "Daily.log").find("Ashby to CSV"), std::string::npos);

    // A third item whose report is gone: the other two still run, the
    // status says one failed.
    std::filesystem::remove(dir / "orders.pdf");
    std::filesystem::remove(dir / "ashby.csv");
    launcher::ReportSet set = twoItems();
    launcher::ReportItem gone = set.Items[0];
    gone.RI_REPORT = (dir / "gone.kzd").string();
    gone.Description = "Gone";
    set.Items.insert(set.Items.begin(), gone);
    ASSERT_TRUE(launcher::saveSetFile(set, path));
    const int status =
        std::system((home + "'" + bin + "' '" + path + "' /RUN 2> '" + (dir / "err.txt").string() + "'").c_str());
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    expectOutputs();
    const std::string log = readFile(dir / "Daily.log");
    EXPECT_NE(log.find("Gone // Lo="), std::string::npos) << log;
    EXPECT_NE(log.find("\r\n!! "), std::string::npos) << log;
    EXPECT_NE(readFile(dir / "err.txt").find("2 of 3 reports ran"), std::string::npos) << readFile(dir / "err.txt");
}

// Items the viewer refuses, run unattended on a platform where a box would
// wait for a person: each run ends by itself, the set goes on, and each
// refusal's message is in the log (a run that waited is ended by
// timeout(1) with status 124).
TEST_F(EndToEnd, RefusedItemsNeverWaitForAPerson) {
    const std::string bin = (buildFolder() / "bin" / "batchstart").string();
    const std::string path = (dir / "Refused.set").string();
    launcher::ReportSet set = twoItems();
    launcher::ReportItem unknown = set.Items[1];
    unknown.Description = "Unknown field";
    unknown.RI_FILTER = "NOSUCHFIELD > 1";
    launcher::ReportItem printer = set.Items[1];
    printer.Description = "Bad printer";
    printer.RI_PRINTER = '9';
    set.Items = {unknown, printer, set.Items[0]};
    ASSERT_TRUE(launcher::saveSetFile(set, path));
    const int status = std::system(("HOME='" + dir.path().string() + "' QT_QPA_PLATFORM=minimal timeout 120 '" + bin +
                                    "' '" + path + "' /RUN 2> '" + (dir / "err.txt").string() + "'")
                                       .c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << readFile(dir / "err.txt");
    const std::string log = readFile(dir / "Refused.log");
    EXPECT_NE(log.find("NOSUCHFIELD"), std::string::npos) << log;
    EXPECT_NE(log.find("Invalid printer indicator: 9"), std::string::npos) << log;
    EXPECT_NE(log.find("Orders to PDF"), std::string::npos) << log;  // the set went on to its last item
}

}  // namespace
}  // namespace kz::batchstart
