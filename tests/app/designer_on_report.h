#pragma once
// The designer as a user opens a report: a program folder of its own, the
// samples' orders report made there, the program started on it with its
// design view up.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <memory>

#include "app/kz_app.h"
#include "app/main_frame.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "platform/ui/test_hook.h"
#include "tests/app/app_fixture.h"

namespace kz::test {

struct DesignerOnSampleReport {
    ProgramFolder folder;
    ui::TestHook hook;
    std::filesystem::path report;
    std::unique_ptr<CKzApp> app;
    CMainFrame* frame = nullptr;
    CKzDoc* doc = nullptr;
    CKzComposite* model = nullptr;

    DesignerOnSampleReport() = default;
    DesignerOnSampleReport(const DesignerOnSampleReport&) = delete;
    DesignerOnSampleReport& operator=(const DesignerOnSampleReport&) = delete;
    // The program closes without asking to save what the test changed.
    ~DesignerOnSampleReport() {
        if (doc) doc->modified = false;
    }

    void open() {
        ASSERT_NO_FATAL_FAILURE(makeSampleOrdersReport(folder.root.path(), report));
        app = std::make_unique<CKzApp>(ProgramKind{}, folder.binFolder());
        ASSERT_TRUE(app->InitInstance({report.string()}));
        frame = app->mainFrame();
        frame->ShowDesignView();
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        doc = app->document();
        model = doc->RecordModel();
        ASSERT_NE(model, nullptr);
    }
};

}  // namespace kz::test
