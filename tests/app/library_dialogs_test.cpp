// The report-library dialogs through File > Open of the real frame: the
// library's reports listed by name in any case, one opened, one deleted,
// one copied into another library, with the library engine's texts.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "app/kz_app.h"
#include "app/main_frame.h"
#include "dialogs/shell/library_list.h"
#include "document/kz_doc.h"
#include "platform/dialogs/message_sink.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/test_hook.h"
#include "tests/app/app_fixture.h"

namespace {

using kz::ui::TestHook;

QDialog* dialogOf(kz::DialogHost& h) { return dynamic_cast<kz::ui::QtDialogHost&>(h).dialog(); }

std::vector<std::string> listed(kz::DialogHost& h) {
    std::vector<std::string> names;
    auto* list = dialogOf(h)->findChild<QListWidget*>("id200");
    for (int i = 0; list && i < list->count(); ++i) names.push_back(list->item(i)->text().toStdString());
    return names;
}

void press(kz::DialogHost& h, const char* button) { dialogOf(h)->findChild<QPushButton*>(button)->click(); }

class LibraryDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // Three reports saved in an order that is not the listed one.
        kz::CKzDoc maker;
        maker.NewEmptyReport();
        for (const char* name : {"Monthly", "annual", "Budget"})
            ASSERT_EQ(maker.SaveLibraryReport(library, name), kz::Outcome::Done);
        kz::setActiveDocument(nullptr);
        app = std::make_unique<kz::CKzApp>(kz::ProgramKind{}, folder.binFolder());
        ASSERT_TRUE(app->InitInstance({"/G"}));
        open = app->mainFrame()->commandAction(32001);
        ASSERT_NE(open, nullptr);
    }
    void TearDown() override {
        if (app && app->document()) app->document()->modified = false;
        app.reset();
    }
    kz::test::ProgramFolder folder;
    std::string library = (folder.root / "reports.qv5").string();
    TestHook hook;
    std::unique_ptr<kz::CKzApp> app;
    QAction* open = nullptr;
};

TEST_F(LibraryDialogs, ListsByNameAndOpensTheChosenReport) {
    std::vector<std::string> names;
    hook.answerFile(library);
    hook.answerDialog([&](kz::DialogHost& h) {
        names = listed(h);
        h.setCurrentIndex(200, 1);
        press(h, "id1");
        return kz::kIdDlgOk;
    });
    open->trigger();
    EXPECT_EQ(names, (std::vector<std::string>{"annual", "Budget", "Monthly"}));
    ASSERT_TRUE(app->document()->reportOpen);
    EXPECT_EQ(app->document()->titleName, "Budget");

    // Cancel keeps the open report as it was.
    hook.answerFile(library);
    hook.answerDialog([](kz::DialogHost&) { return kz::kIdDlgCancel; });
    open->trigger();
    EXPECT_EQ(app->document()->titleName, "Budget");
}

TEST_F(LibraryDialogs, DeletesAfterAskingAndCopiesIntoAnotherLibrary) {
    const std::string other = (folder.root / "other.qv5").string();
    {
        kz::CKzDoc maker;
        maker.NewEmptyReport();
        ASSERT_EQ(maker.SaveLibraryReport(other, "Kept"), kz::Outcome::Done);
        kz::setActiveDocument(app->document());
    }
    std::vector<std::string> afterNo, afterYes, copyFields;
    hook.answerFile(library);
    hook.answerDialog([&](kz::DialogHost& h) {
        h.setCurrentIndex(200, 0);  // annual
        press(h, "id203");          // answered No: kept
        afterNo = listed(h);
        press(h, "id203");  // answered Yes: gone
        afterYes = listed(h);
        // Copy Budget: first into its own library (refused, asked again),
        // then into the other under a new name.
        h.setCurrentIndex(200, 0);
        press(h, "id205");
        return kz::kIdDlgCancel;
    });
    hook.answerMessage(kz::kIdNo);
    hook.answerMessage(kz::kIdYes);
    hook.answerFile(library);
    hook.answerMessage(kz::kIdOk);
    hook.answerFile(other);
    hook.answerDialog([&](kz::DialogHost& h) {
        copyFields = {h.itemText(200), h.itemText(201), h.itemText(202)};
        dialogOf(h)->findChild<QLineEdit*>("id200")->setText("Budget copy");
        press(h, "id1");
        return 1;
    });
    open->trigger();

    EXPECT_EQ(afterNo, (std::vector<std::string>{"annual", "Budget", "Monthly"}));
    EXPECT_EQ(afterYes, (std::vector<std::string>{"Budget", "Monthly"}));
    EXPECT_EQ(copyFields, (std::vector<std::string>{"Budget", "reports.qv5", "other.qv5"}));
    std::vector<std::string> texts;
    for (const auto& w : hook.shown()) texts.push_back(w.text);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Delete report 'annual'?"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "You cannot copy to the current library"), texts.end());

    kz::shell::LibraryList copied(*app->document());
    std::string error;
    ASSERT_TRUE(copied.Fill(other, &error)) << error;
    ASSERT_EQ(copied.entries().size(), 2u);
    EXPECT_EQ(copied.entries()[0].name, "Budget copy");
    EXPECT_FALSE(copied.entries()[0].saved.empty());
    EXPECT_FALSE(app->document()->reportOpen);  // every dialog was cancelled
}

TEST_F(LibraryDialogs, ADamagedLibraryIsRefusedWithTheEnginesText) {
    const std::string damaged = (folder.root / "damaged.qv5").string();
    kz::test::writeFile(damaged, std::string(1024, 'x'));
    hook.answerFile(damaged);
    open->trigger();
    EXPECT_FALSE(app->document()->reportOpen);
    ASSERT_FALSE(hook.shown().empty());
    for (const auto& w : hook.shown()) EXPECT_NE(w.name, "DRepRead");
}

}  // namespace
