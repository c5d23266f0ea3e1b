#pragma once
// The designer with the wizard's windows in its own process: a program
// folder whose settings name the wizard, the label stocks beside the
// designer, the designer started with no report. New > Report Wizard then
// hands the chosen table over through the designer's real side of the
// hand-over, and the test drives the wizard's windows.
#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/kz_app.h"
#include "app/main_frame.h"
#include "app/new_report_chooser.h"
#include "app/preview_window.h"
#include "app/wizard_handover.h"
#include "document/kz_doc.h"
#include "platform/gdi/screen_metrics.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/test_hook.h"
#include "tests/app/app_fixture.h"
#include "tests/kzwiz/kzwiz_fixture.h"

namespace kz::kzwiz::test {

// Starts the wizard's windows in this process, with what the wizard
// program gives them, and keeps what the designer passed.
class InProcessRunner : public WizardRunner {
public:
    bool start(const std::string& program, const std::vector<std::string>& args, WizardWatcher& watcher,
               std::string*) override {
        this->program = program;
        this->args = args;
        inputSeen = kz::test::readFile(args.at(0));
        wiz::StartupEnvironment env;
        env.appDir = std::filesystem::path(program).parent_path().string();
        env.labelsFile = labelsFile;
        env.screenDpi = gdi::screenMetrics().pixelsPerInchX;
        wizard = std::make_unique<WizardWindows>(args, env);
        QObject::connect(wizard.get(), &WizardWindows::finished, [&watcher](int code) { watcher.wizardEnded(code); });
        wizard->start();
        return true;
    }
    std::string labelsFile;  // the designer's own
    std::string program;
    std::vector<std::string> args;
    std::string inputSeen;
    std::unique_ptr<WizardWindows> wizard;
};

// A test puts its master table at `table` before this SetUp runs.
class DesignerWithWizard : public ::testing::Test {
protected:
    void SetUp() override {
        folder.writeSettings("[Special]\nWizardEXE=" + (kz::test::buildFolder() / "bin" / "kzwiz").string() + "\n" +
                             moreSpecialSettings);
        // The label stocks beside the designer, where the wizard finds them too.
        std::filesystem::copy_file(kz::test::sourceFile("resources/labels/kzlabels.ini"), folder.bin / "kzlabels.ini");
        app = std::make_unique<CKzApp>(ProgramKind{}, folder.binFolder());
        ASSERT_TRUE(app->InitInstance({"/G"}));
        runner.labelsFile = app->libraryManager().GetLabelsIniPath();
        frame = app->mainFrame();
        doc = app->document();
        setWizardRunner(&runner);
    }
    void TearDown() override {
        setWizardRunner(nullptr);
        runner.wizard.reset();
        if (doc) doc->modified = false;
        app.reset();
    }
    QDialog* form(const std::string& name) { return runner.wizard->form(name); }

    // New > Report Wizard: the chooser's wizard button clicked (looked at
    // first by check, when given), then the table chosen; the wizard is up.
    void openWizard(const std::function<void(QDialog* chooser, QAbstractButton* wizard)>& check = {}) {
        hook.answerDialog([check](DialogHost& host) {
            QDialog* d = dynamic_cast<ui::QtDialogHost&>(host).dialog();
            auto* wizard = d->findChild<QAbstractButton*>("id200");
            if (check) check(d, wizard);
            QTest::mouseClick(wizard, Qt::LeftButton);
            return 0;
        });
        hook.answerFile(table.string());
        ASSERT_EQ(NewReportFromChooser(*app, false), Outcome::Done);
        ASSERT_NE(runner.wizard, nullptr);
    }

    // Finish pressed on the step, the preview closed once it is up; false
    // when no preview came up.
    bool finishAndClosePreview(QDialog* step) {
        bool previewed = false;
        std::function<void()> whilePreviewing = [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* p = dynamic_cast<PreviewWindow*>(w); p && p->isVisible()) {
                    previewed = true;
                    p->action(kCmdClosePreview)->trigger();
                    return;
                }
            if (doc->wizardRunning || doc->reportOpen) QTimer::singleShot(10, whilePreviewing);
        };
        QTimer::singleShot(0, whilePreviewing);
        click(step, "cmdFinish");
        QApplication::processEvents();
        return previewed;
    }

    // Further lines of the settings' Special section, set before SetUp.
    std::string moreSpecialSettings;
    kz::test::ProgramFolder folder;
    ui::TestHook hook;
    InProcessRunner runner;
    std::filesystem::path table;
    std::unique_ptr<CKzApp> app;
    CMainFrame* frame = nullptr;
    CKzDoc* doc = nullptr;
};

// kzdrun prints the saved report to the PDF, run in the folder.
inline void printWithKzdrun(const std::filesystem::path& dir, const std::filesystem::path& report,
                            const std::string& pdf) {
    kz::test::writeFile(dir / "keys.txt", "RI_REPORT=" + report.string() +
                                              "\nRI_PRINTER=0\nRI_WPTR=K&Z PDF Export\nRI_OUTFILE=" + pdf +
                                              "\nRI_DISPERR=N\n");
    const std::string viewer = (kz::test::buildFolder() / "bin" / "kzdrun").string();
    const int status = std::system(
        ("cd '" + dir.string() + "' && QT_QPA_PLATFORM=offscreen " + viewer + " keys.txt > log.txt 2>&1").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << kz::test::readFile(dir / "log.txt");
}

}  // namespace kz::kzwiz::test
