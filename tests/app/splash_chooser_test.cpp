// The title screen (our drawing, a picture of the user's own, a picture
// that cannot be read; closed before any box and never back) and the New
// chooser as a user works it from the keyboard and the mouse, through to
// a blank report made without a master table.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QDialog>
#include <QImage>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/kz_app.h"
#include "app/main_frame.h"
#include "app/new_report_chooser.h"
#include "app/splash_window.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/test_hook.h"
#include "tests/app/app_fixture.h"
#include "tests/dialogs/dialogs_test_support.h"
#include "dialogs/data/container_mode.h"
#include "model/containers.h"
#include "model/table_slot.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

using kz::ui::TestHook;

class Shell : public ::testing::Test {
protected:
    void start(const std::string& settings = {}) {
        if (!settings.empty()) folder.writeSettings(settings);
        app = std::make_unique<kz::CKzApp>(kz::ProgramKind{}, folder.binFolder());
        ASSERT_TRUE(app->InitInstance({"/G"}));
        frame = app->mainFrame();
        hook.clear();  // what start-up said
    }
    void TearDown() override {
        if (app && app->document()) app->document()->modified = false;
        app.reset();
    }
    kz::test::ProgramFolder folder;
    TestHook hook;
    std::unique_ptr<kz::CKzApp> app;
    kz::CMainFrame* frame = nullptr;
};

TEST_F(Shell, TheTitleScreenClosesBeforeAnyBoxAndNeverComesBack) {
    start();
    app->splashEnabled = 1;
    frame->ShowSplash(true);
    QWidget* splash = frame->splashWindow();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->size(), QSize(500, 300));  // our own drawing
    // Our drawing paints the texts on its light part.
    const QImage shot = splash->grab().toImage();
    EXPECT_NE(shot.pixelColor(10, 10), shot.pixelColor(490, 10));

    hook.answerMessage(kz::kIdOk);
    kz::showMessage(kz::kMsgInformation, "a box");
    EXPECT_EQ(frame->splashWindow(), nullptr);
    frame->ShowSplash(true);  // closed once: never again
    EXPECT_EQ(frame->splashWindow(), nullptr);
}

TEST_F(Shell, TheTitleScreenShowsTheUsersPictureOrNothing) {
    const fs::path picture = folder.root / "title.png";
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(QString::fromStdString(picture.string())));
    struct Case {
        std::string titleScreen;
        QSize size;
        const char* what;
    };
    const Case cases[] = {
        {picture.string(), QSize(120, 80), "a picture takes its own size"},
        {(folder.root / "missing.png").string(), QSize(1, 1), "a picture that cannot be read leaves 1 x 1"},
        {"*", QSize(500, 300), "a star is our drawing"},
    };
    for (const Case& c : cases) {
        kz::SplashWindow splash(c.titleScreen, {}, nullptr);
        EXPECT_EQ(splash.size(), c.size) << c.what;
    }
    kz::SplashWindow shown(picture.string(), {}, nullptr);
    EXPECT_EQ(shown.grab().toImage().pixelColor(60, 40), QColor(Qt::darkGreen));
    // Names longer than their room are cut to what fits.
    const QFontMetrics m(QApplication::font());
    const QString cut = kz::SplashWindow::fitted(QString(200, 'W'), m, kz::SplashWindow::kNameWidth);
    EXPECT_LE(m.horizontalAdvance(cut), kz::SplashWindow::kNameWidth);
    EXPECT_GT(m.horizontalAdvance(cut + "W"), kz::SplashWindow::kNameWidth);
    EXPECT_EQ(kz::SplashWindow::fitted("Ann", m, kz::SplashWindow::kNameWidth), "Ann");
}

// The chooser's dialog as the hook hands it over, made the active window
// so that its keys work as they do for the user.
QDialog* dialogOf(kz::DialogHost& host) {
    auto* qt = dynamic_cast<kz::ui::QtDialogHost*>(&host);
    QDialog* d = qt ? qt->dialog() : nullptr;
    if (d) {
        d->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
    }
    return d;
}
QAbstractButton* button(QDialog* d, int id) { return d->findChild<QAbstractButton*>("id" + QString::number(id)); }

TEST_F(Shell, TheChooserFromTheKeyboardAndTheMouse) {
    start();
    kz::ChooserOptions options;
    // Without the wizard the focus is on Instant Report: Enter takes it.
    hook.answerDialog([](kz::DialogHost& host) {
        QDialog* d = dialogOf(host);
        EXPECT_FALSE(button(d, 200)->isEnabled());  // wizard
        EXPECT_FALSE(button(d, 203)->isEnabled());  // template
        EXPECT_EQ(d->focusWidget(), button(d, 201));
        QTest::keyClick(d->focusWidget(), Qt::Key_Return);
        return 0;
    });
    EXPECT_EQ(kz::RunNewReportChooser(options, "T"), kz::NewReportChoice::Instant);
    // A click on Blank Report.
    hook.answerDialog([](kz::DialogHost& host) {
        QTest::mouseClick(button(dialogOf(host), 202), Qt::LeftButton);
        return 0;
    });
    EXPECT_EQ(kz::RunNewReportChooser(options, "T"), kz::NewReportChoice::Blank);
    // Tab to Blank Report, then Space.
    hook.answerDialog([](kz::DialogHost& host) {
        QDialog* d = dialogOf(host);
        QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(d->focusWidget(), button(d, 202));
        QTest::keyClick(d->focusWidget(), Qt::Key_Space);
        return 0;
    });
    EXPECT_EQ(kz::RunNewReportChooser(options, "T"), kz::NewReportChoice::Blank);
    // Escape cancels; the open chooser offers Open.
    options.openOffered = true;
    hook.answerDialog([](kz::DialogHost& host) {
        QDialog* d = dialogOf(host);
        EXPECT_NE(button(d, 204), nullptr);
        QTest::keyClick(d, Qt::Key_Escape);
        return 0;
    });
    EXPECT_EQ(kz::RunNewReportChooser(options, "T"), kz::NewReportChoice::Cancelled);
}

TEST_F(Shell, TheChoosersLettersAndTheAboutKey) {
    start();
    struct Case {
        bool openOffered;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        kz::NewReportChoice expected;
        bool about;
    };
    using C = kz::NewReportChoice;
    const Case cases[] = {
        {true, Qt::Key_I, Qt::AltModifier, C::Instant, false},
        {true, Qt::Key_B, Qt::AltModifier, C::Blank, false},
        {true, Qt::Key_O, Qt::AltModifier, C::OpenExisting, false},
        // Not offered: the letter and the About key are passed on.
        {false, Qt::Key_O, Qt::AltModifier, C::Cancelled, false},
        {false, Qt::Key_F1, Qt::ControlModifier, C::Cancelled, false},
        {true, Qt::Key_F1, Qt::ControlModifier, C::Cancelled, true},
    };
    for (const Case& c : cases) {
        hook.clear();
        kz::ChooserOptions options;
        options.openOffered = c.openOffered;
        hook.answerDialog([&c](kz::DialogHost& host) {
            QDialog* d = dialogOf(host);
            QTest::keyClick(d, c.key, c.modifiers);
            // A button's letter clicks it a moment later; whatever the key
            // did not end is cancelled.
            if (!QTest::qWaitFor([d] { return !d->isVisible(); }, 500)) QTest::keyClick(d, Qt::Key_Escape);
            return 0;
        });
        if (c.about) hook.answerDialog([](kz::DialogHost&) { return 1; });
        EXPECT_EQ(kz::RunNewReportChooser(options, "T"), c.expected) << c.key << " offered " << c.openOffered;
        bool aboutShown = false;
        for (const auto& shown : hook.shown()) aboutShown |= shown.name == "DAbout";
        EXPECT_EQ(aboutShown, c.about) << c.key << " offered " << c.openOffered;
    }
}

TEST_F(Shell, FileNewFollowsThePreference) {
    start();
    kz::CKzDoc* doc = app->document();
    // Instant and blank go straight to their master table; the others ask
    // with the chooser (no wizard here).
    const std::pair<int, const char*> cases[] = {{0, "DFileNew"}, {1, "DFileNew"}, {2, "FileOpen"}, {3, "DMasterOpen"}};
    for (const auto& [preference, first] : cases) {
        hook.clear();
        doc->fileNewPreference = preference;
        if (std::string(first) == "DFileNew")
            hook.answerDialog([](kz::DialogHost& host) {
                QTest::keyClick(dialogOf(host), Qt::Key_Escape);
                return 0;
            });
        else
            hook.answerFile(std::nullopt);
        frame->commandAction(32000)->trigger();
        ASSERT_FALSE(hook.shown().empty()) << preference;
        EXPECT_EQ(hook.shown()[0].name, first) << preference;
        EXPECT_FALSE(doc->reportOpen) << preference;
    }
    // The start-up chooser is shown whatever the preference.
    hook.clear();
    hook.answerDialog([](kz::DialogHost& host) {
        QTest::keyClick(dialogOf(host), Qt::Key_Escape);
        return 0;
    });
    EXPECT_EQ(kz::NewReportFromChooser(*app, true), kz::Outcome::Declined);
    ASSERT_EQ(hook.shown().size(), 1u);
    EXPECT_EQ(hook.shown()[0].name, "DNewOpen");
}

// With the wizard installed, FileNew 1 starts it at once: File > New asks
// for the wizard's master table, not which kind of report to make.
TEST_F(Shell, FileNewOneStartsTheInstalledWizard) {
    start("[Special]\nWizardEXE=/bin/true\n");
    kz::CKzDoc* doc = app->document();
    doc->fileNewPreference = 1;
    hook.answerDialog([](kz::DialogHost& host) {
        QTest::keyClick(dialogOf(host), Qt::Key_Escape);
        return 0;
    });
    hook.answerFile(std::nullopt);
    frame->commandAction(32000)->trigger();
    ASSERT_EQ(hook.shown().size(), 1u);
    EXPECT_EQ(hook.shown()[0].name, "FileOpen");
    EXPECT_EQ(hook.shown()[0].caption, "Master  Table");
    EXPECT_FALSE(doc->reportOpen);
}

TEST_F(Shell, ABlankReportWithoutMasterTableTakesANewName) {
    start();
    kz::CKzDoc* doc = app->document();
    hook.answerDialog([](kz::DialogHost& host) {
        QTest::mouseClick(button(dialogOf(host), 202), Qt::LeftButton);
        return 0;
    });
    // The box ticked with a table that does not exist.
    hook.answerFile((folder.root / "NOTHERE.DBF").string(), true);
    EXPECT_EQ(kz::NewReportFromChooser(*app, false), kz::Outcome::Done);
    EXPECT_TRUE(doc->reportOpen);
    EXPECT_EQ(doc->RecordModel()->Slot(0), nullptr);
    const auto& shown = hook.shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].name, "DMasterOpen");
    EXPECT_EQ(shown[1].caption, "Master  Table");

    // An instant report asks with the plain open dialog; Cancel makes nothing.
    doc->modified = false;
    hook.clear();
    hook.answerDialog([](kz::DialogHost& host) {
        QTest::mouseClick(button(dialogOf(host), 201), Qt::LeftButton);
        return 0;
    });
    hook.answerFile(std::nullopt);
    EXPECT_EQ(kz::NewReportFromChooser(*app, false), kz::Outcome::Declined);
    ASSERT_EQ(hook.shown().size(), 2u);
    EXPECT_EQ(hook.shown()[1].name, "FileOpen");
}

// Report Wizards, as the other kinds, offers the changed report for saving
// before it asks for the new one's master table: Cancel asks nothing more.
TEST_F(Shell, ReportWizardsAsksToSaveBeforeTheMasterTable) {
    start("[Special]\nWizardEXE=/bin/true\n");
    kz::CKzDoc* doc = app->document();
    doc->NewEmptyReport();
    doc->reportOpen = true;
    doc->modified = true;
    hook.answerDialog([](kz::DialogHost& host) {
        QTest::mouseClick(button(dialogOf(host), 200), Qt::LeftButton);
        return 0;
    });
    hook.answerMessage(kz::kIdCancel);
    EXPECT_EQ(kz::NewReportFromChooser(*app, false), kz::Outcome::Declined);
    const auto& shown = hook.shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, "Save changes to report 'Untitled'?");
    EXPECT_TRUE(doc->reportOpen);
    EXPECT_TRUE(doc->modified);
}

// A database container chosen as a new report's master table offers its
// tables: the one taken is the master table, read from the container; no
// table taken makes no report.
TEST_F(Shell, AContainerChosenAsMasterTableOffersItsTables) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    start();
    kz::CKzDoc* doc = app->document();
    const std::string dbc = kz::test::sharedFixture("xbase/infused-dbf/foxprodb/FOXPRO-DB-TEST.DBC").string();
    kz::DatabaseContainer container;
    ASSERT_EQ(container.read(dbc).status, kz::ContainerStatus::Ok);
    ASSERT_GT(container.tables().size(), 1u);
    auto blank = [](kz::DialogHost& host) {
        QTest::mouseClick(button(dialogOf(host), 202), Qt::LeftButton);
        return 0;
    };

    // Cancel in the container's table list: nothing is made.
    hook.answerDialog(blank);
    hook.answerFile(dbc);
    kz::fields::test::whenModal("DBCTABLE", [](QDialog* d) { kz::fields::test::click(d, 2); });
    EXPECT_EQ(kz::NewReportFromChooser(*app, false), kz::Outcome::Declined);
    EXPECT_FALSE(doc->reportOpen);
    EXPECT_FALSE(kz::data::inContainerMode(*doc->RecordModel()));

    // Its second table taken: the report's master table, in container mode.
    hook.clear();
    hook.answerDialog(blank);
    hook.answerFile(dbc);
    kz::fields::test::whenModal("DBCTABLE", [](QDialog* d) {
        kz::fields::test::at<QListWidget>(d, 200)->setCurrentRow(1);
        kz::fields::test::click(d, 1);
    });
    EXPECT_EQ(kz::NewReportFromChooser(*app, false), kz::Outcome::Done);
    EXPECT_TRUE(doc->reportOpen);
    const kz::TableSlot* master = doc->RecordModel()->Slot(0);
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(fs::path(master->path).filename(), fs::path(container.tables()[1].path).filename());
    EXPECT_TRUE(kz::data::inContainerMode(*doc->RecordModel()));
    for (const auto& shown : hook.shown()) EXPECT_NE(shown.name, "DEx_Mess") << shown.text;
}

TEST_F(Shell, AfterTheTitleScreenTheChosenReportTakesTheFourPanes) {
    // The normal start: no report named, the title screen up.
    app = std::make_unique<kz::CKzApp>(kz::ProgramKind{}, folder.binFolder());
    ASSERT_TRUE(app->InitInstance({}));
    frame = app->mainFrame();
    kz::CKzDoc* doc = app->document();
    hook.answerDialog([](kz::DialogHost& host) {
        QTest::mouseClick(button(dialogOf(host), 202), Qt::LeftButton);
        return 0;
    });
    hook.answerFile((folder.root / "NOTHERE.DBF").string(), true);
    frame->EndSplash();
    // Plain messages until the chooser made a report.
    EXPECT_TRUE(frame->SinglePane());
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc->reportOpen; }, 5000));
    EXPECT_FALSE(frame->SinglePane());
    for (const char* pane : {"id59142", "id59137", "id59138"})
        EXPECT_TRUE(frame->findChild<QWidget*>(pane)->isVisible()) << pane;
}

}  // namespace

namespace {

// The SQL designer's start-up chooser opens with File > Open's own dialog:
// the SQL Open dialog with its Data Source box, not the Xbase one.
TEST(SqlShell, TheChoosersOpenIsTheSqlOpen) {
    kz::test::ProgramFolder folder;
    TestHook hook;
    kz::CKzApp app({kz::Edition::Sql, kz::Role::Designer}, folder.binFolder());
    ASSERT_TRUE(app.InitInstance({"/G"}));
    hook.clear();
    hook.answerDialog([](kz::DialogHost& host) {
        QTest::mouseClick(button(dialogOf(host), 204), Qt::LeftButton);
        return 0;
    });
    bool sqlOpen = false;
    std::function<void()> answer = [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d) {
            QTimer::singleShot(0, answer);
            return;
        }
        sqlOpen = d->findChild<QComboBox*>("id206") != nullptr && d->defaultSuffix() == "KQD";
        d->reject();
    };
    QTimer::singleShot(0, answer);
    EXPECT_EQ(kz::NewReportFromChooser(app, true), kz::Outcome::Declined);
    EXPECT_TRUE(sqlOpen);
    for (const auto& shown : hook.shown()) EXPECT_NE(shown.name, "FileOpen");
    EXPECT_FALSE(app.document()->reportOpen);
}

}  // namespace
