// The report-library dialogs through File > Open of the real frame: the
// library's reports listed by name in any case, one opened, one deleted,
// one copied into another library, with the library engine's texts.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "app/frame_commands.h"
#include "app/kz_app.h"
#include "app/main_frame.h"
#include "app/new_report_chooser.h"
#include "app/recent_files.h"
#include "dialogs/shell/library_list.h"
#include "document/kz_doc.h"
#include "document/repio.h"
#include "document/template_reports.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_sink.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/test_hook.h"
#include "tests/app/app_fixture.h"
#include "tests/support/test_support.h"

namespace {

using kz::ui::TestHook;

// Runs a real application and main frame with no user: each test queues answers for the file
// dialogs, message boxes and dialogs, then triggers a command that uses them up before it returns.
// A dialog's answer is a lambda that runs while that dialog is up, where it selects rows, presses
// buttons and reads widgets, and a press may itself bring up further dialogs that take later
// answers. Answers therefore have to be queued before the command, in the order their windows
// appear. Afterwards the tests compare the document, the windows the hook recorded and the files
// on disk. The fixture gives each test its own folder with a library of three reports.
QDialog* dialogOf(kz::DialogHost& h) { return dynamic_cast<kz::ui::QtDialogHost&>(h).dialog(); }

// Gives the texts of the list in row order, so position in the result is the index to pass to
// setCurrentIndex. A dialog without such a list gives an empty vector, the same as a list with no
// rows.
std::vector<std::string> listed(kz::DialogHost& h) {
    std::vector<std::string> names;
    auto* list = dialogOf(h)->findChild<QListWidget*>("id200");
    for (int i = 0; list && i < list->count(); ++i) names.push_back(list->item(i)->text().toStdString());
    return names;
}

// Qt's click() runs the connected slots before it returns, so any message or dialog the button
// raises has been answered by the next line of the caller. A disabled button ignores the click,
// and a name the dialog does not have is a null dereference, not a test failure.
void press(kz::DialogHost& h, const char* button) { dialogOf(h)->findChild<QPushButton*>(button)->click(); }

// Holds the library on disk and the running application for one test. Members are destroyed in
// reverse order, so the folder and the hook outlive the application.
class LibraryDialogs : public ::testing::Test {
protected:
    // Writes the library with a separate document before the application exists, so the program
    // meets it as a file already on disk. Stops at the first failed step; the pointers may then
    // still be null when TearDown runs.
    void SetUp() override {
        // Three reports saved in an order that is not the listed one.
        kz::CKzDoc maker;
        maker.NewEmptyReport();
        for (const char* name : {"Monthly", "annual", "Budget"})
            ASSERT_EQ(maker.SaveLibraryReport(library, name), kz::Outcome::Done);
        // The local maker dies when SetUp returns, so no document is left active before the
        // application brings its own.
        kz::setActiveDocument(nullptr);
        app = std::make_unique<kz::CKzApp>(kz::ProgramKind{}, folder.binFolder());
        ASSERT_TRUE(app->InitInstance({"/G"}));
        open = app->mainFrame()->commandAction(32001);
        ASSERT_NE(open, nullptr);
    }
    // gtest calls this even after a failed SetUp, hence the test for a null application. Some
    // tests end with a changed report; clearing the flag first leaves nothing to ask about saving
    // while the application shuts down.
    void TearDown() override {
        if (app && app->document()) app->document()->modified = false;
        app.reset();
    }
    kz::test::ProgramFolder folder;
    // Built from folder, so it must stay declared after it.
    std::string library = (folder.root / "reports.qv5").string();
    TestHook hook;
    std::unique_ptr<kz::CKzApp> app;
    QAction* open = nullptr;
};

// Compares the order without regard to case: by plain character codes "annual" would come last,
// after "Budget" and "Monthly", as small letters sort behind capitals.
TEST_F(LibraryDialogs, ListsByNameAndOpensTheChosenReport) {
    std::vector<std::string> names;
    hook.answerFile(library);
    hook.answerDialog([&](kz::DialogHost& h) {
        names = listed(h);
        // Row 1 of annual, Budget, Monthly is Budget, although Budget was saved last; an index
        // taken in saving order would open "annual".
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

// Opens the library once by the file dialog and once by its entry in the recent files. The entry
// must hold the library's path and not the report's name, since choosing it leads back to the
// list, where another report can be taken.
TEST_F(LibraryDialogs, TheLibraryJoinsTheRecentFilesAndListsItsReportsAgain) {
    kz::CMainFrame* frame = app->mainFrame();
    hook.answerFile(library);
    hook.answerDialog([](kz::DialogHost& h) {
        h.setCurrentIndex(200, 0);
        press(h, "id1");
        return kz::kIdDlgOk;
    });
    open->trigger();
    ASSERT_EQ(app->document()->titleName, "annual");
    ASSERT_FALSE(frame->recentFiles()->entries().empty());
    EXPECT_EQ(frame->recentFiles()->entries()[0], library);

    frame->commandAction(30000)->trigger();  // Close
    ASSERT_FALSE(app->document()->reportOpen);
    // Drops the windows recorded so far, so that shown()[0] below is the first one raised by the
    // recent entry. No file answer is queued for it: the path comes from the entry.
    hook.clear();
    hook.answerDialog([](kz::DialogHost& h) {
        h.setCurrentIndex(200, 2);
        press(h, "id1");
        return kz::kIdDlgOk;
    });
    frame->UpdateCommandStates();
    frame->commandAction(kz::cmd::kRecentFirst)->trigger();
    ASSERT_FALSE(hook.shown().empty());
    EXPECT_EQ(hook.shown()[0].name, "DRepRead");
    EXPECT_EQ(app->document()->titleName, "Monthly");
    // Opening a second report from the same library leaves the library at the top of the recent
    // files.
    EXPECT_EQ(frame->recentFiles()->entries()[0], library);
}

// Goes from the new-report chooser through the template button to a library dialog, then checks
// that the result is a new unnamed report with no tie to the template file, even when it is saved.
TEST_F(LibraryDialogs, ANewReportFromATemplateLeavesTheTemplateAsItWas) {
    const auto templates = folder.root / "templates";
    std::filesystem::create_directories(templates);
    const std::string forms = (templates / "forms.qx5").string();
    {
        kz::CKzDoc maker;
        maker.NewEmptyReport();
        maker.RepIO()->summary.title = "Invoice form";
        ASSERT_EQ(maker.SaveLibraryReport(forms, "Invoice"), kz::Outcome::Done);
        // The maker ends with this block, so the application's document is made the active one
        // again before the commands run. The other tests that build a library with a local
        // document do the same.
        kz::setActiveDocument(app->document());
    }
    kz::doc::setTemplateFolder(templates.string());
    // The whole file is kept, not just its entries, so that any write to the template shows up in
    // the comparison at the end.
    const std::string before = kz::test::readFile(forms);
    bool templateOffered = false;
    hook.answerDialog([&](kz::DialogHost& h) {
        auto* button = dialogOf(h)->findChild<QAbstractButton*>("id203");
        // Read before the click, because a disabled button would swallow it and the queued file
        // and library answers would go unused.
        templateOffered = button->isEnabled();
        button->click();
        return 0;
    });
    hook.answerFile(forms);
    hook.answerDialog([](kz::DialogHost& h) {
        press(h, "id1");
        return kz::kIdDlgOk;
    });
    // The template names no master table: one is asked for.
    std::filesystem::copy_file(kz::test::sourceFile("samples/orders.dbf"), folder.root / "orders.dbf");
    hook.answerFile((folder.root / "orders.dbf").string());
    // Comes after the answers are queued, so it must drop the recorded windows but keep the
    // answers: the chooser below still needs all of them. The count of four windows starts from
    // here.
    hook.clear();
    ASSERT_EQ(kz::NewReportFromChooser(*app, false), kz::Outcome::Done);
    app->mainFrame()->ReportChanged();
    EXPECT_TRUE(templateOffered);
    ASSERT_EQ(hook.shown().size(), 4u);  // the chooser, the file, the library, the table
    EXPECT_EQ(hook.shown()[1].caption, "Open Template Library");
    EXPECT_TRUE(hook.shown()[1].text.empty());  // nothing suggested
    kz::CKzDoc* doc = app->document();
    EXPECT_TRUE(doc->reportOpen);
    EXPECT_TRUE(doc->modified);
    // The new report counts as changed and has neither the entry's name nor the template's title,
    // so a later save cannot find its way back to the template by name.
    EXPECT_EQ(doc->titleName, "Untitled");
    EXPECT_TRUE(doc->reportName.empty());
    EXPECT_NE(doc->RepIO()->summary.title, "Invoice form");

    // Save asks for a new file; the template is not written.
    hook.clear();
    // No value stands for a cancelled file dialog. It is the single window expected: the report
    // has no name yet, so Save has to ask for one.
    hook.answerFile(std::nullopt);
    app->mainFrame()->commandAction(30010)->trigger();
    ASSERT_EQ(hook.shown().size(), 1u);
    EXPECT_EQ(hook.shown()[0].name, "FileSave");
    EXPECT_EQ(kz::test::readFile(forms), before);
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
    // Runs while the library dialog is up and takes the message answers in order: No for the first
    // delete, Yes for the second, then OK for the refused copy. The list is read after each delete
    // to show that it follows the answer at once.
    hook.answerDialog([&](kz::DialogHost& h) {
        h.setCurrentIndex(200, 0);  // annual
        press(h, "id203");          // answered No: kept
        afterNo = listed(h);
        press(h, "id203");  // answered Yes: gone
        afterYes = listed(h);
        // Copy Budget: first into its own library (refused, asked again),
        // then into the other under a new name.
        h.setCurrentIndex(200, 0);
        // With annual gone, row 0 is now Budget. This one press uses two file answers, the refusal
        // message and the copy dialog before it returns.
        press(h, "id205");
        return kz::kIdDlgCancel;
    });
    hook.answerMessage(kz::kIdNo);
    hook.answerMessage(kz::kIdYes);
    hook.answerFile(library);
    hook.answerMessage(kz::kIdOk);
    hook.answerFile(other);
    // Answers the copy dialog, which opens while the library dialog is still up. The three fields
    // are read before the name is changed, so they show what was suggested: the report's name, the
    // library it comes from and the one it goes to.
    hook.answerDialog([&](kz::DialogHost& h) {
        copyFields = {h.itemText(200), h.itemText(201), h.itemText(202)};
        dialogOf(h)->findChild<QLineEdit*>("id200")->setText("Budget copy");
        press(h, "id1");
        return 1;
    });
    // What the status bar says while each file dialog of the copy asks.
    struct StatusAtFileDialogs : kz::FileDialogs {
        kz::FileDialogs* inner = nullptr;
        kz::CMainFrame* frame = nullptr;
        std::vector<std::string> statuses;
        // Notes the status text first and passes the request on afterwards, so the text is the one
        // visible while the question is open and the queued answers still apply.
        kz::FileDialogAnswer ask(const kz::FileDialogRequest& request) override {
            statuses.push_back(frame->statusPaneText(0).toStdString());
            return inner ? inner->ask(request) : kz::FileDialogs::ask(request);
        }
    } watch;
    watch.frame = app->mainFrame();
    // The call hands back the handler that was installed, here the one giving the queued answers;
    // it becomes the inner handler.
    watch.inner = kz::setFileDialogs(&watch);
    open->trigger();
    // Puts the earlier handler back before watch, a local object, goes out of scope.
    kz::setFileDialogs(watch.inner);
    // The report copied is named while its destination is asked for, the
    // refused library by its path.
    ASSERT_EQ(watch.statuses.size(), 3u);
    EXPECT_EQ(watch.statuses[1], "Budget");
    EXPECT_EQ(watch.statuses[2], "Library: " + library);

    EXPECT_EQ(afterNo, (std::vector<std::string>{"annual", "Budget", "Monthly"}));
    EXPECT_EQ(afterYes, (std::vector<std::string>{"Budget", "Monthly"}));
    EXPECT_EQ(copyFields, (std::vector<std::string>{"Budget", "reports.qv5", "other.qv5"}));
    std::vector<std::string> texts;
    for (const auto& w : hook.shown()) {
        texts.push_back(w.text);
        if (w.text == "Delete report 'annual'?") {
            EXPECT_EQ(w.caption, "Delete Report");
        }
    }
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Delete report 'annual'?"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "You cannot copy to the current library"), texts.end());

    // Reads the target library again from disk instead of trusting the dialog. "Budget copy" sorts
    // before "Kept", so the new entry is the first of the two.
    kz::shell::LibraryList copied(*app->document());
    std::string error;
    ASSERT_TRUE(copied.Fill(other, &error)) << error;
    ASSERT_EQ(copied.entries().size(), 2u);
    EXPECT_EQ(copied.entries()[0].name, "Budget copy");
    EXPECT_FALSE(copied.entries()[0].saved.empty());
    EXPECT_FALSE(app->document()->reportOpen);  // every dialog was cancelled
}

// Covers two ways for a library to be empty: all of its reports deleted, and a file with no bytes
// at all. Both must open the dialog instead of giving an error, with nothing in it to open, delete
// or copy.
TEST_F(LibraryDialogs, AnEmptyLibraryListsNothingAndOffersNothingToTake) {
    // The library's last report deleted elsewhere; a file of no bytes,
    // which the designer takes as a new library.
    {
        kz::shell::LibraryList list(*app->document());
        std::string error;
        ASSERT_TRUE(list.Fill(library, &error)) << error;
        while (!list.entries().empty()) ASSERT_TRUE(list.Delete(0, &error)) << error;
    }
    const std::string zeroLength = (folder.root / "new.qv5").string();
    kz::test::writeFile(zeroLength, "");
    for (const std::string& path : {library, zeroLength}) {
        // Starts with a text no library holds, so an empty result proves that the dialog came up
        // and its list was read; an unused lambda would leave the text in place.
        std::vector<std::string> names{"not read"};
        std::vector<bool> enabled;
        hook.clear();
        hook.answerFile(path);
        hook.answerDialog([&](kz::DialogHost& h) {
            names = listed(h);
            // In this order: open, delete, copy and Open File. The first three need a selected
            // entry, which an empty list cannot give.
            for (const char* id : {"id1", "id203", "id205", "id202"})
                enabled.push_back(dialogOf(h)->findChild<QPushButton*>(id)->isEnabled());
            return kz::kIdDlgCancel;
        });
        open->trigger();
        EXPECT_TRUE(names.empty()) << path;
        EXPECT_EQ(enabled, (std::vector<bool>{false, false, false, true})) << path;  // only Open File
        EXPECT_FALSE(app->document()->reportOpen) << path;
    }
    // The file is a library now: it lists in another program too.
    kz::shell::LibraryList again(*app->document());
    std::string error;
    EXPECT_TRUE(again.Fill(zeroLength, &error)) << error;
    // An empty file of another name is no library and stays empty.
    const std::string notes = (folder.root / "notes.txt").string();
    kz::test::writeFile(notes, "");
    kz::shell::LibraryList none(*app->document());
    hook.answerMessage(kz::kIdOk);
    EXPECT_FALSE(none.Fill(notes, &error));
    // The refusal must come without a write: a library header put into this file would make it
    // longer than zero bytes.
    EXPECT_EQ(std::filesystem::file_size(notes), 0u);
}

TEST_F(LibraryDialogs, TheSelectedEntrysCommentIsOnTheStatusBar) {
    {
        kz::CKzDoc maker;
        maker.NewEmptyReport();
        maker.RepIO()->summary.comments = "Figures by quarter";
        ASSERT_EQ(maker.SaveLibraryReport(library, "Quarterly"), kz::Outcome::Done);
        kz::setActiveDocument(app->document());
    }
    std::vector<std::string> prompts;
    hook.answerFile(library);
    hook.answerDialog([&](kz::DialogHost& h) {
        // Monthly was saved without a comment, so the prompt falls back to the library's file
        // name. Quarterly has one, and it takes the place of that name. The text is read straight
        // after each selection, so it has to change at once.
        for (int i : {2, 3}) {  // Monthly, Quarterly
            h.setCurrentIndex(200, i);
            prompts.push_back(app->mainFrame()->statusPaneText(0).toStdString());
        }
        return kz::kIdDlgCancel;
    });
    open->trigger();
    EXPECT_EQ(prompts, (std::vector<std::string>{"Library: reports.qv5", "Figures by quarter"}));
}

TEST_F(LibraryDialogs, ALibraryOfThePreviousFormatListsItsDosNamesReadably) {
    // A name written in the DOS character set (0x81: u with diaeresis), in
    // a library whose header says the previous format.
    const std::string old = (folder.root / "old.qv5").string();
    {
        kz::CKzDoc maker;
        maker.NewEmptyReport();
        // The escape ends at 81 because the next letter, l, is not a hexadecimal digit; the stored
        // name is one byte for the second character.
        ASSERT_EQ(maker.SaveLibraryReport(old, "M\x81ller"), kz::Outcome::Done);
        kz::setActiveDocument(app->document());
    }
    std::string bytes = kz::test::readFile(old);
    // Makes sure index 22 exists before the two bytes are overwritten.
    ASSERT_GT(bytes.size(), 22u);
    bytes[21] = 0, bytes[22] = 0;  // the format word
    kz::test::writeFile(old, bytes);

    std::vector<std::string> names;
    hook.answerFile(old);
    hook.answerDialog([&](kz::DialogHost& h) {
        names = listed(h);
        h.setCurrentIndex(200, 0);
        press(h, "id1");
        return kz::kIdDlgOk;
    });
    open->trigger();
    // The listed name is converted for display, from the single byte 0x81 to U+00FC. The stored
    // name keeps the old byte, so opening the row must not search for the converted text.
    EXPECT_EQ(names, (std::vector<std::string>{"M\u00fcller"}));
    EXPECT_TRUE(app->document()->reportOpen);  // the entry is still found by its stored name
}

// Presses Open File three times within one library dialog, with a changed report open. Cancel
// leaves the list alone, No with a library lists that one in the same dialog, and No with a report
// file opens it and ends the dialog.
TEST_F(LibraryDialogs, OpenFileAsksToSaveThenListsAnotherLibraryOrOpensAFile) {
    const std::string other = (folder.root / "other.qv5").string();
    const std::string file = (folder.root / "single.kzd").string();
    {
        kz::CKzDoc maker;
        maker.NewEmptyReport();
        ASSERT_EQ(maker.SaveLibraryReport(other, "Kept"), kz::Outcome::Done);
        kz::setActiveDocument(app->document());
    }
    kz::CKzDoc* doc = app->document();
    // A changed report is open: Budget of the library.
    hook.answerFile(library);
    hook.answerDialog([](kz::DialogHost& h) {
        h.setCurrentIndex(200, 1);
        press(h, "id1");
        return kz::kIdDlgOk;
    });
    open->trigger();
    ASSERT_EQ(doc->titleName, "Budget");
    // The save also renames the open report, so the questions below speak of 'single.kzd' and no
    // longer of Budget.
    ASSERT_EQ(doc->SaveReportFile(file), kz::Outcome::Done);  // the file to pick later
    doc->modified = true;

    std::vector<std::string> afterCancel, afterNo;
    hook.clear();
    hook.answerFile(library);
    hook.answerMessage(kz::kIdNo);  // File > Open's own question: kept unsaved
    hook.answerDialog([&](kz::DialogHost& h) {
        press(h, "id202");  // Cancel to the question: still this library
        afterCancel = listed(h);
        press(h, "id202");  // No: the other library is listed
        afterNo = listed(h);
        press(h, "id202");  // No again, and a report file ends the dialog
        return kz::kIdDlgOk;
    });
    // Message answers for the three presses: Cancel needs no file answer after it, while each No
    // is followed by one.
    hook.answerMessage(kz::kIdCancel);
    hook.answerMessage(kz::kIdNo);
    hook.answerFile(other);
    hook.answerMessage(kz::kIdNo);
    hook.answerFile(file);
    open->trigger();
    EXPECT_EQ(afterCancel, (std::vector<std::string>{"annual", "Budget", "Monthly"}));
    EXPECT_EQ(afterNo, (std::vector<std::string>{"Kept"}));
    int asked = 0;
    for (const auto& w : hook.shown()) asked += w.caption == "Open" && w.text == "Save changes to report 'single.kzd'?";
    // One such question for each press of Open File, also after the list has changed to another
    // library.
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(doc->reportOpen);
    EXPECT_EQ(doc->reportName, file);
    // The open report already had this path as its name, so the cleared flag is what shows that
    // the file was really read again.
    EXPECT_FALSE(doc->modified);
}

// Two deletes in one dialog: the entry of the report that is open, which turns the report into an
// unsaved one, and an entry that has meanwhile vanished from the file, which must give an error
// message.
TEST_F(LibraryDialogs, DeletingTheOpenReportsEntryOrAGoneEntry) {
    kz::CKzDoc* doc = app->document();
    hook.answerFile(library);
    hook.answerDialog([](kz::DialogHost& h) {
        h.setCurrentIndex(200, 2);  // Monthly
        press(h, "id1");
        return kz::kIdDlgOk;
    });
    open->trigger();
    ASSERT_EQ(doc->titleName, "Monthly");
    ASSERT_FALSE(doc->modified);

    std::string goneError;
    hook.clear();
    hook.answerFile(library);
    hook.answerDialog([&](kz::DialogHost& h) {
        h.setCurrentIndex(200, 2);
        press(h, "id203");  // Monthly: the open report has no stored copy now
        // annual deleted by someone else before this dialog deletes it.
        kz::shell::LibraryList elsewhere(*doc);
        std::string error;
        // Deletes annual through a second list on the same file. The dialog's own list was read
        // earlier and still shows it in row 0.
        EXPECT_TRUE(elsewhere.Fill(library, &error) && elsewhere.Delete(0, &error)) << error;
        h.setCurrentIndex(200, 0);
        press(h, "id203");
        return kz::kIdDlgCancel;
    });
    // Yes to deleting Monthly, Yes to deleting annual, then OK to the message that the second
    // delete failed.
    hook.answerMessage(kz::kIdYes);
    hook.answerMessage(kz::kIdYes);
    hook.answerMessage(kz::kIdOk);
    open->trigger();
    EXPECT_TRUE(doc->modified);
    const auto& shown = hook.shown();
    ASSERT_GE(shown.size(), 3u);
    // The hook records the library dialog when it ends, so that is the last window and the error
    // stands just before it.
    const std::string failure = shown[shown.size() - 2].text;  // before the dialog's own end
    EXPECT_EQ(shown[shown.size() - 2].type, kz::kMsgError);
    EXPECT_NE(failure.find("deleting report"), std::string::npos) << failure;
}

TEST_F(LibraryDialogs, SaveAsOffersAFileNameAndKeepsLibrariesWhole) {
    {
        kz::CKzDoc maker;
        maker.NewEmptyReport();
        ASSERT_EQ(maker.SaveLibraryReport(library, "Q1/Q2: sales"), kz::Outcome::Done);
        kz::setActiveDocument(app->document());
    }
    hook.answerFile(library);
    hook.answerDialog([](kz::DialogHost& h) {
        // Capitals and small letters count alike, so the added report comes after annual, Budget
        // and Monthly, as row 3.
        h.setCurrentIndex(200, 3);
        press(h, "id1");
        return kz::kIdDlgOk;
    });
    open->trigger();
    ASSERT_EQ(app->document()->titleName, "Q1/Q2: sales");

    const auto fresh = folder.root / "fresh.qv5";
    hook.clear();
    hook.answerFile(library);  // an existing library: refused
    hook.answerMessage(kz::kIdOk);
    hook.answerFile(fresh.string());  // a new library name: warned, No
    hook.answerMessage(kz::kIdNo);
    hook.answerFile(std::nullopt);
    app->mainFrame()->commandAction(30020)->trigger();
    const auto& shown = hook.shown();
    // In order: file dialog, refusal of the existing library, file dialog, warning about the
    // library extension, and the file dialog that is cancelled.
    ASSERT_EQ(shown.size(), 5u);
    // The colon becomes a blank next to the one already there, so two blanks stand before "sales".
    EXPECT_EQ(shown[0].text, "Q1 Q2  sales");  // '/' and ':' become blanks
    EXPECT_EQ(shown[3].type, kz::kMsgQuestionNo);
    EXPECT_EQ(shown[3].iconType, kz::kMsgWarning);
    EXPECT_NE(shown[3].text.find("Save report using library extension?"), std::string::npos);
    // After No the dialog comes back where the name was chosen, with it.
    EXPECT_EQ(shown[4].kind, kz::ui::ShownWindow::File);
    EXPECT_EQ(shown[4].text, "fresh.qv5");
    std::error_code ec;
    // Compares the folders themselves and not their spelling, so a link in the temporary path does
    // no harm. With the error code a missing folder gives false instead of an exception.
    EXPECT_TRUE(std::filesystem::equivalent(shown[4].folder, folder.root.path(), ec)) << shown[4].folder;
    EXPECT_FALSE(std::filesystem::exists(fresh));
    kz::shell::LibraryList kept(*app->document());
    std::string error;
    ASSERT_TRUE(kept.Fill(library, &error)) << error;
    // The three reports of the fixture and the one added here: the refused save replaced nothing.
    EXPECT_EQ(kept.entries().size(), 4u);
}

// A changed report of a library is saved back into a library before Open
// File lists another one: "DRepSave" asks the entry's name.
TEST_F(LibraryDialogs, AChangedLibraryReportIsSavedUnderTheNameAsked) {
    const std::string other = (folder.root / "other.qv5").string();
    {
        kz::CKzDoc maker;
        maker.NewEmptyReport();
        ASSERT_EQ(maker.SaveLibraryReport(other, "Kept"), kz::Outcome::Done);
        kz::setActiveDocument(app->document());
    }
    kz::CKzDoc* doc = app->document();
    hook.answerFile(library);
    hook.answerDialog([](kz::DialogHost& h) {
        h.setCurrentIndex(200, 1);  // Budget
        press(h, "id1");
        return kz::kIdDlgOk;
    });
    open->trigger();
    ASSERT_EQ(doc->titleName, "Budget");
    doc->modified = true;
    // Kept to show that neither the cancelled save nor the one into the other library touches this
    // file.
    const std::string before = kz::test::readFile(library);

    // Gives the names offered in the drop-down of the name dialog, in order; the text being typed
    // is not among them.
    auto comboNames = [](kz::DialogHost& h) {
        std::vector<std::string> names;
        auto* combo = dialogOf(h)->findChild<QComboBox*>("id200");
        for (int i = 0; combo && i < combo->count(); ++i) names.push_back(combo->itemText(i).toStdString());
        return names;
    };
    std::vector<std::string> offered, otherOffered, shownFields;
    std::string libraryAfterCancel;
    hook.clear();
    hook.answerFile(library);
    hook.answerMessage(kz::kIdNo);  // File > Open's own question
    // Presses Open File twice. The first time the save is cancelled in the name dialog, and the
    // file is read at once, before the second press can change anything. The second time the
    // report is saved, and then Open File's own file dialog is cancelled.
    hook.answerDialog([&](kz::DialogHost& h) {
        press(h, "id202");  // saved first: the name dialog cancelled
        libraryAfterCancel = kz::test::readFile(library);
        press(h, "id202");  // saved first: named, into the other library
        return kz::kIdDlgCancel;
    });
    hook.answerMessage(kz::kIdYes);
    hook.answerDialog([&](kz::DialogHost& h) {
        shownFields = {h.itemText(200), h.itemText(201)};
        offered = comboNames(h);
        return kz::kIdDlgCancel;
    });
    hook.answerMessage(kz::kIdYes);
    // Takes the name dialog through its refusals without closing it: blanks are no name, a
    // cancelled choice of library keeps what was typed, and a chosen library puts the report's own
    // name back and offers that library's names.
    hook.answerDialog([&](kz::DialogHost& h) {
        auto* edit = dialogOf(h)->findChild<QComboBox*>("id200")->lineEdit();
        edit->setText("   ");
        press(h, "id1");  // no name: refused
        edit->setText("Typed first");
        press(h, "id202");  // no other library chosen: the typed name stays
        EXPECT_EQ(h.itemText(200), "Typed first");
        press(h, "id202");
        otherOffered = comboNames(h);
        EXPECT_EQ(h.itemText(201), "other.qv5");
        EXPECT_EQ(h.itemText(200), "Budget");
        // The library holds "Kept"; names that differ in case alone are the same entry, so this
        // asks before overwriting.
        edit->setText("KEPT");
        press(h, "id1");  // the same name in another case: No keeps the dialog
        edit->setText("Budget by region");
        press(h, "id1");
        return kz::kIdDlgOk;
    });
    hook.answerMessage(kz::kIdOk);
    hook.answerFile(std::nullopt);
    hook.answerFile(other);
    hook.answerMessage(kz::kIdNo);
    hook.answerFile(std::nullopt);  // Open File's own dialog, once saved
    open->trigger();

    EXPECT_EQ(shownFields, (std::vector<std::string>{"Budget", "reports.qv5"}));
    EXPECT_EQ(offered, (std::vector<std::string>{"annual", "Budget", "Monthly"}));
    EXPECT_EQ(otherOffered, (std::vector<std::string>{"Kept"}));
    EXPECT_EQ(libraryAfterCancel, before);  // Cancel wrote nothing
    EXPECT_EQ(kz::test::readFile(library), before);
    std::vector<std::string> texts;
    for (const auto& w : hook.shown()) texts.push_back(w.text);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Invalid report name"), texts.end());
    const auto overwrite = std::find_if(hook.shown().begin(), hook.shown().end(),
                                        [](const auto& w) { return w.text == "Overwrite existing 'KEPT' report?"; });
    ASSERT_NE(overwrite, hook.shown().end());
    EXPECT_EQ(overwrite->caption, "Save Report");
    EXPECT_EQ(overwrite->iconType, kz::kMsgWarning);
    EXPECT_EQ(doc->titleName, "Budget by region");
    EXPECT_EQ(doc->reportName, "Budget by region");
    // The document now belongs to the other library, not to the one it was opened from.
    EXPECT_EQ(doc->pathName, std::filesystem::path(other));
    EXPECT_FALSE(doc->modified);
    kz::shell::LibraryList saved(*doc);
    std::string error;
    ASSERT_TRUE(saved.Fill(other, &error)) << error;
    // Kept is still there beside the new entry, as the overwrite was answered with No.
    ASSERT_EQ(saved.entries().size(), 2u);
    EXPECT_EQ(saved.entries()[0].name, "Budget by region");
}

TEST_F(LibraryDialogs, ADamagedLibraryIsRefusedWithTheEnginesText) {
    const std::string damaged = (folder.root / "damaged.qv5").string();
    // Not empty, so it cannot pass for a new library, and with no valid header either.
    kz::test::writeFile(damaged, std::string(1024, 'x'));
    hook.answerFile(damaged);
    open->trigger();
    EXPECT_FALSE(app->document()->reportOpen);
    ASSERT_FALSE(hook.shown().empty());
    for (const auto& w : hook.shown()) EXPECT_NE(w.name, "DRepRead");
    // The opener's message, then the dialog's own word for it.
    const auto& shown = hook.shown();
    ASSERT_GE(shown.size(), 2u);
    // rfind with position 0 matches at the start of the text alone, so this is a test for the
    // prefix.
    EXPECT_EQ(shown[shown.size() - 2].text.rfind("Error opening report", 0), 0u) << shown[shown.size() - 2].text;
    EXPECT_EQ(shown.back().text, "Invalid report library");
}

}  // namespace
