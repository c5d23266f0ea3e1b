// File > Export of the designer with real widgets: the sample report
// exported to each built-in type through the type list and the type's
// option dialog equals the unattended export of the same report; Cancel
// leaves the report file byte for byte as it was; a mailed export reaches
// a loopback SMTP server, and an HTML export opens in the browser.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <cstdlib>
#include <functional>

#include "app/designer_export.h"
#include "app/kz_app.h"
#include "app/main_frame.h"
#include "document/kz_doc.h"
#include "document/report_codec.h"
#include "export/export_run.h"
#include "export/kz_export.h"
#include "export/library_export_host.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/template_sheet.h"
#include "tests/dialogs/dialogs_test_support.h"
#include "platform/ui/test_hook.h"
#include "services/settings_file.h"
#include "tests/app/app_fixture.h"
#include "tests/support/smtp_sink.h"
#include "xbase/xbase_tables.h"

namespace {

using kz::ui::dialogItem;

template <class T>
T* item(QDialog* d, int id) {
    return qobject_cast<T*>(dialogItem(d, id));
}

void click(QDialog* d, int id) { QTest::mouseClick(item<QPushButton>(d, id), Qt::LeftButton); }
// A check box or radio button is clicked on its box, at its left.
void tick(QWidget* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); }

// The dialog a scripted answer is given.
QDialog* dialogOf(kz::DialogHost& h) { return dynamic_cast<kz::ui::QtDialogHost&>(h).dialog(); }

// Picks a line of the type list with the keyboard's type-ahead and the
// mouse.
void pickType(QDialog* d, const char* line) {
    auto* list = item<QListWidget>(d, 1003);
    const auto found = list->findItems(line, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << line;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.front()).center());
}

// The type's option dialog answered: the target typed over its file name,
// then Export.
void exportTo(kz::DialogHost& h, const std::string& target) {
    QDialog* o = dialogOf(h);
    auto* name = item<QLineEdit>(o, 1000);
    name->clear();
    QTest::keyClicks(name, QString::fromStdString(target));
    click(o, 1001);
}

std::string program(const char* name) { return (kz::test::buildDir() / "bin" / name).string(); }

class DesignerExport : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* d : {"kztxtx", "kzdbfx", "kzwksx", "kzcsvx", "kzrtfx", "kzhtml", "kzviewx"})
            folder.install(kz::test::moduleDir() / (std::string(d) + ".so"), std::string(d) + ".so");
        for (const char* f : {"orders.dbf", "orders.spt"})
            std::filesystem::copy_file(kz::test::sourceDir() / "samples" / f, folder.root / f);
        report = folder.root / "orders.kzd";
        ASSERT_EQ(std::system(("'" + program("kzsample") + "' '" + (folder.root / "orders.spt").string() + "' '" +
                               report.string() + "' > /dev/null")
                                  .c_str()),
                  0);
        app = std::make_unique<kz::CKzApp>(kz::ProgramKind{}, folder.binFolder());
        ASSERT_TRUE(app->InitInstance({report.string()}));
        frame = app->mainFrame();
        frame->ShowDesignView();
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        doc = app->document();
    }
    void TearDown() override {
        if (doc) doc->modified = false;
        app.reset();
    }

    // The same report exported with no dialog, as the viewers do.
    std::string unattended(int type, const std::string& name) {
        kz::CKzExport& x = *doc->Export();
        const std::string kept = x.OutputFileName();
        x.exportType = static_cast<std::uint8_t>(type);
        x.SetOutputFileName(name);
        kz::LibraryExportHost host(*doc, app->settings().libraries(), false);
        EXPECT_EQ(kz::DoExport(x, host, 0, 1), 1) << type;
        x.SetOutputFileName(kept);
        return kz::test::readFile(name);
    }

    // The report's records as a save writes them, less the header: it keeps
    // the time of the save, so two saves a second apart differ there.
    // File > Export with the type's line picked and Edit clicked, act
    // answering the type's sheet (by its object name); Escape closes the
    // list when the sheet left it open.
    void exportThroughSheet(const char* line, const char* sheet, const std::function<void(QDialog*)>& act) {
        hook.answerDialog([&](kz::DialogHost& h) {
            pickType(dialogOf(h), line);
            kz::fields::test::whenModal(sheet, act);
            click(dialogOf(h), 1);
            if (dialogOf(h)->isVisible()) QTest::keyClick(dialogOf(h), Qt::Key_Escape);
            return kz::kIdDlgCancel;
        });
        frame->commandAction(30060)->trigger();
    }

    std::vector<std::uint8_t> saved() {
        EXPECT_EQ(doc->SaveReportFile(folder.root / "saved.kzd"), kz::Outcome::Done);
        kz::doc::ReportContent c = doc->content;
        c.header = {};
        return kz::doc::encodeReport(c, kz::doc::Encoding::Storage, nullptr);
    }

    kz::test::ProgramFolder folder;
    kz::ui::TestHook hook;
    std::filesystem::path report;
    std::unique_ptr<kz::CKzApp> app;
    kz::CMainFrame* frame = nullptr;
    kz::CKzDoc* doc = nullptr;
};

TEST_F(DesignerExport, EachTypeThroughItsDialogEqualsTheUnattendedExport) {
    struct Case {
        const char* line;
        const char* dialog;
        int type;
        const char* file;
    } cases[] = {
        {"Text", "IDD_TEXT_EXPORT", 0, "out.txt"},           {"Xbase", "IDD_XBASE_EXPORT", 1, "out.dbf"},
        {"Worksheet", "IDD_WORKSHEET_EXPORT", 2, "out.xls"}, {"Rich Text Format (RTF)", "IDD_RTF_EXPORT", 5, "out.rtf"},
        {"Text Data File", "IDD_CSV_EXPORT", 6, "out.csv"},  {"Word Merge File", "IDD_CSV_EXPORT", 7, "merge.csv"},
    };
    for (const auto& c : cases) {
        const std::string target = (folder.root / c.file).string();
        bool shown = false;
        hook.answerDialog([&](kz::DialogHost& h) {
            pickType(dialogOf(h), c.line);
            click(dialogOf(h), 1);
            return kz::kIdDlgCancel;
        });
        hook.answerDialog([&](kz::DialogHost& h) {
            shown = dialogOf(h)->objectName() == c.dialog;
            if (c.type == 0) {
                // The box stays hidden: the report keeps the margin setting it has.
                auto* margins = item<QWidget>(dialogOf(h), 1023);
                EXPECT_FALSE(margins->isVisible());
                EXPECT_FALSE(margins->isEnabled());
            }
            exportTo(h, target);
            return kz::kIdDlgCancel;
        });
        frame->commandAction(30060)->trigger();
        EXPECT_TRUE(shown) << c.line;
        ASSERT_TRUE(std::filesystem::exists(target)) << c.line;
        EXPECT_EQ(doc->Export()->exportType, c.type);
        const std::string viaDialog = kz::test::readFile(target);
        const std::string plain = unattended(c.type, (folder.root / ("plain-" + std::string(c.file))).string());
        if (c.type == 2) {
            // The worksheet's document summary carries the time it was made.
            EXPECT_EQ(viaDialog.size(), plain.size()) << c.line;
        } else {
            EXPECT_TRUE(viaDialog == plain) << c.line;
        }
    }
}

// Every type exported to a file in a folder with a dot in its name gets
// its default extension; "No" to the overwrite question then ends the
// export quietly, the file as it was.
TEST_F(DesignerExport, ADotOfAFolderIsNoExtensionAndNoEndsQuietly) {
    std::filesystem::create_directory(folder.root / "my.dir");
    const std::string target = (folder.root / "my.dir" / "out").string();
    const struct {
        const char* line;
        const char* extension;
    } cases[] = {{"Text", "TXT"},           {"Xbase", "DBF"},
                 {"Worksheet", "XLS"},      {"Rich Text Format (RTF)", "RTF"},
                 {"Text Data File", "CSV"}, {"Word Merge File", "CSV"}};
    const auto exportAs = [&](const char* line, bool answerNo) {
        hook.answerDialog([&](kz::DialogHost& h) {
            pickType(dialogOf(h), line);
            click(dialogOf(h), 1);
            return kz::kIdDlgCancel;
        });
        hook.answerDialog([&](kz::DialogHost& h) {
            exportTo(h, target);
            return kz::kIdDlgCancel;
        });
        if (answerNo) hook.answerMessage(kz::kIdNo);
        frame->commandAction(30060)->trigger();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::filesystem::path made = folder.root / "my.dir" / (std::string("out.") + c.extension);
        std::filesystem::remove(made);
        hook.clear();
        exportAs(c.line, false);
        EXPECT_TRUE(std::filesystem::exists(made)) << made;
        EXPECT_FALSE(std::filesystem::exists(target));
        EXPECT_TRUE(hook.shown().empty() || hook.shown().back().kind != kz::ui::ShownWindow::Message)
            << hook.shown().back().text;

        kz::test::writeFile(made, "old contents");
        hook.clear();
        exportAs(c.line, true);
        EXPECT_EQ(kz::test::readFile(made), "old contents");
        ASSERT_FALSE(hook.shown().empty());
        EXPECT_EQ(hook.shown().back().text.find("Overwrite file "), 0u) << hook.shown().back().text;
    }
}

// Export with no file name says that none was given, and the dialog stays
// open for one.
TEST_F(DesignerExport, AMissingFileNameIsNamed) {
    std::string said;
    hook.answerDialog([&](kz::DialogHost& h) {
        pickType(dialogOf(h), "Text Data File");
        click(dialogOf(h), 1);
        // Back in the list after Cancel: Escape closes it.
        if (dialogOf(h)->isVisible()) QTest::keyClick(dialogOf(h), Qt::Key_Escape);
        return kz::kIdDlgCancel;
    });
    hook.answerDialog([&](kz::DialogHost& h) {
        QDialog* o = dialogOf(h);
        item<QLineEdit>(o, 1000)->clear();
        hook.answerMessage(kz::kIdDlgOk);
        click(o, 1001);
        said = hook.shown().empty() ? std::string() : hook.shown().back().text;
        EXPECT_TRUE(o->isVisible());
        return kz::kIdDlgCancel;
    });
    frame->commandAction(30060)->trigger();
    EXPECT_EQ(said, "Cannot open file: (no file name)");
}

TEST_F(DesignerExport, CancelLeavesTheReportByteIdentical) {
    const std::vector<std::uint8_t> before = saved();
    ASSERT_FALSE(before.empty());
    const std::string target = (folder.root / "never.dbf").string();
    hook.answerDialog([&](kz::DialogHost& h) {
        pickType(dialogOf(h), "Text Data File");
        QTest::keyClick(item<QListWidget>(dialogOf(h), 1003), Qt::Key_Return);
        // Back in the list after Cancel: Escape closes it.
        QTest::keyClick(dialogOf(h), Qt::Key_Escape);
        return kz::kIdDlgCancel;
    });
    hook.answerDialog([&](kz::DialogHost& h) {
        QDialog* o = dialogOf(h);
        QTest::keyClicks(item<QLineEdit>(o, 1000), QString::fromStdString(target));
        tick(item<QWidget>(o, 215));
        EXPECT_TRUE(item<QAbstractButton>(o, 215)->isChecked());
        item<QListWidget>(o, 210)->setCurrentRow(0);
        QTest::keyClick(o, Qt::Key_Escape);
        return kz::kIdDlgCancel;
    });
    frame->commandAction(30060)->trigger();
    EXPECT_FALSE(std::filesystem::exists(target));
    // The type the user picked stays chosen; the report's file is otherwise
    // the same.
    doc->Export()->exportType = 0;
    EXPECT_TRUE(saved() == before);
}

TEST_F(DesignerExport, AMailedExportReachesTheServer) {
    kz::test::SmtpSink sink;
    const kz::SettingsFile ini(app->settings().libraries().settingsFile());
    ini.writeString("Mail", "SmtpServer", sink.url());
    ini.writeString("Mail", "From", "kz@example.com");
    kz::doc::MailOptions& mail = doc->Content().mail;
    mail.sendAuto = 1;
    mail.recipients = "ann@example.com, bob@example.com";
    mail.subject = "Orders";
    const std::string target = (folder.root / "mailed.txt").string();
    const auto exportWithMail = [&](bool checkControls) {
        hook.answerDialog([&, checkControls](kz::DialogHost& h) {
            QDialog* d = dialogOf(h);
            pickType(d, "Text");
            auto* send = item<QAbstractButton>(d, 1006);
            if (checkControls) {
                EXPECT_TRUE(send->isVisible());
                EXPECT_FALSE(item<QWidget>(d, 1028)->isEnabled());
            }
            tick(send);
            if (checkControls) {
                EXPECT_TRUE(item<QWidget>(d, 1028)->isEnabled());
            }
            click(d, 1);
            return kz::kIdDlgCancel;
        });
        hook.answerDialog([&](kz::DialogHost& h) {
            exportTo(h, target);
            return kz::kIdDlgCancel;
        });
    };
    exportWithMail(true);
    frame->commandAction(30060)->trigger();
    const auto mails = sink.received();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].to, (std::vector<std::string>{"<ann@example.com>", "<bob@example.com>"}));
    EXPECT_NE(mails[0].text.find("Subject: Orders\r\n"), std::string::npos);
    EXPECT_NE(mails[0].text.find("filename=\"mailed.txt\""), std::string::npos);

    // A refused address sends nothing and says why.
    mail.recipients = "ann@example.com\r\nBcc: eve@example.com";
    exportWithMail(false);
    hook.answerMessage(kz::kIdYes);  // overwrite the file
    frame->commandAction(30060)->trigger();
    EXPECT_EQ(sink.received().size(), 1u);
    ASSERT_FALSE(hook.shown().empty());
    EXPECT_EQ(hook.shown().back().text.find("Failed to send mail message."), 0u);
}

// An export shows the "Printing" dialog while it runs, and Cancel there
// stops it: the file already at the target stays whole, nothing is left
// beside it, and the mail the export was to send is not sent.
TEST_F(DesignerExport, CancelInThePrintingDialogStopsTheExportAndMailsNothing) {
    kz::test::SmtpSink sink;
    const kz::SettingsFile ini(app->settings().libraries().settingsFile());
    ini.writeString("Mail", "SmtpServer", sink.url());
    ini.writeString("Mail", "From", "kz@example.com");
    kz::doc::MailOptions& mail = doc->Content().mail;
    mail.sendAuto = 1;
    mail.recipients = "ann@example.com";
    const std::filesystem::path target = folder.root / "cancelled.txt";
    kz::test::writeFile(target, "old contents");
    hook.answerDialog([&](kz::DialogHost& h) {
        pickType(dialogOf(h), "Text");
        tick(item<QAbstractButton>(dialogOf(h), 1006));
        click(dialogOf(h), 1);
        return kz::kIdDlgCancel;
    });
    hook.answerDialog([&](kz::DialogHost& h) {
        exportTo(h, target.string());
        return kz::kIdDlgCancel;
    });
    hook.answerMessage(kz::kIdYes);  // overwrite the file
    // The dialog is looked for whenever the run lets events through.
    bool over = false;
    std::string caption, heading, destination;
    std::function<void()> watch = [&] {
        if (over) return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<QDialog*>(w);
            auto* label = d && d->isVisible() ? item<QLabel>(d, 206) : nullptr;
            if (!label || label->text() != "Now Exporting") continue;
            caption = d->windowTitle().toStdString();
            heading = label->text().toStdString();
            destination = item<QLabel>(d, 201)->text().toStdString();
            click(d, kz::kIdDlgCancel);
            return;
        }
        QTimer::singleShot(0, watch);
    };
    QTimer::singleShot(0, watch);
    frame->commandAction(30060)->trigger();
    over = true;
    EXPECT_EQ(caption, "Export");
    EXPECT_EQ(heading, "Now Exporting");
    EXPECT_EQ(destination, target.string());
    EXPECT_TRUE(sink.received().empty());
    EXPECT_EQ(kz::test::readFile(target), "old contents");
    for (const auto& e : std::filesystem::directory_iterator(folder.root.path()))
        EXPECT_EQ(e.path().filename().string().find(".cancelled"), std::string::npos) << e.path();
    // A cancel is the user's own doing: no error box says it.
    for (const auto& shown : hook.shown()) EXPECT_EQ(shown.text.find("Error"), std::string::npos) << shown.text;
}

// Mail Options set for a burst report through the dialogs: the Send To
// list prompts its field in the status bar when it gets the focus, and the
// export mails one part per city. The sample's cities are no addresses, so
// every part is refused and one message says so; the last part stays.
TEST_F(DesignerExport, ABurstReportSetInMailOptionsIsMailedInParts) {
    kz::test::SmtpSink sink;
    const kz::SettingsFile ini(app->settings().libraries().settingsFile());
    ini.writeString("Mail", "SmtpServer", sink.url());
    doc->groups[0].flags1 |= 0x02;  // each city starts a new page: a burst level
    const std::string target = (folder.root / "parts.txt").string();
    std::vector<QString> prompts;
    hook.answerDialog([&](kz::DialogHost& h) {
        QDialog* d = dialogOf(h);
        pickType(d, "Text");
        tick(item<QAbstractButton>(d, 1006));
        click(d, 1028);
        click(d, 1);
        return kz::kIdDlgCancel;
    });
    hook.answerDialog([&](kz::DialogHost& h) {
        QDialog* o = dialogOf(h);
        tick(item<QWidget>(o, 1031));
        auto* level = item<QComboBox>(o, 1034);
        EXPECT_EQ(level->count(), 1);
        level->setCurrentIndex(0);
        auto* sendTo = item<QComboBox>(o, 1033);
        QApplication::setActiveWindow(o);
        sendTo->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        prompts.push_back(frame->statusPaneText(0));
        const int city = sendTo->findText("CITY", Qt::MatchContains);
        EXPECT_GE(city, 0);
        sendTo->setCurrentIndex(city);
        click(o, 1);
        return kz::kIdDlgCancel;
    });
    hook.answerDialog([&](kz::DialogHost& h) {
        exportTo(h, target);
        return kz::kIdDlgCancel;
    });
    kz::designerExportReport(*doc, app->settings(),
                             [&](const std::string& text) { frame->SetStatusText(QString::fromStdString(text)); });
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_TRUE(prompts[0].contains("CUSTOMER")) << prompts[0].toStdString();
    EXPECT_EQ(doc->Content().mail.sendBurst, 1);
    EXPECT_TRUE(sink.received().empty());
    ASSERT_FALSE(hook.shown().empty());
    const std::string said = hook.shown().back().text;
    EXPECT_EQ(said.find("Failed to send mail message."), 0u) << said;
    for (const char* part : {"Part 1 (Ashby): not a valid address", "Part 4 (Portsmouth): not a valid address"})
        EXPECT_NE(said.find(part), std::string::npos) << said;
    const std::string last = kz::test::readFile(target);
    EXPECT_NE(last.find("Portside Marine"), std::string::npos) << last;
    EXPECT_EQ(last.find("Ashby"), std::string::npos) << last;
}

// An export library picked in the type list has the designer export the
// fields it chose, AMOUNT then CITY, to its table: one record of those two
// fields per order; the report is the same afterwards.
TEST_F(DesignerExport, AnExportLibraryHasTheDesignerExportItsChosenFields) {
    folder.install(kz::test::testModule("kzexptest"), "kzexptest.so");
    const kz::SettingsFile ini(app->settings().libraries().settingsFile());
    ini.writeString("Export", "Export1", "RunDbase,kzexptest.so");
    const std::string target = (folder.root / "chosen.dbf").string();
    ::setenv("KZEXPTEST_OUTPUT", target.c_str(), 1);
    const std::vector<std::uint8_t> before = saved();
    const std::uint8_t type = doc->Export()->exportType;
    hook.answerDialog([&](kz::DialogHost& h) {
        pickType(dialogOf(h), "RunDbase");  // listed by its name alone
        click(dialogOf(h), 1);              // Edit: the library's own dialog
        return kz::kIdDlgCancel;
    });
    frame->commandAction(30060)->trigger();
    ::unsetenv("KZEXPTEST_OUTPUT");
    EXPECT_EQ(kz::test::readFile(target + ".rc"), "0");
    kz::CKzComposite back;
    kz::XbaseTables::attach(back);
    int slot = -1;
    std::string path = target;
    ASSERT_EQ(back.source().openTable(path, slot, true, nullptr), kz::EngineError::Ok);
    EXPECT_GT(back.Slot(slot)->recordCount, 0u);
    std::vector<std::string> names;
    for (const auto& f : back.fields) names.push_back(f->name);
    EXPECT_EQ(names, (std::vector<std::string>{"AMOUNT", "CITY"}));
    // The entry stays the chosen type; the report is otherwise as it was.
    doc->Export()->exportType = type;
    EXPECT_TRUE(saved() == before);
}

TEST_F(DesignerExport, AnHtmlExportOpensInTheBrowser) {
    // A browser of Qt's own stands in for the desktop's: it keeps the
    // address it was asked to show.
    QTextBrowser browser;
    QDesktopServices::setUrlHandler("file", &browser, "setSource");
    kz::CKzExport& x = *doc->Export();
    x.exportType = 8;
    x.htmlOptions.exportFile = (folder.root / "page.htm").string();
    x.htmlOptions.openInBrowser = 1;
    EXPECT_TRUE(kz::runDesignerExport(*doc, app->settings()));
    EXPECT_EQ(browser.source(), QUrl::fromLocalFile(QString::fromStdString(x.htmlOptions.exportFile)));
    QTextBrowser second;
    QDesktopServices::setUrlHandler("file", &second, "setSource");
    x.htmlOptions.openInBrowser = 0;
    hook.answerMessage(kz::kIdYes);  // overwrite the page
    EXPECT_TRUE(kz::runDesignerExport(*doc, app->settings()));
    EXPECT_TRUE(second.source().isEmpty());
    QDesktopServices::unsetUrlHandler("file");
}

// The HTML sheet opened by Edit on its line: the name typed, a border set
// on its page, Export; the page equals the unattended export of the same
// options. Escape in the sheet after changes leaves the report's file as
// it was.
TEST_F(DesignerExport, TheHtmlSheetExportsAsTheUnattendedRunAndCancelKeepsTheReport) {
    const std::vector<std::uint8_t> before = saved();
    const std::string target = (folder.root / "sheet.htm").string();
    exportThroughSheet("HTML", "HtmlExportSheet", [&](QDialog* d) {
        auto* name = item<QLineEdit>(d, 1145);
        name->selectAll();
        QTest::keyClicks(name, "x");
        d->findChild<QTabWidget*>()->setCurrentIndex(2);
        tick(item<QWidget>(d, 204));
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_FALSE(std::filesystem::exists(folder.root / "x"));
    doc->Export()->exportType = 0;
    EXPECT_TRUE(saved() == before);

    exportThroughSheet("HTML", "HtmlExportSheet", [&](QDialog* d) {
        auto* name = item<QLineEdit>(d, 1145);
        name->selectAll();
        QTest::keyClicks(name, QString::fromStdString(target));
        d->findChild<QTabWidget*>()->setCurrentIndex(2);
        tick(item<QWidget>(d, 204));
        auto* width = item<QSpinBox>(d, 205);
        width->selectAll();
        QTest::keyClicks(width, "3");
        click(d, 1);
    });
    ASSERT_TRUE(std::filesystem::exists(target));
    const kz::HtmlExportOptions& o = doc->Export()->htmlOptions;
    EXPECT_EQ(o.exportFile, target);
    EXPECT_EQ(o.block.borderWidth, 3);
    EXPECT_TRUE(doc->modified);
    const std::string viaSheet = kz::test::readFile(target);
    EXPECT_NE(viaSheet.find("border=\"3\""), std::string::npos);
    std::filesystem::remove(target);
    EXPECT_EQ(viaSheet, unattended(8, target));
}

// The viewer-file sheet: Export on its Input File page writes the viewer
// file, as the unattended export of the report does, and the sheet stays
// open for another until OK.
TEST_F(DesignerExport, TheViewerSheetExportsFromItsInputFilePage) {
    const std::string target = (folder.root / "sheet.pdi").string();
    // Escape after typing a name and opening Object Tag keeps the report.
    const std::vector<std::uint8_t> before = saved();
    exportThroughSheet("ActiveX Viewer File", "ViewerExportSheet", [&](QDialog* d) {
        QTest::keyClicks(item<QLineEdit>(d, 1000), "x");
        d->findChild<QTabWidget*>()->setCurrentIndex(1);
        QTest::keyClick(d, Qt::Key_Escape);
    });
    doc->Export()->exportType = 0;
    EXPECT_TRUE(saved() == before);

    int exportsSeen = 0;
    exportThroughSheet("ActiveX Viewer File", "ViewerExportSheet", [&](QDialog* d) {
        auto* name = item<QLineEdit>(d, 1000);
        name->selectAll();
        QTest::keyClicks(name, QString::fromStdString(target));
        click(d, 1019);
        if (std::filesystem::exists(target)) ++exportsSeen;
        EXPECT_TRUE(d->isVisible());
        click(d, 1);
    });
    EXPECT_EQ(exportsSeen, 1);
    EXPECT_EQ(doc->Paths().get(kz::kPathViewerFileExport), target);
    const std::string viaSheet = kz::test::readFile(target);
    EXPECT_EQ(viaSheet.size(), unattended(9, (folder.root / "plain.pdi").string()).size());
}

// Typing in the viewer-file sheet's edits enables Apply, as a click does;
// Apply takes the page and is disabled again.
TEST_F(DesignerExport, TypingInTheViewerSheetEnablesApply) {
    const std::string target = (folder.root / "typed.pdi").string();
    exportThroughSheet("ActiveX Viewer File", "ViewerExportSheet", [&](QDialog* d) {
        auto* apply = item<QPushButton>(d, kz::ui::kIdSheetApply);
        EXPECT_FALSE(apply->isEnabled());
        auto* name = item<QLineEdit>(d, 1000);
        name->selectAll();
        QTest::keyClicks(name, QString::fromStdString(target));
        EXPECT_TRUE(apply->isEnabled());
        click(d, kz::ui::kIdSheetApply);
        EXPECT_FALSE(apply->isEnabled());
        d->findChild<QTabWidget*>()->setCurrentIndex(1);
        QTest::keyClicks(item<QLineEdit>(d, 205), "img/");
        EXPECT_TRUE(apply->isEnabled());
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_EQ(doc->Paths().get(kz::kPathViewerFileExport), target);
}

// A viewer file mailed from its sheet goes out with the page the sheet
// wrote beside it, and the page links the file as it is named: a name typed
// with ".PDI", and then that file named again in other letters (the check
// finds the existing file, and the export replaces it).
TEST_F(DesignerExport, AMailedViewerFileGoesWithThePageThatLinksIt) {
    kz::test::SmtpSink sink;
    const kz::SettingsFile ini(app->settings().libraries().settingsFile());
    ini.writeString("Mail", "SmtpServer", sink.url());
    ini.writeString("Mail", "From", "kz@example.com");
    kz::doc::MailOptions& mail = doc->Content().mail;
    mail.sendAuto = 1;
    mail.recipients = "ann@example.com";
    // Answers File > Export: the type and Send Via MAPI, then the sheet.
    const auto mailThroughSheet = [&](const std::string& typed) {
        hook.answerDialog([typed](kz::DialogHost& h) {
            QDialog* d = dialogOf(h);
            pickType(d, "ActiveX Viewer File");
            tick(item<QAbstractButton>(d, 1006));
            kz::fields::test::whenModal("ViewerExportSheet", [typed](QDialog* sheet) {
                auto* name = item<QLineEdit>(sheet, 1000);
                name->selectAll();
                QTest::keyClicks(name, QString::fromStdString(typed));
                click(sheet, 1019);
                click(sheet, 1);
            });
            click(d, 1);
            if (d->isVisible()) QTest::keyClick(d, Qt::Key_Escape);
            return kz::kIdDlgCancel;
        });
    };
    const auto attached = [](const kz::test::ReceivedMail& m) {
        std::vector<std::string> names;
        for (std::size_t at = 0; (at = m.text.find("filename=\"", at)) != std::string::npos;) {
            at += 10;
            names.push_back(m.text.substr(at, m.text.find('"', at) - at));
        }
        return names;
    };
    const std::vector<std::string> both{"Sales.PDI", "Sales.html"};

    mailThroughSheet((folder.root / "Sales.PDI").string());
    frame->commandAction(30060)->trigger();
    ASSERT_TRUE(std::filesystem::exists(folder.root / "Sales.PDI"));
    EXPECT_NE(kz::test::readFile(folder.root / "Sales.html").find("HREF=\"Sales.PDI\""), std::string::npos);
    ASSERT_EQ(sink.received().size(), 1u);
    EXPECT_EQ(attached(sink.received()[0]), both);

    mailThroughSheet((folder.root / "SALES.pdi").string());
    hook.answerMessage(kz::kIdYes);  // replace the page
    hook.answerMessage(kz::kIdYes);  // replace the viewer file
    frame->commandAction(30060)->trigger();
    EXPECT_FALSE(std::filesystem::exists(folder.root / "SALES.html"));
    ASSERT_EQ(sink.received().size(), 2u);
    EXPECT_EQ(attached(sink.received()[1]), both);
}

}  // namespace
