// The Record Layout dialog's decisions over a report document: its start,
// a label stock's measures, OK's checks and their messages in order (a
// refusal leaving the report as it was, its label stock too), the columns
// stored across or down, copies, formatting and the records printed.
#include <gtest/gtest.h>

#include <fstream>

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QTimer>

#include "dialogs/layout/record_layout_dialog.h"
#include "dialogs/layout/record_layout_model.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/test_hook.h"
#include "tests/dialogs/dialogs_test_support.h"
#include "document/kz_doc.h"
#include "document/label_stocks.h"

namespace kz::layout {
namespace {

// The stock most tests here use. Its third-last group of items matters: the model takes 3 columns,
// and its width from 2.75, not from the 2.625 earlier in the line. A line that does not parse
// fails the test through EXPECT, and value_or then hands back a default stock, so nothing is read
// from an empty optional.
doc::LabelStock addressStock() {
    auto s = doc::parseLabelStock("5160", "Address, L, 1, 2.625, 3, 10, 0.5, 0.19, 2.75, 1");
    EXPECT_TRUE(s.has_value());
    return s.value_or(doc::LabelStock{});
}

TEST(RecordLayoutModel, StartsFromTheReportAndTakesAStocksMeasures) {
    CKzDoc doc;
    doc::SetRecordsAcross(doc, true, 4);
    // Measures are stored in hundredths and shown with two decimals, so 250 comes back as "2.50"
    // and 0 as "0.00".
    doc.settings[kRsRecordWidth] = 250;
    doc.settings[kRsRecordHeight] = 0;
    doc.settings[kRsCompressLines] = 1;  // inverted: the box cleared
    // The model puts "User-defined" at index 0, so the first stock of this list is chosen with
    // index 1.
    RecordLayoutModel model(doc, {addressStock()});
    RecordLayoutValues v = model.start();
    EXPECT_EQ(v.stock, 0);
    EXPECT_TRUE(v.orderDown);
    EXPECT_EQ(v.columns, "4");
    EXPECT_EQ(v.width, "2.50");
    EXPECT_EQ(v.height, "0.00");
    EXPECT_FALSE(v.formatting[0]);
    EXPECT_TRUE(v.formatting[1]);
    EXPECT_FALSE(v.copiesByField);

    // Choosing a stock only rewrites the values in v. The report is left alone until apply.
    model.chooseStock(v, 1);
    EXPECT_FALSE(v.orderDown);
    EXPECT_EQ(v.columns, "3");
    EXPECT_EQ(v.width, "2.75");
    EXPECT_EQ(v.height, "1.00");
    // rfind with position 0 can match only at the start, so this tests that the description begins
    // with the stock's name.
    EXPECT_EQ(model.describe(1).rfind("Address", 0), 0u);
    // Back to "User-defined": the stock's values stay shown.
    model.chooseStock(v, 0);
    EXPECT_EQ(v.stock, 0);
    EXPECT_EQ(v.width, "2.75");
}

TEST(RecordLayoutModel, OkChecksInOrderAndARefusalChangesNothing) {
    // Text as typed into the edits, then the message number and the control expected with the
    // refusal. A message of 0 marks the row that must be accepted. Each refused row has one bad
    // value, so the control points at that value.
    struct Case {
        const char* columns;
        const char* width;
        const char* height;
        const char* copies;
        bool metric;
        unsigned message;
        int control;
    } cases[] = {
        {"0", "1.00", "1.00", "1", false, 647, 203},  {"2", "0", "1.00", "1", false, 647, 205},
        {"2", "x", "1.00", "1", false, 647, 205},     {"2", "100.00", "1.00", "1", false, 601, 205},
        {"2", "100.00", "1.00", "1", true, 652, 205}, {"2", "99.99", "1.x", "1", false, 647, 207},
        {"2", "99.99", "100", "1", false, 707, 207},  {"2", "99.99", "100", "1", true, 686, 207},
        {"2", "99.99", "0", "0", false, 647, 218},    {"2", "2.5", "0", "3", false, 0, 0},
    };
    // The rows sit on both sides of the limits: a width of 99.99 passes and 100.00 is refused,
    // with message 601 or, in metric, 652. A height of 100 gives 707 or 686 in the same way. A
    // height of 0 is no error, while a width of 0 is.
    for (const Case& c : cases) {
        CKzDoc doc;
        doc.measuringSystem = c.metric ? 0 : 1;
        // The report starts with a stock name, so that a refusal can be seen to keep it and an
        // accepted "User-defined" to clear it.
        doc.labelStockName = "5160";
        RecordLayoutModel model(doc, {addressStock()});
        RecordLayoutValues v = model.start();
        // Set by hand to "User-defined", because the report names a stock that is in the model's
        // list.
        v.stock = 0;
        v.columns = c.columns;
        v.width = c.width;
        v.height = c.height;
        v.copies = c.copies;
        // A copy, not a reference: it has to hold the settings as they were before apply.
        const ReportSettings before = doc.settings;
        const std::optional<LayoutRefusal> r = model.apply(v);
        if (c.message == 0) {
            EXPECT_FALSE(r.has_value());
            EXPECT_TRUE(doc.labelStockName.empty());
            // "2.5" needs no second decimal: it is stored as 250 hundredths.
            EXPECT_EQ(doc.settings[kRsRecordWidth], 250);
            EXPECT_EQ(doc.settings[kRsRecordHeight], 0);  // a height of 0 is taken
            EXPECT_EQ(doc.settings[kRsRecordCopies], 3);
            continue;
        }
        // ASSERT rather than EXPECT, since the next lines read through the optional.
        ASSERT_TRUE(r.has_value()) << c.columns << " " << c.width << " " << c.height;
        EXPECT_EQ(r->message, c.message) << c.width << " " << c.height;
        EXPECT_EQ(r->control, c.control);
        EXPECT_EQ(doc.labelStockName, "5160");
        // Compares the whole array of settings, so a value stored before a later check refused
        // would show up here.
        EXPECT_EQ(doc.settings.word, before.word);
        EXPECT_FALSE(doc.modified);
    }
}

TEST(RecordLayoutModel, ColumnsAreStoredAcrossOrDown) {
    for (bool down : {false, true}) {
        CKzDoc doc;
        // With no stocks in the list, "User-defined" is the only choice.
        RecordLayoutModel model(doc, {});
        RecordLayoutValues v = model.start();
        v.columns = "3";
        // A width above zero is needed here, as apply refuses a width of 0.
        v.width = "2.00";
        v.orderDown = down;
        ASSERT_FALSE(model.apply(v).has_value());
        // Three columns across are stored as 2, one less than the count, with kRsColumnsAcross at
        // 1. Three columns down are stored as 0 and 3. The two settings together therefore tell
        // the order as well as the count.
        EXPECT_EQ(doc.settings[kRsRecordsAcrossMinus1], down ? 0 : 2);
        EXPECT_EQ(doc.settings[kRsColumnsAcross], down ? 3 : 1);
        EXPECT_TRUE(model.changed());
        EXPECT_TRUE(doc.modified);
    }
}

TEST(RecordLayoutModel, AStockIsAppliedAndCopiesByFieldNeedANumericField) {
    CKzDoc doc;
    RecordLayoutModel model(doc, {addressStock()});
    RecordLayoutValues v = model.start();
    model.chooseStock(v, 1);
    v.copiesByField = true;
    // -1 stands for no field chosen, which is refused only because copiesByField is set. The same
    // -1 passes further down, once that is cleared.
    v.copiesField = -1;
    const std::optional<LayoutRefusal> r = model.apply(v);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->message, 644u);
    EXPECT_EQ(r->control, 209);
    EXPECT_TRUE(doc.labelStockName.empty());

    v.copiesByField = false;
    v.printRecords = 2;
    // A sorted file is set beforehand so that its removal by apply can be seen.
    doc.Paths().set(kPathSortedRecords, "sorted.tmp");
    ASSERT_FALSE(model.apply(v).has_value());
    EXPECT_EQ(doc.labelStockName, "5160");
    EXPECT_EQ(doc.settings[kRsRecordsAcrossMinus1], 2);
    EXPECT_EQ(doc.settings[kRsRecordWidth], 275);
    EXPECT_EQ(doc.settings[kRsDeletedSelection], 2);
    EXPECT_TRUE(doc.Paths().empty(kPathSortedRecords));  // another choice of records: the sort is stale
}

// A click on an up-down's upper or lower arrow.
void clickArrow(QSpinBox* spin, bool up) {
    // The option is filled in by hand because a spin box's own initStyleOption is protected.
    // Asking the style for the arrow's rectangle keeps the click right whatever style the test
    // runs under.
    QStyleOptionSpinBox option;
    option.initFrom(spin);
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    const QRect arrow = spin->style()->subControlRect(QStyle::CC_SpinBox, &option,
                                                      up ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown, spin);
    QTest::mouseClick(spin, Qt::LeftButton, {}, arrow.center());
}

// The up-downs beside Width (206) and Height (208) step their edits by
// 0.10, the width not below 0.10 and the height not below 0, and go back
// to 0 themselves; OK stores what the edits then say.
TEST(RecordLayoutDialog, TheWidthAndHeightUpDownsStepByATenth) {
    ui::TestHook hook;  // a missing labels file's warning is answered, not waited for
    CKzDoc doc;
    doc.settings[kRsRecordWidth] = 20;
    doc.settings[kRsRecordHeight] = 0;
    fields::test::useSourceTemplates();
    std::vector<std::string> seen;
    // Registered before runRecordLayout, because the steps have to run while the dialog is up.
    fields::test::whenModal("DRecOpts", [&](QDialog* d) {
        auto* width = qobject_cast<QSpinBox*>(ui::dialogItem(d, 206));
        auto* height = qobject_cast<QSpinBox*>(ui::dialogItem(d, 208));
        // Rejecting closes the dialog, so the test ends with a failure rather than waiting on an
        // open dialog.
        if (!width || !height) {
            ADD_FAILURE() << "no up-downs 206 and 208";
            d->reject();
            return;
        }
        auto* widthEdit = qobject_cast<QLineEdit*>(ui::dialogItem(d, 205));
        auto* heightEdit = qobject_cast<QLineEdit*>(ui::dialogItem(d, 207));
        const auto note = [&] {
            seen.push_back(widthEdit->text().toStdString() + " " + heightEdit->text().toStdString());
            EXPECT_EQ(width->value(), 0);
            EXPECT_EQ(height->value(), 0);
        };
        // The width goes from 0.20 to 0.10 and stays there on the second click, and the height
        // stays at 0.00. Then two clicks up take the width to 0.30 and one takes the height to
        // 0.10.
        clickArrow(width, false);
        note();
        clickArrow(width, false);
        note();
        clickArrow(height, false);
        note();
        clickArrow(width, true);
        clickArrow(width, true);
        clickArrow(height, true);
        note();
        QTest::mouseClick(qobject_cast<QPushButton*>(ui::dialogItem(d, 1)), Qt::LeftButton);
    });
    EXPECT_TRUE(runRecordLayout(nullptr, doc));
    EXPECT_EQ(seen, (std::vector<std::string>{"0.10 0.00", "0.10 0.00", "0.10 0.00", "0.30 0.10"}));
    EXPECT_EQ(doc.settings[kRsRecordWidth], 30);
    EXPECT_EQ(doc.settings[kRsRecordHeight], 10);
}

// A stock's description is on the status bar while the open list goes over
// it; once the choice is made (list closed) the status bar is cleared, the
// dialog still up.
TEST(RecordLayoutDialog, AStocksDescriptionShowsOnlyWhileTheListIsOpen) {
    ui::TestHook hook;
    const std::string labels = ::testing::TempDir() + "stocks.ini";
    {
        // The stream lives in its own block so that the file is closed and written out before the
        // dialog reads it.
        std::ofstream out(labels);
        out << "[Labels]\n5160=Address, L, 1, 2.625, 3, 10, 0.5, 0.19, 2.75, 1\n";
    }
    // The path is shared by the whole program, so it is put back after the dialog for the tests
    // that follow.
    const std::string previousLabels = doc::labelsFilePath();
    doc::setLabelsFilePath(labels);
    CKzDoc doc;
    fields::test::useSourceTemplates();
    std::vector<std::string> status;
    // Gives "-" when nothing was ever reported, which keeps that apart from the empty text that
    // clears the status bar.
    const auto last = [&status] { return status.empty() ? std::string("-") : status.back(); };
    std::string overStock, chosen;
    fields::test::whenModal("DRecOpts", [&](QDialog* d) {
        auto* stock = qobject_cast<QComboBox*>(ui::dialogItem(d, 220));
        ASSERT_NE(stock, nullptr);
        ASSERT_EQ(stock->count(), 2);
        stock->showPopup();
        QTest::keyClick(stock->view(), Qt::Key_Down);
        overStock = last();
        QTest::keyClick(stock->view(), Qt::Key_Return);
        chosen = last();
        EXPECT_EQ(stock->currentIndex(), 1);
        QTest::mouseClick(qobject_cast<QPushButton*>(ui::dialogItem(d, 2)), Qt::LeftButton);
    });
    runRecordLayout(nullptr, doc, [&](const std::string& text) { status.push_back(text); });
    doc::setLabelsFilePath(previousLabels);
    EXPECT_EQ(overStock.rfind("Address", 0), 0u) << overStock;
    EXPECT_EQ(chosen, "");
}

// The last argument is the lower end in hundredths; the upper end is 99.99. 99.95 plus 0.10 would
// be 100.05 and stops at 99.99, and 0.15 less 0.10 would be 0.05 and stops at 0.10. No value comes
// back when the text is already at its end or is not a number.
TEST(RecordLayoutDialog, AStepWritesTheMeasureWithTwoDecimalsWithinItsEnds) {
    EXPECT_EQ(stepMeasure("2.5", 1, 10), "2.60");
    EXPECT_EQ(stepMeasure("99.95", 1, 10), "99.99");
    EXPECT_EQ(stepMeasure("99.99", 1, 10), std::nullopt);
    EXPECT_EQ(stepMeasure("0.15", -1, 10), "0.10");
    EXPECT_EQ(stepMeasure("0.05", -1, 0), "0.00");
    EXPECT_EQ(stepMeasure("0", 1, 10), "0.10");
    EXPECT_EQ(stepMeasure("x", 1, 0), std::nullopt);
}

// The SQL designer reads records through a statement: no deleted records
// to choose among and no semicolon breaks, so its Record Layout shows
// neither "Begin New Line on Semicolon" nor "Print Records", and OK keeps
// the report's values of both.
TEST(RecordLayoutDialog, TheSqlDesignerShowsNoSemicolonBoxOrPrintRecords) {
    ui::TestHook hook;
    CKzDoc doc;
    doc.edition = Edition::Sql;
    // A valid width, so that OK is not refused before it stores anything.
    doc.settings[kRsRecordWidth] = 300;
    doc.settings[kRsSemicolonNewLine] = 1;
    doc.settings[kRsDeletedSelection] = 2;
    fields::test::useSourceTemplates();
    // Starts as true so that the test fails if the dialog never comes up.
    bool shown = true;
    fields::test::whenModal("DRecOpts", [&](QDialog* d) {
        QWidget* semicolon = ui::dialogItem(d, 212);
        QWidget* nonDeleted = ui::dialogItem(d, 200);
        // A control that cannot be found counts as shown, so a wrong id cannot pass for a hidden
        // control. isVisibleTo asks about the control within the dialog, whether or not the dialog
        // itself is on screen.
        shown = !semicolon || !nonDeleted || semicolon->isVisibleTo(d) || nonDeleted->isVisibleTo(d);
        QTest::mouseClick(qobject_cast<QPushButton*>(ui::dialogItem(d, 1)), Qt::LeftButton);
    });
    runRecordLayout(nullptr, doc);
    EXPECT_FALSE(shown);
    EXPECT_EQ(doc.settings[kRsSemicolonNewLine], 1);
    EXPECT_EQ(doc.settings[kRsDeletedSelection], 2);
}

}  // namespace
}  // namespace kz::layout
