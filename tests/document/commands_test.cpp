#include <gtest/gtest.h>

#include <deque>

#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_look.h"
#include "platform/dialogs/message_sink.h"
#include "document/kz_doc.h"
#include "document/repio.h"
#include "tests/support/test_support.h"

using kz::CKzDoc;

using namespace kz::doc;
namespace fs = std::filesystem;

namespace {

struct CommandFixture : ::testing::Test {
    kz::test::TempDir dir;
    CKzDoc doc;
    std::vector<std::string> messages;
    std::vector<std::string> captions;  // empty: the window title
    std::vector<int> icons;             // the message type whose icon the box shows
    std::deque<int> answers;
    std::deque<std::optional<fs::path>> chosen;
    int dialogs = 0;
    kz::FileDialogRequest lastRequest;
    std::vector<kz::FileDialogRequest> requests;
    kz::MessageHandler old;
    // The file-save dialog answered from `chosen` (empty: Cancel).
    struct Scripted : kz::FileDialogs {
        CommandFixture* f;
        explicit Scripted(CommandFixture* fixture) : f(fixture) {}
        kz::FileDialogAnswer ask(const kz::FileDialogRequest& request) override {
            ++f->dialogs;
            f->lastRequest = request;
            f->requests.push_back(request);
            kz::FileDialogAnswer a{true, std::nullopt};
            if (f->chosen.empty()) return a;
            if (f->chosen.front()) a.path = f->chosen.front()->string();
            f->chosen.pop_front();
            return a;
        }
    } scripted{this};
    kz::FileDialogs* oldDialogs = nullptr;

    void SetUp() override {
        old = kz::setMessageHandler([this](int, std::string_view t) {
            messages.emplace_back(t);
            captions.emplace_back(kz::messageCaption());
            icons.push_back(kz::messageLook().iconType);
            if (answers.empty()) return static_cast<int>(kz::kIdOk);
            const int a = answers.front();
            answers.pop_front();
            return a;
        });
        oldDialogs = kz::setFileDialogs(&scripted);
        doc.NewEmptyReport();
        doc.content.masterPath = "A.DBF";
        doc.settings[kz::kRsRecordOptions] = 1;
    }
    void TearDown() override {
        kz::setMessageHandler(old);
        kz::setFileDialogs(oldDialogs);
    }
};

}  // namespace

TEST_F(CommandFixture, SaveOfALibraryReportGoesOnAsSaveAs) {
    ASSERT_EQ(doc.SaveLibraryReport(dir / "lib.qv5", "Entry"), kz::Outcome::Done);
    ASSERT_EQ(doc.OpenLibraryReport(dir / "lib.qv5", "Entry"), kz::Outcome::Done);
    ASSERT_TRUE(doc.titleLocked);
    chosen = {dir / "lib.qv5", dir / "new.kzd"};  // the library is refused and the user asked again
    EXPECT_EQ(doc.OnSaveReport(), kz::Outcome::Done);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "K&Z no longer supports rewriting a report into a library file.");
    EXPECT_EQ(messages[1], messages[0]);
    EXPECT_EQ(dialogs, 2);
    EXPECT_TRUE(isCompoundFile(dir / "new.kzd"));
    EXPECT_FALSE(doc.titleLocked);
    EXPECT_EQ(doc.pathName, dir / "new.kzd");
}

// A library entry's name is offered as a file name: leading blanks go, and
// every character but letters, digits, '.' and '_' becomes a blank. A new
// name with a library's extension is saved only after the warning; No asks
// for the name again.
TEST_F(CommandFixture, SaveAsOfALibraryEntryOffersASafeNameAndWarnsOfALibraryExtension) {
    ASSERT_EQ(doc.SaveLibraryReport(dir / "lib.qv5", "  Q1/Q2 sales&co"), kz::Outcome::Done);
    ASSERT_EQ(doc.OpenLibraryReport(dir / "lib.qv5", "  Q1/Q2 sales&co"), kz::Outcome::Done);
    chosen = {dir / "new.qv5", dir / "new.qv5"};
    answers = {kz::kIdNo, kz::kIdYes};
    ASSERT_EQ(doc.OnSaveReportAs(), kz::Outcome::Done);
    EXPECT_EQ(dialogs, 2);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].initialName, "Q1 Q2 sales co");
    // After No the dialog comes back where the name was chosen, with it.
    EXPECT_EQ(requests[1].initialName, "new.qv5");
    EXPECT_EQ(fs::path(requests[1].initialDirectory), dir.path());
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[0].starts_with("Creation of report libraries is no longer supported.")) << messages[0];
    EXPECT_EQ(captions[0], "");
    EXPECT_EQ(icons, (std::vector<int>{kz::kMsgWarning, kz::kMsgWarning}));
    EXPECT_TRUE(isCompoundFile(dir / "new.qv5"));
    // A report file's own name is offered as it is.
    chosen = {std::nullopt};
    EXPECT_EQ(doc.OnSaveReportAs(), kz::Outcome::Declined);
    EXPECT_EQ(lastRequest.initialName, "new.qv5");
}

TEST_F(CommandFixture, SaveAsAsksBeforeReplacingAndRenewsTheId) {
    kz::test::writeFile(dir / "old.kzd", "keep me");
    chosen = {dir / "old.kzd", dir / "old.kzd"};
    answers = {kz::kIdNo, kz::kIdCancel};
    EXPECT_EQ(doc.OnSaveReportAs(), kz::Outcome::Declined);
    EXPECT_EQ(kz::test::readFile(dir / "old.kzd"), "keep me");
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "The file 'old.kzd' already exists.\n\nReplace existing file?");
    EXPECT_EQ(captions[0], "Save Report");
    EXPECT_EQ(icons[0], kz::kMsgWarning);

    chosen = {dir / "old.kzd"};
    answers = {kz::kIdYes};
    ASSERT_EQ(doc.OnSaveReportAs(), kz::Outcome::Done);
    EXPECT_TRUE(isCompoundFile(dir / "old.kzd"));
    const std::string first(doc.ReportId());
    ASSERT_EQ(first.size(), 10u);
    // A plain Save keeps the identifier; Save As makes a new one.
    ASSERT_EQ(doc.OnSaveReport(), kz::Outcome::Done);
    EXPECT_EQ(std::string(doc.ReportId()), first);
    chosen = {dir / "other.kzd"};
    ASSERT_EQ(doc.OnSaveReportAs(), kz::Outcome::Done);
    EXPECT_EQ(doc.ReportId().size(), 10u);
}

TEST_F(CommandFixture, SaveModifiedAsksOnlyWhenItShould) {
    doc.previewOpen = true;
    EXPECT_EQ(doc.SaveModified(), kz::Outcome::Declined);
    EXPECT_TRUE(messages.empty());
    doc.previewOpen = false;
    answers = {kz::kIdCancel};
    EXPECT_EQ(doc.SaveModified(), kz::Outcome::Declined);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Save changes to report 'Untitled'?");
    answers = {kz::kIdNo};
    EXPECT_EQ(doc.SaveModified(), kz::Outcome::Done);
    // Yes, but no file dialog can be shown: nothing is saved, and the answer
    // is a failure, not a done close.
    kz::setFileDialogs(nullptr);
    answers = {kz::kIdYes};
    EXPECT_EQ(doc.SaveModified(), kz::Outcome::Failed);
    EXPECT_TRUE(doc.modified);
    kz::setFileDialogs(&scripted);
    // Yes, but the save fails: the report stays, and the answer says why.
    answers = {kz::kIdYes};
    chosen = {dir / "no such folder" / "saved.kzd"};
    EXPECT_EQ(doc.SaveModified(), kz::Outcome::Failed);
    EXPECT_TRUE(doc.modified);
    answers = {kz::kIdYes};
    chosen = {dir / "saved.kzd"};
    EXPECT_EQ(doc.SaveModified(), kz::Outcome::Done);
    EXPECT_TRUE(fs::exists(dir / "saved.kzd"));
    EXPECT_FALSE(doc.modified);
    messages.clear();
    EXPECT_EQ(doc.SaveModified(), kz::Outcome::Done);  // nothing changed: no question
    EXPECT_TRUE(messages.empty());
}

// The SQL edition's reports are .KQD files; the table and index filters of
// the file dialogs may come from the settings.
TEST_F(CommandFixture, SaveAsOffersTheEditionsReportFilesAndSettingsFilters) {
    doc.edition = kz::Edition::Sql;
    chosen.push_back(std::nullopt);  // Cancel
    EXPECT_EQ(doc.OnSaveReportAs(), kz::Outcome::Declined);
    EXPECT_EQ(lastRequest.defaultExtension, "KQD");
    EXPECT_NE(lastRequest.filter.find("*.KQD"), std::string::npos) << lastRequest.filter;
    doc.edition = kz::Edition::Xbase;
    chosen.push_back(std::nullopt);
    doc.OnSaveReportAs();
    EXPECT_EQ(lastRequest.defaultExtension, "KZD");

    EXPECT_NE(doc.GetFilterText(206).find("*.DBF"), std::string::npos);
    doc.databasesFilter = "Tables (*.TAB)|*.TAB|";
    doc.indexesFilter = "Keys (*.KEY)|*.KEY|";
    EXPECT_EQ(doc.GetFilterText(206), "Tables (*.TAB)|*.TAB|");
    EXPECT_EQ(doc.GetFilterText(1192), "Tables (*.TAB)|*.TAB|");
    EXPECT_EQ(doc.GetFilterText(207), "Keys (*.KEY)|*.KEY|");
    EXPECT_NE(doc.GetFilterText(208).find("*.TXT"), std::string::npos);
}
