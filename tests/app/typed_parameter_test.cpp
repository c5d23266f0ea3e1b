// A character parameter whose typed value is longer than its design
// default: the designer's prompt lists it whole, and the designer's prompt,
// the viewer's prompt and a control-file line each hand the whole value to
// the run (a calculation wider than the parameter prints it); a later run
// of the designer works as the first did.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>

#include "app/calculation_layout.h"
#include "app/designer_print.h"
#include "app/kz_app.h"
#include "app/main_frame.h"
#include "document/kz_doc.h"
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

// The prompt answered: the value typed over the shown one, Accept, then
// what the list shows for it kept, and OK.
std::function<int(kz::DialogHost&)> typeAndConfirm(const char* value, std::string* listed = nullptr) {
    return [value, listed](kz::DialogHost& host) {
        QDialog* d = static_cast<kz::ui::QtDialogHost&>(host).dialog();
        auto* edit = qobject_cast<QLineEdit*>(kz::ui::dialogItem(d, 1057));
        edit->selectAll();
        QTest::keyClicks(edit, value);
        QTest::mouseClick(qobject_cast<QPushButton*>(kz::ui::dialogItem(d, 1027)), Qt::LeftButton);
        if (auto* list = qobject_cast<QListWidget*>(kz::ui::dialogItem(d, 1056)); listed && list && list->count() > 0)
            *listed = list->item(0)->text().trimmed().toStdString();
        QTest::mouseClick(qobject_cast<QPushButton*>(kz::ui::dialogItem(d, 1)), Qt::LeftButton);
        return kz::kIdDlgOk;
    };
}

class TypedParameter : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(kz::test::makeSampleOrdersReport(folder.root.path(), report)); }
    std::string pdfText(const std::filesystem::path& pdf) {
        return kz::test::commandOutput("pdftotext -layout '" + pdf.string() + "' -");
    }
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

TEST_F(TypedParameter, ALongerValueIsTakenWholeEverywhere) {
    {
        kz::CKzApp app(kz::ProgramKind{}, folder.binFolder());
        ASSERT_TRUE(app.InitInstance({report.string()}));
        kz::CMainFrame* frame = app.mainFrame();
        frame->ShowDesignView();
        kz::CKzDoc& doc = *app.document();
        kz::CKzComposite& model = *doc.RecordModel();
        kz::expr::FieldDefinitionRequest req;
        req.kind = kz::expr::DefParameter;
        req.name = "CharP";
        req.expression = "\"abc\"";
        int affected = 0;
        ASSERT_EQ(kz::expr::prepareFieldDefinition(model, req, affected), 0);
        kz::expr::applyFieldDefinition(model, req);
        kz::doc::ParameterData data;
        data.options = 1;  // Prompt at Runtime
        data.caption = "Name on the title";
        doc.entryParameters.emplace_back(req.entry, data);
        ASSERT_TRUE(kz::CalculationLayout(*frame).insertFieldAtCursor(model.GetFieldIndex(req.entry), 12));
        // The parameter prints in its designed width; a wider calculation
        // over it shows the whole value.
        kz::expr::FieldDefinitionRequest calc;
        calc.kind = kz::expr::DefCalculation;
        calc.name = "Shown";
        calc.expression = "left(trim(CharP) + \"!\" + space(30), 30)";
        ASSERT_EQ(kz::expr::prepareFieldDefinition(model, calc, affected), 0);
        kz::expr::applyFieldDefinition(model, calc);
        ASSERT_TRUE(kz::CalculationLayout(*frame).insertFieldAtCursor(model.GetFieldIndex(calc.entry), 12));
        doc.modified = true;
        frame->commandAction(30010)->trigger();
        ASSERT_FALSE(doc.modified);

        doc.content.page.words[kz::kRsOutputKind] = 2;
        doc.content.printer = kz::doc::Printer{"K&Z PDF Export", "", "FILE:"};
        // Twice: a value taken once leaves the next run as sound as the first.
        for (const char* typed : {"Jonathan", "JonathanLivingstone"}) {
            SCOPED_TRACE(typed);
            hook.clear();
            const auto pdf = folder.root / "designer.pdf";
            std::filesystem::remove(pdf);
            doc.content.page.outputFile = pdf.string();
            std::string listed;
            hook.answerDialog(typeAndConfirm(typed, &listed));
            ASSERT_TRUE(kz::designerPrintReport(doc, false))
                << (hook.shown().size() > 1 ? hook.shown().back().text : std::string());
            ASSERT_EQ(hook.shown().size(), 1u) << hook.shown().back().text;
            EXPECT_EQ(listed, typed);
            EXPECT_NE(pdfText(pdf).find(std::string(typed) + "!"), std::string::npos) << pdfText(pdf);
            EXPECT_EQ(req.entry->exprText, "\"abc\"");
        }
        doc.modified = false;
    }

    // The viewer takes the control file's value whole, and the one typed
    // in its prompt.
    const auto given = folder.root / "given.pdf";
    ASSERT_EQ(run("cd '" + folder.root.path().string() + "' && QT_QPA_PLATFORM=offscreen '" + program("kzdrun") +
                  "' '" + keys("given.txt", given, "CharP=Jonathan\n").string() + "' > log.txt 2>&1"),
              0)
        << kz::test::readFile(folder.root / "log.txt");
    EXPECT_NE(pdfText(given).find("Jonathan!"), std::string::npos) << pdfText(given);

    hook.clear();
    const auto asked = folder.root / "asked.pdf";
    {
        kz::CKzApp viewer({kz::Edition::Xbase, kz::Role::Viewer}, folder.binFolder());
        hook.answerDialog(typeAndConfirm("Jonathan"));
        const auto here = std::filesystem::current_path();
        std::filesystem::current_path(folder.root.path());
        ASSERT_TRUE(viewer.InitInstance({keys("asked.txt", asked, "").string()}));
        viewer.RunViewer();
        std::filesystem::current_path(here);
        EXPECT_EQ(viewer.exitStatus, 0);
    }
    EXPECT_NE(pdfText(asked).find("Jonathan!"), std::string::npos) << pdfText(asked);
}

}  // namespace
