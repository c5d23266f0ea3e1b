// The catalogue step after a save: rptspec.txt in the user's settings
// folder (not with Librarian=off), the catalogue program started by its
// path with the user id as one argument, and the attempts of a listing
// that cannot be written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QAction>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/catalogue_listing.h"
#include "app/kz_app.h"
#include "app/main_frame.h"
#include "document/kz_doc.h"
#include "platform/ui/test_hook.h"
#include "tests/app/app_fixture.h"
#include "tests/support/folder_wait.h"

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A catalogue program that writes where it ran and what it was given.
void writeCatalogueProgram(const fs::path& program, const fs::path& record) {
    fs::create_directories(program.parent_path());
    std::ofstream(program) << "#!/bin/sh\nprintf '%s|%s|%s' \"$PWD\" \"$#\" \"$1\" > '" << record.string()
                           << ".tmp'\nmv '" << record.string() << ".tmp' '" << record.string() << "'\n";
    ::chmod(program.c_str(), 0755);
}

// The program runs on its own: its record is waited for, a bounded time.
std::string awaitRecord(const fs::path& record) {
    kz::test::waitForFolderChange({record.parent_path()}, [&] { return fs::exists(record); });
    return readAll(record);
}

TEST(CatalogueWrite, WritesTheListingAndStartsTheProgramWithOneArgument) {
    kz::test::TempDir dir;
    kz::CatalogueSettings s;
    s.listingFolder = dir / "settings";
    s.program = dir / "zb" / "zbcat";
    s.userId = "a b;touch gone";  // one argument, never read by a shell
    writeCatalogueProgram(s.program, dir / "record");
    kz::CatalogueWrite write(s, {"   REPORT", "", "line"});
    EXPECT_EQ(write.attempt(), kz::CatalogueWrite::Step::Written);
    EXPECT_EQ(readAll(s.listingFolder / "rptspec.txt"), "   REPORT\n\nline\n");
    EXPECT_EQ(awaitRecord(dir / "record"), s.listingFolder.string() + "|1|a b;touch gone");
    EXPECT_FALSE(fs::exists(s.listingFolder / "gone"));
}

TEST(CatalogueWrite, OnlyAnExecutableFileByAbsolutePathIsStarted) {
    kz::test::TempDir dir;
    kz::CatalogueSettings s;
    s.listingFolder = dir.path();
    std::string error;
    s.program = dir / "zb" / "zbcat";  // not there: not configured, no error
    EXPECT_FALSE(kz::startCatalogueProgram(s, &error));
    EXPECT_EQ(error, "");
    s.program = "zb/zbcat";  // relative: never looked up
    EXPECT_FALSE(kz::startCatalogueProgram(s, &error));
    fs::create_directories(dir / "zb");
    std::ofstream(dir / "zb" / "plain") << "not a program\n";
    s.program = dir / "zb" / "plain";  // not executable
    EXPECT_FALSE(kz::startCatalogueProgram(s, &error));
    EXPECT_EQ(error, "");
}

TEST(CatalogueWrite, TriesFourTimesThenSaysWhy) {
    kz::test::TempDir dir;
    kz::CatalogueSettings s;
    // A file stands where the folder should be made.
    std::ofstream(dir / "blocked") << "x";
    s.listingFolder = dir / "blocked" / "settings";
    kz::CatalogueWrite write(s, {"line"});
    EXPECT_EQ(write.attempt(), kz::CatalogueWrite::Step::Retry);
    EXPECT_EQ(write.attempt(), kz::CatalogueWrite::Step::Retry);
    EXPECT_EQ(write.attempt(), kz::CatalogueWrite::Step::Retry);
    EXPECT_EQ(write.attempt(), kz::CatalogueWrite::Step::Failed);
    EXPECT_EQ(write.attempts(), 4);
    EXPECT_NE(write.error().find("settings"), std::string::npos) << write.error();

    // A cause that goes away before the last attempt: the listing is written.
    kz::CatalogueWrite later(s, {"line"});
    EXPECT_EQ(later.attempt(), kz::CatalogueWrite::Step::Retry);
    fs::remove(dir / "blocked");
    fs::create_directories(dir / "blocked");
    EXPECT_EQ(later.attempt(), kz::CatalogueWrite::Step::Written);
    EXPECT_EQ(readAll(s.listingFolder / "rptspec.txt"), "line\n");
}

class CatalogueAfterSave : public ::testing::Test {
protected:
    void start(const std::string& settings = {}) {
        if (!settings.empty()) folder.writeSettings(settings);
        app = std::make_unique<kz::CKzApp>(kz::ProgramKind{}, folder.binFolder());
        ASSERT_TRUE(app->InitInstance({"/G"}));
        doc = app->document();
        doc->NewEmptyReport();
        doc->reportOpen = true;
        doc->modified = true;
        app->mainFrame()->UpdateCommandStates();
    }
    void TearDown() override {
        if (doc) doc->modified = false;
        app.reset();
    }
    fs::path listing() const { return folder.config / "kzreport" / "rptspec.txt"; }
    kz::test::ProgramFolder folder;
    kz::ui::TestHook hook;
    std::unique_ptr<kz::CKzApp> app;
    kz::CKzDoc* doc = nullptr;
};

TEST_F(CatalogueAfterSave, SaveAndSaveAsWriteTheListingAndStartTheCatalogue) {
    start();
    writeCatalogueProgram(folder.bin / "zb" / "zbcat", folder.root / "record");
    hook.answerFile((folder.root / "first.kzd").string());
    app->mainFrame()->commandAction(30010)->trigger();  // Save goes on as Save As
    ASSERT_TRUE(fs::exists(listing()));
    EXPECT_NE(readAll(listing()).find("first.kzd"), std::string::npos);
    EXPECT_EQ(awaitRecord(folder.root / "record"), listing().parent_path().string() + "|1|ADMIN");

    // A plain Save of the same file writes it again.
    fs::remove(listing());
    doc->modified = true;
    app->mainFrame()->commandAction(30010)->trigger();
    EXPECT_TRUE(fs::exists(listing()));
}

TEST_F(CatalogueAfterSave, LibrarianOffWritesNoListing) {
    start("[Defaults]\nLibrarian=OFF\n");
    hook.answerFile((folder.root / "quiet.kzd").string());
    app->mainFrame()->commandAction(30020)->trigger();  // Save As
    EXPECT_TRUE(fs::exists(folder.root / "quiet.kzd"));
    EXPECT_FALSE(fs::exists(listing()));
}

}  // namespace
