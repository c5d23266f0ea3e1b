// A new report from a template that names no master table: the user picks
// one, whose fields are listed and not placed; the template's file is not
// held open by the new report.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "app/kz_app.h"
#include "app/new_report_chooser.h"
#include "document/kz_doc.h"
#include "document/template_reports.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "platform/ui/test_hook.h"
#include "tests/app/app_fixture.h"
#include "tests/support/test_support.h"

namespace {

using kz::ui::TestHook;

// Whether another open of the file could lock it for itself.
bool lockableAlone(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return locked;
}

class TemplateMaster : public ::testing::Test {
protected:
    void SetUp() override {
        KZ_SKIP_WITHOUT_SHARED_FIXTURES();
        app = std::make_unique<kz::CKzApp>(kz::ProgramKind{}, folder.binFolder());
        ASSERT_TRUE(app->InitInstance({"/G"}));
        doc = app->document();
        std::filesystem::create_directories(templates);
        ASSERT_EQ(doc->NewReport(kz::doc::NewReportMode::Blank, ""), kz::Outcome::Done);
        ASSERT_EQ(doc->SaveReportFile(plain), kz::Outcome::Done);
        doc->CloseReport(true);
        kz::doc::setTemplateFolder(templates.string());
        doc->fileNewPreference = 4;  // File > New makes a report from a template at once
        hook.clear();
    }
    void TearDown() override {
        if (doc) doc->modified = false;
        app.reset();
    }
    kz::test::ProgramFolder folder;
    std::filesystem::path templates = folder.root / "templates";
    std::filesystem::path plain = templates / "plain.kzd";
    std::string cities = kz::test::sharedFixture("xbase/codebase/DATA/CITIES.DBF").string();
    TestHook hook;
    std::unique_ptr<kz::CKzApp> app;
    kz::CKzDoc* doc = nullptr;
};

TEST_F(TemplateMaster, ATemplateWithoutATableAsksForOneAndPlacesNoneOfItsFields) {
    hook.answerFile(plain.string());
    hook.answerFile(cities);
    ASSERT_EQ(kz::NewReportFromChooser(*app, false), kz::Outcome::Done);
    ASSERT_EQ(hook.shown().size(), 2u);
    EXPECT_EQ(hook.shown()[1].caption, "Master  Table");
    ASSERT_TRUE(doc->reportOpen);
    EXPECT_EQ(doc->titleName, "Untitled");
    kz::CKzComposite* model = doc->RecordModel();
    ASSERT_NE(model->Slot(0), nullptr);
    EXPECT_EQ(std::filesystem::path(model->Slot(0)->path).filename(), "CITIES.DBF");
    EXPECT_EQ(model->Slot(0)->alias, "CITIES");
    int tableFields = 0;
    for (const auto& f : model->fields) tableFields += f->tableSlot == 0 && !(f->fieldFlags & kz::kFfCalculation);
    EXPECT_GT(tableFields, 0);
    for (const auto& placed : doc->fieldPlacements) {
        ASSERT_GE(placed.field, 0);
        EXPECT_NE(model->fields[static_cast<std::size_t>(placed.field)]->tableSlot, 0);
    }
    // The template is not held: another program may lock it.
    EXPECT_TRUE(lockableAlone(plain));
}

TEST_F(TemplateMaster, CancellingTheTableLeavesNoReport) {
    hook.answerFile(plain.string());
    hook.answerFile(std::nullopt);
    EXPECT_EQ(kz::NewReportFromChooser(*app, false), kz::Outcome::Declined);
    EXPECT_FALSE(doc->reportOpen);
    EXPECT_TRUE(lockableAlone(plain));
}

}  // namespace
