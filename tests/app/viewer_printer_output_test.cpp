// A person's viewer run where the report cannot print as it stands: the PDF
// printer without a file asks for one in the print dialog (answered through
// the test hook), and no printer at all is said once with the preview
// offered. An unattended run asks nothing and fails as before.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/kz_app.h"
#include "platform/dialogs/message_sink.h"
#include "platform/runtimeapi/conversation_names.h"
#include "platform/runtimeapi/conversation_objects.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/test_hook.h"
#include "tests/app/app_fixture.h"
#include "tests/support/peer_thread.h"

namespace kz {
namespace {

constexpr int kPrintToFile = 1040, kFileName = 1155;

struct ViewerPrinterOutput : ::testing::Test {
    test::ProgramFolder folder;
    ui::TestHook hook;
    std::filesystem::path report;
    void SetUp() override {
        // No print queue anywhere: no CUPS server to ask, none of the user's own.
        ::setenv("CUPS_SERVER", (folder.root / "no-cupsd.sock").c_str(), 1);
        ::setenv("HOME", folder.root.path().c_str(), 1);
        ASSERT_NO_FATAL_FAILURE(test::makeSampleOrdersReport(folder.root.path(), report));
        ui::addTemplateFolder((test::sourceFile("resources") / "ui").string());
    }
    // A viewer run of the report printing with these keys: its exit status.
    // With a picture file named, a preview shows its first page, saves its
    // picture there and closes.
    int run(const std::string& keys, const std::string& picture = {}) {
        const auto path = folder.root / "keys.txt";
        test::writeFile(path, "RI_REPORT=" + report.string() + "\nRI_PRINTER=0\n" + keys);
        const auto here = std::filesystem::current_path();
        std::filesystem::current_path(folder.root.path());
        CKzApp viewer({Edition::Xbase, Role::Viewer}, folder.binFolder());
        viewer.previewScreenshot = picture;
        EXPECT_TRUE(viewer.InitInstance({path.string()}));
        viewer.RunViewer();
        std::filesystem::current_path(here);
        return viewer.exitStatus;
    }
    std::string status() { return test::readFile(folder.root / "kzdrun.out"); }
};

// The print dialog's answer: OK on the empty file box (Print to file
// already ticked), which the dialog refuses; then the name typed and OK.
// Nothing to type: Cancel.
std::function<int(DialogHost&)> answerFile(std::string name, bool* asked) {
    return [name, asked](DialogHost& host) {
        QDialog* d = static_cast<ui::QtDialogHost&>(host).dialog();
        auto* box = qobject_cast<QLineEdit*>(ui::dialogItem(d, kFileName));
        auto* ticked = qobject_cast<QCheckBox*>(ui::dialogItem(d, kPrintToFile));
        *asked = box && box->isEnabled() && box->text().isEmpty() && ticked && ticked->isChecked();
        auto press = [d](int id) {
            QTest::mouseClick(qobject_cast<QPushButton*>(ui::dialogItem(d, id)), Qt::LeftButton);
        };
        if (name.empty()) {
            press(kIdDlgCancel);
            return kIdDlgCancel;
        }
        press(kIdDlgOk);
        if (box) QTest::keyClicks(box, QString::fromStdString(name));
        press(kIdDlgOk);
        return kIdDlgOk;
    };
}

// Clicks the preview's Print Report button as soon as the preview shows.
void clickPrintReportOnceShown() {
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != "Preview" || !w->isVisible()) continue;
            for (auto* b : w->findChildren<QToolButton*>()) {
                if (b->defaultAction() && b->defaultAction()->text() == "Print Report") {
                    QTest::mouseClick(b, Qt::LeftButton);
                    return;
                }
            }
        }
        clickPrintReportOnceShown();
    });
}

TEST_F(ViewerPrinterOutput, ThePdfPrinterWithoutAFileAsksForIt) {
    const std::string keys = "RI_WPTR=K&Z PDF Export\nRI_DISPERR=Y\n";
    const auto pdf = folder.root / "asked.pdf";
    bool asked = false;
    hook.answerDialog(answerFile(pdf.string(), &asked));
    EXPECT_EQ(run(keys), 0) << status();
    EXPECT_TRUE(asked);
    // The dialog's own word on the empty box is the user's, not the run's.
    ASSERT_EQ(hook.shown().size(), 2u);
    EXPECT_EQ(hook.shown()[1].name, "RuntimePrintDlg");
    EXPECT_EQ(hook.shown()[0].text, "Please enter a print-to-file name");
    EXPECT_NE(status().find("RO_ECODE=N"), std::string::npos) << status();
    const std::string text = test::commandOutput("pdftotext -layout '" + pdf.string() + "' - 2>&1");
    EXPECT_NE(text.find("Orders by city"), std::string::npos) << text;

    // Cancel writes nothing and cancels the run.
    hook.clear();
    std::filesystem::remove(pdf);
    hook.answerDialog(answerFile("", &asked));
    EXPECT_EQ(run(keys), 3);
    EXPECT_FALSE(std::filesystem::exists(pdf));
    EXPECT_NE(status().find("RO_ECODE=C"), std::string::npos) << status();

    // Unattended: nothing asked, the run fails and says why.
    hook.clear();
    EXPECT_EQ(run("RI_WPTR=K&Z PDF Export\nRI_DISPERR=N\n"), 2);
    EXPECT_TRUE(hook.shown().empty());
    EXPECT_NE(status().find("none was named"), std::string::npos) << status();
}

TEST_F(ViewerPrinterOutput, NoPrinterAtAllOffersThePreviewOnce) {
    // No: the run is cancelled after the one question.
    hook.answerMessage(kIdNo);
    EXPECT_EQ(run("RI_DISPERR=Y\n"), 3) << status();
    ASSERT_FALSE(hook.shown().empty());
    EXPECT_EQ(hook.shown()[0].text,
              "No printers installed or no default printer\n\nShow the report in the preview instead?");
    EXPECT_NE(status().find("RO_ECODE=C"), std::string::npos) << status();
    for (std::size_t i = 1; i < hook.shown().size(); ++i)
        EXPECT_EQ(hook.shown()[i].text.find("printer"), std::string::npos) << hook.shown()[i].text;

    // Yes: the preview instead.
    hook.clear();
    const auto picture = folder.root / "preview.png";
    hook.answerMessage(kIdYes);
    EXPECT_EQ(run("RI_DISPERR=Y\n", picture.string()), 0) << status();
    EXPECT_EQ(hook.shown().size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(picture));
    EXPECT_NE(status().find("RO_PAGES=1"), std::string::npos) << status();

    // Yes, and then the preview's Print Report: there is still no printer,
    // so the run failed and says why; it never reads as printed.
    hook.clear();
    hook.answerMessage(kIdYes);
    hook.answerMessage(kIdOk);
    clickPrintReportOnceShown();
    EXPECT_EQ(run("RI_DISPERR=Y\n"), 2) << status();
    EXPECT_EQ(status().find("RO_ECODE=N"), std::string::npos) << status();
    EXPECT_NE(status().find("RO_EMSG=No printers installed or no default printer"), std::string::npos) << status();

    // Unattended: no question, the failure as before.
    hook.clear();
    EXPECT_EQ(run("RI_DISPERR=N\n"), 2);
    EXPECT_TRUE(hook.shown().empty());
    EXPECT_NE(status().find("does not exist"), std::string::npos) << status();
}

// A run a program started through the run-time library (kzicon's test run)
// offers the preview as its shortcut's control file does; with its errors
// turned off (the launcher's runs) it asks nothing.
TEST_F(ViewerPrinterOutput, ARunThroughTheRunTimeLibraryOffersThePreviewToo) {
    const auto converse = [&](const std::string& hi, std::vector<std::string> keys) {
        auto names = runtimeapi::conversationNames("pr", hi);
        auto objects = names ? runtimeapi::ConversationObjects::create(*names) : std::nullopt;
        EXPECT_TRUE(objects);
        if (!objects) return -1;
        test::PeerThread peer(std::move(*objects), std::move(keys));
        const auto here = std::filesystem::current_path();
        std::filesystem::current_path(folder.root.path());
        CKzApp viewer({Edition::Xbase, Role::Viewer}, folder.binFolder());
        EXPECT_TRUE(viewer.InitInstance({"/HSpr", "/HI" + hi}));
        viewer.RunViewer();
        std::filesystem::current_path(here);
        return viewer.exitStatus;
    };
    const std::string reportKey = "RI_REPORT=" + report.string();
    hook.answerMessage(kIdNo);
    EXPECT_EQ(converse("a" + std::to_string(::getpid()), {reportKey, "RI_PRINTER=0", "RI_DISPERR=T"}), 3);
    ASSERT_FALSE(hook.shown().empty());
    EXPECT_EQ(hook.shown()[0].text,
              "No printers installed or no default printer\n\nShow the report in the preview instead?");

    hook.clear();
    EXPECT_EQ(converse("b" + std::to_string(::getpid()), {reportKey, "RI_PRINTER=0", "RI_DISPERR=F"}), 2);
    EXPECT_TRUE(hook.shown().empty());
}

// RI_REPPICK=? lets the person choose the report: the viewer asks through
// the programs' own file dialog (its filter lists each pattern in both
// letter cases, a folder typed in it opens), and the chosen report runs.
TEST_F(ViewerPrinterOutput, TheReportChooserIsTheProgramsFileDialog) {
    const auto pdf = folder.root / "chosen.pdf";
    const auto path = folder.root / "keys.txt";
    test::writeFile(
        path, "RI_REPPICK=?\nRI_PRINTER=0\nRI_WPTR=K&Z PDF Export\nRI_OUTFILE=" + pdf.string() + "\nRI_DISPERR=N\n");
    hook.answerFile(report.string());
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(folder.root.path());
    CKzApp viewer({Edition::Xbase, Role::Viewer}, folder.binFolder());
    EXPECT_TRUE(viewer.InitInstance({path.string()}));
    viewer.RunViewer();
    std::filesystem::current_path(here);
    ASSERT_FALSE(hook.shown().empty());
    EXPECT_EQ(hook.shown()[0].kind, ui::ShownWindow::File);
    EXPECT_EQ(hook.shown()[0].name, "FileOpen");
    EXPECT_EQ(hook.shown()[0].caption, "Open Report");
    EXPECT_TRUE(std::filesystem::exists(pdf));
}

// Each edition's chooser offers its own report files: the SQL viewer's
// lists .KQD (and its libraries), not the Xbase edition's .KZD.
TEST_F(ViewerPrinterOutput, TheReportChooserOffersTheEditionsOwnFiles) {
    const auto path = folder.root / "keys.txt";
    test::writeFile(path, "RI_REPPICK=?\nRI_DISPERR=N\n");
    for (const Edition edition : {Edition::Xbase, Edition::Sql}) {
        SCOPED_TRACE(edition == Edition::Sql ? "kqdrun" : "kzdrun");
        hook.clear();
        hook.answerFile(std::nullopt);
        const auto here = std::filesystem::current_path();
        std::filesystem::current_path(folder.root.path());
        {
            CKzApp viewer({edition, Role::Viewer}, folder.binFolder());
            EXPECT_TRUE(viewer.InitInstance({path.string()}));
            viewer.RunViewer();
        }
        std::filesystem::current_path(here);
        const auto open = std::find_if(hook.shown().begin(), hook.shown().end(),
                                       [](const ui::ShownWindow& w) { return w.name == "FileOpen"; });
        ASSERT_NE(open, hook.shown().end());
        const std::string& filter = open->filter;
        const bool sql = edition == Edition::Sql;
        EXPECT_EQ(filter.find("*.KQD") != std::string::npos, sql) << filter;
        EXPECT_EQ(filter.find("*.KZD") != std::string::npos, !sql) << filter;
    }
}

}  // namespace
}  // namespace kz
