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

namespace {

void whenModal(const char* name, std::function<void(QDialog*)> act) {
    QTimer::singleShot(0, [name, act = std::move(act)]() mutable {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (d && d->objectName() == name && d->isVisible()) return act(d);
        whenModal(name, std::move(act));
    });
}

void type(QDialog* d, int id, const char* text) {
    auto* e = qobject_cast<QLineEdit*>(kz::ui::dialogItem(d, id));
    ASSERT_NE(e, nullptr) << id;
    e->selectAll();
    QTest::keyClicks(e, text);
}

// The designer started in the folder without a report.
struct Designer {
    kz::CKzApp app;
    explicit Designer(const kz::test::ProgramFolder& folder) : app({}, folder.binFolder()) {
        kz::test::writeFile(folder.root / "notes.txt", "text");
        EXPECT_TRUE(app.InitInstance({"/R" + (folder.root / "notes.txt").string()}));
        app.mainFrame()->show();
    }
};

TEST(SettingsDialogs, DefaultsAndFoldersAreWrittenAndReadByTheNextDesigner) {
    kz::test::ProgramFolder folder;
    kz::ui::addTemplateFolder((kz::test::sourceFile("resources") / "ui").string());
    std::filesystem::create_directories(folder.root / "data");
    std::string settingsPath;
    {
        Designer designer(folder);
        settingsPath = kz::profile::profilePath(designer.app.libraryManager().settingsFile()).string();
        const kz::SettingsFile ini(designer.app.libraryManager().settingsFile());
        whenModal("DGlobDef", [](QDialog* d) {
            type(d, 201, "2.00");
            QTest::keyClick(d, Qt::Key_Escape);
        });
        designer.app.mainFrame()->commandAction(32018)->trigger();
        EXPECT_EQ(ini.getString("Defaults", "TopM", "none"), "none");
        EXPECT_EQ(designer.app.settings().defaults.topM, 50);
        whenModal("DGlobDef", [](QDialog* d) {
            type(d, 201, "1.25");
            type(d, 218, "10");
            QTest::keyClick(d, Qt::Key_Return);
        });
        designer.app.mainFrame()->commandAction(32018)->trigger();
        EXPECT_EQ(designer.app.document()->newReportDefaults.topMargin, 125);
        const std::string data = (folder.root / "data").string() + "/";
        whenModal("D134", [data](QDialog* d) {
            type(d, 1120, data.c_str());
            QTest::keyClick(d, Qt::Key_Return);
        });
        designer.app.mainFrame()->commandAction(32022)->trigger();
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
        whenModal("DGlobDef", [&told](QDialog* d) {
            type(d, 201, "1.50");
            whenModal("DEx_Mess", [&told](QDialog* box) {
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
    ASSERT_TRUE(box && box->lineEdit()) << id;
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), QString::fromStdString(text));
}

// Clicks a spin button's up or down arrow where its style draws it.
void clickSpinArrow(QSpinBox* spin, bool up) {
    QStyleOptionSpinBox opt;
    opt.initFrom(spin);
    opt.subControls = QStyle::SC_All;
    opt.buttonSymbols = spin->buttonSymbols();
    opt.frame = spin->hasFrame();
    opt.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    const QRect r = spin->style()->subControlRect(QStyle::CC_SpinBox, &opt,
                                                  up ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown, spin);
    QTest::mouseClick(spin, Qt::LeftButton, {}, r.center());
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
    for (const char* f : {"orders.dbf", "orders.spt"})
        std::filesystem::copy_file(kz::test::sourceDir() / "samples" / f, folder.root / f);
    const std::filesystem::path report = folder.root / "orders.kzd";
    const std::string make = "'" + (kz::test::buildDir() / "bin" / "kzsample").string() + "' '" +
                             (folder.root / "orders.spt").string() + "' '" + report.string() + "' > /dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
    kz::CKzApp app({}, folder.binFolder());
    ASSERT_TRUE(app.InitInstance({report.string()}));
    app.mainFrame()->ShowDesignView();
    app.mainFrame()->show();
    kz::CKzDoc& doc = *app.document();
    ASSERT_TRUE(doc.reportOpen);
    ASSERT_FALSE(doc.textObjects.empty());
    ASSERT_FALSE(doc.entryLayouts.empty());
    const auto squeeze = [&doc] {
        doc.textObjects.front().layout.width = 1;
        doc.entryLayouts.front().second.layout.width = 1;
    };
    squeeze();
    kz::DefaultSettings& defaults = app.settings().defaults;
    const int top = defaults.topM, left = defaults.leftM, spacing = defaults.rulPit;
    const std::string face = defaults.faceName == "DejaVu Serif" ? "DejaVu Sans" : "DejaVu Serif";
    whenModal("DGlobDef", [&face](QDialog* d) {
        clickSpin(d, 202, true);
        clickSpin(d, 202, true);
        clickSpin(d, 206, false);
        clickSpin(d, 212, false);
        typeInCombo(d, 217, face);
        QTest::keyClick(d, Qt::Key_Return);
    });
    app.mainFrame()->commandAction(32018)->trigger();
    EXPECT_EQ(defaults.topM, top + 20);
    EXPECT_EQ(defaults.leftM, std::max(left - 10, 0));
    EXPECT_EQ(defaults.rulPit, spacing - 1);
    EXPECT_EQ(defaults.faceName, face);
    EXPECT_GT(doc.textObjects.front().layout.width, 1);
    EXPECT_GT(doc.entryLayouts.front().second.layout.width, 1);

    squeeze();
    whenModal("DGlobDef", [](QDialog* d) {
        typeInCombo(d, 217, "No Such Face");
        QTest::keyClick(d, Qt::Key_Return);
    });
    app.mainFrame()->commandAction(32018)->trigger();
    EXPECT_EQ(defaults.faceName, "No Such Face");
    EXPECT_EQ(doc.textObjects.front().layout.width, 1);
    doc.modified = false;
}

}  // namespace
