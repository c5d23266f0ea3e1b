// The settings dialogs in the running designer: Default Settings and File
// Settings write the settings file and a designer started again reads
// them; a settings file that cannot be written is told.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "app/kz_app.h"
#include "app/main_frame.h"
#include "document/kz_doc.h"
#include "platform/profile/profile.h"
#include "platform/ui/template_dialog.h"
#include "services/doc_settings.h"
#include "services/settings_file.h"
#include "tests/app/app_fixture.h"
#include "tests/app/dialog_driving.h"

namespace {

using kz::test::clickSpinArrow;
using kz::test::typeInto;
using kz::test::whenUp;

// The designer started in the folder without a report.
struct Designer {
    kz::CKzApp app;
    explicit Designer(const kz::test::ProgramFolder& folder) : app({}, folder.binFolder()) {
        kz::test::writeFile(folder.root / "notes.txt", "text");
        // A constructor cannot hold an ASSERT, so a failed start is only recorded here and the
        // test goes on.
        EXPECT_TRUE(app.InitInstance({"/R" + (folder.root / "notes.txt").string()}));
        app.mainFrame()->show();
    }
};

// The first designer cancels the defaults once, then accepts them and a data folder. The second
// starts from the same program folder and must find those values in the file, then meets a file it
// cannot write.
TEST(SettingsDialogs, DefaultsAndFoldersAreWrittenAndReadByTheNextDesigner) {
    kz::test::ProgramFolder folder;
    kz::ui::addTemplateFolder((kz::test::sourceFile("resources") / "ui").string());
    std::filesystem::create_directories(folder.root / "data");
    std::string settingsPath;
    {
        // The inner block ends the first designer before the next one starts, so the values can
        // reach the second only through the settings file.
        Designer designer(folder);
        settingsPath = kz::profile::profilePath(designer.app.libraryManager().settingsFile()).string();
        const kz::SettingsFile ini(designer.app.libraryManager().settingsFile());
        // The answer is set up before the command is triggered, because the checks right after the
        // trigger need the dialog already answered and closed.
        whenUp("DGlobDef", [](QDialog* d) {
            typeInto(d, 201, "2.00");
            QTest::keyClick(d, Qt::Key_Escape);
        });
        designer.app.mainFrame()->commandAction(32018)->trigger();
        // "none" is the fallback handed to getString, so getting it back shows that Escape left
        // the key unwritten. The typed 2.00 would have made topM 200.
        EXPECT_EQ(ini.getString("Defaults", "TopM", "none"), "none");
        EXPECT_EQ(designer.app.settings().defaults.topM, 50);
        whenUp("DGlobDef", [](QDialog* d) {
            // Margins are typed in whole units and kept in hundredths, so 1.25 becomes 125. The
            // size is kept in tenths, so 10 becomes 100.
            typeInto(d, 201, "1.25");
            typeInto(d, 218, "10");
            QTest::keyClick(d, Qt::Key_Return);
        });
        designer.app.mainFrame()->commandAction(32018)->trigger();
        EXPECT_EQ(designer.app.document()->newReportDefaults.topMargin, 125);
        // The folder is typed with a slash at its end; the next designer is expected to hold it
        // without one.
        const std::string data = (folder.root / "data").string() + "/";
        // The dictionary's index named in the settings file stays named;
        // the table, named nowhere, is the dictionary folder's own.
        const std::string index = (folder.root / "dict.cdx").string();
        ASSERT_TRUE(ini.writeString("Data Dictionary", "DataDictIndex", index));
        whenUp("D134", [data](QDialog* d) {
            typeInto(d, 1120, data.c_str());
            QTest::keyClick(d, Qt::Key_Return);
        });
        designer.app.mainFrame()->commandAction(32022)->trigger();
        const std::string dictionary(designer.app.settings().programPaths->get(kz::kProgDictFolder));
        EXPECT_EQ(ini.getString("Data Dictionary", "DataDict", "none"), dictionary + "dictfld.dbf");
        EXPECT_EQ(ini.getString("Data Dictionary", "DataDictIndex", "none"), index);
    }
    {
        Designer again(folder);
        EXPECT_EQ(again.app.settings().defaults.topM, 125);
        EXPECT_EQ(again.app.settings().defaults.pts, 100);
        EXPECT_EQ(again.app.document()->dataDirectory, (folder.root / "data").string());

        // The settings file turned into a folder: no write can reach it.
        std::filesystem::remove(settingsPath);
        std::filesystem::create_directories(settingsPath);
        std::string told;
        whenUp("DGlobDef", [&told](QDialog* d) {
            typeInto(d, 201, "1.50");
            // The wait for the message box is set before Return is pressed, because accepting the
            // dialog is what brings the box up.
            whenUp("DEx_Mess", [&told](QDialog* box) {
                told = box->findChild<QLabel*>("id200")->text().toStdString();
                QTest::keyClick(box, Qt::Key_Return);
            });
            QTest::keyClick(d, Qt::Key_Return);
        });
        again.app.mainFrame()->commandAction(32018)->trigger();
        EXPECT_EQ(told, "Error writing to program initialization file");
        // The choice holds while the program runs.
        EXPECT_EQ(again.app.settings().defaults.topM, 150);
    }
}

void typeInCombo(QDialog* d, int id, const std::string& text) {
    auto* box = qobject_cast<QComboBox*>(kz::ui::dialogItem(d, id));
    // A combo box that is not editable has no line edit and stops here. The assertion leaves only
    // this helper, not the test that called it.
    ASSERT_TRUE(box && box->lineEdit()) << id;
    // Selecting everything first makes the typed text replace the old entry instead of joining it.
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), QString::fromStdString(text));
}

void clickSpin(QDialog* d, int id, bool up) {
    auto* spin = qobject_cast<QSpinBox*>(kz::ui::dialogItem(d, id));
    ASSERT_NE(spin, nullptr) << id;
    clickSpinArrow(spin, up);
}

// The margins' spin buttons step a tenth, the ruler's hold the spacing; a
// new default face the font table has measures the open report's texts
// and fields again, one it does not have leaves them.
TEST(SettingsDialogs, SpinButtonsStepAndANewDefaultFaceMeasuresTheReportAgain) {
    kz::test::ProgramFolder folder;
    kz::ui::addTemplateFolder((kz::test::sourceFile("resources") / "ui").string());
    std::filesystem::path report;
    ASSERT_NO_FATAL_FAILURE(kz::test::makeSampleOrdersReport(folder.root.path(), report));
    kz::CKzApp app({}, folder.binFolder());
    ASSERT_TRUE(app.InitInstance({report.string()}));
    app.mainFrame()->ShowDesignView();
    app.mainFrame()->show();
    kz::CKzDoc& doc = *app.document();
    ASSERT_TRUE(doc.reportOpen);
    // squeeze takes the front of both lists, which is valid only when neither is empty.
    ASSERT_FALSE(doc.textObjects.empty());
    ASSERT_FALSE(doc.entryLayouts.empty());
    // Width 1 serves as a marker: a larger width afterwards shows the object was measured again,
    // and 1 shows it was left alone.
    const auto squeeze = [&doc] {
        doc.textObjects.front().layout.width = 1;
        doc.entryLayouts.front().second.layout.width = 1;
    };
    squeeze();
    kz::DefaultSettings& defaults = app.settings().defaults;
    // defaults refers to the live settings, so the starting values are copied before the dialog
    // changes them.
    const int top = defaults.topM, left = defaults.leftM, spacing = defaults.rulPit;
    // The face must differ from the present one, or choosing it would be no change.
    const std::string face = defaults.faceName == "DejaVu Serif" ? "DejaVu Sans" : "DejaVu Serif";
    whenUp("DGlobDef", [&face](QDialog* d) {
        clickSpin(d, 202, true);
        clickSpin(d, 202, true);
        clickSpin(d, 206, false);
        clickSpin(d, 212, false);
        typeInCombo(d, 217, face);
        QTest::keyClick(d, Qt::Key_Return);
    });
    app.mainFrame()->commandAction(32018)->trigger();
    EXPECT_EQ(defaults.topM, top + 20);
    // One click down takes off 10 hundredths but stops at zero: 25 gives 15, and 5 gives 0.
    EXPECT_EQ(defaults.leftM, std::max(left - 10, 0));
    EXPECT_EQ(defaults.rulPit, spacing - 1);
    EXPECT_EQ(defaults.faceName, face);
    EXPECT_GT(doc.textObjects.front().layout.width, 1);
    EXPECT_GT(doc.entryLayouts.front().second.layout.width, 1);

    // The first change widened both objects, so the marker is set again before the unknown face is
    // tried.
    squeeze();
    whenUp("DGlobDef", [](QDialog* d) {
        typeInCombo(d, 217, "No Such Face");
        QTest::keyClick(d, Qt::Key_Return);
    });
    app.mainFrame()->commandAction(32018)->trigger();
    // The unknown name is still kept as the default; only the measuring is left out.
    EXPECT_EQ(defaults.faceName, "No Such Face");
    EXPECT_EQ(doc.textObjects.front().layout.width, 1);
    doc.modified = false;
}

}  // namespace
