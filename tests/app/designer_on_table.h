#pragma once
// The designer as a user starts it to make a report on a table: a program
// folder of its own holding the samples' orders table as ORDERS.DBF, the
// program started with no report and its window up, then File > New.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/frame_commands.h"
#include "app/kz_app.h"
#include "app/main_frame.h"
#include "document/kz_doc.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/test_hook.h"
#include "tests/app/app_fixture.h"

namespace kz::test {

struct DesignerOnTable {
    ProgramFolder folder;
    ui::TestHook hook;
    std::filesystem::path table = folder.root / "ORDERS.DBF";
    std::unique_ptr<CKzApp> app;
    CMainFrame* frame = nullptr;
    CKzDoc* doc = nullptr;

    DesignerOnTable() = default;
    DesignerOnTable(const DesignerOnTable&) = delete;
    DesignerOnTable& operator=(const DesignerOnTable&) = delete;
    // The program closes without asking to save what the test made.
    ~DesignerOnTable() {
        if (doc) doc->modified = false;
    }

    // The table copied in, the program started and its window shown at the
    // size given.
    void start(int width, int height) {
        std::filesystem::copy_file(sourceDir() / "samples" / "orders.dbf", table);
        app = std::make_unique<CKzApp>(ProgramKind{}, folder.binFolder());
        ASSERT_TRUE(app->InitInstance({"/G"}));
        frame = app->mainFrame();
        doc = app->document();
        frame->resize(width, height);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    }

    // File > New: the kind of report chosen by its button's object name
    // ("id201" Instant, "id202" Blank), then the table; the report opens.
    void newReport(const char* kindButton) {
        hook.answerDialog([kindButton](DialogHost& host) {
            QDialog* d = static_cast<ui::QtDialogHost&>(host).dialog();
            QTest::mouseClick(d->findChild<QAbstractButton*>(kindButton), Qt::LeftButton);
            return 0;
        });
        hook.answerFile(table.string());
        frame->commandAction(cmd::kNew)->trigger();
        ASSERT_TRUE(doc->reportOpen);
    }

    // kzdrun prints the saved report to the PDF, run in the folder
    // (keys.txt, log.txt).
    void printWithKzdrun(const std::filesystem::path& report, const std::filesystem::path& pdf) {
        writeFile(folder.root / "keys.txt", "RI_REPORT=" + report.string() +
                                                "\nRI_PRINTER=0\nRI_WPTR=K&Z PDF Export\nRI_OUTFILE=" + pdf.string() +
                                                "\nRI_DISPERR=N\n");
        ASSERT_EQ(std::system(("cd '" + folder.root.path().string() + "' && QT_QPA_PLATFORM=offscreen '" +
                               (buildDir() / "bin" / "kzdrun").string() + "' keys.txt > log.txt 2>&1")
                                  .c_str()),
                  0)
            << readFile(folder.root / "log.txt");
    }
};

}  // namespace kz::test
