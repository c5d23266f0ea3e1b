// Companion-file location and versioned loading of libraries.
#include <gtest/gtest.h>

#include <vector>

#include "services/library_manager.h"
#include "platform/dialogs/message_sink.h"
#include "services/versioned_library.h"
#include "platform/drivers/driver_module.h"
#include "run/output/driver_page_output.h"
#include "tests/app/app_fixture.h"

namespace {

using kz::CExplicitLibraryManager;

// Checks where the program looks for its companion files and which modules it agrees to load. The
// fixture lays out a program folder on disk and records the messages raised, while each test asks
// a library manager for paths and hands them to the loaders. A path outside the program's folders
// or a wrong version must give a null handle, and for versioned loading a message with the reason.
// The last test goes on to call into a loaded output driver.
struct Shown {
    std::string text, caption;
};

class Loading : public ::testing::Test {
protected:
    kz::test::ProgramFolder folder;
    std::vector<Shown> shown;
    void SetUp() override {
        // The handler captures this fixture, so TearDown has to remove it before the fixture is
        // destroyed. The caption is not passed in and is fetched while the message is being
        // raised.
        kz::setMessageHandler([this](int, std::string_view t) {
            shown.push_back({std::string(t), std::string(kz::messageCaption())});
            return 1;
        });
    }
    void TearDown() override { kz::setMessageHandler(nullptr); }
};

TEST_F(Loading, FindsCompanionFilesOnlyInTheProgramsFolders) {
    CExplicitLibraryManager m({}, folder.binFolder());
    EXPECT_EQ(m.libraryFolder(), folder.libFolder());
    EXPECT_EQ(m.GetOutputDriverPath(), folder.libFolder() + "kzpd.so");
    EXPECT_EQ(m.GetCsvExportDllPath(), "kzcsvx.so");  // absent: the bare name, never loaded
    EXPECT_EQ(m.settingsFile(), "kzd.ini");           // none in the program folder
    kz::test::writeFile(folder.bin / "kzd.ini", "");
    EXPECT_EQ(CExplicitLibraryManager({}, folder.binFolder()).settingsFile(), folder.binFolder() + "kzd.ini");
    // The SQL edition looks for a settings file of its own name. The kzd.ini just written does not
    // serve for it, so the bare name comes back.
    EXPECT_EQ(CExplicitLibraryManager({kz::Edition::Sql}, folder.binFolder()).settingsFile(), "kqd.ini");

    // A library of the same name in the current folder is not taken.
    kz::test::TempDir cwd;
    kz::test::writeFile(cwd / "kzcsvx.so", "x");
    // The current folder belongs to the whole process. It is put back before the temporary folder
    // is removed and before other tests run.
    auto old = std::filesystem::current_path();
    std::filesystem::current_path(cwd.path());
    EXPECT_EQ(m.GetCsvExportDllPath(), "kzcsvx.so");
    std::filesystem::current_path(old);

    // The registered folder comes second.
    kz::test::TempDir reg;
    kz::test::writeFile(reg / "kzcsvx.so", "x");
    CExplicitLibraryManager withReg({}, folder.binFolder(), reg.path().string());
    // The program's own folder still has no such file, so the search goes on to the registered
    // one.
    EXPECT_EQ(withReg.GetCsvExportDllPath(), (reg / "kzcsvx.so").string());
}

TEST_F(Loading, LanguageLibraries) {
    CExplicitLibraryManager m({}, folder.binFolder());
    kz::test::writeFile(folder.lib / "repv0409.so", "x");
    EXPECT_EQ(m.GetLanguageDllPath(0x0409), folder.libFolder() + "repv0409.so");
    // The low ten bits of a language number are the primary language: 0x0C09 and 0x0409 both give
    // 0x09, so the second one's file serves. 0x0407 gives 0x07 and finds none; the answer is then
    // empty, not a bare name.
    EXPECT_EQ(m.GetLanguageDllPath(0x0C09), folder.libFolder() + "repv0409.so");  // the primary language
    EXPECT_EQ(m.GetLanguageDllPath(0x0407), "");
}

// Uses a module that reports version 3 and one that reports none. Asking for 3 loads the first
// without a message; asking for 4 gives null and a message with both numbers.
TEST_F(Loading, VersionCheck) {
    folder.install(kz::test::testModule("testmod_v3"), "v3.so");
    folder.install(kz::test::testModule("testmod_plain"), "plain.so");
    CExplicitLibraryManager m({}, folder.binFolder());
    const std::string v3 = folder.libFolder() + "v3.so";

    kz::ModuleHandle h = kz::loadVersionedLibrary(m, v3, 3);
    ASSERT_NE(h, nullptr);
    kz::freeModule(h);
    EXPECT_TRUE(shown.empty());

    EXPECT_EQ(kz::loadVersionedLibrary(m, v3, 4), nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Error Loading " + v3 + ". Required Version: 4;  Actual version: 3");
    EXPECT_EQ(shown[0].caption, "Error Loading DLL");

    // Without getAPIVersion (and no version resource on this system).
    EXPECT_EQ(kz::loadVersionedLibrary(m, folder.libFolder() + "plain.so", 1), nullptr);
    // A module that cannot tell its version counts as version 0, so even a required version of 1
    // refuses it.
    EXPECT_EQ(shown.back().text,
              "Error Loading " + folder.libFolder() + "plain.so. Required Version: 1;  Actual version: 0");

    EXPECT_EQ(kz::loadVersionedLibrary(m, folder.libFolder() + "none.so", 1), nullptr);
    EXPECT_EQ(shown.back().text, "Cannot load printer library file " + folder.libFolder() + "none.so");
    // A library outside the program's folders is refused, loadable or not.
    EXPECT_EQ(kz::loadVersionedLibrary(m, kz::test::testModule("testmod_v3").string(), 1), nullptr);
    EXPECT_EQ(shown.back().text, "Cannot load printer library file " + kz::test::testModule("testmod_v3").string());
    EXPECT_EQ(kz::loadVersionedLibrary(m, "kzpd.so", 1), nullptr);  // a bare name
}

// Unlike the versioned loader, this one takes a bare name and looks for it in the library folder.
// A full path into that folder works too, but a path climbing out with ".." or leading elsewhere
// gives null.
TEST_F(Loading, ExtensionLibraryOnlyFromTheLibraryFolder) {
    folder.install(kz::test::testModule("testmod_plain"), "ext.so");
    CExplicitLibraryManager m({}, folder.binFolder());
    std::string error;
    kz::ModuleHandle h = kz::loadPlainLibrary(m, "ext.so", &error);
    ASSERT_NE(h, nullptr) << error;
    kz::freeModule(h);
    EXPECT_EQ(kz::loadPlainLibrary(m, "../kzreport/ext.so"), nullptr);
    EXPECT_EQ(kz::loadPlainLibrary(m, kz::test::testModule("testmod_plain").string()), nullptr);
    kz::ModuleHandle byPath = kz::loadPlainLibrary(m, folder.libFolder() + "ext.so");
    EXPECT_NE(byPath, nullptr);
    kz::freeModule(byPath);
}

TEST_F(Loading, OutputDriverInterface) {
    CExplicitLibraryManager m({}, folder.binFolder());
    kz::ModuleHandle h = kz::loadVersionedLibrary(m, m.GetOutputDriverPath(), 1);
    ASSERT_NE(h, nullptr);
    auto tableFn = reinterpret_cast<KzDriverTableFn>(kz::moduleSymbol(h, "kzDriverTable"));
    auto imgFuncs = reinterpret_cast<KzImageFuncsFn>(kz::moduleSymbol(h, "pwImgFuncs"));
    ASSERT_TRUE(tableFn && imgFuncs);
    kz::drivers::DriverTableError error{};
    auto module = kz::drivers::DriverModule::fromExport(tableFn, kKzPageDriver, &error);
    ASSERT_TRUE(module) << kz::drivers::describeDriverTableError(error);
    // The same export asked for as the other kind of driver must fail, so a page driver cannot be
    // taken for a record driver.
    EXPECT_FALSE(kz::drivers::DriverModule::fromExport(tableFn, kKzRecordDriver));
    // Without a font table, an output file and a started job, kzpd's page
    // ordinals answer failure, never success.
    KzPageContext ctx{};
    ctx.size = sizeof ctx;
    kz::run::DriverPageOutput out(*module, ctx);
    EXPECT_FALSE(out.startPage(0, true));
    EXPECT_LT(out.endPage(true), 0);
    KzJobStart job{};
    EXPECT_FALSE(out.startJob(job));
    EXPECT_EQ(imgFuncs(nullptr), 0);
    KzImageFuncs funcs{};
    funcs.imageOf = [](std::int32_t) -> const KzImage* { return nullptr; };
    EXPECT_EQ(imgFuncs(&funcs), 1);
    // The context started zeroed, so a release function found here was set during the calls above.
    // It has to run before the module is unloaded.
    if (ctx.freeDriverState) ctx.freeDriverState(ctx.driverState);
    kz::freeModule(h);
}

}  // namespace
