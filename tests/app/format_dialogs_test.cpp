// Format > Properties and Format > Font of the designer over a saved
// report: Cancel leaves the report's bytes as they were; a numeric style,
// a date layout and a font chosen in the dialogs print so in the PDF.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <tuple>
#include <functional>
#include <vector>

#include "app/design_fonts.h"
#include "app/designer_print.h"
#include "app/format_dialogs.h"
#include "design/design_session.h"
#include "document/report_codec.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/template_dialog.h"
#include "tests/app/dialog_driving.h"
#include "tests/app/saved_city_report.h"
#include "tests/support/pdf_words.h"

namespace kz {
namespace {

using test::commandOutput;
using test::reportBytes;
using test::whenUp;

// Picks a row of a list on the sheet's page on top and presses OK.
// Leaves the first placement of the field named `name` selected alone.
void selectOnlyField(design::DesignSession& session, CKzComposite& model, const char* name) {
    session.deselectAll();
    for (int i = 0; i < session.layout().count(); ++i) {
        const design::DesignObject& o = session.layout().object(i);
        if (o.ref.source == design::Source::Field && model.GetFieldEntry(o.ref.index)->name == name) {
            session.select(i, true);
            break;
        }
    }
    ASSERT_EQ(session.selectedCount(), 1) << name;
}

void chooseRowAndConfirm(QDialog* sheet, int listId, int row) {
    auto* page = sheet->findChild<QTabWidget*>()->currentWidget();
    auto* list = qobject_cast<QListWidget*>(ui::dialogItem(page, listId));
    ASSERT_NE(list, nullptr);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    QTest::mouseClick(sheet->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

TEST(FormatDialogs, ChosenFormatsAndFontPrintSoAndCancelChangesNothing) {
    test::TempDir dir;
    ui::addTemplateFolder((test::sourceFile("resources") / "ui").string());
    ui::installMessageHandler([] { return nullptr; }, [] { return std::string("T"); });
    SavedCityReport report;
    report.open(dir.path(), doctest::dbfTable({{"CITY", 'C', 8, 0}, {"AMOUNT", 'N', 9, 2}, {"SOLD", 'D', 8, 0}}),
                {"Oslo      1234.5020240305", "Rome       -98.2519991231"});
    if (HasFatalFailure()) return;
    CKzDoc& doc = report.doc;
    design::DesignSession session(doc);
    ASSERT_TRUE(session.open());
    FormatDialogs dialogs(nullptr);
    auto selectField = [&](const char* name) { selectOnlyField(session, report.model, name); };

    const doc::Bytes before = reportBytes(doc);
    selectField("AMOUNT");
    ASSERT_TRUE(session.document().RecordModel());
    whenUp([](QDialog* d) {
        auto* page = d->findChild<QTabWidget*>()->currentWidget();
        // A field of the one table is named with the table's alias.
        EXPECT_EQ(qobject_cast<QLabel*>(ui::dialogItem(page, 310))->text(), "CITY->AMOUNT");
        auto* list = qobject_cast<QListWidget*>(ui::dialogItem(page, 207));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(3)).center());
        QTest::keyClick(d, Qt::Key_Escape);
    });
    dialogs.run(design::kCmdProperties, session);
    whenUp([](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    dialogs.run(design::kCmdFont, session);
    EXPECT_EQ(reportBytes(doc), before);
    EXPECT_FALSE(doc.modified);

    whenUp([](QDialog* d) { chooseRowAndConfirm(d, 207, 2); });  // Currency
    dialogs.run(design::kCmdProperties, session);
    selectField("SOLD");
    whenUp([](QDialog* d) { chooseRowAndConfirm(d, 200, 15); });  // dd.mm.yyyy
    dialogs.run(design::kCmdProperties, session);
    EXPECT_TRUE(doc.modified);
    selectField("CITY");
    whenUp([](QDialog* d) {
        auto* fonts = qobject_cast<QFontDialog*>(d);
        ASSERT_NE(fonts, nullptr);
        QFont serif("DejaVu Serif");
        serif.setPointSize(14);
        serif.setBold(true);
        fonts->setCurrentFont(serif);
        fonts->accept();
    });
    dialogs.run(design::kCmdFont, session);

    const std::string pdf = (dir / "out.pdf").string();
    doc.content.page.words[kRsOutputKind] = 2;
    doc.content.page.outputFile = pdf;
    ASSERT_TRUE(designerPrintReport(doc, false));
    const std::string text = commandOutput("pdftotext -layout '" + pdf + "' -");
    EXPECT_NE(text.find("$1,234.50"), std::string::npos) << text;
    EXPECT_NE(text.find("($98.25)"), std::string::npos) << text;
    EXPECT_NE(text.find("05.03.2024"), std::string::npos) << text;
    EXPECT_NE(text.find("31.12.1999"), std::string::npos) << text;
    EXPECT_NE(commandOutput("pdffonts '" + pdf + "'").find("DejaVuSerif-Bold"), std::string::npos);
}

// Several fields selected and the sheet confirmed without a change: every
// one takes the first one's format (integers, decimals and style; a date
// layout), and prints so.
TEST(FormatDialogs, OkGivesSeveralFieldsTheFirstOnesFormat) {
    test::TempDir dir;
    ui::addTemplateFolder((test::sourceFile("resources") / "ui").string());
    ui::installMessageHandler([] { return nullptr; }, [] { return std::string("T"); });
    SavedCityReport report;
    report.open(dir.path(),
                doctest::dbfTable({{"QTY", 'N', 5, 0}, {"AMOUNT", 'N', 8, 2}, {"SOLD", 'D', 8, 0}, {"DUE", 'D', 8, 0}}),
                {"   12 1234.502024030520240415"});
    if (HasFatalFailure()) return;
    CKzDoc& doc = report.doc;
    design::DesignSession session(doc);
    ASSERT_TRUE(session.open());
    FormatDialogs dialogs(nullptr);
    selectOnlyField(session, report.model, "DUE");
    whenUp([](QDialog* d) { chooseRowAndConfirm(d, 200, 15); });  // dd.mm.yyyy
    dialogs.run(design::kCmdProperties, session);
    auto field = [&](const char* name) {
        for (const auto& f : report.model.fields)
            if (f->name == name) return f.get();
        return static_cast<FieldEntry*>(nullptr);
    };
    ASSERT_NE(field("DUE")->picture, field("SOLD")->picture);
    auto selectFields = [&](std::vector<std::string> names) {
        session.deselectAll();
        for (int i = 0; i < session.layout().count(); ++i) {
            const design::DesignObject& o = session.layout().object(i);
            if (o.ref.source != design::Source::Field) continue;
            auto at = std::find(names.begin(), names.end(), report.model.GetFieldEntry(o.ref.index)->name);
            if (at == names.end()) continue;
            session.select(i, true);
            names.erase(at);
        }
        ASSERT_TRUE(names.empty());
    };
    auto confirm = [](QDialog* d) {
        QTest::mouseClick(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    };
    doc.modified = false;
    selectFields({"QTY", "AMOUNT"});
    whenUp(confirm);
    dialogs.run(design::kCmdProperties, session);
    EXPECT_EQ(field("AMOUNT")->displayWidth, field("QTY")->displayWidth);
    EXPECT_EQ(field("AMOUNT")->decimals, 0);
    EXPECT_EQ(field("AMOUNT")->picture & 0x0FFFu, field("QTY")->picture & 0x0FFFu);
    EXPECT_TRUE(doc.modified);
    selectFields({"SOLD", "DUE"});
    whenUp(confirm);
    dialogs.run(design::kCmdProperties, session);
    // Their codes differ: the page opens on its first layout, dd-mmm-yy,
    // and OK gives both that one.
    EXPECT_EQ(field("SOLD")->picture & ~0x0F00u, 0x0001u);
    EXPECT_EQ(field("DUE")->picture & ~0x0F00u, 0x0001u);

    const std::string pdf = (dir / "out.pdf").string();
    doc.content.page.words[kRsOutputKind] = 2;
    doc.content.page.outputFile = pdf;
    ASSERT_TRUE(designerPrintReport(doc, false));
    const std::string text = commandOutput("pdftotext -layout '" + pdf + "' -");
    // The record's amount without decimals (the total under it keeps its own).
    const std::size_t amount = text.find("1234");
    ASSERT_NE(amount, std::string::npos) << text;
    EXPECT_NE(text[amount + 4], '.') << text;
    EXPECT_NE(text.find("05-Mar-24"), std::string::npos) << text;
    EXPECT_NE(text.find("15-Apr-24"), std::string::npos) << text;
}

// On a table of the shared fixtures (NAME C20, BIRTHDAY D8, SALARY N10.2),
// the dialogs worked with the mouse and keys as a user works them: a
// currency style without decimals, a day-first date layout and a bold
// serif face chosen in the font dialog print so.
TEST(FormatDialogs, AStyleALayoutAndAFontSetOnAFixtureTablePrintSo) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    test::TempDir dir;
    ui::addTemplateFolder((test::sourceFile("resources") / "ui").string());
    ui::installMessageHandler([] { return nullptr; }, [] { return std::string("T"); });
    SavedCityReport report;
    report.openCopyOf(dir.path(), test::sharedFixture("xbase/xharbour/VisualxHarbour-MyOffice/employees.DBF"));
    if (HasFatalFailure()) return;
    CKzDoc& doc = report.doc;
    design::DesignSession session(doc);
    ASSERT_TRUE(session.open());
    FormatDialogs dialogs(nullptr);
    auto selectField = [&](const char* name) { selectOnlyField(session, report.model, name); };
    auto click = [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, w->height() / 2)); };
    auto clickRow = [](QListWidget* list, int row) {
        list->scrollToItem(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    };

    selectField("SALARY");
    whenUp([&](QDialog* d) {
        auto* page = d->findChild<QTabWidget*>()->currentWidget();
        // The alias the instant report gave the table.
        EXPECT_EQ(qobject_cast<QLabel*>(ui::dialogItem(page, 310))->text().toStdString(), "employee->SALARY");
        clickRow(qobject_cast<QListWidget*>(ui::dialogItem(page, 207)), 2);  // Currency
        auto* decimals = qobject_cast<QLineEdit*>(ui::dialogItem(page, 202));
        click(decimals);
        QTest::keyClick(decimals, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(decimals, "0");
        EXPECT_EQ(qobject_cast<QLabel*>(ui::dialogItem(page, 208))->text().toStdString(), "($9,999,999)");
        QTest::keyClick(d, Qt::Key_Return);
    });
    dialogs.run(design::kCmdProperties, session);

    selectField("BIRTHDAY");
    whenUp([&](QDialog* d) {
        auto* page = d->findChild<QTabWidget*>()->currentWidget();
        clickRow(qobject_cast<QListWidget*>(ui::dialogItem(page, 200)), 15);  // dd.mm.yyyy
        // Today, in the layout chosen.
        EXPECT_EQ(qobject_cast<QLabel*>(ui::dialogItem(page, 201))->text().toStdString(),
                  QDate::currentDate().toString("dd.MM.yyyy").toStdString());
        QTest::keyClick(d, Qt::Key_Return);
    });
    dialogs.run(design::kCmdProperties, session);

    selectField("NAME");
    whenUp([&](QDialog* d) {
        auto* fonts = qobject_cast<QFontDialog*>(d);
        ASSERT_NE(fonts, nullptr);
        EXPECT_NE(d->findChild<QPushButton*>("id1038"), nullptr);  // Help
        // The family, style and size lists take a typed name as a search.
        const QList<QListView*> lists = d->findChildren<QListView*>();
        ASSERT_GE(lists.size(), 3);
        lists[0]->setFocus();
        QTest::keyClicks(lists[0], "DejaVu Serif");
        lists[1]->setFocus();
        QTest::keyClicks(lists[1], "Bold");
        for (QLineEdit* e : d->findChildren<QLineEdit*>())
            if (!e->isReadOnly()) {
                click(e);
                QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(e, "14");
            }
        EXPECT_EQ(fonts->currentFont().family(), "DejaVu Serif");
        EXPECT_TRUE(fonts->currentFont().bold());
        EXPECT_EQ(fonts->currentFont().pointSize(), 14);
        QTest::keyClick(d, Qt::Key_Return);
    });
    dialogs.run(design::kCmdFont, session);

    const std::string pdf = (dir / "out.pdf").string();
    doc.content.page.words[kRsOutputKind] = 2;
    doc.content.page.outputFile = pdf;
    ASSERT_TRUE(designerPrintReport(doc, false));
    const std::string text = commandOutput("pdftotext -layout '" + pdf + "' -");
    for (const char* shown : {"$40,000", "$36,000", "$45,000", "12.10.1963", "09.02.1957", "10.10.1969"})
        EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
    EXPECT_EQ(text.find("40000.00"), std::string::npos) << text;
    EXPECT_NE(commandOutput("pdffonts '" + pdf + "'").find("DejaVuSerif-Bold"), std::string::npos);
}

// The text page of a text object: a new text replaces it, an emptied one
// removes the object from the report.
TEST(FormatDialogs, EmptiedTextRemovesTheTextObject) {
    test::TempDir dir;
    ui::addTemplateFolder((test::sourceFile("resources") / "ui").string());
    SavedCityReport report;
    report.open(dir.path(), doctest::dbfTable({{"CITY", 'C', 8, 0}}), {"Oslo    "});
    if (HasFatalFailure()) return;
    CKzDoc& doc = report.doc;
    design::DesignSession session(doc);
    ASSERT_TRUE(session.open());
    FormatDialogs dialogs(nullptr);
    auto selectText = [&](std::size_t index) {
        session.deselectAll();
        session.select(session.layout().find({design::Source::Text, static_cast<int>(index)}), true);
    };
    ASSERT_FALSE(doc.textObjects.empty());
    const std::size_t texts = doc.textObjects.size();
    selectText(0);
    auto retype = [](const char* text) {
        return [text](QDialog* d) {
            auto* page = d->findChild<QTabWidget*>()->currentWidget();
            EXPECT_EQ(qobject_cast<QLabel*>(ui::dialogItem(page, 310))->text(), "Text Field");
            auto* edit = qobject_cast<QLineEdit*>(ui::dialogItem(page, 201));
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, text);
            QTest::keyClick(d, Qt::Key_Return);
        };
    };
    whenUp(retype("Town name"));
    dialogs.run(design::kCmdProperties, session);
    EXPECT_EQ(doc.textObjects[0].text, "Town\xb7name");  // blanks kept as the report's blank mark
    const std::string second = texts > 1 ? doc.textObjects[1].text : std::string();
    whenUp(retype(""));
    dialogs.run(design::kCmdProperties, session);
    ASSERT_EQ(doc.textObjects.size(), texts - 1);
    if (texts > 1) {
        EXPECT_EQ(doc.textObjects[0].text, second);
    }
    EXPECT_EQ(session.selectedCount(), 0);
}

// Alignment... of the object menu: a field has no alignment byte and is
// not taken; a box is, and its byte holds the button OK leaves checked.
// A byte that holds none opens with no button checked, and OK without a
// choice leaves it so.
TEST(FormatDialogs, AGraphicObjectsAlignmentIsItsOwnByte) {
    test::TempDir dir;
    ui::addTemplateFolder((test::sourceFile("resources") / "ui").string());
    SavedCityReport report;
    report.open(dir.path(), doctest::dbfTable({{"CITY", 'C', 8, 0}}), {"Oslo    "});
    if (HasFatalFailure()) return;
    CKzDoc& doc = report.doc;
    doc::BoxObject box;
    box.line = 0;
    box.left = 10;
    box.width = 96;
    box.height = 24;
    box.borders = 0x0F;
    doc.boxes.push_back(box);
    design::DesignSession session(doc);
    ASSERT_TRUE(session.open());
    FormatDialogs dialogs(nullptr);
    auto selectFirst = [&](design::Source source) {
        session.deselectAll();
        for (int i = 0; i < session.layout().count(); ++i)
            if (session.layout().object(i).ref.source == source) return session.select(i, true);
    };
    selectFirst(design::Source::Field);
    EXPECT_FALSE(dialogs.takes(design::kCmdAlignment, session));
    selectFirst(design::Source::LineBox);
    ASSERT_TRUE(dialogs.takes(design::kCmdAlignment, session));

    auto radio = [](QDialog* d, int id) { return qobject_cast<QRadioButton*>(ui::dialogItem(d, id)); };
    whenUp([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle().toStdString(), "Alignment");
        for (int id : {200, 201, 202}) EXPECT_FALSE(radio(d, id)->isChecked()) << id;
        QTest::keyClick(d, Qt::Key_Return);
    });
    dialogs.run(design::kCmdAlignment, session);
    EXPECT_EQ(doc.boxes[0].align, 0);
    EXPECT_FALSE(doc.modified);

    whenUp([&](QDialog* d) {
        QTest::mouseClick(radio(d, 201), Qt::LeftButton, {}, QPoint(6, radio(d, 201)->height() / 2));
        QTest::keyClick(d, Qt::Key_Escape);
    });
    dialogs.run(design::kCmdAlignment, session);
    EXPECT_EQ(doc.boxes[0].align, 0);
    whenUp([&](QDialog* d) {
        QTest::mouseClick(radio(d, 202), Qt::LeftButton, {}, QPoint(6, radio(d, 202)->height() / 2));
        QTest::keyClick(d, Qt::Key_Return);
    });
    dialogs.run(design::kCmdAlignment, session);
    EXPECT_EQ(doc.boxes[0].align, 0x30);
    EXPECT_TRUE(doc.modified);
    whenUp([&](QDialog* d) {
        EXPECT_TRUE(radio(d, 202)->isChecked());
        QTest::keyClick(d, Qt::Key_Escape);
    });
    dialogs.run(design::kCmdAlignment, session);
}

// The layout block a field is placed with.
const doc::LayoutBlock* placedLayout(const CKzDoc& doc, const FieldEntry* e) {
    for (const auto& [entry, placed] : doc.entryLayouts)
        if (entry == e) return &placed.layout;
    return nullptr;
}

// After a font change every placed field is measured again as texts are:
// at 24 points its picture is wider than its character columns, and a
// left-aligned field keeps its left edge.
TEST(FormatDialogs, RecalcObjectWidthsRefitsFieldsAndTexts) {
    test::TempDir dir;
    SavedCityReport report;
    report.open(dir.path(), doctest::dbfTable({{"CITY", 'C', 8, 0}, {"AMOUNT", 'N', 9, 2}}), {"Oslo      1234.50"});
    if (HasFatalFailure()) return;
    CKzDoc& doc = report.doc;
    ASSERT_FALSE(doc.entryLayouts.empty());
    ASSERT_FALSE(doc.textObjects.empty());
    std::vector<int> leftBefore;
    for (auto& [entry, placed] : doc.entryLayouts) {
        placed.layout.hpoints = 240;
        leftBefore.push_back(placed.layout.left);
    }
    for (doc::TextObject& t : doc.textObjects) t.layout.hpoints = 240;
    DesignFonts fonts;
    fonts.RecalcObjectWidths(doc);
    const int dpi = doc.content.screen.x > 0 ? doc.content.screen.x : 96;
    std::size_t i = 0;
    for (const auto& [entry, placed] : doc.entryLayouts) {
        const auto* e = static_cast<const FieldEntry*>(entry);
        const doc::LayoutBlock& l = placed.layout;
        EXPECT_GT(l.width, l.hlen * dpi / doc.CharsPerInch()) << e->name;
        if (e->name == "CITY") {
            EXPECT_EQ(l.left, leftBefore[i]);
        }
        ++i;
    }
    for (const doc::TextObject& t : doc.textObjects) {
        if (t.layout.width > 0) {
            EXPECT_GT(t.layout.width, static_cast<int>(t.text.size()) * dpi / doc.CharsPerInch()) << t.text;
        }
    }
}

// The format bar's size fits a field's box to its font as it prints: at
// 10, 20 and 30 points the value starts at the box's left edge and ends
// inside it, and the box is not much wider than what it prints.
TEST(FormatDialogs, AFieldsBoxFollowsItsSizeAsItPrints) {
    test::TempDir dir;
    SavedCityReport report;
    report.open(dir.path(), doctest::dbfTable({{"CITY", 'C', 20, 0}, {"SOLD", 'D', 8, 0}}),
                {"Greenfield Farms Ltd20260111"});
    if (HasFatalFailure()) return;
    CKzDoc& doc = report.doc;
    FormatDialogs dialogs(nullptr);
    design::DesignSession session(doc);
    session.setFontFitting(dialogs.fontFitting());
    ASSERT_TRUE(session.open());
    const std::string pdf = (dir / "out.pdf").string();
    doc.content.page.words[kRsOutputKind] = 2;
    doc.content.page.outputFile = pdf;
    const int margin = static_cast<int>(std::lround(doc.settings[kRsLeftMargin] * 0.96));
    for (int points : {10, 20, 30}) {
        SCOPED_TRACE(points);
        ASSERT_NO_FATAL_FAILURE(selectOnlyField(session, report.model, "CITY"));
        session.applySize(points * 10);
        const design::Rect box = session.layout().object(session.firstSelected()).rect;
        std::filesystem::remove(pdf);  // the PDF printer asks before it replaces its file
        ASSERT_TRUE(designerPrintReport(doc, false));
        double left = 1e9, right = -1;
        for (const test::PdfWord& w : test::pdfPageWords(pdf))
            if (w.text == "Greenfield" || w.text == "Farms" || w.text == "Ltd")
                left = std::min(left, w.x0 / 0.75), right = std::max(right, w.x1 / 0.75);
        ASSERT_GE(right, 0) << commandOutput("pdftotext -layout '" + pdf + "' -");
        EXPECT_NEAR(left, margin + box.left, 2.0);
        EXPECT_LE(right, margin + box.right + 1.0);
        EXPECT_LT(box.width(), (right - left) * 1.5);
    }
}

// A date field given the regional long date on its Date page takes the
// room that date prints in: its box holds the longest day and month names
// where the PDF prints them, and it shows as many characters as the
// long date's picture holds.
TEST(FormatDialogs, ADateGivenTheLongDateTakesTheWidthItPrints) {
    test::TempDir dir;
    ui::addTemplateFolder((test::sourceFile("resources") / "ui").string());
    ui::installMessageHandler([] { return nullptr; }, [] { return std::string("T"); });
    SavedCityReport report;
    report.open(dir.path(), doctest::dbfTable({{"SOLD", 'D', 8, 0}, {"CITY", 'C', 8, 0}}), {"20260923Oslo    "});
    if (HasFatalFailure()) return;
    CKzDoc& doc = report.doc;
    doc.content.formats.longDate = "dddd, MMMM d, yyyy";
    FormatDialogs dialogs(nullptr);
    design::DesignSession session(doc);
    session.setFontFitting(dialogs.fontFitting());
    ASSERT_TRUE(session.open());
    ASSERT_NO_FATAL_FAILURE(selectOnlyField(session, report.model, "SOLD"));
    whenUp([](QDialog* d) {
        auto* page = d->findChild<QTabWidget*>()->currentWidget();
        auto* list = qobject_cast<QListWidget*>(ui::dialogItem(page, 200));
        ASSERT_NE(list, nullptr);
        list->scrollToItem(list->item(22));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(22)).center());
        EXPECT_EQ(list->currentItem()->text().toStdString(), "Regional Long Date");
        QTest::keyClick(d, Qt::Key_Return);
    });
    dialogs.run(design::kCmdProperties, session);
    const FieldEntry* sold = nullptr;
    for (std::uint32_t i = 0; i < report.model.fieldCount(); ++i)
        if (const FieldEntry* e = report.model.GetFieldEntry(static_cast<int>(i)); e && e->name == "SOLD") sold = e;
    ASSERT_NE(sold, nullptr);
    EXPECT_EQ(sold->displayWidth, static_cast<int>(std::string("dddd, mmmm d, yyyy").size()));

    ASSERT_NO_FATAL_FAILURE(selectOnlyField(session, report.model, "SOLD"));
    const design::Rect box = session.layout().object(session.firstSelected()).rect;
    const std::string pdf = (dir / "out.pdf").string();
    doc.content.page.words[kRsOutputKind] = 2;
    doc.content.page.outputFile = pdf;
    ASSERT_TRUE(designerPrintReport(doc, false));
    const int margin = static_cast<int>(std::lround(doc.settings[kRsLeftMargin] * 0.96));
    double left = 1e9, right = -1;
    for (const test::PdfWord& w : test::pdfPageWords(pdf))
        if (w.text == "Wednesday," || w.text == "September" || w.text == "23," || w.text == "2026")
            left = std::min(left, w.x0 / 0.75), right = std::max(right, w.x1 / 0.75);
    ASSERT_GE(right, 0) << commandOutput("pdftotext -layout '" + pdf + "' -");
    EXPECT_NEAR(left, margin + box.left, 2.0);
    EXPECT_LE(right, margin + box.right + 2.0);  // the margin is rounded to a pixel
}

// Three fields given one font and colour in the font dialog; a format set
// with Apply stays when the sheet is then cancelled.
TEST(FormatDialogs, FontAndColourReachEveryObjectAndApplyWritesAtOnce) {
    test::TempDir dir;
    ui::addTemplateFolder((test::sourceFile("resources") / "ui").string());
    ui::installMessageHandler([] { return nullptr; }, [] { return std::string("T"); });
    SavedCityReport report;
    report.open(dir.path(), doctest::dbfTable({{"CITY", 'C', 8, 0}, {"AMOUNT", 'N', 9, 2}, {"SOLD", 'D', 8, 0}}),
                {"Oslo      1234.5020240305"});
    if (HasFatalFailure()) return;
    CKzDoc& doc = report.doc;
    design::DesignSession session(doc);
    ASSERT_TRUE(session.open());
    FormatDialogs dialogs(nullptr);
    std::vector<FieldEntry*> fields;
    for (int i = 0; i < session.layout().count(); ++i) {
        const design::DesignObject& o = session.layout().object(i);
        if (o.ref.source != design::Source::Field) continue;
        FieldEntry* e = report.model.GetFieldEntry(o.ref.index);
        // The record line's fields (the instant report totals some too).
        const bool recordField = e->name == "CITY" || e->name == "AMOUNT" || e->name == "SOLD";
        if (!recordField || std::find(fields.begin(), fields.end(), e) != fields.end()) continue;
        session.select(i, true);
        fields.push_back(e);
    }
    ASSERT_EQ(fields.size(), 3u);
    std::vector<doc::LayoutBlock> was;
    for (FieldEntry* e : fields) was.push_back(*placedLayout(doc, e));

    whenUp([](QDialog* d) {
        auto* fonts = qobject_cast<QFontDialog*>(d);
        ASSERT_NE(fonts, nullptr);
        auto* colours = d->findChild<QComboBox*>("id1139");
        ASSERT_NE(colours, nullptr);
        EXPECT_EQ(colours->count(), 16);
        colours->setFocus();
        for (int i = 0; i < 4; ++i) QTest::keyClick(colours, Qt::Key_Down);
        QFont serif("DejaVu Serif");
        serif.setPointSize(20);
        serif.setItalic(true);
        fonts->setCurrentFont(serif);
        fonts->accept();
    });
    dialogs.run(design::kCmdFont, session);
    for (FieldEntry* e : fields) {
        const doc::LayoutBlock* l = placedLayout(doc, e);
        ASSERT_NE(l, nullptr) << e->name;
        EXPECT_EQ(l->colorInd, 4) << e->name;
        EXPECT_EQ(l->hpoints, 200u) << e->name;
        EXPECT_EQ(l->hatt & 0x0F, 2) << e->name;
        EXPECT_EQ(doc.content.fontFaces.at(l->font), "DejaVu Serif") << e->name;
        // Measured again in its font: at 20 points its picture is wider
        // than its characters' columns.
        const int dpi = doc.content.screen.x > 0 ? doc.content.screen.x : 96;
        EXPECT_GT(l->width, l->hlen * dpi / doc.CharsPerInch()) << e->name;
    }
    // Edit > Undo takes the font back, widths and all.
    ASSERT_EQ(session.undoKind(), design::UndoKind::Format);
    ASSERT_TRUE(session.undo());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const doc::LayoutBlock* l = placedLayout(doc, fields[i]);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(std::tie(l->font, l->hpoints, l->hatt, l->colorInd, l->left, l->width),
                  std::tie(was[i].font, was[i].hpoints, was[i].hatt, was[i].colorInd, was[i].left, was[i].width))
            << fields[i]->name;
    }

    // Apply writes the currency style while the sheet is open; Escape after
    // it takes nothing back.
    session.deselectAll();
    for (int i = 0; i < session.layout().count(); ++i) {
        const design::DesignObject& o = session.layout().object(i);
        if (o.ref.source == design::Source::Field && report.model.GetFieldEntry(o.ref.index)->name == "AMOUNT")
            session.select(i, true);
    }
    doc.modified = false;
    const FieldEntry* amount = *std::find_if(fields.begin(), fields.end(), [](auto* e) { return e->name == "AMOUNT"; });
    const std::uint32_t before = amount->picture;
    whenUp([&](QDialog* d) {
        auto* page = d->findChild<QTabWidget*>()->currentWidget();
        auto* list = qobject_cast<QListWidget*>(ui::dialogItem(page, 207));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
        QTest::mouseClick(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply), Qt::LeftButton);
        EXPECT_TRUE(doc.modified);
        EXPECT_NE(amount->picture, before);
        QTest::keyClick(d, Qt::Key_Escape);
    });
    dialogs.run(design::kCmdProperties, session);
    EXPECT_NE(amount->picture, before);
    EXPECT_EQ(amount->picture & 0x0F, 0x06u);  // currency
}

}  // namespace
}  // namespace kz
