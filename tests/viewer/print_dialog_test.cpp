// The print dialog on Qt's offscreen platform, worked by scripts through
// the test hook: what it offers, what OK, Preview, Cancel and "Clos&e"
// answer and keep, and the entries it refuses.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPageSetupDialog>
#include <QRadioButton>
#include <QTimer>
#include <QLineEdit>
#include <filesystem>

#include "platform/dialogs/help_topics.h"
#include "platform/print/page_setup_properties.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/test_hook.h"
#include "tests/support/test_support.h"
#include "viewer/print_dialog.h"

namespace kz::viewer {
namespace {

// Works the print dialog through scripts and checks what it hands back. A test queues a script on
// the TestHook and calls show(); the script then handles the live widgets and ends by answering a
// button's id. Settings go in through the fixture's PrintChoices and come back in the same object,
// while the modified flag tells whether a setting worth saving has changed and hook.shown()
// records the windows raised. The two printers here are fixed, so the results don't depend on the
// machine's own. Two tests do without the fixture: they check the report's settings words and the
// print system's page set-up.
class Printers : public PrinterCatalog {
public:
    std::vector<PrinterInfo> printers() override {
        return {{"laser", "ipp://laser", "Ready", "Laser 5000", "Room 2", "Shared"},
                {"K&Z PDF Export", "FILE:", "Ready", "PDF", "", ""}};
    }
};

class PrintDialog : public ::testing::Test {
protected:
    // The handler found here is kept in previous_ while Qt's takes its place. Without the restore
    // in TearDown, Qt's handler would stay installed for later tests in the same process.
    void SetUp() override {
        ui::addTemplateFolder((std::filesystem::path(kz::test::sourceFolder()) / "resources" / "ui").string());
        previous_ = setDialogHandler(nullptr);
        ui::installDialogHandler([] { return nullptr; });
        ui::installMessageHandler([] { return nullptr; }, [] { return std::string("T"); });
        // The baseline the tests compare with: the catalogue's first printer and two copies, so a
        // copies value still at 2 shows that an edit was dropped.
        choices.device = "laser";
        choices.copies = 2;
    }
    void TearDown() override { setDialogHandler(previous_); }
    // Passes the fixture's own choices and modified flag and resets neither, so a second show() in
    // one test starts from what the first one left.
    int show(PrintDialogKind kind = PrintDialogKind::Designer) {
        return showPrintDialog(kind, choices, printers, &modified);
    }
    DialogHandler previous_;
    Printers printers;
    PrintChoices choices;
    bool modified = false;
    ui::TestHook hook;
};

// The cast is to a reference, so a host that isn't Qt's throws std::bad_cast here instead of
// giving a null pointer to trip over later.
QWidget* item(DialogHost& h, int id) { return ui::dialogItem(dynamic_cast<ui::QtDialogHost&>(h).dialog(), id); }
bool visible(DialogHost& h) { return dynamic_cast<ui::QtDialogHost&>(h).dialog()->isVisible(); }
// Gives the id back so that a script can end with "return click(...)", pressing the button and
// answering its id in one step. An item that isn't a button is passed over without an error, and
// the checks that follow have to show it.
int click(DialogHost& h, int id) {
    if (auto* b = qobject_cast<QAbstractButton*>(item(h, id))) b->click();
    return id;
}
// Replaces the whole text. setText isn't held back by a validator, so a value such as 65535 gets
// into the field and it is the check behind OK that has to refuse it.
void type(DialogHost& h, int id, const std::string& text) {
    if (auto* e = qobject_cast<QLineEdit*>(item(h, id))) e->setText(QString::fromStdString(text));
}

TEST_F(PrintDialog, OffersTheReportsSettingsAndPrintsOnOk) {
    // A range that starts at 3 can't open as "All", so the Pages button is the one expected below,
    // with both ends filled in.
    choices.firstPage = 3, choices.lastPage = 70000;
    hook.answerDialog([](DialogHost& h) {
        EXPECT_EQ(h.itemText(kPdStatus), "Ready");
        EXPECT_EQ(h.itemText(kPdType), "Laser 5000");
        EXPECT_EQ(h.itemText(kPdWhere), "Room 2");
        EXPECT_TRUE(h.isChecked(kPdRangePages));
        EXPECT_EQ(h.itemText(kPdFromPage), "3");
        EXPECT_EQ(h.itemText(kPdToPage), "65535");  // a larger page is offered as 65535
        EXPECT_EQ(h.itemText(kPdCopies), "2");
        EXPECT_EQ(h.itemText(kIdDlgCancel), "Cancel");
        h.setCurrentIndex(kPdRunKind, 1);
        // Needed for OK to go through: the 65535 on offer is itself refused as an entry, as
        // RefusedEntriesKeepTheDialogOpen shows.
        type(h, kPdToPage, "65534");  // the largest page taken
        return click(h, kIdDlgOk);
    });
    // The new page range and run kind come back in choices, yet modified stays false: on their own
    // they don't count as a change to the report.
    EXPECT_EQ(show(), kPrintDialogPrint);
    EXPECT_EQ(choices.firstPage, 3u);
    EXPECT_EQ(choices.lastPage, 65534u);
    EXPECT_EQ(choices.runKind, 1);
    EXPECT_EQ(hook.shown().back().name, "CommonPrintDlg");
    // Printed on the same printer: nothing to save.
    EXPECT_FALSE(modified);
}

TEST_F(PrintDialog, AllKeepsNoLastPageAndPreviewAnswersThree) {
    choices.firstPage = 1, choices.lastPage = 65535;
    hook.answerDialog([](DialogHost& h) {
        EXPECT_TRUE(h.isChecked(kPdRangeAll));  // 1 to 65535 or more opens as "All"
        // Moves to the second catalogue entry. Its name and its port both have to arrive in
        // choices, and a change of printer is enough to set modified.
        h.setCurrentIndex(kPdPrinterList, 1);
        return click(h, kPdPreview);
    });
    EXPECT_EQ(show(), kPrintDialogPreview);
    EXPECT_EQ(choices.lastPage, kPdNoLastPage);  // not 65535: longer reports are not cut
    EXPECT_EQ(choices.device, "K&Z PDF Export");
    EXPECT_EQ(choices.port, "FILE:");
    EXPECT_TRUE(modified);
}

TEST_F(PrintDialog, CancelKeepsEverythingCloseKeepsTheChanges) {
    hook.answerDialog([](DialogHost& h) { return click(h, kIdDlgCancel); });
    // A copy taken before show(), because the dialog works on choices itself and there would be
    // nothing left to compare with.
    const PrintChoices before = choices;
    EXPECT_EQ(show(), kPrintDialogCancelled);
    EXPECT_EQ(choices.copies, before.copies);
    EXPECT_FALSE(modified);

    // Second round, with changes made before leaving. The button keeps the id kIdDlgCancel and
    // only its caption turns to "Clos&e", so the script presses the same id as before.
    hook.answerDialog([](DialogHost& h) {
        type(h, kPdCopies, "5");
        click(h, kPdCollate);
        EXPECT_EQ(h.itemText(kIdDlgCancel), "Clos&e");
        return click(h, kIdDlgCancel);
    });
    // The answer is the same as for a plain Cancel. A caller can tell the two apart by modified,
    // not by the return value.
    EXPECT_EQ(show(), kPrintDialogCancelled);
    EXPECT_EQ(choices.copies, 5u);
    EXPECT_TRUE(choices.collate);
    EXPECT_TRUE(modified);
}

TEST_F(PrintDialog, RefusedEntriesKeepTheDialogOpen) {
    test::TempDir dir;
    const std::string file = (dir / "out.pdf").string();
    // One script goes through three refusals and a success. A refused OK raises a message box and
    // then returns to the script with the dialog still up, so the next entry can be tried at once.
    hook.answerDialog([file](DialogHost& h) {
        click(h, kPdRangePages);
        type(h, kPdToPage, "65535");
        click(h, kIdDlgOk);
        EXPECT_TRUE(visible(h)) << "page 65535 refused";
        type(h, kPdToPage, "9");
        click(h, kPdPrintToFile);
        type(h, kPdFileName, "");
        click(h, kIdDlgOk);
        EXPECT_TRUE(visible(h)) << "no file name";
        // The name isn't empty this time, so it passes the check before and fails on opening the
        // file, which gives a different message.
        type(h, kPdFileName, "/no/such/folder/x.pdf");
        click(h, kIdDlgOk);
        EXPECT_TRUE(visible(h)) << "file cannot be made";
        type(h, kPdFileName, file);
        return click(h, kIdDlgOk);
    });
    // One answer for each refusal above. They must be queued before show(), since the boxes come
    // up while the script is still running.
    hook.answerMessage(kIdDlgOk);
    hook.answerMessage(kIdDlgOk);
    hook.answerMessage(kIdDlgOk);
    EXPECT_EQ(show(), kPrintDialogPrint);
    // Three message boxes and the dialog make four. The boxes hold places 0 to 2, so the dialog's
    // own entry comes after those it raised.
    ASSERT_EQ(hook.shown().size(), 4u);
    EXPECT_NE(hook.shown()[0].text.find("65534"), std::string::npos) << hook.shown()[0].text;
    EXPECT_EQ(hook.shown()[1].text, "Please enter a print-to-file name");
    EXPECT_EQ(hook.shown()[2].text, "Cannot open file: /no/such/folder/x.pdf");
    EXPECT_TRUE(choices.toFile);
    EXPECT_EQ(choices.fileName, file);
    EXPECT_EQ(choices.lastPage, 9u);
    EXPECT_FALSE(std::filesystem::exists(file));  // proved creatable, not left behind
}

// The PDF printer only writes files: OK without a file named asks for one
// in the box, ticked and enabled, instead of a job that fails.
TEST_F(PrintDialog, ThePdfPrinterAsksForItsFile) {
    test::TempDir dir;
    const std::string file = (dir / "out.pdf").string();
    choices.device = "K&Z PDF Export";
    hook.answerDialog([file](DialogHost& h) {
        // The box starts unticked although this printer writes files; it is the refused OK below
        // that ticks it and enables the name field, so the user can type straight away.
        EXPECT_FALSE(h.isChecked(kPdPrintToFile));
        click(h, kIdDlgOk);
        EXPECT_TRUE(visible(h)) << "no file named";
        EXPECT_TRUE(h.isChecked(kPdPrintToFile));
        EXPECT_TRUE(item(h, kPdFileName)->isEnabled());
        type(h, kPdFileName, file);
        return click(h, kIdDlgOk);
    });
    hook.answerMessage(kIdDlgOk);
    EXPECT_EQ(show(), kPrintDialogPrint);
    // One message box and the dialog that raised it.
    ASSERT_EQ(hook.shown().size(), 2u);
    EXPECT_EQ(hook.shown()[0].text, "Please enter a print-to-file name");
    EXPECT_TRUE(choices.toFile);
    EXPECT_EQ(choices.fileName, file);

    // A file the report names already: OK prints to it, nothing asked.
    choices.toFile = false;
    // choices.fileName still holds the name from the first round; only the tick was taken back.
    // The count goes from 2 to 3, which is this dialog alone, without a message box.
    hook.answerDialog([](DialogHost& h) { return click(h, kIdDlgOk); });
    EXPECT_EQ(show(), kPrintDialogPrint);
    EXPECT_EQ(hook.shown().size(), 3u);
}

TEST_F(PrintDialog, TheViewersDialogHasNoRunKindAndCancelAlwaysCancels) {
    hook.answerDialog([](DialogHost& h) {
        EXPECT_FALSE(h.hasItem(kPdRunKind));
        EXPECT_FALSE(h.hasItem(kPdPreview));
        // The same kind of edit that turns the designer's button into "Clos&e" leaves this one at
        // "Cancel", and the 4 is thrown away: copies is still 2 afterwards.
        type(h, kPdCopies, "4");
        EXPECT_EQ(h.itemText(kIdDlgCancel), "Cancel");
        return click(h, kIdDlgCancel);
    });
    EXPECT_EQ(show(PrintDialogKind::Viewer), kPrintDialogCancelled);
    EXPECT_EQ(choices.copies, 2u);
    EXPECT_EQ(hook.shown().back().name, "RuntimePrintDlg");
}

// Properties edits the chosen printer's paper, orientation and source (a
// change like any other); Help opens the dialog's topic and leaves it open.
TEST_F(PrintDialog, PropertiesAndHelp) {
    // Stands in for the printer's own properties window. It notes which printer it was asked about
    // and either declines, leaving c alone, or gives paper code 9, landscape and source 2, the
    // values checked at the end.
    struct Properties : printers::PrinterProperties {
        std::vector<std::string> asked;
        bool accept = true;
        bool edit(const std::string& printer, printers::PageChoice& c) override {
            asked.push_back(printer);
            if (!accept) return false;
            c = {9, true, 2};
            return true;
        }
    } properties;
    struct Topics : HelpTopics {
        std::vector<int> shown;
        void showTopic(int context) override { shown.push_back(context); }
    } topics;
    // The dialog reaches the help topics through this registered pointer, which points to a local
    // object. It has to be cleared before the test returns.
    setHelpTopics(&topics);
    properties.accept = false;
    hook.answerDialog([](DialogHost& h) {
        click(h, kPdProperties);  // declined: nothing changes
        EXPECT_EQ(h.itemText(kIdDlgCancel), "Cancel");
        click(h, kPdHelp);
        EXPECT_TRUE(visible(h));
        return click(h, kIdDlgCancel);
    });
    // Called directly because show() has no way to pass the properties object.
    EXPECT_EQ(showPrintDialog(PrintDialogKind::Designer, choices, printers, &modified, properties),
              kPrintDialogCancelled);
    EXPECT_FALSE(choices.landscape);
    EXPECT_FALSE(modified);
    EXPECT_EQ(topics.shown, std::vector<int>{kPrintDialogHelpContext});

    properties.accept = true;
    hook.answerDialog([](DialogHost& h) {
        // Picks the second printer before Properties is pressed, so the name asked for must come
        // from the list's current row and not from the choices the dialog opened with.
        h.setCurrentIndex(kPdPrinterList, 1);
        click(h, kPdProperties);
        EXPECT_EQ(h.itemText(kIdDlgCancel), "Clos&e");
        return click(h, kIdDlgCancel);
    });
    EXPECT_EQ(showPrintDialog(PrintDialogKind::Designer, choices, printers, &modified, properties),
              kPrintDialogCancelled);
    // The list covers both rounds: "laser" from the declined one, the PDF printer from the
    // accepted one.
    EXPECT_EQ(properties.asked, (std::vector<std::string>{"laser", "K&Z PDF Export"}));
    EXPECT_EQ(choices.paperCode, 9);
    EXPECT_TRUE(choices.landscape);
    EXPECT_EQ(choices.paperSource, 2);
    EXPECT_TRUE(modified);
    // The checks above are EXPECTs, which carry on after a failure, so this line is still reached.
    // An ASSERT among them would return early and leave the pointer to a dead object.
    setHelpTopics(nullptr);
}

// The report keeps what the dialog chose in its settings words: copies,
// collation, destination, orientation and the paper's size.
TEST(PrintChoicesOfTheReport, StoredInTheSettingsWordsAndReadBack) {
    doc::ReportContent content;
    ReportSettings words;
    // Sizes are in tenths of a millimetre: 2159 by 2794 is 215.9 by 279.4 mm, or 8.5 by 11 inches.
    // The paper code is worked out from these two words.
    words[kRsPageWidth] = 2159;
    words[kRsPageLength] = 2794;
    PrintChoices c = printChoicesOf(content, words);
    EXPECT_EQ(c.paperCode, 1);  // Letter
    EXPECT_FALSE(c.collate);
    c.device = "laser";
    c.copies = 3;
    c.collate = true;
    c.landscape = true;
    c.paperCode = 9;
    c.toFile = true;
    c.fileName = "/tmp/x.pdf";
    storePrintChoices(c, content, words);
    EXPECT_EQ(words[kRsReportCopies], 3);
    EXPECT_EQ(words[kRsCollateCopies], 1);
    // Printing to a file is stored as output kind 2, and reading it back has to give the file name
    // again.
    EXPECT_EQ(words[kRsOutputKind], 2);
    EXPECT_EQ(words[kRsLandscape], 1);
    EXPECT_EQ(words[kRsPageWidth], 2100);  // A4, kept portrait
    EXPECT_EQ(words[kRsPageLength], 2970);
    const PrintChoices back = printChoicesOf(content, words);
    EXPECT_EQ(back.device, "laser");
    EXPECT_EQ(back.copies, 3u);
    EXPECT_TRUE(back.collate);
    EXPECT_TRUE(back.landscape);
    EXPECT_EQ(back.paperCode, 9);
    EXPECT_EQ(back.fileName, "/tmp/x.pdf");
    c.paperCode = 0;  // no known paper: the report's own size stays
    storePrintChoices(c, content, words);
    EXPECT_EQ(words[kRsPageWidth], 2100);
}

// The print system's page set-up over the PDF pseudo-printer: the paper
// and orientation offered are the report's, and what the user turns comes
// back as a Windows paper code and orientation.
TEST(PageSetupProperties, OffersTheChoiceAndGivesBackWhatWasChosen) {
    // Paper code 9 (A4), portrait, source 1. Starting in portrait makes the landscape result below
    // the user's doing.
    printers::PageChoice choice{9, false, 1};
    bool offeredA4 = false;
    // Queued before edit(), which blocks in the dialog's own event loop; the timer fires inside
    // that loop, when the dialog is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPageSetupDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        offeredA4 = dialog->printer()->pageLayout().pageSize().windowsId() == 9;
        // Found by the object name inside Qt's own dialog. If no button has that name nothing is
        // clicked, and the landscape check below fails.
        if (auto* landscape = dialog->findChild<QRadioButton*>("landscape")) landscape->click();
        dialog->accept();
    });
    print::PageSetupProperties properties;
    ASSERT_TRUE(properties.edit("K&Z PDF Export", choice));
    EXPECT_TRUE(offeredA4);
    EXPECT_EQ(choice.paperCode, 9);
    EXPECT_TRUE(choice.landscape);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The two conversions without a dialog: code 5 (Legal) and landscape are set on a PDF printer
    // and must read back unchanged.
    print::applyPageChoice({5, true, 1}, printer);
    const printers::PageChoice legal = print::pageChoiceOf(printer);
    EXPECT_EQ(legal.paperCode, 5);
    EXPECT_TRUE(legal.landscape);
}

TEST_F(PrintDialog, NoPrinterToOfferIsAnError) {
    // The base catalogue itself, used as one with no printers to list.
    PrinterCatalog none;
    hook.answerMessage(kIdDlgOk);
    EXPECT_EQ(showPrintDialog(PrintDialogKind::Designer, choices, none, &modified), kPrintDialogCancelled);
    // The error box is the single window raised: the print dialog never opens.
    ASSERT_EQ(hook.shown().size(), 1u);
    EXPECT_EQ(hook.shown()[0].text, "Error retrieving printer information");
}

}  // namespace
}  // namespace kz::viewer
