// The band-line dialogs worked as a user works them, offscreen: Create
// Band Line refusing a bad count and then inserting lines, Band Line
// Properties turning a line freeform in points, Band Line Justify, and
// Cancel in each leaving the report's bytes as they were.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/format_dialogs.h"
#include "app/layout_dialogs.h"
#include "design/view/design_view.h"
#include "document/label_stocks.h"
#include <QListWidget>
#include "design/design_session.h"
#include "document/report_codec.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/template_dialog.h"
#include "tests/app/saved_city_report.h"

namespace kz {
namespace {

void whenUp(std::function<void(QDialog*)> act) {
    QTimer::singleShot(0, [act = std::move(act)]() mutable {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d) return whenUp(std::move(act));
        act(d);
    });
}

// The next modal window that is not this one (a message box over it).
void whenOver(QDialog* under, std::function<void(QDialog*)> act) {
    QTimer::singleShot(0, [under, act = std::move(act)]() mutable {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || d == under) return whenOver(under, std::move(act));
        act(d);
    });
}

doc::Bytes reportBytes(CKzDoc& doc) {
    doc.StoreFromModel();
    doc.StoreTablesToContent();
    doc::ReportContent c = doc.content;
    c.header = {};
    return doc::encodeReport(c, doc::Encoding::Storage, nullptr);
}

template <class T>
T* control(QDialog* d, int id) {
    auto* w = qobject_cast<T*>(ui::dialogItem(d, id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}

// A click on a button: a check box or radio button on its mark, which a
// wide one's middle may lie past.
void click(QDialog* d, int id) {
    auto* b = control<QAbstractButton>(d, id);
    if (!b) return;
    const bool mark = qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b);
    QTest::mouseClick(b, Qt::LeftButton, {}, mark ? QPoint(6, b->height() / 2) : b->rect().center());
}

class LayoutDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::addTemplateFolder((test::sourceFile("resources") / "ui").string());
        ui::installMessageHandler([] { return nullptr; }, [] { return std::string("T"); });
        report.open(dir.path(), doctest::dbfTable({{"CITY", 'C', 8, 0}, {"AMOUNT", 'N', 9, 2}}),
                    {"Oslo      1234.50", "Rome       -98.25"});
        if (HasFatalFailure()) return;
        ASSERT_TRUE(session.open());
        for (const design::DesignObject& o : session.layout().objects())
            if (o.run.kind == run::ObjectKind::Field && fieldLine < 0) fieldLine = o.run.line;
        ASSERT_GE(fieldLine, 0);
        report.doc.modified = false;
    }

    test::TempDir dir;
    SavedCityReport report;
    design::DesignSession session{report.doc};
    FormatDialogs format{nullptr};
    LayoutDialogs dialogs{nullptr, format};
    int fieldLine = -1;
};

TEST_F(LayoutDialogsTest, CreateBandLineRefusesABadCountThenInsertsBelow) {
    CKzDoc& doc = report.doc;
    const doc::Bytes before = reportBytes(doc);
    session.setCursor(fieldLine, 0);
    whenUp([](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    dialogs.run(design::kCmdCreateBandLine, session);
    EXPECT_EQ(reportBytes(doc), before);

    const int last = doc.lastBandLine;
    std::string refused;
    whenUp([&refused](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Create Band Line");
        EXPECT_TRUE(control<QRadioButton>(d, 203)->isChecked());
        control<QSpinBox>(d, 201)->setValue(0);
        whenOver(d, [d, &refused](QDialog* box) {
            refused = box->findChild<QLabel*>("id200")->text().toStdString();
            QTest::keyClick(box, Qt::Key_Return);
            // The dialog stayed open: two lines below, as new-page lines.
            whenUp([d](QDialog* again) {
                EXPECT_EQ(again, d);
                control<QSpinBox>(d, 201)->setValue(2);
                click(d, 204);
                click(d, 206);
                click(d, 1);
            });
        });
        click(d, 1);
    });
    dialogs.run(design::kCmdCreateBandLine, session);
    EXPECT_EQ(refused, "Invalid number of lines");
    ASSERT_EQ(doc.lastBandLine, last + 2);
    for (int i : {fieldLine + 1, fieldLine + 2}) {
        EXPECT_EQ(doc.bandLines[static_cast<std::size_t>(i)].band,
                  doc.bandLines[static_cast<std::size_t>(fieldLine)].band);
        EXPECT_EQ(doc.bandLines[static_cast<std::size_t>(i)].flags & run::kLineNewPage, run::kLineNewPage);
    }
    EXPECT_TRUE(doc.modified);
}

TEST_F(LayoutDialogsTest, BandLinePropertiesMakeALineFreeformInPoints) {
    CKzDoc& doc = report.doc;
    session.selectLine(fieldLine, true);
    session.setCursor(fieldLine, 0);
    const doc::Bytes before = reportBytes(doc);
    whenUp([](QDialog* d) {
        click(d, 202);  // Freeform: proposes the tallest text's size
        EXPECT_TRUE(control<QRadioButton>(d, 203)->isChecked());
        QTest::keyClick(d, Qt::Key_Escape);
    });
    dialogs.run(design::kCmdProperties, session);  // Format > Properties with lines selected
    EXPECT_EQ(reportBytes(doc), before);

    whenUp([&](QDialog* d) {
        EXPECT_EQ(control<QLabel>(d, 209)->text().toInt(), fieldLine + 1);
        EXPECT_FALSE(control<QRadioButton>(d, 211)->isEnabled());
        click(d, 202);
        click(d, 204);
        auto* height = control<QLineEdit>(d, 205);
        height->selectAll();
        QTest::keyClicks(height, "30.0");
        click(d, 1);
    });
    dialogs.run(design::kCmdBandLineProperties, session);
    const doc::BandLine& line = doc.bandLines[static_cast<std::size_t>(fieldLine)];
    EXPECT_EQ(line.heightUnit, 1);
    EXPECT_EQ(line.fixedHeight, 300);
    // The line is drawn at its new height: 30 points at the layout's resolution.
    EXPECT_EQ(session.layout().line(fieldLine).height, (300 * session.layout().metrics().pixelsPerInchY + 360) / 720);
}

TEST_F(LayoutDialogsTest, JustifyRightPutsTheLineAtThePagesRightMargin) {
    session.selectLine(fieldLine, true);
    const doc::Bytes before = reportBytes(report.doc);
    whenUp([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Band Line Justify");
        EXPECT_TRUE(control<QRadioButton>(d, 201)->isChecked());
        QTest::keyClick(d, Qt::Key_Escape);
    });
    dialogs.run(design::kCmdJustifyLines, session);
    EXPECT_EQ(reportBytes(report.doc), before);

    whenUp([](QDialog* d) {
        click(d, 202);
        click(d, 1);
    });
    dialogs.run(design::kCmdJustifyLines, session);
    int right = 0;
    for (const design::DesignObject& o : session.layout().objects())
        if (o.run.line == fieldLine) right = std::max(right, o.rect.right + 1);
    EXPECT_EQ(right, columnsToPixels(session.layout().metrics(), report.doc.lineColumns));
}

TEST_F(LayoutDialogsTest, TheBoxDialogFillsEverySelectedBoxAndBordersTheFirst) {
    CKzDoc& doc = report.doc;
    const int top = session.layout().lineTop(fieldLine);
    for (int x : {10, 200}) {
        session.beginPlacing(design::DesignSession::Placing::Box);
        ASSERT_TRUE(session.placeOutline(x, top, x + 100, top + 40));
    }
    ASSERT_EQ(doc.boxes.size(), 2u);
    for (int i = 0; i < session.layout().count(); ++i)
        if (session.layout().object(i).ref.source == design::Source::LineBox) session.select(i, true);
    const doc::Bytes before = reportBytes(doc);
    whenUp([](QDialog* d) {
        EXPECT_EQ(d->objectName(), "DBox");
        QTest::keyClick(d, Qt::Key_Escape);
    });
    dialogs.run(design::kCmdProperties, session);
    EXPECT_EQ(reportBytes(doc), before);

    whenUp([](QDialog* d) {
        control<QComboBox>(d, 206)->setCurrentIndex(8);   // shading 101
        control<QComboBox>(d, 207)->setCurrentIndex(12);  // blue
        control<QComboBox>(d, 200)->setCurrentIndex(1);   // 2 pixels
        click(d, 202);                                    // no left border
        click(d, 1);
    });
    dialogs.run(design::kCmdProperties, session);
    for (const doc::BoxObject& b : doc.boxes) {
        EXPECT_EQ(b.shading, 101);
        EXPECT_EQ(b.shadeFg, 12);
        EXPECT_EQ(b.thickStyle & 0x0F, 2);
    }
    EXPECT_EQ(doc.boxes[0].borders & 0x0F, 0x0E);
    EXPECT_EQ(doc.boxes[1].borders & 0x0F, 0x0F);
    EXPECT_TRUE(doc.modified);
}

TEST_F(LayoutDialogsTest, RecordLayoutRefusesAWideRecordThenTakesALabelStock) {
    CKzDoc& doc = report.doc;
    doc::setLabelsFilePath((test::sourceFile("resources") / "labels" / "kzlabels.ini").string());
    doc.labelStockName.clear();
    const doc::Bytes before = reportBytes(doc);
    whenUp([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Record Layout");
        QTest::keyClick(d, Qt::Key_Escape);
    });
    dialogs.run(design::kCmdRecordLayout, session);
    EXPECT_EQ(reportBytes(doc), before);

    // A width of 100 inches is refused and the dialog stays; two across then.
    std::string refused;
    whenUp([&refused](QDialog* d) {
        control<QSpinBox>(d, 203)->setValue(2);
        auto* width = control<QLineEdit>(d, 205);
        width->setText("100.00");
        whenOver(d, [d, &refused](QDialog* box) {
            refused = box->findChild<QLabel*>("id200")->text().toStdString();
            QTest::keyClick(box, Qt::Key_Return);
            whenUp([d](QDialog*) {
                control<QLineEdit>(d, 205)->setText("3.50");
                click(d, 1);
            });
        });
        click(d, 1);
    });
    dialogs.run(design::kCmdRecordLayout, session);
    EXPECT_EQ(refused, "Maximum record width is 99.99 inches");
    EXPECT_EQ(doc.settings[kRsRecordsAcrossMinus1], 1);
    EXPECT_EQ(doc.settings[kRsRecordWidth], 350);
    EXPECT_TRUE(doc.modified);

    // A stock fills the measures and disables them.
    whenUp([](QDialog* d) {
        auto* stocks = control<QComboBox>(d, 220);
        ASSERT_GT(stocks->count(), 1);
        stocks->setCurrentIndex(1);
        EXPECT_FALSE(control<QLineEdit>(d, 205)->isEnabled());
        click(d, 1);
    });
    dialogs.run(design::kCmdRecordLayout, session);
    EXPECT_FALSE(doc.labelStockName.empty());
}

TEST_F(LayoutDialogsTest, ThePaletteInsertsAtTheCursorAndWhereAFieldIsDropped) {
    design::DesignView view(report.doc, nullptr, dialogs);
    dialogs.view = &view;
    view.resize(900, 500);
    view.show();
    design::DesignSession& s = view.session();
    const int line = s.layout().lastLine();
    s.setCursor(line, s.layout().columnWidth() * 30);
    ASSERT_TRUE(view.runCommand(design::kCmdInsertField));
    ASSERT_NE(dialogs.palette(), nullptr);
    QDialog* palette = dialogs.palette()->dialog();
    ASSERT_TRUE(palette->isVisible());
    auto* list = control<QListWidget>(palette, 400);
    int row = -1;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().contains("AMOUNT")) row = i;
    ASSERT_GE(row, 0);
    list->setCurrentRow(row);
    const std::size_t entries = report.model.fields.size();
    click(palette, 1);
    // AMOUNT stood on the layout already: a reference copy at the cursor.
    EXPECT_EQ(report.model.fields.size(), entries + 1);
    const int current = s.current();
    ASSERT_GE(current, 0);
    EXPECT_EQ(s.layout().object(current).rect.left, s.layout().columnWidth() * 30);
    EXPECT_EQ(s.layout().object(current).run.line, line);

    // Dropped at a point of the view: placed there, not at the cursor.
    const QPoint drop =
        view.viewport()->mapToGlobal(view.toViewport(s.layout().columnWidth() * 50, s.layout().lineTop(line) + 2));
    ASSERT_TRUE(dialogs.dropField(report.model.GetFieldIndex(report.model.GetFieldEntry(0)), drop.x(), drop.y()));
    EXPECT_EQ(s.layout().object(s.current()).rect.left, s.layout().columnWidth() * 50);
    dialogs.view = nullptr;
}

}  // namespace
}  // namespace kz
