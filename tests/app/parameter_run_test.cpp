// Parameter fields through a whole run: a parameter of the sample report
// placed on its title and saved; the viewer takes its value from an entry
// of the control file, or asks for it in the Parameter Value Entry dialog
// (answered through the test hook); the designer asks before it prints
// and keeps the report as designed. The PDFs show the values.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>

#include "app/calculation_layout.h"
#include "app/designer_export.h"
#include "app/designer_print.h"
#include "app/kz_app.h"
#include "app/main_frame.h"
#include "document/kz_doc.h"
#include "export/kz_export.h"
#include "expr/definitions/field_definition.h"
#include "model/composite.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/test_hook.h"
#include "tests/app/app_fixture.h"

namespace {

std::string program(const char* name) { return (kz::test::buildDir() / "bin" / name).string(); }

int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The scripted answer of the prompt: a value typed for the one parameter,
// accepted, and OK.
std::function<int(kz::DialogHost&)> typeAndConfirm(const char* value) {
    return [value](kz::DialogHost& host) {
        QDialog* d = static_cast<kz::ui::QtDialogHost&>(host).dialog();
        auto* edit = qobject_cast<QLineEdit*>(kz::ui::dialogItem(d, 1057));
        edit->selectAll();
        QTest::keyClicks(edit, value);
        QTest::mouseClick(qobject_cast<QPushButton*>(kz::ui::dialogItem(d, 1027)), Qt::LeftButton);
        QTest::mouseClick(qobject_cast<QPushButton*>(kz::ui::dialogItem(d, 1)), Qt::LeftButton);
        return kz::kIdDlgOk;
    };
}

class ParameterRun : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(kz::test::makeSampleOrdersReport(folder.root.path(), report)); }
    std::string pdfText(const std::filesystem::path& pdf) {
        return kz::test::commandOutput("pdftotext -layout '" + pdf.string() + "' -");
    }
    // The control file of a viewer run printing the report to a PDF.
    std::filesystem::path keys(const char* name, const std::filesystem::path& pdf, const std::string& more) {
        const auto path = folder.root / name;
        kz::test::writeFile(path, "RI_REPORT=" + report.string() +
                                      "\nRI_PRINTER=0\nRI_WPTR=K&Z PDF Export\nRI_OUTFILE=" + pdf.string() +
                                      "\nRI_DISPERR=N\n" + more);
        return path;
    }

    kz::test::ProgramFolder folder;
    kz::ui::TestHook hook;
    std::filesystem::path report;
};

TEST_F(ParameterRun, GivenAskedAndDesignedValuesPrint) {
    {
        kz::CKzApp app(kz::ProgramKind{}, folder.binFolder());
        ASSERT_TRUE(app.InitInstance({report.string()}));
        kz::CMainFrame* frame = app.mainFrame();
        frame->ShowDesignView();
        kz::CKzDoc& doc = *app.document();
        kz::CKzComposite& model = *doc.RecordModel();
        kz::expr::FieldDefinitionRequest req;
        req.kind = kz::expr::DefParameter;
        req.name = "NOTE";
        req.expression = "'Designed'";
        int affected = 0;
        ASSERT_EQ(kz::expr::prepareFieldDefinition(model, req, affected), 0);
        kz::expr::applyFieldDefinition(model, req);
        kz::doc::ParameterData data;
        data.options = 1;  // Prompt at Runtime
        data.caption = "Note on the title";
        doc.entryParameters.emplace_back(req.entry, data);
        ASSERT_TRUE(kz::CalculationLayout(*frame).insertFieldAtCursor(model.GetFieldIndex(req.entry), 12));
        doc.modified = true;
        frame->commandAction(30010)->trigger();
        ASSERT_FALSE(doc.modified);

        // The designer asks, prints the answer and keeps the design default.
        const auto pdf = folder.root / "designer.pdf";
        doc.content.page.words[kz::kRsOutputKind] = 2;
        doc.content.page.outputFile = pdf.string();
        hook.answerDialog(typeAndConfirm("Asked"));
        const auto printer = doc.content.printer;
        doc.content.printer = kz::doc::Printer{"K&Z PDF Export", "", "FILE:"};
        ASSERT_TRUE(kz::designerPrintReport(doc, false));
        EXPECT_NE(pdfText(pdf).find("Asked"), std::string::npos) << pdfText(pdf);
        EXPECT_EQ(req.entry->exprText, "'Designed'");
        EXPECT_FALSE(doc.modified);

        // An export asks too; a cancelled prompt writes nothing and says so.
        doc.content.printer = printer;
        folder.install(kz::test::moduleDir() / "kzhtml.so", "kzhtml.so");
        kz::CKzExport& x = *doc.Export();
        x.exportType = 8;
        x.htmlOptions.exportFile = (folder.root / "asked.htm").string();
        x.htmlOptions.openInBrowser = 0;
        hook.answerDialog(typeAndConfirm("Exported"));
        ASSERT_TRUE(kz::runDesignerExport(doc, app.settings()))
            << (hook.shown().empty() ? std::string() : hook.shown().back().text);
        EXPECT_NE(kz::test::readFile(x.htmlOptions.exportFile).find("Exported"), std::string::npos);
        EXPECT_EQ(req.entry->exprText, "'Designed'");
        x.htmlOptions.exportFile = (folder.root / "cancelled.htm").string();
        hook.answerDialog([](kz::DialogHost&) { return kz::kIdDlgCancel; });
        EXPECT_FALSE(kz::runDesignerExport(doc, app.settings()));
        EXPECT_FALSE(std::filesystem::exists(x.htmlOptions.exportFile));
        ASSERT_FALSE(hook.shown().empty());
        EXPECT_EQ(hook.shown().back().text, "Report canceled");
        doc.modified = false;
    }

    // A value given by the control file is not asked.
    const auto given = folder.root / "given.pdf";
    ASSERT_EQ(run("cd '" + folder.root.path().string() + "' && QT_QPA_PLATFORM=offscreen '" + program("kzdrun") +
                  "' '" + keys("given.txt", given, "NOTE=Given\n").string() + "' > log.txt 2>&1"),
              0)
        << kz::test::readFile(folder.root / "log.txt");
    EXPECT_NE(pdfText(given).find("Given"), std::string::npos) << pdfText(given);

    // Without one, the viewer asks.
    hook.clear();
    const auto asked = folder.root / "asked.pdf";
    {
        kz::CKzApp viewer({kz::Edition::Xbase, kz::Role::Viewer}, folder.binFolder());
        hook.answerDialog(typeAndConfirm("Typed"));
        // The run status goes beside the control file's run in the test's
        // folder, not where the test runs.
        const auto here = std::filesystem::current_path();
        std::filesystem::current_path(folder.root.path());
        ASSERT_TRUE(viewer.InitInstance({keys("asked.txt", asked, "").string()}));
        viewer.RunViewer();
        std::filesystem::current_path(here);
        EXPECT_EQ(viewer.exitStatus, 0);
    }
    ASSERT_FALSE(hook.shown().empty());
    EXPECT_EQ(hook.shown()[0].name, "DParamRead");
    EXPECT_NE(pdfText(asked).find("Typed"), std::string::npos) << pdfText(asked);
}

}  // namespace
