// What the View menu shows (the rulers, the grid, field names) is the
// settings file's [Save List] at start, and what the user left it at is
// written back when the frame goes.
#include <gtest/gtest.h>

#include <QAction>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/kz_app.h"
#include "app/main_frame.h"
#include "design/design_commands.h"
#include "design/view/design_view.h"
#include "document/kz_doc.h"
#include "document/new_report.h"
#include "platform/ui/test_hook.h"
#include "tests/app/app_fixture.h"

namespace kz {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ViewOptionsSaved, TheViewMenuStartsFromTheSettingsAndIsWrittenBack) {
    test::ProgramFolder folder;
    ui::TestHook hook;
    const fs::path table = folder.root / "ORDERS.DBF";
    fs::copy_file(test::sourceDir() / "samples" / "orders.dbf", table);
    folder.writeSettings("[Save List]\nShHzRul=0\nShVtRul=1\nShGrd=1\nFieldNames=0\n");
    auto app = std::make_unique<CKzApp>(ProgramKind{}, folder.binFolder());
    ASSERT_TRUE(app->InitInstance({"/G"}));
    CMainFrame* frame = app->mainFrame();
    CKzDoc* doc = app->document();
    ASSERT_EQ(doc::newReportSaveAsked(*doc, doc::NewReportMode::Instant, table.string()), Outcome::Done);
    frame->ReportChanged();
    design::DesignView* view = frame->DesignView();
    ASSERT_NE(view, nullptr);
    const design::ViewOptions& shown = view->commands().options;
    EXPECT_FALSE(shown.horizontalRuler);
    EXPECT_TRUE(shown.verticalRuler);
    EXPECT_TRUE(shown.grid);
    EXPECT_FALSE(shown.fieldNames);

    // View > Horizontal Ruler and View > Grid, then the frame closes.
    frame->commandAction(design::kCmdHorizontalRuler)->trigger();
    frame->commandAction(design::kCmdGrid)->trigger();
    doc->modified = false;
    frame->close();
    const std::string ini = readFile(folder.config / "kzreport" / "kzd.ini");
    EXPECT_NE(ini.find("ShHzRul=1"), std::string::npos) << ini;
    EXPECT_NE(ini.find("ShGrd=0"), std::string::npos) << ini;
    EXPECT_NE(ini.find("ShVtRul=1"), std::string::npos) << ini;
    EXPECT_NE(ini.find("FieldNames=0"), std::string::npos) << ini;
}

}  // namespace
}  // namespace kz
