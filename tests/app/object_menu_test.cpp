// The design view's object menu on a placed field in the running designer:
// which of Expression..., Total... and Dictionary a right click offers for
// a calculation, a total and a data field, and that choosing one opens the
// field's own dialog, whose Cancel leaves the report as it was; Total...
// makes a new total of the clicked field.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

#include "app/kz_app.h"
#include "app/main_frame.h"
#include "design/view/design_view.h"
#include "design/view/text_typing.h"
#include "document/kz_doc.h"
#include "document/report_codec.h"
#include "model/composite.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/test_hook.h"
#include "tests/app/app_fixture.h"

namespace {

template <class T>
T* item(QDialog* d, int id) {
    return qobject_cast<T*>(kz::ui::dialogItem(d, id));
}

// Acts on the dialog of the template once it is the modal window.
void whenModal(const char* name, std::function<void(QDialog*)> act) {
    QTimer::singleShot(0, [name, act = std::move(act)]() mutable {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (d && d->objectName() == name && d->isVisible()) return act(d);
        whenModal(name, std::move(act));
    });
}

class ObjectMenu : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* f : {"orders.dbf", "orders.spt"})
            std::filesystem::copy_file(kz::test::sourceDir() / "samples" / f, folder.root / f);
        const auto report = folder.root / "orders.kzd";
        const std::string make = "'" + (kz::test::buildDir() / "bin" / "kzsample").string() + "' '" +
                                 (folder.root / "orders.spt").string() + "' '" + report.string() + "' > /dev/null";
        ASSERT_EQ(std::system(make.c_str()), 0);
        app = std::make_unique<kz::CKzApp>(kz::ProgramKind{}, folder.binFolder());
        ASSERT_TRUE(app->InitInstance({report.string()}));
        frame = app->mainFrame();
        frame->ShowDesignView();
        frame->resize(1000, 700);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        view = frame->DesignView();
        ASSERT_NE(view, nullptr);
        doc = app->document();
        model = doc->RecordModel();
    }
    void TearDown() override {
        if (doc) doc->modified = false;
        app.reset();
    }

    // The report's records as a save writes them, less the header.
    std::vector<std::uint8_t> saved() {
        EXPECT_EQ(doc->SaveReportFile(folder.root / "saved.kzd"), kz::Outcome::Done);
        kz::doc::ReportContent c = doc->content;
        c.header = {};
        return kz::doc::encodeReport(c, kz::doc::Encoding::Storage, nullptr);
    }

    int fieldIndex(const char* name) { return model->GetFieldIndex(model->FindFieldByName(name)); }

    // Right-clicks the placed field with a real context-menu event; the
    // enabled items among the three come back, and the one named by choose
    // (0: none) is clicked in the menu.
    std::set<int> rightClick(const char* name, int choose = 0) {
        kz::design::DesignSession& s = view->session();
        const int at = s.layout().find({kz::design::Source::Field, fieldIndex(name)});
        EXPECT_GE(at, 0) << name;
        if (at < 0) return {};
        const auto& r = s.layout().object(at).rect;
        view->verticalScrollBar()->setValue(std::max(0, r.top - 40));
        const QPoint point = view->toViewport(r.left + 3, (r.top + r.bottom) / 2);
        std::set<int> enabled;
        QTimer::singleShot(0, [&] {
            auto* menu = view->findChild<QMenu*>("designMenu");
            if (!menu) return;
            QAction* chosen = nullptr;
            for (QAction* a : menu->actions()) {
                for (int id : {25018, 25019, 25020})
                    if (a->objectName() == QStringLiteral("cmd%1").arg(id)) {
                        if (a->isEnabled()) enabled.insert(id);
                        if (id == choose) chosen = a;
                    }
            }
            if (!chosen || !chosen->isEnabled()) {
                menu->close();
                return;
            }
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, view->viewport()->mapToGlobal(point));
        QCoreApplication::sendEvent(view->viewport(), &event);
        EXPECT_TRUE(s.isSelected(at)) << name;
        return enabled;
    }

    kz::test::ProgramFolder folder;
    kz::ui::TestHook hook;
    std::unique_ptr<kz::CKzApp> app;
    kz::CMainFrame* frame = nullptr;
    kz::design::DesignView* view = nullptr;
    kz::CKzDoc* doc = nullptr;
    kz::CKzComposite* model = nullptr;
};

TEST_F(ObjectMenu, OffersTheFieldsOwnItemsAndOpensItsDialogWhoseCancelChangesNothing) {
    // A calculation made through its list, placed beside QTY.
    whenModal("DCalcUDF", [&](QDialog* e) {
        QTest::keyClicks(item<QLineEdit>(e, 208), "QTY2");
        QTest::keyClicks(item<QPlainTextEdit>(e, 202), "QTY * 2");
        QTest::mouseClick(item<QPushButton>(e, 1), Qt::LeftButton);
        whenModal("DEdFld", [](QDialog* d) { QTest::mouseClick(item<QPushButton>(d, 2), Qt::LeftButton); });
    });
    frame->commandAction(30700)->trigger();
    ASSERT_GE(fieldIndex("QTY2"), 0);
    kz::design::DesignSession& s = view->session();
    const auto& qty = s.layout().object(s.layout().find({kz::design::Source::Field, fieldIndex("QTY")}));
    s.setCursor(qty.run.line, qty.rect.right + 60 * s.layout().columnWidth() / 10);
    ASSERT_GE(s.insertFieldAtCursor(fieldIndex("QTY2")), 0);

    // No report dictionary here: Dictionary is never offered.
    EXPECT_EQ(rightClick("QTY2"), (std::set<int>{25018, 25019}));
    EXPECT_EQ(rightClick("CityQty"), (std::set<int>{25018, 25019}));
    EXPECT_EQ(rightClick("QTY"), (std::set<int>{25019}));
    // A field taken from the report dictionary is not the report's to edit.
    model->FindFieldByName("QTY2")->optionFlags |= 1;
    EXPECT_EQ(rightClick("QTY2"), (std::set<int>{}));
    model->FindFieldByName("QTY2")->optionFlags &= ~1U;

    const std::vector<std::uint8_t> before = saved();
    ASSERT_FALSE(before.empty());
    struct Case {
        const char* field;
        int item;
        const char* dialog;
        const char* shows;  // the name box's text (the total's name box is 205, the calculation's 208)
        int nameBox;
    };
    for (const Case& c : {Case{"QTY2", 25018, "DCalcUDF", "QTY2", 208},
                          Case{"CityQty", 25018, "DFldTot", "CityQty", 205}, Case{"QTY", 25019, "DFldTot", "", 205}}) {
        bool opened = false;
        whenModal(c.dialog, [&](QDialog* d) {
            opened = true;
            EXPECT_EQ(item<QLineEdit>(d, c.nameBox)->text(), c.shows) << c.field;
            QTest::keyClick(d, Qt::Key_Escape);
        });
        rightClick(c.field, c.item);
        EXPECT_TRUE(opened) << c.field;
        EXPECT_FALSE(doc->modified) << c.field;
        EXPECT_TRUE(saved() == before) << c.field;
    }
}

// F2 edits the definition of the object under the edit cursor, selected or
// not: a total in its dialog, a text in place; a data field opens nothing.
TEST_F(ObjectMenu, F2EditsTheObjectAtTheCursor) {
    kz::design::DesignSession& s = view->session();
    frame->activateWindow();
    QApplication::setActiveWindow(frame);
    view->setFocus();
    const auto cursorOn = [&](kz::design::ObjectRef ref) {
        const int at = s.layout().find(ref);
        EXPECT_GE(at, 0);
        if (at < 0) return;
        const auto& o = s.layout().object(at);
        s.deselectAll();
        s.setCursor(o.run.line, o.rect.left + 3);
    };
    // One look at the modal window after the key: closed when there is one.
    const auto pressF2 = [&] {
        QString opened;
        QTimer::singleShot(0, [&opened] {
            if (QWidget* d = QApplication::activeModalWidget()) {
                opened = d->objectName();
                d->close();
            }
        });
        QTest::keyClick(view, Qt::Key_F2);
        QCoreApplication::processEvents();
        return opened;
    };
    cursorOn({kz::design::Source::Field, fieldIndex("CityQty")});
    EXPECT_EQ(pressF2(), "DFldTot");
    cursorOn({kz::design::Source::Field, fieldIndex("QTY")});
    EXPECT_EQ(pressF2(), "");
    EXPECT_FALSE(view->typing().isOpen());
    cursorOn({kz::design::Source::Text, 0});
    EXPECT_EQ(pressF2(), "");
    ASSERT_TRUE(view->typing().isOpen());
    EXPECT_FALSE(view->typing().editor()->text().isEmpty());
    QTest::keyClick(view->typing().editor(), Qt::Key_Escape);
    EXPECT_FALSE(doc->modified);
}

}  // namespace

TEST_F(ObjectMenu, TotalMakesANewTotalOfTheClickedField) {
    const int qty = fieldIndex("QTY");
    ASSERT_GE(qty, 0);
    const std::vector<std::uint8_t> before = saved();
    // The dialog opens on the clicked field; Cancel leaves the report as it was.
    QString chosen;
    whenModal("DFldTot", [&](QDialog* d) {
        chosen = item<QListWidget>(d, 200)->currentItem()->text();
        EXPECT_TRUE(item<QPushButton>(d, 1)->isEnabled());
        QTest::mouseClick(item<QPushButton>(d, 2), Qt::LeftButton);
    });
    rightClick("QTY", 25019);
    EXPECT_EQ(chosen, QStringLiteral("  QTY"));
    EXPECT_FALSE(doc->modified);
    EXPECT_TRUE(saved() == before);

    // With the Insert Field palette open, OK makes a Sum of QTY, leaves it
    // off the layout and offers it selected in the palette.
    frame->commandAction(30400)->trigger();
    QDialog* palette = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("10047") && w->isVisible()) palette = qobject_cast<QDialog*>(w);
    ASSERT_NE(palette, nullptr);
    const std::size_t placed = view->session().layout().objects().size();
    whenModal("DFldTot", [&](QDialog* d) {
        auto* sum = item<QRadioButton>(d, 208);
        QTest::mouseClick(sum, Qt::LeftButton, {}, QPoint(6, sum->height() / 2));
        EXPECT_EQ(item<QListWidget>(d, 200)->currentItem()->text(), QStringLiteral("  QTY"));
        QTest::keyClicks(item<QLineEdit>(d, 205), "QtySum");
        QTest::mouseClick(item<QPushButton>(d, 1), Qt::LeftButton);
    });
    rightClick("QTY", 25019);
    const kz::FieldEntry* total = model->FindFieldByName("QtySum");
    ASSERT_NE(total, nullptr);
    EXPECT_TRUE(total->isTotal());
    EXPECT_EQ(total->sourceIndex, qty);
    EXPECT_EQ(int(total->totalKind), 1);
    EXPECT_TRUE(doc->modified);
    EXPECT_EQ(view->session().layout().objects().size(), placed);
    EXPECT_LT(view->session().layout().find({kz::design::Source::Field, fieldIndex("QtySum")}), 0);
    EXPECT_EQ(item<QListWidget>(palette, 400)->currentItem()->text(), QStringLiteral("  QtySum"));
}

namespace {

// The object names of the menu a context-menu gesture shows, and where it
// showed (on the screen).
struct ShownMenu {
    std::set<QString> items;
    QPoint at{-1, -1};
};

ShownMenu menuOf(kz::design::DesignView* view, const std::function<void()>& gesture) {
    ShownMenu shown;
    QTimer::singleShot(0, [&] {
        auto* menu = view->findChild<QMenu*>("designMenu");
        if (!menu) return;
        for (QAction* a : menu->actions())
            if (!a->objectName().isEmpty()) shown.items.insert(a->objectName());
        shown.at = menu->pos();
        menu->close();
    });
    gesture();
    return shown;
}

// The graphic objects' Alignment... and the embedded document's Save As
// Picture... are not offered for a field; Shift+F10 opens the band-line
// menu beside the selected line and the object menu at the selected
// object, not at the top of the view.
TEST_F(ObjectMenu, AFieldsMenuHoldsItsOwnItemsAndShiftF10OpensAtTheSelection) {
    kz::design::DesignSession& s = view->session();
    const int qty = s.layout().find({kz::design::Source::Field, fieldIndex("QTY")});
    ASSERT_GE(qty, 0);
    const auto& r = s.layout().object(qty).rect;
    view->verticalScrollBar()->setValue(std::max(0, r.top - 200));
    const QPoint point = view->toViewport(r.left + 3, (r.top + r.bottom) / 2);
    const ShownMenu field = menuOf(view, [&] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, view->viewport()->mapToGlobal(point));
        QCoreApplication::sendEvent(view->viewport(), &event);
    });
    EXPECT_TRUE(field.items.count("cmd30504"));
    EXPECT_FALSE(field.items.count("cmd30500"));
    EXPECT_FALSE(field.items.count("cmd32774"));

    // The field selected: the object menu at its right and bottom.
    ASSERT_TRUE(s.isSelected(qty));
    view->setFocus();
    const ShownMenu object = menuOf(view, [&] { QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier); });
    ASSERT_TRUE(object.items.count("cmd30504"));
    const QPoint corner = view->viewport()->mapToGlobal(view->toViewport(r.right - 4, r.bottom - 4));
    EXPECT_LE(std::abs(object.at.y() - corner.y()), 4) << object.at.y() << " " << corner.y();
    EXPECT_LE(std::abs(object.at.x() - corner.x()), 4) << object.at.x() << " " << corner.x();

    // A band line selected: the band-line menu at that line's bottom.
    s.deselectAll();
    const int line = s.layout().object(qty).run.line;
    s.selectLine(line, true);
    const ShownMenu lines = menuOf(view, [&] { QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier); });
    ASSERT_TRUE(lines.items.count("cmd30410"));
    const int bottom = view->viewport()->mapToGlobal(view->toViewport(0, s.layout().lineBottom(line))).y();
    EXPECT_LE(std::abs(lines.at.y() - bottom), 4) << lines.at.y() << " " << bottom;
    s.deselectLines();
}

}  // namespace
