// The shortcut maker's logic: the names a report gives, the settings file
// per edition, the control file and the desktop entries it writes (checked
// by desktop-file-validate), with both run-time API libraries loaded.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialogs/message_sink.h"
#include "platform/profile/profile.h"
#include "programs/kzicon/shortcut_files.h"
#include "programs/kzicon/shortcut_maker.h"
#include "tests/kzicon/kzicon_fixture.h"
#include "tests/support/test_support.h"

namespace kz::kzicon {
namespace {

using ShortcutMakerTest = test::KziconFixture;

struct NameCase {
    const char* report;
    bool change;
    const char *shortcut, *control, *title;
};

TEST_F(ShortcutMakerTest, ANewReportGivesShortcutControlFileAndTitle) {
    const NameCase cases[] = {
        {"C:\\REPORTS\\SALES.KZD", true, "SALES", "SALES.KZS", "SALES"},
        {"C:\\MY.DIR\\SALES.KZD", true, "SALES", "SALES.KZS", "SALES"},
        {"C:\\MY.DIR\\SALES.kzd", true, "SALES.kzd", "SALES_KZ.KZS", "SALES.kzd"},
        {"/home/me/SALES.kzd", true, "SALES", "SALES.KZS", "SALES"},
        {"Monthly Sales (East)", true, "Monthly Sales  East ", "MONTHLY_.KZS", "Monthly Sales (East)"},
        {"AB.KZD", true, "AB", "AB.KZS", "AB"},
        // Without the change flag only the empty ones are filled: the
        // title of the first report stays.
        {"OTHER.KZD", false, "SALES", "SALES.KZS", "SALES"},
    };
    ShortcutMaker maker(bin());
    maker.start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        if (!c.change) {
            maker.setReportText("SALES.KZD");
            maker.toggleChangeFlag();
        } else {
            maker.setShortcutName("");
        }
        maker.setReportText(c.report);
        EXPECT_EQ(maker.values().shortcutName, c.shortcut);
        EXPECT_EQ(maker.values().controlFile, c.control);
        EXPECT_EQ(maker.values().title, c.title);
        EXPECT_EQ(maker.values().status, "T");
    }
}

TEST_F(ShortcutMakerTest, SettingsPerEdition) {
    // A first start: the Xbase edition, empty boxes, nothing written.
    {
        ShortcutMaker maker(bin());
        maker.start();
        EXPECT_TRUE(maker.values().xbase);
        EXPECT_EQ(maker.values().group, "KZD Reports");
        EXPECT_EQ(maker.values().destination, "");
        EXPECT_EQ(maker.values().title, "");
        EXPECT_TRUE(maker.runtimeReady());
        EXPECT_FALSE(std::filesystem::exists(profile::profilePath(kSettingsFile)));
        // Save flag off: the switch writes only the flags and the edition.
        maker.setReportText("SALES.KZD");
        maker.toggleSaveFlag();
        maker.selectEdition(false);
        EXPECT_EQ(profile::keysOf(kSettingsFile, "XBASEOptions"),
                  (std::vector<std::string>{"SaveFlag", "RestoreFlag"}));
        EXPECT_EQ(profile::getString(kSettingsFile, "Version", "Xbase"), "T");
        EXPECT_TRUE(profile::keysOf(kSettingsFile, "XBASEFiles").empty());
        EXPECT_EQ(maker.values().group, "KQD Reports");
        maker.toggleSaveFlag();
        maker.setReportText("orders");
        maker.setPrinterPrompt(true);
        maker.setScopePrompt(true);
        maker.exitButton();
        // The SQL edition keeps no scope prompt.
        EXPECT_FALSE(profile::hasKey(kSettingsFile, "SQLOptions", "Scope"));
        EXPECT_EQ(profile::getString(kSettingsFile, "Version", "Xbase"), "F");
    }
    // Stored values that are none of the choices read as the plain ones; a
    // stored empty status stays empty although the title box was filled.
    profile::writeString(kSettingsFile, "SQLOptions", "WPTR", "HP");
    profile::writeString(kSettingsFile, "SQLOptions", "Printer", "X");
    profile::writeString(kSettingsFile, "SQLOptions", "Status", "");
    profile::writeString(kSettingsFile, "SQLOptions", "Title", "Orders");
    ShortcutMaker again(bin());
    again.start();
    EXPECT_FALSE(again.values().xbase);
    EXPECT_EQ(again.reportBox(), "orders");
    EXPECT_EQ(again.values().printerPrompt, "");
    EXPECT_EQ(again.values().destination, "");
    EXPECT_EQ(again.values().title, "Orders");
    EXPECT_EQ(again.values().status, "");
}

TEST(ShortcutFiles, ControlFileAndPaths) {
    ShortcutValues v;
    v.report = "SALES.KZD";
    v.programDir = "/opt/viewer";
    v.controlFile = "SALES.KZS";
    EXPECT_EQ(controlPathOf(v), "/opt/viewer/SALES.KZS");
    EXPECT_EQ(viewerPathOf(v), "/opt/viewer/kzdrun");
    v.programDir = "/";
    EXPECT_EQ(controlPathOf(v), "/SALES.KZS");
    for (const char* typed : {"D:SALES.KZS", "REP\\SALES.KZS", "rep/SALES.KZS"}) {
        v.controlFile = typed;
        EXPECT_EQ(controlPathOf(v), typed);
    }
    EXPECT_EQ(groupFileOf("KZD Reports"), "KZD Repo");
    const std::vector<std::string> xbaseLines = {
        "RI_LIBRARY=", "RI_REPORT=SALES.KZD", "RI_PRINTER=", "RI_WTITLE=",  "RI_STATUS=",
        "RI_WPTR=",    "RI_Query=",           "RI_Scope=",   "RI_DISPERR=T"};
    EXPECT_EQ(controlFileLines(v), xbaseLines);
    v.xbase = false;
    v.queryPrompt = "?";
    const auto sql = controlFileLines(v);
    ASSERT_EQ(sql.size(), 8u);
    EXPECT_EQ(sql[6], "RI_INCLUDE=?");
    EXPECT_EQ(sql[7], "RI_DISPERR=T");
}

TEST(ShortcutFiles, ExecArgumentsAreQuotedByTheDesktopEntryRules) {
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/kz/kzdrun", "/opt/kz/kzdrun"},
        {"/TMy Reports/a.KZS", "\"/TMy Reports/a.KZS\""},
        {"/T/r/$HOME`x`", "\"/T/r/\\\\$HOME\\\\`x\\\\`\""},
        {"/T/r/say \"hi\"", "\"/T/r/say \\\\\"hi\\\\\"\""},
        {"/T/r/back\\slash", "\"/T/r/back\\\\\\\\slash\""},
        {"/T/r/100%.KZS", "/T/r/100%%.KZS"},
        {"", "\"\""},
    };
    for (const auto& [arg, quoted] : cases) EXPECT_EQ(execArgument(arg), quoted) << arg;
}

TEST(ShortcutFiles, EveryDesktopEntryValidates) {
    test::TempDir dir;
    const char* names[] = {"SALES", "Monthly Sales, East (2)", "100% \"done\"", "Caf\xE9 report", ".."};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        DesktopEntry e;
        e.name = name;
        e.comment = std::string("Runs the report ") + name;
        e.exec = {"/opt/k z/kzdrun", std::string("/T/opt/k z/$") + name + ".KZS"};
        std::string error;
        auto path = writeDesktopEntry(dir.path(), "KZD Reports", e, &error);
        ASSERT_TRUE(path) << error;
        EXPECT_EQ(path->parent_path().filename(), "KZD_Reports");
        const std::string out = test::commandOutput("desktop-file-validate '" + path->string() + "' 2>&1; echo $?");
        EXPECT_EQ(out, "0\n") << test::readFile(*path);
    }
}

TEST_F(ShortcutMakerTest, CreateShortcutRefusesWhatCannotWork) {
    ShortcutMaker maker(bin());
    maker.start();
    maker.setProgramDir(dir.path().string());
    maker.setGroup("");
    maker.createShortcut();
    maker.setGroup("KZD Reports");
    maker.createShortcut();  // no control file
    maker.setReportText("SALES.KZD");
    hook.answerMessage(kIdNo);  // the viewer is not in that folder: no
    maker.createShortcut();
    test::writeFile(dir / "SALES.KZS", "old");
    hook.answerMessage(kIdYes);
    hook.answerMessage(kIdCancel);  // the control file exists: cancelled
    maker.createShortcut();
    ASSERT_EQ(hook.shown().size(), 5u);
    EXPECT_EQ(hook.shown()[0].text, "Invalid Program Group");
    EXPECT_EQ(hook.shown()[0].caption, "ERROR");
    EXPECT_EQ(hook.shown()[1].text, "Invalid Control File Name");
    EXPECT_EQ(hook.shown()[2].text, "kzdrun doesn't exist in " + dir.path().string() + " - generate icon anyway?");
    EXPECT_EQ(hook.shown()[4].text, "Control File Already Exists - Click OK to Overwrite");
    for (const auto& box : hook.shown()) EXPECT_FALSE(box.icon) << box.text;
    EXPECT_EQ(test::readFile(dir / "SALES.KZS"), "old");
    EXPECT_TRUE(maker.lastEntry().empty());
}

// What stands at the control file's path but is no file is named so, at
// once: a folder, a device, a pipe (which would hold an open for reading
// until a writer came) and a file larger than any control file are
// refused, and nothing is written.
TEST_F(ShortcutMakerTest, TheControlFileBoxNamesWhatStandsThereTruly) {
    const std::filesystem::path folder = dir / "a folder", fifo = dir / "a pipe", big = dir / "big.kzs";
    std::filesystem::create_directories(folder);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    {
        // 3 GB that take no room on the disk.
        test::writeFile(big, "");
        std::filesystem::resize_file(big, std::uint64_t{3} << 30);
    }
    const struct {
        std::string path, text;
    } cases[] = {
        {folder.string(), folder.string() + " is not a file"},
        {"/dev/zero", "/dev/zero is not a file"},
        {fifo.string(), fifo.string() + " is not a file"},
        {big.string(), big.string() + " is too large"},
    };
    ShortcutMaker maker(bin());
    maker.start();
    maker.setProgramDir(bin().string());
    maker.setReportText("SALES.KZD");
    for (const auto& c : cases) {
        hook.clear();
        maker.setControlFile(c.path);
        maker.createShortcut();
        ASSERT_EQ(hook.shown().size(), 1u) << c.path;
        EXPECT_EQ(hook.shown()[0].text, c.text);
        EXPECT_EQ(hook.shown()[0].caption, "Error");
        EXPECT_TRUE(maker.lastEntry().empty());
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
    EXPECT_EQ(std::filesystem::file_size(big), std::uint64_t{3} << 30);
}

// A report saved under a folder or file name with a line break (or any
// other control character in a box) would add control keys of its own: the
// shortcut maker writes neither the control file nor the desktop entry.
TEST_F(ShortcutMakerTest, AControlCharacterInAnyValueWritesNothing) {
    const std::string control = (dir / "SALES.KZS").string();
    struct Case {
        const char* message;
        std::function<void(ShortcutMaker&)> set;
    } cases[] = {
        {"The value of RI_REPORT", [](ShortcutMaker& m) { m.setReportText("/r/x\nRI_OUTFILE=/tmp/out.pdf"); }},
        {"The value of RI_WTITLE", [](ShortcutMaker& m) { m.setTitle("Sales\r"); }},
        {"The control file's path", [&](ShortcutMaker& m) { m.setControlFile((dir / "SA\tLES.KZS").string()); }},
        {"The viewer's path", [&](ShortcutMaker& m) { m.setProgramDir(bin().string() + "\n"); }},
        {"The shortcut name", [](ShortcutMaker& m) { m.setShortcutName("Sales\x7F"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ShortcutMaker maker(bin());
        maker.start();
        maker.setReportText("SALES.KZD");
        maker.setProgramDir(bin().string());
        maker.setControlFile(control);
        c.set(maker);
        maker.createShortcut();
        ASSERT_FALSE(hook.shown().empty());
        EXPECT_EQ(hook.shown().back().text,
                  std::string(c.message) + " holds a line break or another control character: nothing was written");
        EXPECT_FALSE(std::filesystem::exists(control));
        EXPECT_TRUE(maker.lastEntry().empty());
        EXPECT_FALSE(std::filesystem::exists(dir / "data" / "applications"));
    }
}

}  // namespace
}  // namespace kz::kzicon
