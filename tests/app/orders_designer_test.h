#pragma once
// The designer program over the sample orders table: a program folder of
// its own, ORDERS.DBF saved as an instant report (orders.kzd), and the
// application started as the designer with its main frame; open() opens
// the report in the frame's design view. A test's changes are dropped at
// its end, unsaved.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/kz_app.h"
#include "app/main_frame.h"
#include "design/view/design_view.h"
#include "document/kz_doc.h"
#include "platform/ui/test_hook.h"
#include "tests/app/app_fixture.h"
#include "tests/document/saved_instant_report.h"

namespace kz::test {

class OrdersDesignerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto table = folder.root / "ORDERS.DBF";
        std::filesystem::copy_file(sourceDir() / "samples" / "orders.dbf", table);
        report = folder.root / "orders.kzd";
        ASSERT_NO_FATAL_FAILURE(doctest::saveInstantReport(table, report));
        app = std::make_unique<CKzApp>(ProgramKind{}, folder.binFolder());
        ASSERT_TRUE(app->InitInstance({"/G"}));
        frame = app->mainFrame();
        doc = app->document();
    }
    void TearDown() override {
        if (doc) doc->modified = false;
        app.reset();
    }
    void open() {
        ASSERT_EQ(doc->OpenReportFile(report), Outcome::Done);
        frame->ReportChanged();
        view = frame->DesignView();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->session().isOpen());
    }

    ProgramFolder folder;
    ui::TestHook hook;
    std::filesystem::path report;
    std::unique_ptr<CKzApp> app;
    CMainFrame* frame = nullptr;
    CKzDoc* doc = nullptr;
    design::DesignView* view = nullptr;
};

}  // namespace kz::test
