#pragma once
// What the launcher dialogs' widget tests share: the templates read from
// the source tree, the message boxes recorded and answered, acting on a
// dialog once it is up, and a small set of an Xbase and an SQL item.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/launcher/launcher_context.h"
#include "launcher/report_set.h"
#include "platform/dialogs/message_sink.h"
#include "platform/ui/template_dialog.h"
#include "tests/support/test_support.h"

namespace kz::launcher::test {

struct ShownMessage {
    int type;
    std::string text, caption;
};

// Records every message box and answers it with the next scripted button
// (OK, or Yes for a question, when none is left).
struct Messages {
    std::vector<ShownMessage> shown;
    std::vector<int> answers;
    MessageHandler previous;
    Messages() {
        static const bool added = [] {
            ui::addTemplateFolder(kz::test::sourceFile("resources/ui").string());
            return true;
        }();
        (void)added;
        previous = setMessageHandler([this](int type, std::string_view text) {
            shown.push_back({type, std::string(text), std::string(messageCaption())});
            if (!answers.empty()) {
                const int a = answers.front();
                answers.erase(answers.begin());
                return a;
            }
            return type == kMsgQuestionYes ? static_cast<int>(kIdYes) : static_cast<int>(kIdOk);
        });
    }
    ~Messages() { setMessageHandler(previous); }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const ShownMessage& m : shown) out.push_back(m.text);
        return out;
    }
};

// Acts on the next modal dialog of the form once it is up.
inline void whenModal(const char* name, std::function<void(QDialog*)> act) {
    QTimer::singleShot(0, [name, act = std::move(act)]() mutable {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (d && d->objectName() == name && d->isVisible()) {
            // Focus moves, as a user's clicks and keys move it, only in the
            // active window.
            d->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(d));
            act(d);
            return;
        }
        whenModal(name, std::move(act));
    });
}

template <class T>
T* find(QWidget* d, const char* name) {
    T* w = d->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

inline void clickOn(QWidget* d, const char* name) { QTest::mouseClick(find<QWidget>(d, name), Qt::LeftButton); }

inline void typeInto(QWidget* d, const char* name, const QString& text) {
    QWidget* w = find<QWidget>(d, name);
    if (auto* box = qobject_cast<QComboBox*>(w)) w = box->lineEdit();
    w->setFocus();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Delete);
    QTest::keyClicks(w, text);
}

// An Xbase item (current) and an SQL item.
inline ReportSet sampleSet() {
    ReportSet set;
    set.Items.resize(2);
    set.Items[0].ReportType = kTypeXbase;
    set.Items[0].RI_REPORT = "/reports/orders.kzd";
    set.Items[0].RI_PRINTER = 'P';
    set.Items[0].RI_SCOPE = 'S';
    set.Items[0].RI_QUERY = 'S';
    set.Items[1].ReportType = kTypeSql;
    set.Items[1].RI_REPORT = "/reports/orders.kqd";
    set.Items[1].RI_PRINTER = 'P';
    set.Items[1].RI_QUERY = 'S';
    set.CurrentItem = 0;
    return set;
}

// What a set holds that the dialogs may change.
inline bool sameSet(const ReportSet& a, const ReportSet& b) {
    return a.Items == b.Items && a.Changed == b.Changed && a.TimerDate == b.TimerDate && a.TimerTime == b.TimerTime &&
           a.Instructions == b.Instructions && a.DisplayInstructions == b.DisplayInstructions;
}

}  // namespace kz::launcher::test
