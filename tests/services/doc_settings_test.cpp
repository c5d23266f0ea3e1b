// The settings step of start-up and the write-back at the end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "services/doc_settings.h"
#include "platform/dialogs/message_sink.h"
#include "platform/profile/profile.h"
#include "platform/profile/registry.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

int g_wanted = 0;
int g_grant = 1000;
// Takes the place of the real grant of file handles: it notes the number asked for in g_wanted and
// returns that number capped at g_grant. With the cap at 1000 a request for 255 is met in full;
// with 23 a request for 55 gets 23.
int recordGrant(int wanted) {
    g_wanted = wanted;
    return wanted < g_grant ? wanted : g_grant;
}

// Gives each test its own folder tree, with bin as the program's folder, and collects the messages
// shown. The message handler captures the fixture and the grant hook is global, so TearDown has to
// take both out before the fixture goes.
class DocSettingsTest : public ::testing::Test {
protected:
    kz::test::TempDir dir;
    std::vector<std::pair<int, std::string>> messages;
    kz::MessageHandler oldHandler;

    void SetUp() override {
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        // The cache is cleared after the variable points at the new folder, so that profile values
        // from an earlier test do not answer here.
        kz::profile::clearCache();
        fs::create_directories(dir / "bin");
        oldHandler = kz::setMessageHandler([this](int type, std::string_view text) {
            messages.emplace_back(type, std::string(text));
            return 1;
        });
        // A file-level value survives from test to test, and TooFewFileHandlesEndsStartUp lowers
        // it to 23.
        g_grant = 1000;
        kz::DocSettings::setHandleGrantForTest(&recordGrant);
    }
    void TearDown() override {
        kz::setMessageHandler(oldHandler);
        kz::DocSettings::setHandleGrantForTest(nullptr);
        unsetenv("XDG_CONFIG_HOME");
    }
    void ini(const std::string& text) { kz::test::writeFile(dir / "bin" / "kzd.ini", text); }
    kz::CExplicitLibraryManager manager() { return kz::CExplicitLibraryManager({}, (dir / "bin").string()); }
};

TEST_F(DocSettingsTest, LoadsBlocksAndFolders) {
    ini("[Special]\nKZDHANDLES=300\n");
    auto m = manager();
    kz::DocSettings s({}, m);
    ASSERT_EQ(s.LoadSettings(), 1);
    // The key's 300 is cut to 255 before the handles are asked for, and 16 of those are held back:
    // 255 - 16 leaves 239.
    EXPECT_EQ(g_wanted, 255);
    EXPECT_EQ(s.openFileLimit, 255 - 16);
    ASSERT_TRUE(s.programPaths);
    const std::string bin = (dir / "bin").string() + "/";
    EXPECT_EQ(s.programPaths->get(kz::kProgFolder), bin);
    EXPECT_EQ(s.programPaths->get(kz::kProgDictFolder), bin + "zb/");
    EXPECT_EQ(s.programPaths->get(kz::kProgDictTable), bin + "zb/dictfld.dbf");
    EXPECT_EQ(s.programPaths->get(kz::kProgSharedFolder), bin);  // no kzdlink.ini
    EXPECT_TRUE(s.settingsLoaded());
    EXPECT_TRUE(messages.empty());
}

// The SQL edition's link folder: kqdlink.ini's key; without one the
// program's folder, or, where the SQL viewer can make no file there, the
// partner suite's private folder that the machine names.
TEST_F(DocSettingsTest, TheSqlViewersLinkFolder) {
    const kz::ProgramKind viewer{kz::Edition::Sql, kz::Role::Viewer};
    const kz::CExplicitLibraryManager m(viewer, (dir / "bin").string());
    // Each call loads fresh settings, so the folder it returns reflects the files, registry and
    // permissions of that moment.
    auto shared = [&] {
        kz::DocSettings s(viewer, m);
        EXPECT_EQ(s.LoadSettings(), 1);
        return s.programPaths ? std::string(s.programPaths->get(kz::kProgSharedFolder)) : std::string();
    };
    const std::string bin = (dir / "bin").string() + "/";
    EXPECT_EQ(shared(), bin);
    kz::test::writeFile(dir / "bin" / "kqdlink.ini", "[kqdlink]\nkqdlink=" + (dir / "link").string() + "\n");
    EXPECT_EQ(shared(), (dir / "link").string() + "/");
    fs::remove(dir / "bin" / "kqdlink.ini");
    ASSERT_TRUE(kz::registry::Store().setString("HKEY_LOCAL_MACHINE\\SOFTWARE\\KZSOFT\\Office", "TORVAPrivateDir",
                                                (dir / "private").string()));
    EXPECT_EQ(shared(), bin);  // the program's folder takes files
    EXPECT_FALSE(fs::exists(dir / "bin" / "KqdWrite.$$$"));
    if (::geteuid() == 0) return;  // the superuser writes into any folder
    fs::permissions(dir / "bin", fs::perms::owner_read | fs::perms::owner_exec);
    const std::string readOnly = shared();
    // Write access comes back before the result is checked, so that the temporary folder can be
    // emptied whatever the outcome.
    fs::permissions(dir / "bin", fs::perms::owner_all);
    EXPECT_EQ(readOnly, (dir / "private").string() + "/");
}

TEST_F(DocSettingsTest, TooFewFileHandlesEndsStartUp) {
    ini("");
    // 23 handles against the 55 asked for are too few, so the load returns 0 after one message and
    // leaves reportPaths unset.
    g_grant = 23;
    auto m = manager();
    kz::DocSettings s({}, m);
    EXPECT_EQ(s.LoadSettings(), 0);
    EXPECT_EQ(g_wanted, 55);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].second, "Insufficient file handles");
    EXPECT_FALSE(s.reportPaths);
    // Nothing is written back for settings never read.
    s.SaveSettingsAndFree();
    EXPECT_EQ(kz::test::readFile(dir / "bin" / "kzd.ini"), "");
}

TEST_F(DocSettingsTest, WritesBackAndFrees) {
    // The saved library does not exist, so the load falls back to STANDARD.QV5 in LibDir. The
    // write-back then stores that path in Library32, while Report32 keeps its value.
    ini("[Save List]\nLibrary32=" + (dir / "gone.qv5").string() +
        "\nReport32=Sales\n[Defaults]\nLibDir=" + dir.path().string() + "\n");
    kz::test::writeFile(dir / "STANDARD.QV5", "x");
    auto m = manager();
    kz::DocSettings s({}, m);
    ASSERT_EQ(s.LoadSettings(), 1);
    EXPECT_EQ(s.reportPaths->get(kz::kPathReportFile), (dir / "STANDARD.QV5").string());
    s.ui.shGrd = 0;
    s.SaveSettingsAndFree();
    kz::SettingsFile f((dir / "bin" / "kzd.ini").string());
    // The default of -1 tells a key that was never written from a stored 0.
    EXPECT_EQ(f.getInt("Save List", "ShGrd", -1), 0);
    EXPECT_EQ(f.getInt("Save List", "IVer", -1), 2);
    EXPECT_EQ(f.getString("Save List", "Library32", ""), (dir / "STANDARD.QV5").string());
    EXPECT_EQ(f.getString("Save List", "Report32", ""), "Sales");
    EXPECT_FALSE(s.reportSettings);
}

TEST_F(DocSettingsTest, LongFolderKeyIsReported) {
    // The slash and 130 letters make a folder of 131 characters, which is refused: libDir stays
    // empty, the user gets a message, and the load still succeeds.
    ini("[Defaults]\nLibDir=/" + std::string(130, 'l') + "\n");
    auto m = manager();
    kz::DocSettings s({}, m);
    ASSERT_EQ(s.LoadSettings(), 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].second, "Invalid Default Library Directory");
    EXPECT_EQ(s.defaults.libDir, "");
}

TEST_F(DocSettingsTest, IntlFromTheProfileOverridesTheLocale) {
    kz::profile::writeProfileString("intl", "sDecimal", ",");
    kz::profile::writeProfileString("intl", "iMeasure", "0");
    ini("");
    auto m = manager();
    kz::DocSettings s({}, m);
    ASSERT_EQ(s.LoadSettings(), 1);
    EXPECT_EQ(s.intl.decimal, ',');
    EXPECT_EQ(s.defaults.measure, 0);
    EXPECT_EQ(s.defaults.topM, 127);
}

TEST_F(DocSettingsTest, TempFileNamesAreMadeExclusivelyAndKept) {
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    std::string a = kz::makeTempFileName("srt");
    std::string b = kz::makeTempFileName("srt");
    std::string c = kz::makeTempFileName("tmp");
    // Unset before the first ASSERT, which would leave the test early and let the variable reach
    // later tests.
    unsetenv("XDG_RUNTIME_DIR");
    ASSERT_FALSE(a.empty());
    // A second call with the same extension returns the name already made; another extension gets
    // its own.
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_TRUE(fs::exists(a));
    EXPECT_EQ(fs::path(a).extension(), ".srt");
    EXPECT_EQ(fs::status(fs::path(a).parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
}

}  // namespace
