#pragma once
// The wizard's windows driven as a user drives them: an input file as the
// designer writes it for the sample orders table, real widgets on the
// offscreen platform, drags made of a press on the source and a release
// on the target, and the message boxes answered by a recorder.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialogs/message_look.h"
#include "platform/dialogs/message_sink.h"
#include "programs/kzwiz/wizard_windows.h"
#include "tests/support/test_support.h"

namespace kz::kzwiz::test {

// The sample orders table as the designer describes it: its five fields
// and the rows given (customer, city, ordered, qty, amount), all the
// table's records.
inline std::string ordersInput(const std::vector<std::vector<std::string>>& rows,
                               const std::string& pageWidth = "7.50") {
    std::string t = "[System]\r\nProduct=0\r\nPitch=12\r\nPageWidth=" + pageWidth +
                    "\r\nWindow=0\r\nRecords=" + std::to_string(rows.size()) +
                    "\r\n\r\n[TableDef]\r\nCUSTOMER=0,20\r\nCITY=0,14\r\nORDERED=2,8\r\nQTY=1,5,0\r\n"
                    "AMOUNT=1,8,2\r\n";
    const char* names[] = {"CUSTOMER", "CITY", "ORDERED", "QTY", "AMOUNT"};
    for (std::size_t r = 0; r < rows.size(); ++r) {
        t += "\r\n[Row" + std::to_string(r + 1) + "]\r\n";
        for (std::size_t f = 0; f < rows[r].size(); ++f) t += std::string(names[f]) + "=" + rows[r][f] + "\r\n";
    }
    return t;
}

inline std::vector<std::vector<std::string>> someOrders() {
    return {{"Greenfield Farms", "Ashby", "01/11/2026", "3", "310.00"},
            {"Lakeside Books", "Ashby", "02/14/2026", "25", "642.10"},
            {"Harbour Cafe", "Bexley", "03/02/2026", "4", "99.50"}};
}

template <typename T>
T* control(QDialog* form, const std::string& name) {
    T* c = form ? form->findChild<T*>(QString::fromStdString(name)) : nullptr;
    EXPECT_NE(c, nullptr) << name;
    return c;
}

inline void click(QDialog* form, const std::string& button) {
    if (auto* b = control<QAbstractButton>(form, button)) QTest::mouseClick(b, Qt::LeftButton);
}

// A drag: pressed on the source, released over the target.
inline void drag(QWidget* source, QPoint at, QWidget* target) {
    QTest::mousePress(source, Qt::LeftButton, {}, at);
    QTest::mouseRelease(target, Qt::LeftButton, {}, target->rect().center());
}

// A field of the step's list dragged onto a target.
inline void dragField(QDialog* form, const std::string& field, QWidget* target) {
    auto* list = control<QListWidget>(form, "lstFields");
    const auto items = list->findItems(QString::fromStdString(field), Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << field;
    drag(list->viewport(), list->visualItemRect(items.front()).center(), target);
}

class WizardWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = setMessageHandler([this](int type, std::string_view t) {
            messages.emplace_back(t);
            // A box of a type with Help shows it unless its look leaves it out.
            helpOffered.push_back((type == kMsgError || type == kMsgWarning) && messageLook().help);
            return answer;
        });
        kz::test::writeFile(dir / "wzi.ini", ordersInput(someOrders()));
        kz::test::writeFile(dir / "wzo.spt", "");
        kz::test::writeFile(dir / "kzlabels.ini",
                            kz::test::readFile(kz::test::sourceFile("resources/labels/kzlabels.ini")));
    }
    void TearDown() override {
        wizard.reset();
        setMessageHandler(old_);
    }
    // Starts the wizard on the input file; false when it ended at once.
    bool start(const std::string& decimalSeparator = ".") {
        wiz::StartupEnvironment env;
        env.appDir = dir.path().string();
        env.decimalSeparator = decimalSeparator;
        env.designerSettings = (dir / "kzd.ini").string();
        env.labelsFile = (dir / "kzlabels.ini").string();
        wizard = std::make_unique<WizardWindows>(
            std::vector<std::string>{input().string(), script().string(), (dir / "ORDERS.DBF").string()}, env);
        QObject::connect(wizard.get(), &WizardWindows::finished, [this](int code) { finished.push_back(code); });
        return wizard->start();
    }
    QDialog* form(const std::string& name) { return wizard->form(name); }
    std::filesystem::path input() const { return dir / "wzi.ini"; }
    std::filesystem::path script() const { return dir / "wzo.spt"; }
    std::string scriptText() const { return kz::test::readFile(script()); }

    kz::test::TempDir dir;
    std::unique_ptr<WizardWindows> wizard;
    std::vector<std::string> messages;
    std::vector<bool> helpOffered;  // per message: whether its box offered Help
    std::vector<int> finished;
    int answer = kIdYes;

private:
    MessageHandler old_;
};

}  // namespace kz::kzwiz::test
