// The chart sheet over a saved report, driven by real mouse and key
// events: a chart inserted by dragging its value field onto the series and
// choosing its label and title; Cancel leaves the report's bytes as they
// were; the Type page's choice rebuilds the style page; the chart defaults
// sheet writes the settings file only on OK.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "app/chart_dialogs.h"
#include "chart/chart_record.h"
#include "document/report_codec.h"
#include "platform/fonts/font_provider.h"
#include "platform/gdi/qt_font_provider.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/template_dialog.h"
#include "services/doc_settings.h"
#include "services/settings_file.h"
#include "tests/app/dialog_driving.h"
#include "tests/app/city_report_test.h"

namespace kz {
namespace {

using test::control;
using test::reportBytes;
using test::showTab;
using test::whenUp;

// A click on a check box or radio button's box (a button is hit on its box
// and text only).
void clickBox(QAbstractButton* b) {
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

QPushButton* okOf(QDialog* sheet) { return sheet->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok); }

void chooseCombo(QComboBox* combo, const QString& text) {
    const int row = combo->findText(text);
    ASSERT_GE(row, 0) << text.toStdString();
    combo->setCurrentIndex(row);
    Q_EMIT combo->activated(row);
}

chart::ChartEntry chartOf(const CKzDoc& doc, std::size_t index) {
    chart::ChartEntry e;
    EXPECT_EQ(chart::readChartRecord(doc.charts.at(index).record, e).error, chart::ChartReadError::None);
    return e;
}

class ChartSheet : public test::CityReportTest {};

TEST_F(ChartSheet, AFieldDraggedOntoTheSeriesMakesTheChartCancelChangesNothing) {
    if (HasFatalFailure()) return;
    CKzDoc& doc = report.doc;
    whenUp([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Chart");
        EXPECT_FALSE(okOf(d)->isEnabled());
        QWidget* data = showTab(d, "Data");
        auto* fields = control<QListWidget>(data, 1052);
        auto* selected = control<QListWidget>(data, 1051);
        ASSERT_GE(fields->count(), 2);
        EXPECT_EQ(fields->item(1)->text(), "  AMOUNT");
        const QPoint from = fields->visualItemRect(fields->item(1)).center();
        // 3 pixels is no drag yet; past them a drag that ends on the series list.
        QTest::mousePress(fields->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(fields->viewport(), from + QPoint(3, 3));
        QTest::mouseRelease(fields->viewport(), Qt::LeftButton, {}, from + QPoint(3, 3));
        EXPECT_EQ(selected->count(), 0);
        QTest::mousePress(fields->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(fields->viewport(), from + QPoint(4, 0));
        const QPoint onSelected = fields->viewport()->mapFromGlobal(selected->mapToGlobal(QPoint(10, 10)));
        QTest::mouseMove(fields->viewport(), onSelected);
        QTest::mouseRelease(fields->viewport(), Qt::LeftButton, {}, onSelected);
        ASSERT_EQ(selected->count(), 1);
        EXPECT_EQ(selected->item(0)->text(), "CITY->AMOUNT");
        EXPECT_TRUE(okOf(d)->isEnabled());
        EXPECT_EQ(control<QComboBox>(data, 1065)->currentText(), "  AMOUNT");
        chooseCombo(control<QComboBox>(data, 1065), "  CITY");
        // The label moves the sort while the user has not chosen one.
        EXPECT_EQ(control<QComboBox>(data, 1069)->currentText(), "  CITY");
        clickBox(control<QCheckBox>(data, 1085));
        QWidget* text = showTab(d, "Text");
        QTest::keyClicks(control<QLineEdit>(text, 1042), "Sales by city");
        QTest::keyClick(d, Qt::Key_Return);
    });
    const chart::ChartFrame frame{20, 30, 307, 173};
    ASSERT_EQ(insertChartWithSheet(nullptr, doc, frame), 0);
    ASSERT_EQ(doc.charts.size(), 1u);
    EXPECT_TRUE(doc.modified);
    {
        chart::ChartEntry e = chartOf(doc, 0);
        EXPECT_EQ(e.chart->chartTitle, "Sales by city");
        EXPECT_EQ(e.chart->chartType, chart::kGraphBar);
        EXPECT_EQ(e.chart->combineDuplicates, 1);
        ASSERT_EQ(e.chart->series.size(), 1u);
        const chart::ChartList& s = e.chart->series.front();
        EXPECT_EQ(report.model.GetFieldEntry(s.valueField)->name, "AMOUNT");
        EXPECT_EQ(report.model.GetFieldEntry(s.labelField)->name, "CITY");
        EXPECT_EQ(report.model.GetFieldEntry(s.sortField)->name, "CITY");
        EXPECT_EQ(e.frame.left, 20);
        EXPECT_EQ(e.height, 144);
    }

    // Cancel, after changes on every page, leaves the report as it was.
    doc.modified = false;
    const doc::Bytes before = reportBytes(doc);
    whenUp([](QDialog* d) {
        QWidget* type = showTab(d, "Type");
        clickBox(control<QRadioButton>(type, 1025));
        showTab(d, "Font");
        showTab(d, "Options");
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_FALSE(editChartProperties(nullptr, doc, 0));
    EXPECT_EQ(reportBytes(doc), before);
    EXPECT_FALSE(doc.modified);

    // Pie on the Type page: the pie's style page follows once it is left.
    whenUp([](QDialog* d) {
        EXPECT_TRUE(okOf(d)->isEnabled());
        QWidget* type = showTab(d, "Type");
        clickBox(control<QRadioButton>(type, 1025));
        EXPECT_TRUE(control<QRadioButton>(type, 1025)->isChecked());
        QWidget* style = showTab(d, "Style");
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->objectName(), "933");
        clickBox(control<QCheckBox>(style, 1108));
        EXPECT_FALSE(control<QCheckBox>(style, 1109)->isEnabled());
        QTest::mouseClick(okOf(d), Qt::LeftButton);
    });
    EXPECT_TRUE(editChartProperties(nullptr, doc, 0));
    chart::ChartEntry e = chartOf(doc, 0);
    EXPECT_EQ(e.chart->chartType, chart::kGraphPie);
    EXPECT_EQ(e.chart->styleFlags, 1);  // labels off, connecting lines kept
    EXPECT_EQ(e.chart->chartTitle, "Sales by city");
    EXPECT_EQ(e.chart->series.size(), 1u);
}

// Under a decimal comma the Options page shows, steps and takes ranges
// with a comma.
TEST_F(ChartSheet, TheOptionsPageTakesTheRegionalDecimalMark) {
    if (HasFatalFailure()) return;
    CKzDoc& doc = report.doc;
    doc.programIntl.decimal = ',';
    whenUp([](QDialog* d) {
        QWidget* data = showTab(d, "Data");
        auto* fields = control<QListWidget>(data, 1052);
        fields->setCurrentRow(1);
        QTest::mouseClick(control<QPushButton>(data, 1079), Qt::LeftButton);
        QWidget* options = showTab(d, "Options");
        clickBox(control<QRadioButton>(options, 1095));
        auto* maximum = control<QLineEdit>(options, 1099);
        maximum->selectAll();
        QTest::keyClicks(maximum, "12,5");
        EXPECT_EQ(maximum->text(), "12,5");
        auto* minimum = control<QLineEdit>(options, 1096);
        minimum->selectAll();
        QTest::keyClicks(minimum, "-1.5");  // the point is no decimal mark here
        EXPECT_EQ(minimum->text(), "-15");
        if (!okOf(d)->isEnabled()) {
            ADD_FAILURE() << "no series was added";
            d->reject();
            return;
        }
        QTest::keyClick(d, Qt::Key_Return);
    });
    ASSERT_EQ(insertChartWithSheet(nullptr, doc, {20, 30, 307, 173}), 0);
    const chart::ChartEntry e = chartOf(doc, 0);
    doc.programIntl.decimal = '.';
    EXPECT_EQ(e.chart->rangeMode, 1);
    EXPECT_DOUBLE_EQ(e.chart->rangeMax, 12.5);
    EXPECT_DOUBLE_EQ(e.chart->rangeMin, -15);
}

// What the user left alone survives OK: a range value with more than the
// two decimals the Options page shows, whether the page was opened or not,
// and the base face of a Font page never opened.
TEST_F(ChartSheet, OkKeepsTheRangeTheUserLeftAlone) {
    if (HasFatalFailure()) return;
    CKzDoc& doc = report.doc;
    whenUp([](QDialog* d) {
        QWidget* data = showTab(d, "Data");
        control<QListWidget>(data, 1052)->setCurrentRow(1);
        QTest::mouseClick(control<QPushButton>(data, 1079), Qt::LeftButton);
        QWidget* options = showTab(d, "Options");
        clickBox(control<QRadioButton>(options, 1095));
        auto* minimum = control<QLineEdit>(options, 1096);
        minimum->selectAll();
        QTest::keyClicks(minimum, "12.345");
        QTest::keyClick(d, Qt::Key_Return);
    });
    ASSERT_EQ(insertChartWithSheet(nullptr, doc, {20, 30, 307, 173}), 0);
    ASSERT_DOUBLE_EQ(chartOf(doc, 0).chart->rangeMin, 12.345);
    // The Font page, never opened, leaves the default base face in place.
    EXPECT_EQ(chartOf(doc, 0).chart->baseFont, "Arial");
    for (const bool openOptions : {false, true}) {
        whenUp([openOptions](QDialog* d) {
            if (openOptions) {
                EXPECT_EQ(control<QLineEdit>(showTab(d, "Options"), 1096)->text(), "12.34");
            }
            QTest::mouseClick(okOf(d), Qt::LeftButton);
        });
        EXPECT_TRUE(editChartProperties(nullptr, doc, 0));
        const chart::ChartEntry e = chartOf(doc, 0);
        EXPECT_DOUBLE_EQ(e.chart->rangeMin, 12.345) << "Options opened: " << openOptions;
        EXPECT_EQ(e.chart->rangeMode, 1);
    }
}

// A face reports name that this machine draws with a stand-in ("Arial"
// drawn by a metric-compatible family) is a face of the font table: the
// Font page shows it by its stored name, and OK keeps it as it was.
TEST_F(ChartSheet, TheFontPageShowsAStoredFaceDrawnByAStandIn) {
    if (HasFatalFailure()) return;
    CKzDoc& doc = report.doc;
    whenUp([](QDialog* d) {
        QWidget* data = showTab(d, "Data");
        control<QListWidget>(data, 1052)->setCurrentRow(1);
        QTest::mouseClick(control<QPushButton>(data, 1079), Qt::LeftButton);
        QTest::keyClick(d, Qt::Key_Return);
    });
    ASSERT_EQ(insertChartWithSheet(nullptr, doc, {20, 30, 307, 173}), 0);
    const chart::ChartEntry before = chartOf(doc, 0);
    const std::string face = before.chart->titleFont;
    const auto& table = gdi::installedFamilies();
    const bool listed = std::any_of(table.begin(), table.end(),
                                    [&](const fonts::FontFamily& f) { return f.face == face && f.trueType; });
    if (!listed) GTEST_SKIP() << "no outline face or stand-in for " << face << " here";
    for (const int element : {1113, 1114, 1113}) {
        whenUp([&face, element](QDialog* d) {
            QWidget* font = showTab(d, "Font");
            clickBox(control<QRadioButton>(font, element));
            EXPECT_EQ(control<QComboBox>(font, 1100)->currentText().toStdString(), face);
            QTest::mouseClick(okOf(d), Qt::LeftButton);
        });
        EXPECT_TRUE(editChartProperties(nullptr, doc, 0));
        const chart::ChartEntry after = chartOf(doc, 0);
        EXPECT_EQ(after.chart->titleFont, before.chart->titleFont);
        EXPECT_EQ(after.chart->axisFont, before.chart->axisFont);
    }
}

TEST_F(ChartSheet, DefaultsAreWrittenOnlyOnOk) {
    if (HasFatalFailure()) return;
    std::filesystem::create_directories(dir.path() / "bin");
    test::writeFile(dir.path() / "bin" / "kzd.ini", "[Defaults]\n");
    CExplicitLibraryManager manager({}, (dir.path() / "bin").string());
    DocSettings settings({}, manager);
    ChartCommands commands(nullptr, settings);
    ASSERT_TRUE(commands.canAct(ChartCommands::kCmdChartSettings));
    auto choosePalette = [](QDialog* d, bool ok) {
        EXPECT_EQ(d->windowTitle(), "Chart Defaults");
        QWidget* font = d->findChild<QTabWidget*>()->widget(0);
        // The sample is drawn for the room it has: nothing of it (the value
        // axis at its left, the legend at its right) is cut off.
        auto* preview = control<QLabel>(font, 1047);
        EXPECT_LE(preview->pixmap().width(), preview->contentsRect().width());
        EXPECT_LE(preview->pixmap().height(), preview->contentsRect().height());
        auto* palette = control<QComboBox>(font, 1102);
        chooseCombo(palette, "Rainbow");
        // The key goes where the user is: to the page's list, whose page
        // hands it on to the sheet (not closing the page alone).
        QTest::keyClick(palette, ok ? Qt::Key_Return : Qt::Key_Escape);
        if (d->isVisible()) {
            ADD_FAILURE() << "the sheet stayed open";
            d->reject();
        }
    };
    whenUp([&](QDialog* d) { choosePalette(d, false); });
    commands.act(ChartCommands::kCmdChartSettings);
    EXPECT_EQ(settings.ini().find("Defaults", "ChartPalette"), std::nullopt);
    EXPECT_EQ(settings.defaults.chartPalette, 0);
    whenUp([&](QDialog* d) { choosePalette(d, true); });
    commands.act(ChartCommands::kCmdChartSettings);
    EXPECT_EQ(settings.ini().getString("Defaults", "ChartPalette", ""), "4");
    EXPECT_EQ(settings.defaults.chartPalette, 4);
    // The face shown is kept as the base face, not emptied.
    EXPECT_FALSE(settings.ini().getString("Defaults", "ChartFontBase", "").empty());
}

// A base face as long as the settings hold (31 characters) is read and
// written back whole by OK; a longer one loses what is past them.
TEST_F(ChartSheet, TheDefaultBaseFaceKeepsItsThirtyOneCharacters) {
    if (HasFatalFailure()) return;
    std::filesystem::create_directories(dir.path() / "bin");
    const std::string face = "Condensed Humanist Sans Serif Display Pro";  // 41 characters
    test::writeFile(dir.path() / "bin" / "kzd.ini", "[Defaults]\nChartFontBase=" + face + "\n");
    CExplicitLibraryManager manager({}, (dir.path() / "bin").string());
    DocSettings settings({}, manager);
    settings.ReadDefaultSettings();
    EXPECT_EQ(settings.defaults.chartFontBase, face.substr(0, 31));
    ChartCommands commands(nullptr, settings);
    whenUp([&](QDialog* d) {
        QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Return);
        if (d->isVisible()) {
            ADD_FAILURE() << "the sheet stayed open";
            d->reject();
        }
    });
    commands.act(ChartCommands::kCmdChartSettings);
    EXPECT_EQ(settings.ini().find("Defaults", "ChartFontBase"), face.substr(0, 31));
    EXPECT_EQ(settings.defaults.chartFontBase, face.substr(0, 31));
}

}  // namespace
}  // namespace kz
