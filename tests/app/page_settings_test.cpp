// The page's dialogs worked as a user works them, offscreen: Page Setup
// refusing margins taller than the paper and then turning the page, Ruler
// Spacing opened from a ruler and by F8, Sort Order's rows; Cancel in
// each, and Page Setup's OK on an unchanged page, leaving the report's
// bytes as they were.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/format_dialogs.h"
#include "app/layout_dialogs.h"
#include "design/design_session.h"
#include "design/view/design_view.h"
#include "design/view/ruler_bar.h"
#include "dialogs/data/sort_order_dialog.h"
#include "document/report_codec.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/template_dialog.h"
#include "tests/app/dialog_driving.h"
#include "tests/app/city_report_test.h"

namespace kz {
namespace {

using test::click;
using test::control;
using test::reportBytes;
using test::typeInto;
using test::whenOver;
using test::whenUp;

class PageSettingsTest : public test::CitySessionTest {};

TEST_F(PageSettingsTest, PageSetupRefusesMarginsTallerThanThePaperThenTurnsIt) {
    CKzDoc& doc = report.doc;
    const doc::Bytes before = reportBytes(doc);
    whenUp([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Page Setup");
        typeInto(d, 201, "9.00");
        click(d, 221);
        QTest::keyClick(d, Qt::Key_Escape);
    });
    dialogs.run(design::kCmdPageSetup, session);
    EXPECT_EQ(reportBytes(doc), before);
    EXPECT_FALSE(doc.modified);
    // OK with nothing changed leaves them too: the paper the report has is
    // not given a name it did not have.
    whenUp([](QDialog* d) { click(d, 1); });
    dialogs.run(design::kCmdPageSetup, session);
    EXPECT_EQ(reportBytes(doc), before);
    EXPECT_FALSE(doc.modified);

    const int columnsBefore = doc.lineColumns;
    std::string refused;
    whenUp([&refused](QDialog* d) {
        auto* paper = control<QComboBox>(d, 200);
        EXPECT_EQ(paper->currentData().toInt(), 1);  // the report's letter paper, by its code
        EXPECT_EQ(control<QGroupBox>(d, 209)->title(), "Margins (Inches)");
        typeInto(d, 201, "5.50");
        typeInto(d, 203, "5.50");
        whenOver(d, [d, &refused](QDialog* box) {
            refused = box->findChild<QLabel*>("id200")->text().toStdString();
            QTest::keyClick(box, Qt::Key_Return);
            whenUp([d](QDialog* again) {
                EXPECT_EQ(again, d);
                EXPECT_EQ(d->focusWidget(), control<QLineEdit>(d, 201));
                typeInto(d, 201, "1.00");
                typeInto(d, 203, "1.00");
                click(d, 221);
                click(d, 1);
            });
        });
        click(d, 1);
    });
    dialogs.run(design::kCmdPageSetup, session);
    EXPECT_EQ(refused, "Top plus bottom margin exceeds page length");
    EXPECT_EQ(doc.settings[kRsLandscape], 1);
    EXPECT_EQ(doc.settings[kRsTopMargin], 100);
    EXPECT_TRUE(doc.modified);
    // Turned, the page holds more columns between the margins.
    EXPECT_GT(doc.lineColumns, columnsBefore);
}

TEST_F(PageSettingsTest, RulerSpacingOpensFromTheRulersAndF8) {
    CKzDoc& doc = report.doc;
    design::DesignView view(doc, nullptr, dialogs);
    dialogs.view = &view;
    view.resize(900, 500);
    view.show();
    auto* vertical = view.findChild<design::RulerBar*>("verticalRuler");
    auto* horizontal = view.findChild<design::RulerBar*>("horizontalRuler");
    ASSERT_TRUE(vertical && horizontal);
    const doc::Bytes before = reportBytes(doc);

    // The vertical ruler's right button: the vertical slider has the focus.
    bool opened = false;
    whenUp([&opened](QDialog* d) {
        opened = true;
        EXPECT_EQ(d->windowTitle(), "Ruler Spacing");
        EXPECT_EQ(d->focusWidget(), control<QSlider>(d, 202));
        QTest::keyClick(control<QSlider>(d, 202), Qt::Key_PageUp);
        QTest::keyClick(d, Qt::Key_Escape);
    });
    QTest::mouseClick(vertical, Qt::RightButton, {}, QPoint(5, 30));
    EXPECT_TRUE(opened);
    EXPECT_EQ(reportBytes(doc), before);

    // A double-click on the horizontal ruler: its slider, and the caption follows it.
    opened = false;
    whenUp([&opened](QDialog* d) {
        opened = true;
        auto* slider = control<QSlider>(d, 200);
        EXPECT_EQ(d->focusWidget(), slider);
        EXPECT_EQ(control<QGroupBox>(d, 201)->title(), "Horizontal Spacing: 10");
        QTest::keyClick(slider, Qt::Key_Right);
        QTest::keyClick(slider, Qt::Key_Right);
        EXPECT_EQ(control<QGroupBox>(d, 201)->title(), "Horizontal Spacing: 14");
        QTest::keyClick(d, Qt::Key_Escape);
    });
    QTest::mouseDClick(horizontal, Qt::LeftButton, {}, QPoint(40, 5));
    EXPECT_TRUE(opened);
    EXPECT_EQ(reportBytes(doc), before);

    // F8, and OK: a finer vertical scale, the same pitch.
    const int columnWidth = view.session().layout().columnWidth();
    whenUp([](QDialog* d) {
        control<QSlider>(d, 202)->setValue(8);
        click(d, 1);
    });
    ASSERT_TRUE(view.runCommand(design::kCmdRulerSpacing));
    EXPECT_EQ(doc.settings[kRsLinesPerInch], 8);
    EXPECT_EQ(doc.CharsPerInch(), 10);
    EXPECT_EQ(view.session().layout().columnWidth(), columnWidth);
    EXPECT_TRUE(doc.modified);

    // A coarser pitch widens the columns; the edit cursor sits on one.
    whenUp([](QDialog* d) {
        control<QSlider>(d, 200)->setValue(6);
        click(d, 1);
    });
    ASSERT_TRUE(view.runCommand(design::kCmdRulerSpacing));
    EXPECT_EQ(doc.CharsPerInch(), 6);
    const int wider = view.session().layout().columnWidth();
    EXPECT_GT(wider, columnWidth);
    EXPECT_EQ(view.session().cursor().x % wider, 0);
}

TEST_F(PageSettingsTest, SortOrderPacksTheChosenFieldsAndRefusesDuplicates) {
    CKzDoc& doc = report.doc;
    const int city = report.model.GetFieldIndex(report.model.FindFieldByName("CITY"));
    const int amount = report.model.GetFieldIndex(report.model.FindFieldByName("AMOUNT"));
    ASSERT_GE(city, 0);
    ASSERT_GE(amount, 0);
    doc.sortFields.fill(-1);
    doc.sortDirections.fill(1);
    for (doc::GroupLevel& g : doc.groups) g.field = -1;
    const doc::Bytes before = reportBytes(doc);

    const auto choose = [](QDialog* d, int slot, int field) {
        auto* combo = control<QComboBox>(d, 200 + slot);
        combo->setCurrentIndex(combo->findData(field));
    };
    whenUp([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Sort Order");
        choose(d, 1, city);
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_FALSE(data::runSortOrderDialog(nullptr, doc, {}));
    EXPECT_EQ(reportBytes(doc), before);

    std::string refused;
    whenUp([&](QDialog* d) {
        choose(d, 2, amount);
        choose(d, 5, amount);
        whenOver(d, [&, d](QDialog* box) {
            refused = box->findChild<QLabel*>("id200")->text().toStdString();
            QTest::keyClick(box, Qt::Key_Return);
            whenUp([&, d](QDialog*) {
                EXPECT_EQ(d->focusWidget(), control<QComboBox>(d, 205));
                choose(d, 5, city);
                click(d, 213);  // slot 5 descending
                click(d, 1);
            });
        });
        click(d, 1);
    });
    EXPECT_TRUE(data::runSortOrderDialog(nullptr, doc, {}));
    EXPECT_EQ(refused, "Duplicate sort fields");
    EXPECT_EQ(doc.sortFields[0], amount);
    EXPECT_EQ(doc.sortFields[1], city);
    EXPECT_EQ(doc.sortFields[2], -1);
    EXPECT_EQ(doc.sortDirections[0], 1);
    EXPECT_EQ(doc.sortDirections[1], 0);
    // Without groups of its own the report groups as it sorts.
    EXPECT_EQ(doc.groups[0].field, amount);
    EXPECT_EQ(doc.groups[1].field, city);
    EXPECT_TRUE(doc.modified);

    // Insert before the first slot, Delete it again: OK changes nothing.
    doc.modified = false;
    whenUp([&](QDialog* d) {
        control<QComboBox>(d, 200)->setFocus();
        click(d, 225);
        QTimer::singleShot(0, [d, amount] {
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
            EXPECT_EQ(control<QComboBox>(d, 200)->currentIndex(), -1);
            EXPECT_EQ(control<QComboBox>(d, 201)->currentData().toInt(), amount);
            click(d, 226);
            click(d, 1);
        });
    });
    EXPECT_FALSE(data::runSortOrderDialog(nullptr, doc, {}));
    EXPECT_FALSE(doc.modified);
    EXPECT_EQ(doc.sortFields[0], amount);
}

// "Group..." opens Group Order over Sort Order, starting from the fields the
// slots show; its Cancel, then Sort's Cancel, leave the report's bytes; its
// OK makes the groups the user's own, which Sort's Cancel then keeps.
TEST_F(PageSettingsTest, SortOrderOpensGroupOrderStartingFromTheSort) {
    CKzDoc& doc = report.doc;
    const int city = report.model.GetFieldIndex(report.model.FindFieldByName("CITY"));
    ASSERT_GE(city, 0);
    doc.sortFields.fill(-1);
    for (doc::GroupLevel& g : doc.groups) g.field = -1;
    const doc::Bytes before = reportBytes(doc);

    for (const bool groupOk : {false, true}) {
        bool groupSeen = false;
        whenUp([&](QDialog* d) {
            EXPECT_TRUE(control<QPushButton>(d, 227)->isEnabled());
            auto* combo = control<QComboBox>(d, 200);
            combo->setCurrentIndex(combo->findData(city));
            whenOver(d, [&, d](QDialog* group) {
                groupSeen = true;
                EXPECT_EQ(group->objectName(), "DGroup");
                EXPECT_EQ(control<QComboBox>(group, 200)->currentText(), "CITY");
                // The two cannot open each other twice.
                EXPECT_FALSE(control<QPushButton>(group, 228)->isEnabled());
                if (groupOk) {
                    click(group, 1);
                } else {
                    QTest::keyClick(group, Qt::Key_Escape);
                }
                whenUp([d](QDialog*) { QTest::keyClick(d, Qt::Key_Escape); });
            });
            click(d, 227);
        });
        EXPECT_FALSE(data::runSortOrderDialog(nullptr, doc, {}));
        EXPECT_TRUE(groupSeen);
        if (!groupOk) {
            EXPECT_EQ(reportBytes(doc), before);
        }
    }
    EXPECT_EQ(doc.groups[0].field, city);
    EXPECT_EQ(doc.sortFields[0], -1);
}

// The records to print are the model's from the moment the report opens,
// not only once Record Layout has been through them.
TEST_F(PageSettingsTest, PrintRecordsApplyWhenTheReportIsOpened) {
    for (int choice : {2, 1, 0}) {
        report.doc.settings[kRsDeletedSelection] = choice;
        ASSERT_EQ(report.doc.SaveReportFile(dir.path() / "choice.kzd"), Outcome::Done);
        CKzComposite model;
        XbaseTables::attach(model);
        CKzDoc doc;
        doc.SetRecordModel(&model, nullptr);
        ASSERT_EQ(doc.OpenReportFile(dir.path() / "choice.kzd"), Outcome::Done);
        EXPECT_EQ(model.engine.readDeleted, choice != 0) << choice;
        EXPECT_EQ(model.engine.readUndeleted, choice != 1) << choice;
    }
}

}  // namespace
}  // namespace kz
