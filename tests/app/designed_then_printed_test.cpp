// A report made from scratch through the designer's windows, as a new user
// makes one: File > New > Instant Report on a table, a text typed on the
// title with blanks in it, a box outlined on the title's last line, another
// face chosen for one field in the format bar, a calculation made and
// dragged out of its list. Saved through File > Save, printed by kzdrun to
// a PDF: pdftotext, pdffonts and the page rendered by poppler say what the
// design view showed of the same report (its faces, the text where it was
// typed, the box filling its line and ending above the page header, the
// calculation whole and where it was placed).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QAbstractItemView>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "app/format_bar.h"
#include "app/frame_commands.h"
#include "app/kz_app.h"
#include "app/main_frame.h"
#include "design/design_commands.h"
#include "design/view/design_view.h"
#include "design/view/layout_painter.h"
#include "design/view/text_typing.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "platform/dialogs/dialog_runner.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/test_hook.h"
#include "run/field_values.h"
#include "run/pass/run_from_document.h"
#include "tests/app/designer_on_table.h"
#include "tests/app/dialog_driving.h"
#include "tests/app/printed_boxes.h"
#include "tests/support/pdf_words.h"

namespace kz {
namespace {

using test::commandOutput;
using test::PdfWord;
using test::whenUp;

constexpr int kCmdCalculatedFields = 30700;

template <class T>
T* item(QWidget* d, int id) {
    return qobject_cast<T*>(ui::dialogItem(d, id));
}

TEST(DesignedThenPrinted, WhatTheDesignViewShowedIsWhatKzdrunPrints) {
    // The designer's window up, with no report, as a user starts it.
    test::DesignerOnTable designer;
    ASSERT_NO_FATAL_FAILURE(designer.start(1100, 700));
    test::ProgramFolder& folder = designer.folder;
    ui::TestHook& hook = designer.hook;
    CMainFrame* frame = designer.frame;
    CKzDoc* doc = designer.doc;
    // File > New: Instant Report, on the table; the design view opens on it.
    ASSERT_NO_FATAL_FAILURE(designer.newReport("id201"));
    QApplication::processEvents();
    design::DesignView* view = frame->DesignView();
    ASSERT_NE(view, nullptr);
    design::DesignSession& s = view->session();
    CKzComposite* model = doc->RecordModel();
    const int w = s.layout().columnWidth();

    // A text typed on the title's third line (empty), thirty columns in.
    s.setCursor(2, 30 * w);
    view->setFocus();
    QTest::keyClicks(view, "A");
    ASSERT_TRUE(view->typing().isOpen());
    QTest::keyClicks(view->typing().editor(), "udit note 7");
    QTest::keyClick(view->typing().editor(), Qt::Key_Return);
    ASSERT_FALSE(view->typing().isOpen());

    // A box outlined over the whole of the title's last line.
    int titleEnd = -1;
    for (int l = 0; l < s.layout().lastLine(); ++l)
        if (s.layout().line(l).band == doc::kBandTitle && s.layout().line(l + 1).band != doc::kBandTitle) titleEnd = l;
    ASSERT_GE(titleEnd, 0);
    view->verticalScrollBar()->setValue(0);
    QWidget* vp = view->viewport();
    ASSERT_TRUE(view->runCommand(design::kCmdInsertBox));
    QTest::mousePress(vp, Qt::LeftButton, {}, view->toViewport(50 * w, s.layout().lineTop(titleEnd)));
    QTest::mouseMove(vp, view->toViewport(55 * w, s.layout().lineBottom(titleEnd)));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, view->toViewport(65 * w, s.layout().lineBottom(titleEnd)));
    ASSERT_EQ(doc->boxes.size(), 1u);

    // Another face for CUSTOMER alone: the field clicked, the face picked
    // from the format bar's list with the keyboard.
    const auto fieldObject = [&](const char* name) {
        const int field = model->GetFieldIndex(model->FindFieldByName(name));
        return s.layout().find({design::Source::Field, field});
    };
    const design::Rect customer = s.layout().object(fieldObject("CUSTOMER")).rect;
    QTest::mouseClick(vp, Qt::LeftButton, {}, view->toViewport(customer.left + 3, customer.top + 3));
    ASSERT_EQ(s.selectedCount(), 1);
    QComboBox* faces = frame->formatBar()->typefaceBox();
    const int serif = faces->findText("DejaVu Serif");
    ASSERT_GE(serif, 0);
    QTest::mouseClick(faces, Qt::LeftButton);
    ASSERT_TRUE(faces->view()->isVisible());
    QTest::keyClick(faces->view(), Qt::Key_Home);
    for (int i = 0; i < serif; ++i) QTest::keyClick(faces->view(), Qt::Key_Down);
    QTest::keyClick(faces->view(), Qt::Key_Return);
    ASSERT_EQ(faces->currentIndex(), serif);

    // QTY2 = QTY * 2: New in the Calculated Fields list (the report's
    // system fields are calculations: the list opens first), then dragged
    // from the list to the record line, three columns after AMOUNT. The
    // list is moved off that place first, as a user would: nothing is
    // dropped over the dialog itself.
    whenUp("DEdFld", [&](QDialog* list) {
        whenUp("DCalcUDF", [&](QDialog* e) {
            QTest::keyClicks(item<QLineEdit>(e, 208), "QTY2");
            QTest::keyClicks(item<QPlainTextEdit>(e, 202), "QTY * 2");
            QTest::mouseClick(item<QPushButton>(e, 1), Qt::LeftButton);
            whenUp("DEdFld", [&](QDialog* d) {
                const design::Rect amount = s.layout().object(fieldObject("AMOUNT")).rect;
                const QPoint to = vp->mapToGlobal(view->toViewport((amount.right / w + 3) * w + 2, amount.top + 2));
                d->move(to.x() - d->width() / 2, to.y() + 60);
                test::dragSelectedLine(d, to);
                QTest::mouseClick(item<QPushButton>(d, 2), Qt::LeftButton);
            });
        });
        QTest::mouseClick(item<QPushButton>(list, 202), Qt::LeftButton);
    });
    frame->commandAction(kCmdCalculatedFields)->trigger();
    ASSERT_GE(fieldObject("QTY2"), 0);

    // File > Save, as a new file.
    const auto report = folder.root / "orders.kzd";
    hook.answerFile(report.string());
    frame->commandAction(cmd::kSave)->trigger();
    ASSERT_FALSE(doc->modified);
    ASSERT_TRUE(std::filesystem::exists(report));

    // What the design view shows: the families it draws with, the typed
    // text's, the box's and QTY2's rectangles.
    design::ViewOptions options;
    std::set<std::string> drawn;
    for (const design::DesignObject& o : s.layout().objects())
        if (!o.graphic())
            drawn.insert(test::pdfFamilyName(design::LayoutPainter(s, *doc, options).faceOf(o).family.drawFamily));
    EXPECT_TRUE(drawn.count("DejaVuSerif"));
    const int typed = s.layout().find({design::Source::Text, static_cast<int>(doc->textObjects.size()) - 1});
    ASSERT_GE(typed, 0);
    const design::Rect text = s.layout().object(typed).rect;
    const design::Rect box = s.layout().object(s.layout().find({design::Source::LineBox, 0})).rect;
    const design::Rect qty2 = s.layout().object(fieldObject("QTY2")).rect;
    // The calculation as wide as what it shows, not one column.
    const FieldEntry* qty2Entry = model->FindFieldByName("QTY2");
    EXPECT_EQ(qty2.width(),
              columnsToPixels(s.layout().metrics(),
                              run::fieldShownWidth(*model, *qty2Entry, run::runSettingsOf(*doc, *model).format)));
    EXPECT_GT(qty2.width(), w);
    const int margin = static_cast<int>(std::lround(doc->settings[kRsLeftMargin] * 0.96));

    // kzdrun prints the saved report to a PDF.
    const auto pdf = folder.root / "orders.pdf";
    ASSERT_NO_FATAL_FAILURE(designer.printWithKzdrun(report, pdf));

    // The faces.
    EXPECT_EQ(test::pdfFamilies(pdf.string()), drawn);
    // The typed text, with its blanks, where it was typed.
    const std::string shown = commandOutput("pdftotext -layout '" + pdf.string() + "' -");
    EXPECT_NE(shown.find("Audit note 7"), std::string::npos) << shown;
    const std::vector<PdfWord> words = test::pdfPageWords(pdf.string());
    const auto word = [&](const std::string& t) -> const PdfWord* {
        for (const PdfWord& p : words)
            if (p.text == t) return &p;
        return nullptr;
    };
    const PdfWord* audit = word("Audit");
    ASSERT_NE(audit, nullptr) << shown;
    EXPECT_NEAR(audit->x0 / 0.75, margin + text.left, 2.0);
    // The calculation whole on each record line: twice QTY, within the
    // columns the layout gives it.
    const std::regex record(R"(\d+/\d+/\d\d\s+(-?\d+)\s+[-\d.,]+\s+(-?\d+)\s*$)");
    std::istringstream lines(shown);
    int records = 0;
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, record)) continue;
        ++records;
        EXPECT_EQ(std::stoi(m[2]), 2 * std::stoi(m[1])) << line;
    }
    EXPECT_GT(records, 0) << shown;
    // The first record's value (twice 3) printed inside the calculation's
    // place on the layout.
    const PdfWord* first = word("Farms");  // Greenfield Farms, 3 ordered
    ASSERT_NE(first, nullptr) << shown;
    const PdfWord* six = nullptr;
    for (const PdfWord& p : words)
        if (p.text == "6" && std::fabs(p.y0 - first->y0) < 2) six = &p;
    ASSERT_NE(six, nullptr) << shown;
    EXPECT_GE(six->x0 / 0.75, margin + qty2.left - 1.0);
    EXPECT_LE(six->x1 / 0.75, margin + qty2.right + 2.0);
    // The box: its left edge where it was drawn across, filling its line
    // as on the layout: from below the typed text's line to above the page
    // header's headings (an automatic line prints as high as its printed
    // line, not less than drawn).
    const std::optional<QImage> page = test::renderFirstPage(pdf.string(), folder.root / "page");
    ASSERT_TRUE(page);
    const test::PrintedEdge edge = test::leftEdgeOf(*page, margin + box.left);
    ASSERT_TRUE(edge.found());
    EXPECT_GE(edge.bottom - edge.top, box.bottom - box.top - 1);
    const PdfWord* heading = word("CUSTOMER");
    ASSERT_NE(heading, nullptr);
    EXPECT_LT(edge.bottom, heading->y0 / 0.75);
    EXPECT_GE(edge.top, audit->y1 / 0.75 - 1);
}

}  // namespace
}  // namespace kz
