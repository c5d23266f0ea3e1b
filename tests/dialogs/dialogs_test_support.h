#pragma once
// The dialogs' templates read from the source tree (the test programs do
// not compile them in).
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "platform/ui/template_dialog.h"
#include "tests/support/test_support.h"

namespace kz::fields::test {

inline void useSourceTemplates() {
    static const bool added = [] {
        ui::addTemplateFolder(kz::test::sourceFile("resources/ui").string());
        return true;
    }();
    (void)added;
}

// Acts on the next modal dialog of the template once it is up.
inline void whenModal(const char* name, std::function<void(QDialog*)> act) {
    QTimer::singleShot(0, [name, act = std::move(act)]() mutable {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (d && d->objectName() == name) {
            act(d);
            return;
        }
        whenModal(name, std::move(act));
    });
}

// A control of the dialog (or page) by its id; null when there is none.
template <class T>
T* at(QWidget* d, int id) {
    return qobject_cast<T*>(ui::dialogItem(d, id));
}

inline void click(QDialog* d, int id) {
    QTest::mouseClick(qobject_cast<QPushButton*>(ui::dialogItem(d, id)), Qt::LeftButton);
}

}  // namespace kz::fields::test
