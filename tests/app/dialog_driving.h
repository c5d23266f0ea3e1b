#pragma once
// Working the designer's dialogs as a user does, for the tests that run
// them modally: acting on a dialog once it is up, finding its controls,
// clicking and typing into them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>

#include "platform/ui/template_dialog.h"
#include "tests/document/report_bytes.h"

namespace kz::test {

// Acts on the next modal dialog once it is up.
inline void whenUp(std::function<void(QDialog*)> act) {
    QTimer::singleShot(0, [act = std::move(act)]() mutable {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d) return whenUp(std::move(act));
        act(d);
    });
}

// Acts on the next modal dialog of the template (its name) once it is up.
inline void whenUp(const char* name, std::function<void(QDialog*)> act) {
    QTimer::singleShot(0, [name, act = std::move(act)]() mutable {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || d->objectName() != name || !d->isVisible()) return whenUp(name, std::move(act));
        act(d);
    });
}

// Acts on the next modal window that is not this one (a message box over it).
inline void whenOver(QDialog* under, std::function<void(QDialog*)> act) {
    QTimer::singleShot(0, [under, act = std::move(act)]() mutable {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || d == under) return whenOver(under, std::move(act));
        act(d);
    });
}

// A control of the dialog (or of a page of a sheet) by its id; a failure
// when there is none.
template <class T>
T* control(QWidget* d, int id) {
    auto* w = qobject_cast<T*>(ui::dialogItem(d, id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}

// A click in the middle of a control.
inline void press(QDialog* d, int id) { QTest::mouseClick(ui::dialogItem(d, id), Qt::LeftButton); }

// A click on a button: a check box or radio button on its mark, which a
// wide one's middle may lie past.
inline void click(QDialog* d, int id) {
    auto* b = control<QAbstractButton>(d, id);
    if (!b) return;
    const bool mark = qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b);
    QTest::mouseClick(b, Qt::LeftButton, {}, mark ? QPoint(6, b->height() / 2) : b->rect().center());
}

// Clicks a spin button's up or down arrow where its style draws it.
inline void clickSpinArrow(QSpinBox* spin, bool up) {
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

// Steps a closed list down by the arrow key to the first line that holds
// the text.
inline void choose(QDialog* d, int id, const QString& text) {
    auto* box = control<QComboBox>(d, id);
    ASSERT_NE(box, nullptr);
    box->setFocus();
    for (int i = 0; i <= box->count() && !box->currentText().contains(text); ++i)
        QTest::keyClick(box, box->currentIndex() < 0 ? Qt::Key_Home : Qt::Key_Down);
    ASSERT_TRUE(box->currentText().contains(text)) << text.toStdString();
}

// Types into an edit in place of its text, the focus moved to it first.
inline void type(QDialog* d, int id, const char* text) {
    auto* edit = control<QLineEdit>(d, id);
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Types into an edit in place of its text, the focus left where it is.
inline void typeInto(QDialog* d, int id, const char* text) {
    auto* edit = control<QLineEdit>(d, id);
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// The page of a property sheet by its tab's caption, brought to the front.
inline QWidget* showTab(QDialog* sheet, const char* caption) {
    auto* tabs = sheet->findChild<QTabWidget*>();
    for (int i = 0; tabs && i < tabs->count(); ++i)
        if (tabs->tabText(i) == caption) {
            tabs->setCurrentIndex(i);
            return tabs->widget(i);
        }
    ADD_FAILURE() << "no tab " << caption;
    return nullptr;
}

// Drags the selected line of a field list (401 unless told) to a point of
// the screen with real mouse events on the list.
inline void dragSelectedLine(QDialog* d, const QPoint& to, int listId = 401) {
    auto* list = qobject_cast<QListWidget*>(ui::dialogItem(d, listId));
    ASSERT_NE(list, nullptr) << listId;
    QWidget* port = list->viewport();
    const QPoint from = list->visualItemRect(list->currentItem()).center();
    QTest::mousePress(port, Qt::LeftButton, {}, from);
    for (const QPoint global : {port->mapToGlobal(from) + QPoint(20, 0), to}) {
        QMouseEvent move(QEvent::MouseMove, port->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(port, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, port->mapFromGlobal(to), to, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(port, &release);
}

// On a chart sheet's Data page: a field of the field list dragged onto the
// empty series list, and another chosen for the categories' labels (both as
// the lists show them, indented).
inline void chartSeriesAndLabels(QWidget* data, const QString& series, const QString& labels) {
    auto* fields = control<QListWidget>(data, 1052);
    auto* selected = control<QListWidget>(data, 1051);
    const auto found = fields->findItems(series, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    const QPoint from = fields->visualItemRect(found.front()).center();
    const QPoint onSelected = fields->viewport()->mapFromGlobal(selected->mapToGlobal(QPoint(10, 10)));
    QTest::mousePress(fields->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(fields->viewport(), from + QPoint(6, 0));
    QTest::mouseMove(fields->viewport(), onSelected);
    QTest::mouseRelease(fields->viewport(), Qt::LeftButton, {}, onSelected);
    ASSERT_EQ(selected->count(), 1);
    auto* label = control<QComboBox>(data, 1065);
    const int at = label->findText(labels);
    ASSERT_GE(at, 0);
    label->setCurrentIndex(at);
    Q_EMIT label->activated(at);
}

// The Insert Field palette, up after Insert > Field: the field whose line
// holds the name (the last such) chosen, placed with OK, the palette hidden.
inline void placeFromFieldPalette(const QString& name) {
    QDialog* palette = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && ui::dialogItem(d, 400)) palette = d;
    ASSERT_NE(palette, nullptr);
    auto* list = qobject_cast<QListWidget*>(ui::dialogItem(palette, 400));
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().contains(name)) list->setCurrentRow(i);
    QTest::mouseClick(qobject_cast<QPushButton*>(ui::dialogItem(palette, 1)), Qt::LeftButton);
    palette->hide();
}

}  // namespace kz::test
