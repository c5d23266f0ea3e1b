// The Calculations menu in the running designer over the sample report: a
// calculated field and a total made through their dialogs, each dragged
// from its list onto the layout, the report saved, opened again by the
// viewer and printed to a PDF, whose values poppler reads back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>

#include "app/kz_app.h"
#include "app/main_frame.h"
#include "design/view/design_view.h"
#include "dialogs/fields/total_definition.h"
#include "document/kz_doc.h"
#include "expr/definitions/field_definition.h"
#include "model/composite.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/test_hook.h"
#include "platform/ui/text.h"
#include "run/field_values.h"
#include "run/pass/run_from_document.h"
#include "tests/app/app_fixture.h"
#include "tests/app/dialog_driving.h"

namespace {

using kz::test::dragSelectedLine;
using kz::test::whenUp;
using kz::ui::dialogItem;

template <class T>
T* item(QDialog* d, int id) {
    return qobject_cast<T*>(dialogItem(d, id));
}

void click(QDialog* d, int id) { QTest::mouseClick(item<QPushButton>(d, id), Qt::LeftButton); }

std::string program(const char* name) { return (kz::test::buildDir() / "bin" / name).string(); }

int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Calculations : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(kz::test::makeSampleOrdersReport(folder.root.path(), report));
        app = std::make_unique<kz::CKzApp>(kz::ProgramKind{}, folder.binFolder());
        ASSERT_TRUE(app->InitInstance({report.string()}));
        frame = app->mainFrame();
        frame->ShowDesignView();
        frame->resize(1000, 700);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        view = frame->DesignView();
        ASSERT_NE(view, nullptr);
        model = app->document()->RecordModel();
    }
    void TearDown() override {
        if (app && app->document()) app->document()->modified = false;
        app.reset();
    }

    // The screen point of a layout column on the band line of a placed
    // field.
    QPoint besideField(const char* name, int column) {
        const int field = model->GetFieldIndex(model->FindFieldByName(name));
        const int at = view->session().layout().find({kz::design::Source::Field, field});
        EXPECT_GE(at, 0) << name;
        const auto& rect = view->session().layout().object(at).rect;
        // The line is scrolled into the view first.
        view->verticalScrollBar()->setValue(std::max(0, rect.top - 40));
        const int x = column * view->session().layout().columnWidth() + 2;
        return view->viewport()->mapToGlobal(view->toViewport(x, rect.top + 2));
    }

    // A placed field's width on a designer's layout, in pixels, and the
    // width of what it shows (its picture, point included), in pixels.
    static int placedWidth(kz::CKzApp& a, const char* name) {
        kz::CKzComposite* m = a.document()->RecordModel();
        const kz::design::DesignLayout& layout = a.mainFrame()->DesignView()->session().layout();
        const int at = layout.find({kz::design::Source::Field, m->GetFieldIndex(m->FindFieldByName(name))});
        return at >= 0 ? layout.object(at).rect.width() : -1;
    }
    static int shownWidth(kz::CKzApp& a, const char* name) {
        kz::CKzDoc& doc = *a.document();
        const kz::FieldEntry* e = doc.RecordModel()->FindFieldByName(name);
        if (!e) return -2;
        const int chars =
            kz::run::fieldShownWidth(*doc.RecordModel(), *e, kz::run::runSettingsOf(doc, *doc.RecordModel()).format);
        return kz::columnsToPixels(a.mainFrame()->DesignView()->session().layout().metrics(), chars);
    }

    kz::test::ProgramFolder folder;
    kz::ui::TestHook hook;
    std::filesystem::path report;
    std::unique_ptr<kz::CKzApp> app;
    kz::CMainFrame* frame = nullptr;
    kz::design::DesignView* view = nullptr;
    kz::CKzComposite* model = nullptr;
};

TEST_F(Calculations, DefinedPlacedSavedAndPrintedValuesReadBackFromThePdf) {
    // The sample has no calculation: the editor opens over the list at once.
    whenUp("DCalcUDF", [&](QDialog* e) {
        QTest::keyClicks(item<QLineEdit>(e, 208), "QTY2");
        QTest::keyClicks(item<QPlainTextEdit>(e, 202), "QTY * 2");
        click(e, 1);
        whenUp("DEdFld", [&](QDialog* d) {
            ASSERT_EQ(item<QListWidget>(d, 401)->currentItem()->text(), "  QTY2");
            dragSelectedLine(d, besideField("QTY", 60));
            click(d, 2);
        });
    });
    frame->commandAction(30700)->trigger();
    const int qty2 = model->GetFieldIndex(model->FindFieldByName("QTY2"));
    ASSERT_GE(qty2, 0);
    EXPECT_GE(view->session().layout().find({kz::design::Source::Field, qty2}), 0);

    // A grand Sum of it, dragged onto the summary's line.
    whenUp("DEdFldTOT", [&](QDialog* d) {
        whenUp("DFldTot", [&](QDialog* t) {
            QTest::keyClicks(item<QLineEdit>(t, 205), "SUMQ2");
            auto* sum = item<QRadioButton>(t, 208);
            QTest::mouseClick(sum, Qt::LeftButton, {}, QPoint(6, sum->height() / 2));
            auto* fields = item<QListWidget>(t, 200);
            const auto found = fields->findItems("  QTY2", Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            fields->setCurrentItem(found[0]);
            click(t, 1);
            whenUp("DEdFldTOT", [&](QDialog* back) {
                ASSERT_EQ(item<QListWidget>(back, 401)->currentItem()->text(), "  SUMQ2");
                dragSelectedLine(back, besideField("GrandQty", 60));
                click(back, 2);
            });
        });
        click(d, 202);
    });
    frame->commandAction(30710)->trigger();
    const int sum = model->GetFieldIndex(model->FindFieldByName("SUMQ2"));
    ASSERT_GE(sum, 0);
    EXPECT_GE(view->session().layout().find({kz::design::Source::Field, sum}), 0);
    ASSERT_TRUE(app->document()->modified);
    frame->commandAction(30010)->trigger();
    ASSERT_FALSE(app->document()->modified);

    // The viewer opens the saved report and prints it to a PDF.
    const auto pdf = folder.root / "orders.pdf";
    kz::test::writeFile(folder.root / "keys.txt",
                        "RI_REPORT=" + report.string() +
                            "\nRI_PRINTER=0\nRI_WPTR=K&Z PDF Export\nRI_OUTFILE=" + pdf.string() + "\nRI_DISPERR=N\n");
    ASSERT_EQ(run("cd '" + folder.root.path().string() + "' && QT_QPA_PLATFORM=offscreen '" + program("kzdrun") +
                  "' keys.txt > log.txt 2>&1"),
              0)
        << kz::test::readFile(folder.root / "log.txt");
    const std::string shown = kz::test::commandOutput("pdftotext -layout '" + pdf.string() + "' -");
    std::istringstream text(shown);
    // Record lines: ... date, QTY, AMOUNT, QTY2. The grand total line:
    // "Grand total", GrandQty, GrandAmount, SUMQ2.
    const std::regex record(R"(\d\d-\w{3}-\d\d\s+(-?\d+)\s+[-\d.,]+\s+(-?\d+)\s*$)");
    const std::regex grand(R"(Grand total\s+(-?[\d,]+)\s+[-\d.,]+\s+(-?[\d,]+)\s*$)");
    int records = 0, total = 0;
    bool grandSeen = false;
    auto number = [](std::string s) {
        s.erase(std::remove(s.begin(), s.end(), ','), s.end());
        return std::stoi(s);
    };
    for (std::string line; std::getline(text, line);) {
        std::smatch m;
        if (std::regex_search(line, m, record)) {
            ++records;
            EXPECT_EQ(number(m[2]), 2 * number(m[1])) << line;
            total += number(m[2]);
        } else if (std::regex_search(line, m, grand)) {
            grandSeen = true;
            EXPECT_EQ(number(m[2]), 2 * number(m[1])) << line;
            EXPECT_EQ(number(m[2]), total) << line;
        }
    }
    EXPECT_GT(records, 0) << shown;
    EXPECT_TRUE(grandSeen) << shown;
}

// A parameter dragged out of the Parameter Fields list onto the layout is
// placed where it was dropped.
TEST_F(Calculations, AParameterDraggedOutOfItsListIsPlacedOnTheLayout) {
    whenUp("DEditParam", [&](QDialog* e) {
        QTest::keyClicks(item<QLineEdit>(e, 1015), "LIMIT");
        QTest::keyClicks(item<QLineEdit>(e, 1037), "5");
        click(e, 1);
        whenUp("DParamFld", [&](QDialog* d) {
            ASSERT_EQ(item<QListWidget>(d, 1044)->currentItem()->text(), "LIMIT");
            dragSelectedLine(d, besideField("QTY", 70), 1044);
            click(d, 2);
        });
    });
    frame->commandAction(32808)->trigger();
    const int limit = model->GetFieldIndex(model->FindFieldByName("LIMIT"));
    ASSERT_GE(limit, 0);
    const int at = view->session().layout().find({kz::design::Source::Field, limit});
    ASSERT_GE(at, 0);
    const int qty =
        view->session().layout().find({kz::design::Source::Field, model->GetFieldIndex(model->FindFieldByName("QTY"))});
    EXPECT_EQ(view->session().layout().object(at).run.line, view->session().layout().object(qty).run.line);
    EXPECT_TRUE(app->document()->modified);

    // Dragged again: placed a second time, as a reference copy of it.
    const std::size_t entries = model->fields.size();
    whenUp("DParamFld", [&](QDialog* d) {
        dragSelectedLine(d, besideField("QTY", 55), 1044);
        click(d, 2);
    });
    frame->commandAction(32808)->trigger();
    ASSERT_EQ(model->fields.size(), entries + 1);
    const kz::FieldEntry* copy = model->fields.back().get();
    EXPECT_TRUE(copy->isDuplicate());
    EXPECT_EQ(copy->sourceIndex, limit);
    EXPECT_GE(view->session().layout().find({kz::design::Source::Field, model->GetFieldIndex(copy)}), 0);
}

TEST_F(Calculations, AutoTotalPutsASumUnderTheSelectedFieldOnANewSummaryLine) {
    kz::design::DesignSession& session = view->session();
    const int qty = model->GetFieldIndex(model->FindFieldByName("QTY"));
    const int at = session.layout().find({kz::design::Source::Field, qty});
    ASSERT_GE(at, 0);
    const int left = session.layout().object(at).rect.left;
    EXPECT_FALSE(frame->commandAction(30740)->isEnabled());
    // A click on the field: it is selected and current, the prompt its own.
    const kz::design::Rect rect = session.layout().object(at).rect;
    view->verticalScrollBar()->setValue(std::max(0, rect.top - 40));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->toViewport((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
    ASSERT_TRUE(session.isSelected(at));
    EXPECT_TRUE(frame->statusPaneText(0).startsWith("QTY:")) << frame->statusPaneText(0).toStdString();
    ASSERT_TRUE(frame->commandAction(30740)->isEnabled());
    const int lines = app->document()->lastBandLine;
    whenUp("DAutoTot", [](QDialog* d) {
        EXPECT_EQ(item<QLineEdit>(d, 205)->text(), "Total00001");
        auto* sum = item<QRadioButton>(d, 208);
        QTest::mouseClick(sum, Qt::LeftButton, {}, QPoint(6, sum->height() / 2));
        click(d, 1);
    });
    frame->commandAction(30740)->trigger();
    const kz::FieldEntry* total = model->FindFieldByName("Total00001");
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->sourceIndex, qty);
    EXPECT_EQ(total->totalKind, 1);
    EXPECT_EQ(total->totalLevel, 255);
    EXPECT_EQ(app->document()->lastBandLine, lines + 1);
    const int placed = session.layout().find({kz::design::Source::Field, model->GetFieldIndex(total)});
    ASSERT_GE(placed, 0);
    const auto& object = session.layout().object(placed);
    EXPECT_NEAR(object.rect.left, left, session.layout().columnWidth());
    EXPECT_EQ(app->document()->bandLines[std::size_t(object.run.line)].band, kz::doc::kBandSummary);
    EXPECT_TRUE(app->document()->modified);
    // The new total is what is current now, and what the prompt describes.
    EXPECT_EQ(session.current(), placed);
    EXPECT_TRUE(frame->statusPaneText(0).startsWith("Total00001:")) << frame->statusPaneText(0).toStdString();
}

}  // namespace

// Every way of defining, through the real dialogs: a calculation whose
// first text is refused with its error at its place and which is then
// built from the Fields list and an operator button; a total of it reset
// by city; Auto Total on the placed calculation. The report is saved, read
// again by a second designer, and printed by the viewer: the PDF shows
// each value.
TEST_F(Calculations, EveryWayOfDefiningPrintsAfterTheReportIsReadAgain) {
    whenUp("DCalcUDF", [&](QDialog* e) {
        QTest::keyClicks(item<QLineEdit>(e, 208), "AMT3");
        auto* text = item<QPlainTextEdit>(e, 202);
        QTest::keyClicks(text, "AMOUNT * NOSUCH");
        click(e, 1);
        // The error was said, the editor stays with the caret at the fault.
        ASSERT_FALSE(hook.shown().empty());
        EXPECT_EQ(hook.shown().back().text, "Unrecognized name or operator");
        EXPECT_TRUE(e->isVisible());
        EXPECT_EQ(text->textCursor().selectionStart(), 9);
        text->selectAll();
        QTest::keyClick(text, Qt::Key_Delete);
        auto* fields = item<QListWidget>(e, 200);
        const auto amount = fields->findItems("  AMOUNT", Qt::MatchExactly);
        ASSERT_EQ(amount.size(), 1);
        QTest::mouseClick(fields->viewport(), Qt::LeftButton, {}, fields->visualItemRect(amount[0]).center());
        click(e, 206);  // Insert
        click(e, 231);  // "*"
        QTest::keyClicks(text, "3");
        EXPECT_EQ(text->toPlainText(), "AMOUNT*3");
        click(e, 1);
        whenUp("DEdFld", [&](QDialog* d) {
            ASSERT_EQ(item<QListWidget>(d, 401)->currentItem()->text(), "  AMT3");
            dragSelectedLine(d, besideField("AMOUNT", 60));
            click(d, 2);
        });
    });
    frame->commandAction(30700)->trigger();
    const int amt3 = model->GetFieldIndex(model->FindFieldByName("AMT3"));
    ASSERT_GE(amt3, 0);

    // A Sum of it reset by the city group, on the city footer's line.
    whenUp("DEdFldTOT", [&](QDialog* d) {
        whenUp("DFldTot", [&](QDialog* t) {
            QTest::keyClicks(item<QLineEdit>(t, 205), "CityAmt3");
            auto* sum = item<QRadioButton>(t, 208);
            QTest::mouseClick(sum, Qt::LeftButton, {}, QPoint(6, sum->height() / 2));
            auto* fields = item<QListWidget>(t, 200);
            const auto found = fields->findItems("  AMT3", Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            fields->setCurrentItem(found[0]);
            auto* reset = item<QListWidget>(t, 201);
            const auto city = reset->findItems("1) CITY", Qt::MatchExactly);
            ASSERT_EQ(city.size(), 1);
            QTest::mouseClick(reset->viewport(), Qt::LeftButton, {}, reset->visualItemRect(city[0]).center());
            click(t, 1);
            whenUp("DEdFldTOT", [&](QDialog* back) {
                ASSERT_EQ(item<QListWidget>(back, 401)->currentItem()->text(), "  CityAmt3");
                // Its own width (13) leaves no room after CityAmount: it
                // goes after the line's text.
                dragSelectedLine(back, besideField("CityAmount", 15));
                click(back, 2);
            });
        });
        click(d, 202);
    });
    frame->commandAction(30710)->trigger();
    const kz::FieldEntry* cityTotal = model->FindFieldByName("CityAmt3");
    ASSERT_NE(cityTotal, nullptr);
    EXPECT_EQ(cityTotal->totalLevel, 0);

    // Auto Total on the placed calculation.
    kz::design::DesignSession& session = view->session();
    const int placed = session.layout().find({kz::design::Source::Field, amt3});
    ASSERT_GE(placed, 0);
    session.deselectAll();
    session.select(placed, true);
    frame->UpdateCommandStates();
    ASSERT_TRUE(frame->commandAction(30740)->isEnabled());
    whenUp("DAutoTot", [](QDialog* d) {
        auto* sum = item<QRadioButton>(d, 208);
        QTest::mouseClick(sum, Qt::LeftButton, {}, QPoint(6, sum->height() / 2));
        click(d, 1);
    });
    frame->commandAction(30740)->trigger();
    ASSERT_NE(model->FindFieldByName("Total00001"), nullptr);
    // The calculation and the total dragged out of their lists are as wide
    // as what they show (9 digits, the point and 2 decimals for AMT3), not
    // one column.
    EXPECT_EQ(shownWidth(*app, "AMT3"), 12 * view->session().layout().columnWidth());
    for (const char* name : {"AMT3", "CityAmt3"}) EXPECT_EQ(placedWidth(*app, name), shownWidth(*app, name)) << name;
    frame->commandAction(30010)->trigger();
    ASSERT_FALSE(app->document()->modified);

    // A second designer reads the report back as it was saved.
    app.reset();
    app = std::make_unique<kz::CKzApp>(kz::ProgramKind{}, folder.binFolder());
    ASSERT_TRUE(app->InitInstance({report.string()}));
    app->mainFrame()->ShowDesignView();
    for (const char* name : {"AMT3", "CityAmt3"}) EXPECT_EQ(placedWidth(*app, name), shownWidth(*app, name)) << name;
    kz::CKzComposite* reread = app->document()->RecordModel();
    const kz::FieldEntry* calc = reread->FindFieldByName("AMT3");
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(calc->exprText.substr(0, 8), "AMOUNT*3");
    const kz::FieldEntry* city = reread->FindFieldByName("CityAmt3");
    ASSERT_NE(city, nullptr);
    EXPECT_EQ(city->totalLevel, 0);
    EXPECT_EQ(city->sourceIndex, reread->GetFieldIndex(calc));
    const kz::FieldEntry* automatic = reread->FindFieldByName("Total00001");
    ASSERT_NE(automatic, nullptr);
    EXPECT_EQ(automatic->totalLevel, 255);
    EXPECT_FALSE(app->document()->modified);
    app.reset();

    const auto pdf = folder.root / "every.pdf";
    kz::test::writeFile(folder.root / "keys.txt",
                        "RI_REPORT=" + report.string() +
                            "\nRI_PRINTER=0\nRI_WPTR=K&Z PDF Export\nRI_OUTFILE=" + pdf.string() + "\nRI_DISPERR=N\n");
    ASSERT_EQ(run("cd '" + folder.root.path().string() + "' && QT_QPA_PLATFORM=offscreen '" + program("kzdrun") +
                  "' keys.txt > log.txt 2>&1"),
              0)
        << kz::test::readFile(folder.root / "log.txt");
    const std::string shown = kz::test::commandOutput("pdftotext -layout '" + pdf.string() + "' -");
    // Record lines end with AMOUNT and AMT3, city total lines have
    // CityAmt3 after their text and end with CityAmount; the Auto Total
    // stands alone on its line.
    const std::regex record(R"(\d\d-\w{3}-\d\d\s+-?\d+\s+(-?[\d,]+\.\d\d)\s+(-?[\d,.]+)\s*$)");
    const std::regex cityLine(R"(City total\s+(-?[\d,.]+)\s+-?[\d,]+\s+(-?[\d,]+\.\d\d)\s*$)");
    const std::regex alone(R"(^\s+(-?[\d,.]+)\s*$)");
    auto number = [](std::string s) {
        s.erase(std::remove(s.begin(), s.end(), ','), s.end());
        return std::stod(s);
    };
    std::istringstream text(shown);
    double all = 0, inCity = 0;
    int records = 0, cities = 0;
    bool autoSeen = false;
    for (std::string line; std::getline(text, line);) {
        std::smatch m;
        if (std::regex_search(line, m, record)) {
            ++records;
            EXPECT_NEAR(number(m[2]), 3 * number(m[1]), 0.006) << line;
            all += number(m[2]);
            inCity += number(m[2]);
        } else if (std::regex_search(line, m, cityLine)) {
            ++cities;
            EXPECT_NEAR(number(m[1]), 3 * number(m[2]), 0.006) << line;
            EXPECT_NEAR(number(m[1]), inCity, 0.006) << line;
            inCity = 0;
        } else if (std::regex_search(line, m, alone) && records > 0) {
            autoSeen = true;
            EXPECT_NEAR(number(m[1]), all, 0.006) << line;
        }
    }
    EXPECT_GT(records, 0) << shown;
    EXPECT_GT(cities, 1) << shown;
    EXPECT_TRUE(autoSeen) << shown;
}

// The expression editor's Fields list describes the selected field on the
// status bar as the Insert Field palette does; the description goes when
// the editor closes.
TEST_F(Calculations, TheEditorsSelectedFieldIsDescribedOnTheStatusBar) {
    std::string shown, afterClose;
    whenUp("DCalcUDF", [&](QDialog* e) {
        auto* list = item<QListWidget>(e, 200);
        int qty = -1;
        for (int i = 0; i < list->count() && qty < 0; ++i)
            if (list->item(i)->text().startsWith("  QTY")) qty = i;
        ASSERT_GE(qty, 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(qty)).center());
        shown = frame->statusPaneText(0).toStdString();
        whenUp("DEdFld", [&](QDialog* d) {
            afterClose = frame->statusPaneText(0).toStdString();
            click(d, 2);
        });
        click(e, 2);
    });
    frame->commandAction(30700)->trigger();
    EXPECT_EQ(shown.rfind("QTY:", 0), 0u) << shown;
    EXPECT_EQ(afterClose, "");
}

// While a field is dragged out of its list the edit cursor's line and the
// ruler's mark follow the pointer over the layout; a drag that ends back
// over the dialog places nothing and puts the cursor back.
TEST_F(Calculations, TheEditCursorFollowsADragAndComesBackWhenNothingIsPlaced) {
    kz::design::DesignSession& session = view->session();
    session.setCursor(0, 0);
    const kz::design::EditCursor before = session.cursor();
    const int grandQty =
        session.layout().find({kz::design::Source::Field, model->GetFieldIndex(model->FindFieldByName("GrandQty"))});
    ASSERT_GE(grandQty, 0);
    const int grandLine = session.layout().object(grandQty).run.line;
    ASSERT_NE(grandLine, before.line);
    std::size_t placed = 0;
    int lineDuringDrag = -1, columnDuringDrag = -1;
    whenUp("DCalcUDF", [&](QDialog* e) {
        QTest::keyClicks(item<QLineEdit>(e, 208), "QTY2");
        QTest::keyClicks(item<QPlainTextEdit>(e, 202), "QTY * 2");
        click(e, 1);
        whenUp("DEdFld", [&](QDialog* d) {
            placed = session.layout().objects().size();
            auto* list = item<QListWidget>(d, 401);
            QWidget* port = list->viewport();
            const QPoint from = list->visualItemRect(list->currentItem()).center();
            QTest::mousePress(port, Qt::LeftButton, {}, from);
            const QPoint over = besideField("GrandQty", 40);
            const QPoint back = port->mapToGlobal(from) + QPoint(5, 0);
            for (const QPoint global : {port->mapToGlobal(from) + QPoint(20, 0), over}) {
                QMouseEvent move(QEvent::MouseMove, port->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                                 Qt::NoModifier);
                QApplication::sendEvent(port, &move);
            }
            lineDuringDrag = session.cursor().line;
            columnDuringDrag = session.cursor().x / session.layout().columnWidth();
            QMouseEvent release(QEvent::MouseButtonRelease, port->mapFromGlobal(back), back, Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(port, &release);
            click(d, 2);
        });
    });
    frame->commandAction(30700)->trigger();
    EXPECT_EQ(lineDuringDrag, grandLine);
    EXPECT_NEAR(columnDuringDrag, 40, 1);
    EXPECT_EQ(session.layout().objects().size(), placed);
    EXPECT_EQ(session.cursor().line, before.line);
    EXPECT_EQ(session.cursor().x, before.x);
}

// Purge Calculations on the sample report: only the unused definitions of
// the checked kinds go (with what is built on them), after the user
// confirmed the list; the saved report, read again, holds the rest.
TEST_F(Calculations, PurgeRemovesExactlyTheUnusedDefinitionsOfTheCheckedKinds) {
    auto define = [&](std::uint8_t kind, const char* name, const char* text) {
        kz::expr::FieldDefinitionRequest req;
        req.kind = kind;
        req.name = name;
        req.expression = text;
        int affected = 0;
        ASSERT_EQ(kz::expr::prepareFieldDefinition(*model, req, affected), 0) << name;
        kz::expr::applyFieldDefinition(*model, req);
    };
    define(kz::expr::DefCalculation, "USED", "QTY * 3");
    define(kz::expr::DefCalculation, "SPARE", "AMOUNT + 1");
    define(kz::expr::DefCalculation, "SPARE2", "SPARE * 2");
    define(kz::expr::DefParameter, "MINQTY", "5");
    kz::fields::TotalDefinition lone(*model);
    kz::fields::TotalChoice sum;
    sum.name = "LONE";
    sum.kind = kz::fields::kSum;
    sum.source = model->GetFieldIndex(model->FindFieldByName("QTY"));
    ASSERT_TRUE(lone.apply(sum));
    lone.finish();
    kz::design::DesignSession& session = view->session();
    const auto& qty = session.layout().object(session.layout().find({kz::design::Source::Field, sum.source}));
    session.setCursor(qty.run.line, qty.rect.right + 60 * session.layout().columnWidth() / 10);
    ASSERT_GE(session.insertFieldAtCursor(model->GetFieldIndex(model->FindFieldByName("USED"))), 0);
    auto definitions = [](const kz::CKzComposite& m) {
        std::vector<std::string> names;
        for (const auto& f : m.fields)
            if (!f->isDuplicate() && (f->isTotal() || (f->fieldFlags & kz::kFfCalculation))) names.push_back(f->name);
        std::sort(names.begin(), names.end());
        return names;
    };
    ASSERT_EQ(definitions(*model), (std::vector<std::string>{"CityAmount", "CityQty", "GrandAmount", "GrandQty", "LONE",
                                                             "MINQTY", "SPARE", "SPARE2", "USED"}));

    std::vector<std::string> confirmed;
    whenUp("DPurge", [&](QDialog* d) {
        for (int id : {200, 201, 202}) {
            EXPECT_TRUE(item<QCheckBox>(d, id)->isEnabled()) << id;
            EXPECT_FALSE(item<QCheckBox>(d, id)->isChecked()) << id;
        }
        QTest::mouseClick(item<QCheckBox>(d, 200), Qt::LeftButton, {},
                          QPoint(6, item<QCheckBox>(d, 200)->height() / 2));
        QTest::mouseClick(item<QCheckBox>(d, 201), Qt::LeftButton, {},
                          QPoint(6, item<QCheckBox>(d, 201)->height() / 2));
        whenUp("DDelCon", [&](QDialog* c) {
            auto* list = item<QListWidget>(c, 200);
            for (int i = 0; i < list->count(); ++i) confirmed.push_back(kz::ui::fromQt(list->item(i)->text()));
            click(c, 1);
        });
        click(d, 1);
    });
    frame->commandAction(30730)->trigger();
    EXPECT_EQ(confirmed,
              (std::vector<std::string>{"LONE() / Total", "SPARE() / Calculation", "SPARE2() / Calculation"}));
    const std::vector<std::string> kept{"CityAmount", "CityQty", "GrandAmount", "GrandQty", "MINQTY", "USED"};
    EXPECT_EQ(definitions(*model), kept);
    ASSERT_TRUE(app->document()->modified);
    frame->commandAction(30010)->trigger();
    ASSERT_FALSE(app->document()->modified);

    app.reset();
    app = std::make_unique<kz::CKzApp>(kz::ProgramKind{}, folder.binFolder());
    ASSERT_TRUE(app->InitInstance({report.string()}));
    EXPECT_EQ(definitions(*app->document()->RecordModel()), kept);
}

// The Insert Field palette, which stays open beside the layout, shows the
// selected field's prompt on the status bar.
TEST_F(Calculations, ThePalettesSelectedFieldShowsItsPromptOnTheStatusBar) {
    frame->commandAction(30400)->trigger();
    QDialog* palette = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("10047") && w->isVisible()) palette = qobject_cast<QDialog*>(w);
    ASSERT_NE(palette, nullptr);
    auto* list = item<QListWidget>(palette, 400);
    const auto qty = list->findItems("  QTY", Qt::MatchExactly);
    ASSERT_EQ(qty.size(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(qty[0]).center());
    const std::string shown = frame->statusPaneText(0).toStdString();
    EXPECT_NE(shown.find("QTY"), std::string::npos) << shown;
    palette->hide();
}

// A purge moves the fields after a purged one up an index: the field
// selected on the layout stays the one selected, and the current one.
TEST_F(Calculations, APurgeLeavesTheSelectionOnItsFields) {
    auto define = [&](const char* name, const char* text) {
        kz::expr::FieldDefinitionRequest req;
        req.kind = kz::expr::DefCalculation;
        req.name = name;
        req.expression = text;
        int affected = 0;
        EXPECT_EQ(kz::expr::prepareFieldDefinition(*model, req, affected), 0) << name;
        kz::expr::applyFieldDefinition(*model, req);
        return model->GetFieldIndex(req.entry);
    };
    define("SPARE", "QTY + 1");
    const int doubled = define("DOUBLED", "QTY * 2");
    const int tripled = define("TRIPLED", "QTY * 3");
    kz::design::DesignSession& session = view->session();
    session.setCursor(0, 30 * session.layout().columnWidth());
    ASSERT_GE(session.insertFieldAtCursor(doubled), 0);
    session.setCursor(0, 50 * session.layout().columnWidth());
    ASSERT_GE(session.insertFieldAtCursor(tripled), 0);
    session.deselectAll();
    const int at = session.layout().find({kz::design::Source::Field, doubled});
    session.select(at, true);
    session.makeCurrent(at);
    whenUp("DPurge", [&](QDialog* d) {
        QTest::mouseClick(item<QCheckBox>(d, 200), Qt::LeftButton, {},
                          QPoint(6, item<QCheckBox>(d, 200)->height() / 2));
        kz::test::whenOver(d, [](QDialog* c) { click(c, 1); });
        click(d, 1);
    });
    frame->commandAction(30730)->trigger();
    ASSERT_EQ(model->FindFieldByName("SPARE"), nullptr);
    const auto nameOf = [&](int object) {
        return object < 0 ? std::string() : model->GetFieldEntry(session.layout().object(object).ref.index)->name;
    };
    EXPECT_EQ(session.selectedCount(), 1);
    EXPECT_EQ(nameOf(session.firstSelected()), "DOUBLED");
    EXPECT_EQ(nameOf(session.current()), "DOUBLED");
}

// A placed total deleted in its list leaves the layout at once, not when
// the list closes, and takes its selection with it.
TEST_F(Calculations, ADeletedTotalLeavesTheLayoutWhileItsListIsOpen) {
    kz::design::DesignSession& session = view->session();
    const int grandQty = model->GetFieldIndex(model->FindFieldByName("GrandQty"));
    const int at = session.layout().find({kz::design::Source::Field, grandQty});
    ASSERT_GE(at, 0);
    session.deselectAll();
    session.select(at, true);  // the list's current line
    session.makeCurrent(at);
    // The fields after it move up one index: it is counted as gone, and
    // its selection does not pass to the field that takes its index.
    const int objects = session.layout().count();
    QString listed;
    int objectsAfterDelete = -1, selectedAfterDelete = -1, currentAfterDelete = 0;
    whenUp("DEdFldTOT", [&](QDialog* d) {
        listed = item<QListWidget>(d, 401)->currentItem()->text();
        click(d, 203);
        objectsAfterDelete = session.layout().count();
        selectedAfterDelete = session.selectedCount();
        currentAfterDelete = session.current();
        click(d, 2);
    });
    frame->commandAction(30710)->trigger();
    EXPECT_EQ(listed, QStringLiteral("  GrandQty"));
    EXPECT_EQ(model->FindFieldByName("GrandQty"), nullptr);
    EXPECT_EQ(objectsAfterDelete, objects - 1);
    EXPECT_EQ(selectedAfterDelete, 0);
    EXPECT_EQ(currentAfterDelete, -1);
    EXPECT_EQ(session.selectedCount(), 0);
}

// The field selected on the layout is the Total Fields list's current
// line, and a new total from there starts on it.
TEST_F(Calculations, TheFieldSelectedOnTheLayoutIsPreselected) {
    kz::design::DesignSession& session = view->session();
    const int cityQty =
        session.layout().find({kz::design::Source::Field, model->GetFieldIndex(model->FindFieldByName("CityQty"))});
    ASSERT_GE(cityQty, 0);
    session.deselectAll();
    session.select(cityQty, true);
    QString listed, totalled;
    whenUp("DEdFldTOT", [&](QDialog* d) {
        listed = item<QListWidget>(d, 401)->currentItem()->text();
        whenUp("DFldTot", [&](QDialog* t) {
            totalled = item<QListWidget>(t, 200)->currentItem()->text();
            click(t, 2);
            whenUp("DEdFldTOT", [](QDialog* back) { click(back, 2); });
        });
        click(d, 202);
    });
    frame->commandAction(30710)->trigger();
    EXPECT_EQ(listed, QStringLiteral("  CityQty"));
    EXPECT_EQ(totalled, QStringLiteral("  CityQty"));
    EXPECT_FALSE(app->document()->modified);
}
