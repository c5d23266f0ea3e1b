// What a viewer's start-up meets before any run has said whether its errors
// are shown: a sort-order file with bad lines, an output driver too old.
// The first report's run says it as its own message: in a box only when
// the run shows its errors, always in the run status, and the viewer ends
// with exit status 2; a refused driver leaves no earlier run's status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/kz_app.h"
#include "platform/strings/message_text.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/test_hook.h"
#include "tests/app/app_fixture.h"

namespace kz {
namespace {

struct ViewerStartupMessages : ::testing::Test {
    test::ProgramFolder folder;
    ui::TestHook hook;
    std::filesystem::path report;
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(test::makeSampleOrdersReport(folder.root.path(), report));
        folder.install(test::moduleDir() / "kzcsvx.so", "kzcsvx.so");
        // The SQL edition's settings of the platforms, installed beside its programs.
        std::filesystem::copy_file(test::buildDir() / "bin" / "kqdsql.ini", folder.bin / "kqdsql.ini");
        ui::addTemplateFolder((test::sourceFile("resources") / "ui").string());
    }
    std::filesystem::path statusFile() const { return folder.root / "run.out"; }
    std::filesystem::path output() const { return folder.root / "orders.csv"; }
    // A viewer of the edition on the keys, its status to run.out: its exit
    // status (-1 when start-up refused it).
    int run(Edition edition, const std::string& keys, const std::string& bin = {}) {
        const auto path = folder.root / "keys.txt";
        test::writeFile(
            path, "RI_REPORT=" + report.string() + "\nRI_PRINTER=C\nRI_OUTFILE=" + output().string() + "\n" + keys);
        CKzApp viewer({edition, Role::Viewer}, bin.empty() ? folder.binFolder() : bin);
        const std::string control = (edition == Edition::Sql ? "/TT" : "/T") + path.string();
        if (!viewer.InitInstance({"/O" + statusFile().string(), control})) return -1;
        viewer.RunViewer();
        return viewer.exitStatus;
    }
    std::string status() const { return test::readFile(statusFile()); }
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        for (const auto& w : hook.shown()) out.push_back(w.text);
        return out;
    }
};

TEST_F(ViewerStartupMessages, ABadSortOrderFileIsSaidByTheRunThatMeetsIt) {
    struct Case {
        const char* lines;
        std::vector<std::string> said;  // by the Xbase viewer
    };
    const Case cases[] = {
        {"COMPARECASE=DISTINCT\r\nCOMPARECASE=COMBINED\r\n", {"Multiple COMPARECASE settings in KZD.SRT"}},
        {"; settings\r\n\r\nFOO=BAR\r\n", {"Invalid setting (FOO) on line 3 of KZD.SRT"}},
        {"\r\n\r\n\r\nx=y\r\n", {"Invalid 'equivalence' on line 4 of KZD.SRT"}},
        {"COMPARECASE=DISTINCT\r\nCOMPARECASE=COMBINED\r\nFOO=BAR\r\nx=y\r\n",
         {"Multiple COMPARECASE settings in KZD.SRT", "Invalid setting (FOO) on line 3 of KZD.SRT",
          "Invalid 'equivalence' on line 4 of KZD.SRT"}},
    };
    for (const Edition edition : {Edition::Xbase, Edition::Sql}) {
        const bool sql = edition == Edition::Sql;
        for (const Case& c : cases) {
            std::string text;
            for (std::string m : c.said) {
                if (sql) m.replace(m.find("KZD.SRT"), 7, "KQD.SRT");
                text += (text.empty() ? "" : "\n") + m;
            }
            SCOPED_TRACE(text);
            test::writeFile(folder.bin / (sql ? "kqd.srt" : "kzd.srt"), c.lines);
            // Errors not shown: no box, the status says it all on one line.
            hook.clear();
            EXPECT_EQ(run(edition, "RI_DISPERR=N\n"), 2);
            EXPECT_TRUE(hook.shown().empty());
            std::string line = text;
            for (char& ch : line)
                if (ch == '\n') ch = ' ';
            EXPECT_NE(status().find("RO_ECODE=R\r\nRO_EMSG=" + line + "\r\n"), std::string::npos) << status();
            EXPECT_FALSE(std::filesystem::exists(output()));
            // Errors shown: one box says them all, then the viewer ends.
            EXPECT_EQ(run(edition, "RI_DISPERR=Y\n"), 2);
            EXPECT_EQ(shown(), std::vector<std::string>{text});
        }
        std::filesystem::remove(folder.bin / (sql ? "kqd.srt" : "kzd.srt"));
    }
    // A good file says nothing: the report runs.
    test::writeFile(folder.bin / "kzd.srt", "COMPARECASE=DISTINCT\r\n");
    hook.clear();
    EXPECT_EQ(run(Edition::Xbase, "RI_DISPERR=Y\n"), 0) << status();
    EXPECT_TRUE(hook.shown().empty());
    EXPECT_TRUE(std::filesystem::exists(output()));
}

TEST_F(ViewerStartupMessages, ARefusedOutputDriverIsSaidInTheRunStatus) {
    // The status of a good run first; then the driver is one too old.
    ASSERT_EQ(run(Edition::Xbase, "RI_DISPERR=N\n"), 0) << status();
    ASSERT_NE(status().find("RO_ECODE=N"), std::string::npos);
    std::filesystem::remove(output());
    test::ProgramFolder old(false);
    old.install(test::testModule("testmod_plain"), "kzpd.so");
    old.install(test::moduleDir() / "kzcsvx.so", "kzcsvx.so");
    const std::string said = "Error Loading " + old.libFolder() + "kzpd.so. Required Version: 1;  Actual version: 0";
    hook.clear();
    EXPECT_EQ(run(Edition::Xbase, "RI_DISPERR=N\n", old.binFolder()), 2);
    EXPECT_TRUE(hook.shown().empty());
    EXPECT_NE(status().find("RO_ECODE=R\r\nRO_EMSG=" + said + "\r\n"), std::string::npos) << status();
    EXPECT_FALSE(std::filesystem::exists(output()));
    EXPECT_EQ(run(Edition::Xbase, "RI_DISPERR=Y\n", old.binFolder()), 2);
    EXPECT_EQ(shown(), std::vector<std::string>{said});
}

// The SQL viewer without its SQL settings file: a notice, no error. With
// errors not shown nothing waits on a box; shown, the notice is a box and
// the report runs all the same, its status N.
TEST_F(ViewerStartupMessages, AMissingSqlSettingsFileIsANoticeNotAnError) {
    // The sample orders in SQLite, under an odbc.ini of the test's own.
    const std::filesystem::path sql = folder.root / "sample-sql";
    ASSERT_EQ(std::system(("'" + (test::sourceDir() / "scripts" / "sample-sql").string() + "' '" + sql.string() +
                           "' > /dev/null")
                              .c_str()),
              0);
    struct Environment {
        std::vector<std::pair<std::string, std::optional<std::string>>> old;
        void set(const char* name, const std::string& value) {
            const char* was = std::getenv(name);
            old.emplace_back(name, was ? std::optional<std::string>(was) : std::nullopt);
            ::setenv(name, value.c_str(), 1);
        }
        ~Environment() {
            for (const auto& [name, value] : old)
                if (value)
                    ::setenv(name.c_str(), value->c_str(), 1);
                else
                    ::unsetenv(name.c_str());
        }
    } environment;
    environment.set("ODBCSYSINI", sql.string());
    // The DSN names the driver's library itself: the ODBC layer reads the
    // driver list of the first ODBCSYSINI it met in the process, which an
    // earlier test may have pointed elsewhere.
    std::string odbcIni = test::readFile(sql / "odbc.ini");
    const std::string drivers = test::readFile(sql / "odbcinst.ini");
    const std::size_t library = drivers.find("\nDriver=");
    ASSERT_NE(library, std::string::npos);
    const std::string driverLine = drivers.substr(library + 1, drivers.find('\n', library + 1) - library - 1);
    odbcIni.replace(odbcIni.find("Driver=SQLite3"), std::string("Driver=SQLite3").size(), driverLine);
    // A data source name of its own: the ODBC layer keeps what it read of
    // another test's data source of the sample's name.
    auto renamed = [](std::string text) {
        const std::size_t at = text.find("KzSample");
        if (at != std::string::npos) text.replace(at, 8, "KzNotice");
        return text;
    };
    test::writeFile(sql / "odbc.ini", renamed(odbcIni));
    environment.set("ODBCINI", (sql / "odbc.ini").string());
    test::writeFile(folder.root / "orders-sql.spt",
                    renamed(test::readFile(test::sourceDir() / "samples" / "orders-sql.spt")));
    report = folder.root / "orders.kqd";
    ASSERT_NO_FATAL_FAILURE(test::runKzsample(folder.root / "orders-sql.spt", report));
    std::filesystem::remove(folder.bin / "kqdsql.ini");
    const std::string notice = messageText(1115);
    for (const char* display : {"N", "Y"}) {
        SCOPED_TRACE(display);
        std::filesystem::remove(output());
        hook.clear();
        EXPECT_EQ(run(Edition::Sql, std::string("RI_DISPERR=") + display + "\n"), 0) << status();
        EXPECT_NE(status().find("RO_ECODE=N\r\nRO_EMSG=\r\n"), std::string::npos) << status();
        EXPECT_TRUE(std::filesystem::exists(output()));
        EXPECT_EQ(shown(), *display == 'Y' ? std::vector<std::string>{notice} : std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace kz
