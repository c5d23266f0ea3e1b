// A consolidation item ("XBase - Consolidate") run twice in a set, with no
// consolidation program installed: the first run makes the output file,
// the second cannot merge into it and fails the item, keeping its records
// in the temporary dBASE file the log names; from the window and /RUN.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <regex>
#include <vector>

#include "launcher/set_file.h"
#include "platform/dialogs/message_sink.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/test_hook.h"
#include "tests/batchstart/launcher_program.h"
#include "tests/support/sample_report.h"
#include "tests/support/test_support.h"

namespace kz::batchstart {
namespace {

using kz::test::readFile;

// The record count of a dBASE file's header.
std::uint32_t dbaseRecords(const std::filesystem::path& path) {
    const std::string bytes = readFile(path);
    if (bytes.size() < 8) return 0;
    const auto b = [&](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])); };
    return b(4) | b(5) << 8 | b(6) << 16 | b(7) << 24;
}

struct Consolidation : ::testing::Test {
    kz::test::TempDir dir;
    std::string setPath, output;
    launcher::ReportItem item;
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(kz::test::copySampleOrdersReport(dir.path()));
        kz::test::useOwnUserFolders(dir.path());
        setPath = (dir / "Nightly.set").string();
        output = (dir / "all-orders.dbf").string();
        launcher::ReportSet set;
        item.ReportType = launcher::kTypeXbase;
        item.RI_REPORT = (dir / "orders.kzd").string();
        item.Description = "Orders consolidated";
        item.RI_PRINTER = '+';
        item.RI_OUTFILE = output;
        item.RI_QUERY = 'S';
        item.RI_SCOPE = 'S';
        set.Items = {item};
        ASSERT_TRUE(launcher::saveSetFile(set, setPath));
    }
    // batchstart <set> /RUN, its messages in err.txt: the exit status, or
    // -1 when it did not end by itself.
    int runUnattended() {
        const std::string bin = (kz::test::buildFolder() / "bin" / "batchstart").string();
        const std::string command = "HOME='" + dir.path().string() + "' '" + bin + "' '" + setPath + "' /RUN 2> '" +
                                    (dir / "err.txt").string() + "'";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // After the second run: the output as the first run left it, and the
    // second run's records in the file its failure names.
    void expectRecordsKept(const std::string& said, const std::string& firstOutput) {
        EXPECT_EQ(readFile(output), firstOutput) << "the output was not touched";
        std::smatch m;
        ASSERT_TRUE(std::regex_search(said, m,
                                      std::regex("Unable to execute: \"([^\"]*kzconsol)\"[^\\r\\n]*"
                                                 "The run's records are kept in ([^\\r\\n]*\\.dbf)\\.")))
            << said;
        const std::filesystem::path kept = m[2].str();
        ASSERT_TRUE(std::filesystem::is_regular_file(kept)) << kept;
        EXPECT_GT(dbaseRecords(kept), 0u);
        EXPECT_EQ(dbaseRecords(kept), dbaseRecords(output));
    }
};

TEST_F(Consolidation, RunTwiceFromTheWindowTheSecondRunKeepsItsRecords) {
    QWidget* owner = nullptr;
    ui::installMessageHandler([&owner] { return owner; }, [] { return std::string(launcher::kLauncherTitle); });
    ui::TestHook hook;
    test::LauncherProgram l(dir.path(), false);
    owner = &l.window;
    // No consolidation program where the launcher looks for it.
    std::filesystem::create_directories(dir / "bin");
    l.runner.setFolders(dir / "bin", dir / "work");
    std::filesystem::create_directories(dir / "work");
    ASSERT_TRUE(l.session.OpenReportSet(setPath));

    l.trigger("mnuReportsRunSet");
    ASSERT_TRUE(std::filesystem::is_regular_file(output)) << readFile(dir / "Nightly.log");
    EXPECT_EQ(readFile(dir / "Nightly.log").find("!!"), std::string::npos) << readFile(dir / "Nightly.log");
    const std::string first = readFile(output);
    EXPECT_GT(dbaseRecords(output), 0u);

    hook.answerMessage(kIdNo);  // "View log file?"
    l.trigger("mnuReportsRunSet");
    const std::string log = readFile(dir / "Nightly.log");
    EXPECT_NE(log.find("\r\n!! Unable to execute: "), std::string::npos) << log;
    expectRecordsKept(log, first);
    bool asked = false;
    for (const auto& w : hook.shown())
        if (w.text.find("Errors occurred.") != std::string::npos) {
            asked = true;
            // Yes and No under the exclamation icon.
            EXPECT_EQ(w.buttons, (std::vector<int>{kIdYes, kIdNo}));
            EXPECT_EQ(w.iconType, kMsgWarning);
        }
    EXPECT_TRUE(asked);
    l.session.end();
}

TEST_F(Consolidation, RunTwiceUnattendedTheSecondRunFailsAndSaysWhereTheRecordsAre) {
    ASSERT_EQ(runUnattended(), 0) << readFile(dir / "err.txt");
    const std::string first = readFile(output);
    EXPECT_GT(dbaseRecords(output), 0u);

    EXPECT_EQ(runUnattended(), 1);
    const std::string log = readFile(dir / "Nightly.log");
    expectRecordsKept(log, first);
    EXPECT_NE(readFile(dir / "err.txt").find("0 of 1 reports ran"), std::string::npos) << readFile(dir / "err.txt");
}

// Two consolidation items into an output that already exists, with no
// consolidation program: both run within the same second, and each keeps
// its own records in a file of its own that its log entry names.
struct TwoItemConsolidation : Consolidation {
    void SetUp() override {
        Consolidation::SetUp();
        launcher::ReportSet set;
        set.Items = {item, item};
        set.Items[0].RI_QUERY = 'O';
        set.Items[0].RI_FILTER = "CITY = \"Ashby\"";
        set.Items[1].RI_QUERY = 'O';
        set.Items[1].RI_FILTER = "QTY >= 10";
        ASSERT_TRUE(launcher::saveSetFile(set, setPath));
        kz::test::writeFile(output, "the output of earlier runs");
    }
    // Each item's log entry, in order, names the file that holds its records.
    void expectEachItemKeptItsOwnRecords() {
        EXPECT_EQ(readFile(output), "the output of earlier runs");
        const std::string log = readFile(dir / "Nightly.log");
        const std::regex kept("The run's records are kept in ([^\\r\\n]*\\.dbf)\\.");
        std::vector<std::filesystem::path> files;
        for (auto it = std::sregex_iterator(log.begin(), log.end(), kept); it != std::sregex_iterator(); ++it)
            files.emplace_back((*it)[1].str());
        ASSERT_EQ(files.size(), 2u) << log;
        EXPECT_NE(files[0], files[1]);
        // The three orders of Ashby, then the six of ten or more.
        EXPECT_EQ(dbaseRecords(files[0]), 3u) << files[0];
        EXPECT_EQ(dbaseRecords(files[1]), 6u) << files[1];
        EXPECT_NE(readFile(files[0]).find("Greenfield Farms"), std::string::npos);
        EXPECT_EQ(readFile(files[1]).find("Greenfield Farms"), std::string::npos);
        EXPECT_NE(readFile(files[1]).find("Northwind Tools"), std::string::npos);
    }
};

TEST_F(TwoItemConsolidation, FromTheWindowEachItemKeepsItsOwnRecords) {
    QWidget* owner = nullptr;
    ui::installMessageHandler([&owner] { return owner; }, [] { return std::string(launcher::kLauncherTitle); });
    ui::TestHook hook;
    test::LauncherProgram l(dir.path(), false);
    owner = &l.window;
    std::filesystem::create_directories(dir / "bin");
    std::filesystem::create_directories(dir / "work");
    l.runner.setFolders(dir / "bin", dir / "work");
    ASSERT_TRUE(l.session.OpenReportSet(setPath));
    hook.answerMessage(kIdNo);  // "View log file?"
    l.trigger("mnuReportsRunSet");
    expectEachItemKeptItsOwnRecords();
    l.session.end();
}

TEST_F(TwoItemConsolidation, UnattendedEachItemKeepsItsOwnRecords) {
    EXPECT_EQ(runUnattended(), 1);
    expectEachItemKeptItsOwnRecords();
    const std::string said = readFile(dir / "err.txt");
    EXPECT_NE(said.find("0 of 2 reports ran"), std::string::npos) << said;
    // Nobody is there to answer a question: the run says where the log is.
    EXPECT_EQ(said.find("View log file?"), std::string::npos) << said;
    EXPECT_NE(said.find("Errors occurred.\nThe log is in " + (dir / "Nightly.log").string() + "."), std::string::npos)
        << said;
}

}  // namespace
}  // namespace kz::batchstart
