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
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/format_dialogs.h"
#include "app/layout_dialogs.h"
#include "design/layout_keys.h"
#include "design/view/design_view.h"
#include "design/view/text_typing.h"
#include "document/label_stocks.h"
#include <QListWidget>
#include "design/design_session.h"
#include "document/report_codec.h"
#include "expr/definitions/field_definition.h"
#include "services/settings.h"
#include "services/units.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/template_dialog.h"
#include "tests/app/dialog_driving.h"
#include "tests/app/city_report_test.h"

namespace kz {
namespace {

using test::click;
using test::clickSpinArrow;
using test::control;
using test::reportBytes;
using test::whenOver;
using test::whenUp;

class LayoutDialogsTest : public test::CitySessionTest {
protected:
    void SetUp() override {
        CitySessionTest::SetUp();
        if (HasFatalFailure()) return;
        for (const design::DesignObject& o : session.layout().objects())
            if (o.run.kind == run::ObjectKind::Field && fieldLine < 0) fieldLine = o.run.line;
        ASSERT_GE(fieldLine, 0);
    }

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

// The band list of Create Band Line (and of Paste) shows each band in its
// colour while coloured bands are on, and plain names when they are off.
TEST_F(LayoutDialogsTest, TheBandListIsColouredByThePreference) {
    UiSettings ui;
    dialogs.ui = &ui;
    session.setCursor(fieldLine, 0);
    for (const int coloured : {1, 0}) {
        SCOPED_TRACE(coloured);
        ui.bandClr = coloured;
        std::vector<QVariant> fills;
        whenUp([&fills](QDialog* d) {
            auto* bands = control<QComboBox>(d, 200);
            for (int i = 0; i < bands->count(); ++i) fills.push_back(bands->itemData(i, Qt::BackgroundRole));
            QTest::keyClick(d, Qt::Key_Escape);
        });
        dialogs.run(design::kCmdCreateBandLine, session);
        ASSERT_EQ(fills.size(), 21u);
        if (coloured) {
            EXPECT_EQ(fills[0].value<QColor>(), QColor(255, 176, 176));   // title
            EXPECT_EQ(fills[4].value<QColor>(), QColor(224, 240, 208));   // record
            EXPECT_EQ(fills[8].value<QColor>(), QColor(128, 208, 128));   // group footer 2
            EXPECT_EQ(fills[20].value<QColor>(), QColor(208, 255, 208));  // group footer 8
        } else {
            for (const QVariant& fill : fills) EXPECT_FALSE(fill.isValid());
        }
    }
    dialogs.ui = nullptr;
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
        // Its spin button's up arrow: with snap to grid on, up to whole
        // report lines (three at six lines per inch).
        ASSERT_TRUE(session.snapToGrid);
        auto* spin = control<QSpinBox>(d, 206);
        clickSpinArrow(spin, true);
        EXPECT_EQ(height->text(), "36.0");
        clickSpinArrow(spin, false);
        clickSpinArrow(spin, false);
        EXPECT_EQ(height->text(), "12.0");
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

// The SQL designer's Band Line Properties has no scan-table list.
TEST_F(LayoutDialogsTest, BandLinePropertiesOfTheSqlDesignerHaveNoScanTable) {
    CKzDoc& doc = report.doc;
    session.selectLine(fieldLine, true);
    session.setCursor(fieldLine, 0);
    for (const Edition edition : {Edition::Xbase, Edition::Sql}) {
        doc.edition = edition;
        bool shown = false;
        whenUp([&shown](QDialog* d) {
            shown = control<QComboBox>(d, 208)->isVisible();
            QTest::keyClick(d, Qt::Key_Escape);
        });
        dialogs.run(design::kCmdBandLineProperties, session);
        EXPECT_EQ(shown, edition == Edition::Xbase);
    }
    doc.edition = Edition::Xbase;
}

// Calc. Field... defines a calculation; the condition list then offers it,
// with the choice it had kept.
TEST_F(LayoutDialogsTest, BandLinePropertiesCalcFieldAddsAConditionToTheList) {
    session.selectLine(fieldLine, true);
    session.setCursor(fieldLine, 0);
    whenUp([&](QDialog* d) {
        auto* conditions = control<QComboBox>(d, 207);
        const int before = conditions->count();
        // The report's calculations: New, the editor, then Close.
        whenUp("DEdFld", [](QDialog* list) {
            whenUp("DCalcUDF", [](QDialog* editor) {
                QTest::keyClicks(control<QLineEdit>(editor, 208), "BIG");
                QTest::keyClicks(qobject_cast<QPlainTextEdit*>(ui::dialogItem(editor, 202)), "AMOUNT > 100");
                click(editor, 1);
                whenUp("DEdFld", [](QDialog* back) { click(back, 2); });
            });
            click(list, 202);
        });
        click(d, 1028);
        EXPECT_EQ(conditions->currentIndex(), 0);  // " (None)" still chosen
        EXPECT_EQ(conditions->count(), before + 1);
        EXPECT_GE(conditions->findText("BIG", Qt::MatchContains), 0);
        QTest::keyClick(d, Qt::Key_Escape);
    });
    dialogs.run(design::kCmdBandLineProperties, session);
    EXPECT_NE(report.model.FindFieldByName("BIG"), nullptr);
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

// A logical field given two inches is cut to 15 characters when the page
// layout is worked out again (here by Record Layout's OK): its box on the
// design view takes the width it now prints with.
class LogicalFieldLayoutTest : public test::CitySessionTest {
protected:
    std::string table() const override { return doctest::dbfTable({{"CITY", 'C', 8, 0}, {"PAID", 'L', 1, 0}}); }
    std::vector<std::string> rows() const override { return {"Oslo    T", "Rome    F"}; }
};

TEST_F(LogicalFieldLayoutTest, ALogicalFieldCutTo15CharactersShowsItsNewWidth) {
    CKzDoc& doc = report.doc;
    doc::setLabelsFilePath((test::sourceFile("resources") / "labels" / "kzlabels.ini").string());
    FieldEntry* paid = doc.RecordModel()->FindFieldByName("PAID");
    ASSERT_NE(paid, nullptr);
    UnitMetrics m;
    m.pixelsPerInchX = doc.content.screen.x > 0 ? doc.content.screen.x : 96;
    m.charsPerInch = doc.CharsPerInch();
    // Two inches, as a layout script may give it.
    paid->useFlags |= 0x01u;
    paid->measuredWidth = 200;
    paid->displayWidth = 20;
    bool placed = false;
    for (auto& [key, block] : doc.entryLayouts)
        if (key == paid) {
            block.layout.width = fieldWidthPixels(m, 200);
            placed = true;
        }
    ASSERT_TRUE(placed);
    session.rebuild();
    auto shownWidth = [&] {
        for (const design::DesignObject& o : session.layout().objects())
            if (o.run.kind == run::ObjectKind::Field && doc.RecordModel()->GetFieldEntry(o.run.field) == paid)
                return o.rect.right - o.rect.left + 1;
        return -1;
    };
    ASSERT_EQ(shownWidth(), fieldWidthPixels(m, 200));
    whenUp([](QDialog* d) {
        control<QSpinBox>(d, 203)->setValue(2);
        click(d, 1);
    });
    dialogs.run(design::kCmdRecordLayout, session);
    ASSERT_EQ(paid->displayWidth, 15);
    // 15 characters at the report's pitch: the measure the run prints it in.
    EXPECT_EQ(shownWidth(), fieldWidthPixels(m, paid->measuredWidth));
    EXPECT_LT(shownWidth(), fieldWidthPixels(m, 200));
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

// The Insert key opens the palette as F11 and Insert > Field do.
TEST_F(LayoutDialogsTest, TheInsertKeyOpensThePalette) {
    design::DesignView view(report.doc, nullptr, dialogs);
    dialogs.view = &view;
    view.resize(900, 500);
    view.show();
    QTest::keyClick(&view, Qt::Key_Insert);
    ASSERT_NE(dialogs.palette(), nullptr);
    EXPECT_TRUE(dialogs.palette()->dialog()->isVisible());
    dialogs.view = nullptr;
}

// Enter on a heading line of the palette, where Insert is greyed, and a
// double-click on it ask for a field name; the palette stays open and
// nothing is placed.
TEST_F(LayoutDialogsTest, ThePaletteAsksForAFieldOnAHeadingLine) {
    design::DesignView view(report.doc, nullptr, dialogs);
    dialogs.view = &view;
    view.resize(900, 500);
    view.show();
    ASSERT_TRUE(view.runCommand(design::kCmdInsertField));
    ASSERT_NE(dialogs.palette(), nullptr);
    QDialog* palette = dialogs.palette()->dialog();
    ASSERT_TRUE(palette->isVisible());
    auto* list = control<QListWidget>(palette, 400);
    ASSERT_GT(list->count(), 1);
    const std::size_t entries = report.model.fields.size();
    for (const bool doubleClick : {false, true}) {
        list->setCurrentRow(0);
        ASSERT_TRUE(list->item(0)->text().endsWith("...")) << list->item(0)->text().toStdString();
        EXPECT_FALSE(control<QPushButton>(palette, 1)->isEnabled());
        std::string asked;
        whenOver(palette, [&asked](QDialog* box) {
            asked = box->findChild<QLabel*>("id200")->text().toStdString();
            QTest::keyClick(box, Qt::Key_Return);
        });
        if (doubleClick) {
            const QRect r = list->visualItemRect(list->item(0));
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
        } else {
            QTest::keyClick(list, Qt::Key_Return);
        }
        EXPECT_EQ(asked, "You must select a field name") << doubleClick;
        EXPECT_TRUE(palette->isVisible());
        EXPECT_EQ(report.model.fields.size(), entries);
    }
    dialogs.view = nullptr;
}

// The palette starts from the program's settings (its order from
// SortFieldNames, "Close dialog after inserting field" from CloseInsDlg),
// keeps the box's choice in them, lists the fields again when told the
// list changed, and opens on a double-click on an empty place.
TEST_F(LayoutDialogsTest, ThePaletteFollowsTheSettingsAndTheFieldList) {
    UiSettings ui;
    ui.sortFieldNames = 1;
    ui.closeInsDlg = 1;
    dialogs.ui = &ui;
    design::DesignView view(report.doc, nullptr, dialogs);
    dialogs.view = &view;
    view.resize(900, 500);
    view.show();
    design::DesignSession& s = view.session();
    const int line = s.layout().lastLine();
    // An empty place of the last line, right of everything on it.
    int right = 0;
    for (const design::DesignObject& o : s.layout().objects())
        if (o.run.line == line) right = std::max(right, o.rect.right);
    const QPoint empty = view.toViewport(right + 4 * s.layout().columnWidth(), s.layout().lineTop(line) + 2);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, empty);
    ASSERT_NE(dialogs.palette(), nullptr);
    QDialog* palette = dialogs.palette()->dialog();
    ASSERT_TRUE(palette->isVisible());
    EXPECT_TRUE(control<QRadioButton>(palette, 1075)->isChecked());  // A-Z
    auto* close = control<QCheckBox>(palette, 201);
    EXPECT_TRUE(close->isChecked());
    click(palette, 201);
    EXPECT_EQ(ui.closeInsDlg, 0);

    // A field added to the report shows once the palette is told.
    auto* list = control<QListWidget>(palette, 400);
    const int before = list->count();
    expr::FieldDefinitionRequest req;
    req.name = "ZNEW";
    req.expression = "1";
    int affected = 0;
    ASSERT_EQ(expr::prepareFieldDefinition(report.model, req, affected), 0);
    expr::applyFieldDefinition(report.model, req);
    dialogs.refreshPalette();
    EXPECT_EQ(list->count(), before + 1);
    dialogs.view = nullptr;
}

// The command without menu item or key that edits the current text object
// in place: only with that one object selected; the edit cursor goes onto it.
TEST_F(LayoutDialogsTest, EditTextOpensTheCurrentTextObjectInPlace) {
    design::DesignView view(report.doc, nullptr, dialogs);
    dialogs.view = &view;
    view.resize(900, 500);
    view.show();
    design::DesignSession& s = view.session();
    int text = -1, field = -1;
    for (int i = 0; i < s.layout().count(); ++i) {
        const design::ObjectRef ref = s.layout().object(i).ref;
        if (ref.source == design::Source::Text && text < 0) text = i;
        if (ref.source == design::Source::Field && field < 0) field = i;
    }
    ASSERT_GE(text, 0);
    ASSERT_GE(field, 0);
    const auto clickOn = [&](int i) {
        const design::Rect r = s.layout().object(i).rect;
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.toViewport(r.left + 3, (r.top + r.bottom) / 2));
    };
    clickOn(field);
    EXPECT_FALSE(view.commands().canAct(design::kCmdEditText));
    clickOn(text);
    ASSERT_EQ(s.current(), text);
    s.setCursor(0, 0);
    ASSERT_TRUE(view.runCommand(design::kCmdEditText));
    ASSERT_TRUE(view.typing().isOpen());
    EXPECT_EQ(s.cursor().line, s.layout().object(text).run.line);
    EXPECT_FALSE(view.typing().editor()->text().isEmpty());
    QTest::keyClick(view.typing().editor(), Qt::Key_Escape);
    EXPECT_FALSE(view.typing().isOpen());
    s.select(field, true);  // two objects selected
    EXPECT_FALSE(view.commands().canAct(design::kCmdEditText));
    dialogs.view = nullptr;
}

}  // namespace
}  // namespace kz
