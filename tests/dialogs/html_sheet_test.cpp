// The HTML export sheet's pages driven headless through a scripted host
// (the image folder following the export file, the name check, the
// format, colour and border fields) and the sheet's ending on the report's
// options; then the sheet on the screen with real clicks and keys.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dialogs/export/html_sheet.h"
#include "dialogs/export/html_sheet_dialog.h"
#include "dialogs/export/option_dialogs.h"
#include "document/kz_doc.h"
#include "export/kz_export.h"
#include "platform/dialogs/message_sink.h"
#include "platform/ui/text.h"
#include "tests/dialogs/dialogs_test_support.h"
#include "tests/dialogs/scripted_dialog_host.h"
#include "tests/document/doc_test_support.h"
#include "tests/support/test_support.h"

namespace kz::exportdlg {
namespace {

// A combo with an edit shows the chosen line.
struct Host : test::ScriptedDialogHost {
    // The host only records values, so this override copies the picked line into the edit text,
    // which the page reads back as the image format. An index of -1 or one past the list changes
    // the current index but leaves the text as it was.
    void setCurrentIndex(int id, int i) override {
        current[id] = i;
        if (id == kIdImageFormat && i >= 0 && i < static_cast<int>(lists[id].size())) texts[id] = lists[id][i];
    }
};

// Each test gets its own temporary folder, message recorder and report options. A sheet is built
// from report and edits its own options member, so the tests check sheet.options rather than
// report.
struct HtmlSheetPages : ::testing::Test {
    test::TempDir dir;
    doctest::MessageRecorder messages;
    HtmlExportOptions report;
    // An empty name gives the folder with a trailing separator, because joining an empty path
    // appends one. That is the form exportFolder holds.
    std::string file(const char* name) const { return (dir / name).string(); }
};

TEST(HtmlSheetPaths, FoldersSamplesAndColours) {
    // The folder part keeps its trailing separator, for either kind of slash, and a bare file name
    // has no folder at all.
    EXPECT_EQ(htmlFolderOf("C:\\out\\report.htm"), "C:\\out\\");
    EXPECT_EQ(htmlFolderOf("/tmp/out/report.htm"), "/tmp/out/");
    EXPECT_EQ(htmlFolderOf("report.htm"), "");
    // With false the image folder is the export file's path without its extension. With true it is
    // the file's own folder, this time without the trailing separator.
    EXPECT_EQ(derivedImageFolder("C:\\out\\report.htm", false), "C:\\out\\report");
    EXPECT_EQ(derivedImageFolder("C:\\out\\report.htm", true), "C:\\out");
    EXPECT_EQ(derivedImageFolder("/tmp/out/report.htm", false), "/tmp/out/report");

    HtmlExportOptions o;
    o.exportFile = "C:\\out\\report.htm";
    o.exportFolder = "C:\\out\\";
    o.imageFolder = "C:\\out\\report";
    EXPECT_EQ(sampleImageTag(o), "<img src = \"report\\sample.JPG\">");
    // With no export folder there is nothing to be relative to, and the tag falls back to a file
    // URL with the full path.
    o.exportFolder.clear();
    EXPECT_EQ(sampleImageTag(o), "<img src = \"file:///C:\\out\\report\\sample.JPG\">");
    // The same-folder option wins over the missing export folder: the tag is the bare file name.
    o.sameFolder = 1;
    EXPECT_EQ(sampleImageTag(o), "<img src = \"sample.JPG\">");

    // Colours hold red in the lowest byte, so 0xFFFF00 is green plus blue. Red and white get their
    // complement, but the complement of gray 0x808080 would be 0x7F7F7F, almost the same shade, so
    // white is expected there.
    EXPECT_EQ(sampleTextColour(7), 0xFFFFFFu);   // Gray: white
    EXPECT_EQ(sampleTextColour(15), 0x000000u);  // White: black
    EXPECT_EQ(sampleTextColour(9), 0xFFFF00u);   // Red: aqua
}

TEST_F(HtmlSheetPages, TheImageFolderFollowsTheNameUntilTheUserSetsOne) {
    // The report names no image folder, so init has to propose one from the export file.
    report.exportFile = file("report.htm");
    report.exportFolder = file("");
    HtmlExportSheet sheet(report, {});
    SheetPage& location = *sheet.pages()[0];
    Host h;
    location.init(h);
    EXPECT_EQ(h.texts[kIdImageFolder], file("report"));
    EXPECT_EQ(h.lists[kIdImageFormat], (std::vector<std::string>{"BMP", "GIF", "JPG"}));
    EXPECT_EQ(h.texts[kIdImageFormat], "JPG");
    EXPECT_EQ(h.texts[kIdSampleTag], "<img src = \"report/sample.JPG\">");
    EXPECT_FALSE(h.shown[kIdSameFolder]);
    EXPECT_FALSE(h.shown[kIdCopyImages]);

    // Setting a text in the scripted host notifies nobody, so the test calls command itself, as an
    // edit in the real dialog would.
    h.texts[kIdHtmlFile] = file("sales.htm");
    location.command(h, kIdHtmlFile, 0);
    EXPECT_EQ(h.texts[kIdImageFolder], file("sales"));

    // A command from the image folder field marks the folder as the user's own. The later change
    // to other.htm must then leave it at pictures.
    h.texts[kIdImageFolder] = file("pictures");
    location.command(h, kIdImageFolder, 0);
    EXPECT_EQ(h.texts[kIdSampleTag], "<img src = \"pictures/sample.JPG\">");
    h.texts[kIdHtmlFile] = file("other.htm");
    location.command(h, kIdHtmlFile, 0);
    EXPECT_EQ(h.texts[kIdImageFolder], file("pictures"));

    // Leaving the page tidies the typed format: the leading blank and dot go, and the lower case
    // stays.
    h.texts[kIdImageFormat] = " .gif";
    ASSERT_TRUE(location.leave(h));
    EXPECT_EQ(sheet.options.imageFormat, "gif");
    EXPECT_EQ(sheet.options.exportFile, file("other.htm"));
    EXPECT_EQ(sheet.options.exportFolder, file(""));
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(HtmlSheetPages, TheNameCheckKeepsThePageAndCloseTakesTheName) {
    std::filesystem::create_directories(dir / "folder");
    // Leaving and closing treat a bad name differently. Leaving refuses all four bad names with a
    // message, while closing stores whatever was typed and speaks up only for the reserved device
    // name CON.
    struct Case {
        const char* label;
        std::string name;
        bool leaves;        // leaving the page (name check on)
        bool saidOnFinish;  // Close (name check off)
    } cases[] = {
        {"a good name", file("page.htm"), true, false},
        {"empty", "", false, false},
        {"CON in any case", "cOn", false, true},
        {"a folder", file("folder"), false, false},
        {"no such folder", file("none/page.htm"), false, false},
    };
    for (const auto& c : cases) {
        // A fresh sheet and host for each case keep one bad name from affecting the next.
        HtmlExportSheet sheet(report, {});
        SheetPage& location = *sheet.pages()[0];
        Host h;
        location.init(h);
        h.texts[kIdHtmlFile] = c.name;
        messages.texts.clear();
        EXPECT_EQ(location.leave(h), c.leaves) << c.label;
        EXPECT_EQ(messages.texts.size(), c.leaves ? 0u : 1u) << c.label;
        if (!c.leaves) {
            // The message quotes the name as typed, with a placeholder when it is empty, and the
            // focus goes back to the name field.
            EXPECT_EQ(messages.texts.front(),
                      "Cannot open file: " + (c.name.empty() ? std::string("(no file name)") : c.name))
                << c.label;
            EXPECT_EQ(h.focus, kIdHtmlFile) << c.label;
        }
        // Cleared again so that the next check counts only what finish says, not the message from
        // leave.
        messages.texts.clear();
        location.finish(h);
        EXPECT_EQ(!messages.texts.empty(), c.saidOnFinish) << c.label;
        EXPECT_EQ(sheet.options.exportFile, c.name) << c.label;
    }
}

TEST_F(HtmlSheetPages, BackgroundAndBorderFields) {
    // With kind 1 the page starts on the colour choice, so the colour list is enabled and the
    // picture field is not. Red, 0x0000FF, is found at index 9 of the 16 colours.
    report.backgroundColour = 0x0000FF;  // Red
    report.block.backgroundKind = 1;
    // The border is off but a width of 7 is remembered: the field shows 7 and stays disabled.
    report.block.borderOn = 0;
    report.block.borderSetting = 7;
    HtmlExportSheet sheet(report, {});
    SheetPage& background = *sheet.pages()[1];
    SheetPage& border = *sheet.pages()[2];
    Host h;
    background.init(h);
    ASSERT_EQ(h.lists[kIdBackgroundColourList].size(), 16u);
    EXPECT_EQ(h.lists[kIdBackgroundColourList][7], "Gray");
    EXPECT_EQ(h.current[kIdBackgroundColourList], 9);
    EXPECT_TRUE(h.enabled[kIdBackgroundColourList]);
    EXPECT_FALSE(h.enabled[kIdBackgroundImage]);
    // Index 12 is written back as 0xFF0000, since blue sits in the highest of the three bytes.
    h.current[kIdBackgroundColourList] = 12;  // Blue
    background.command(h, kIdBackgroundColourList, 12);
    EXPECT_EQ(sheet.options.backgroundColour, 0xFF0000u);
    // The scripted host does not clear the other choice of a pair, so both states are set by hand
    // before the command.
    h.checks[kIdBackgroundColour] = false;
    h.checks[kIdBackgroundPicture] = true;
    background.command(h, kIdBackgroundPicture, 0);
    EXPECT_EQ(sheet.options.block.backgroundKind, 0);
    EXPECT_TRUE(h.enabled[kIdBackgroundImage]);
    EXPECT_EQ(h.focus, kIdBackgroundImage);

    // The border page gets its own host, which keeps its recorded state apart from that of the
    // background page.
    Host b;
    border.init(b);
    EXPECT_EQ(b.texts[kIdBorderWidthEdit], "7");
    EXPECT_FALSE(b.enabled[kIdBorderWidthEdit]);
    b.checks[kIdBorderNone] = false;
    b.checks[kIdBorderWidth] = true;
    border.command(b, kIdBorderWidth, 0);
    EXPECT_TRUE(b.enabled[kIdBorderWidthEdit]);
    // 0 and 101 lie just outside the range of 1 to 100, and the other two are not numbers. Each
    // one must keep the page open with exactly one message.
    for (const char* bad : {"0", "101", "", "x"}) {
        b.texts[kIdBorderWidthEdit] = bad;
        messages.texts.clear();
        EXPECT_FALSE(border.leave(b)) << bad;
        ASSERT_EQ(messages.texts.size(), 1u) << bad;
        EXPECT_EQ(messages.texts[0], "Please enter an integer between 1 and 100.");
    }
    // The upper limit itself is accepted, and leaving stores both the choice of a border and its
    // width.
    b.texts[kIdBorderWidthEdit] = "100";
    EXPECT_TRUE(border.leave(b));
    EXPECT_EQ(sheet.options.block.borderOn, 1);
    EXPECT_EQ(sheet.options.block.borderSetting, 100);
}

TEST_F(HtmlSheetPages, TheEndingKeepsOrDropsTheCopy) {
    CKzDoc doc;
    CKzExport x(&doc);
    x.ResetToDefaults();
    // The working directory belongs to the whole process, so it is saved here and put back at the
    // end. The checks in between are EXPECTs, which do not return early, so the restore is reached
    // even when one fails.
    const std::filesystem::path kept = std::filesystem::current_path();
    // A relative export name is resolved against the working directory, so relative.htm should
    // come out inside the temporary folder.
    std::filesystem::current_path(dir.path());
    // Export marks the document modified only if the options differ, Close does so even without a
    // change, and Cancel never does here.
    struct Case {
        const char* label;
        int ending;
        bool change;
        int result;
        bool modified;
    } cases[] = {
        {"Export unchanged", kHtmlSheetExport, false, kOptionExport, false},
        {"Export changed", kHtmlSheetExport, true, kOptionExport, true},
        {"Close unchanged", kHtmlSheetClose, false, kOptionClose, true},
        {"Cancel changed", kIdDlgCancel, true, kOptionCancel, false},
    };
    for (const auto& c : cases) {
        // The exporter and document are shared by all cases, so the fields a previous case may
        // have changed are set again.
        x.htmlOptions.exportFile = file("page.htm");
        x.htmlOptions.exportFolder = file("");
        x.htmlOptions.imageFolder = file("page/");
        x.htmlOptions.block.borderOn = 0;
        doc.modified = false;
        HtmlExportOptions copy;
        // The ending compares an edited copy with the report's options, so the copy starts out
        // equal and differs only where the case changes it.
        copy.CopyFrom(x.htmlOptions);
        if (c.change) {
            copy.exportFile = "relative.htm";
            copy.block.borderOn = 1;
            copy.block.borderSetting = 9;
        }
        EXPECT_EQ(endHtmlSheet(x, copy, c.ending), c.result) << c.label;
        EXPECT_EQ(doc.modified, c.modified) << c.label;
        const bool taken = c.change && c.ending != kIdDlgCancel;
        // A relative name is stored as the full path it stands for.
        EXPECT_EQ(x.htmlOptions.exportFile, taken ? file("relative.htm") : file("page.htm")) << c.label;
        // The width in effect follows from the switch and the setting: on with 9 gives 9, off
        // gives 0. The Close case shows it is worked out anew, because the case before it left 9
        // behind.
        EXPECT_EQ(x.htmlOptions.block.borderWidth, taken ? 9 : 0) << c.label;
    }
    std::filesystem::current_path(kept);
}

// The sheet with real widgets: the name typed, the Border page's width,
// Export; then Escape after changes keeps the report's options.
TEST_F(HtmlSheetPages, OnTheScreenExportTakesThePagesAndEscapeDropsThem) {
    fields::test::useSourceTemplates();
    CKzDoc doc;
    CKzExport x(&doc);
    x.ResetToDefaults();
    x.htmlOptions.exportFile = file("page.htm");
    // The steps are registered before the sheet runs, because that call returns only once the
    // dialog closes. They must therefore end with a button or Escape.
    fields::test::whenModal("HtmlExportSheet", [&](QDialog* d) {
        auto* name = qobject_cast<QLineEdit*>(ui::dialogItem(d, kIdHtmlFile));
        name->selectAll();
        QTest::keyClicks(name, QString::fromStdString(file("typed.htm")));
        auto* tabs = d->findChild<QTabWidget*>();
        tabs->setCurrentIndex(2);
        QWidget* width = ui::dialogItem(d, kIdBorderWidth);
        // The click lands near the left edge, on the button's indicator, since the middle of a
        // wide button may lie outside the area that reacts. It also enables the width field typed
        // into next.
        QTest::mouseClick(width, Qt::LeftButton, {}, QPoint(8, width->height() / 2));
        auto* spin = qobject_cast<QSpinBox*>(ui::dialogItem(d, kIdBorderWidthEdit));
        spin->selectAll();
        QTest::keyClicks(spin, "12");
        fields::test::click(d, 1);
    });
    EXPECT_EQ(runHtmlExportSheet(nullptr, x, {}), kOptionExport);
    EXPECT_EQ(x.htmlOptions.exportFile, file("typed.htm"));
    // The user never touched the image folder, so it followed the typed name.
    EXPECT_EQ(x.htmlOptions.imageFolder, file("typed"));
    EXPECT_EQ(x.htmlOptions.block.borderOn, 1);
    EXPECT_EQ(x.htmlOptions.block.borderWidth, 12);
    EXPECT_TRUE(doc.modified);

    // Comparing the encoded bytes checks the stored options as a whole after Cancel, not just the
    // fields edited here.
    const std::vector<std::uint8_t> before = x.htmlOptions.Encode(8);
    fields::test::whenModal("HtmlExportSheet", [&](QDialog* d) {
        auto* name = qobject_cast<QLineEdit*>(ui::dialogItem(d, kIdHtmlFile));
        QTest::keyClicks(name, "x");
        d->findChild<QTabWidget*>()->setCurrentIndex(1);
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_EQ(runHtmlExportSheet(nullptr, x, {}), kOptionCancel);
    EXPECT_EQ(x.htmlOptions.Encode(8), before);
}

// The sheet opens on the report's export file and the image folder it
// proposes, which a folder typed after a click into it replaces.
TEST_F(HtmlSheetPages, AFolderTypedAfterAClickReplacesTheProposedOne) {
    fields::test::useSourceTemplates();
    CKzDoc doc;
    CKzExport x(&doc);
    x.ResetToDefaults();
    x.htmlOptions.exportFile = file("page.htm");
    // An empty folder makes the sheet propose one from the export file.
    x.htmlOptions.imageFolder.clear();
    const std::string typed = file("pictures");
    fields::test::whenModal("HtmlExportSheet", [&](QDialog* d) {
        auto* folder = qobject_cast<QLineEdit*>(ui::dialogItem(d, kIdImageFolder));
        ASSERT_NE(folder, nullptr);
        EXPECT_EQ(ui::fromQt(qobject_cast<QLineEdit*>(ui::dialogItem(d, kIdHtmlFile))->text()), file("page.htm"));
        EXPECT_EQ(ui::fromQt(folder->text()), file("page"));  // proposed from the export file
        // Focus handling depends on an active window, so the test waits for that before it clicks.
        d->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        // Nothing is selected by hand here. The click itself must select the proposed folder, or
        // the typed text would land in the middle of it.
        QTest::mouseClick(folder, Qt::LeftButton, {}, QPoint(folder->width() / 2, folder->height() / 2));
        QTest::keyClicks(folder, QString::fromStdString(typed));
        fields::test::click(d, 1);
    });
    EXPECT_EQ(runHtmlExportSheet(nullptr, x, {}), kOptionExport);
    EXPECT_EQ(x.htmlOptions.imageFolder, typed);
}

// Opening the Background page chooses nothing: the report's colour is
// shown and exported as it was.
TEST_F(HtmlSheetPages, OnTheScreenTheBackgroundPageKeepsTheColour) {
    fields::test::useSourceTemplates();
    CKzDoc doc;
    CKzExport x(&doc);
    x.ResetToDefaults();
    x.htmlOptions.exportFile = file("page.htm");
    // Two colours are tried so that a page that always fell back to one list entry would fail for
    // the other.
    for (const auto& [colour, shown] : {std::pair{0xFFFFFFu, "White"}, std::pair{0x808080u, "Gray"}}) {
        const std::string name = shown;
        x.htmlOptions.backgroundColour = colour;
        // The driver block carries the colour as separate parts, so it is refilled after the
        // colour changes.
        x.htmlOptions.FillDriverBlock();
        fields::test::whenModal("HtmlExportSheet", [&](QDialog* d) {
            d->findChild<QTabWidget*>()->setCurrentIndex(1);
            auto* list = qobject_cast<QComboBox*>(ui::dialogItem(d, kIdBackgroundColourList));
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(ui::fromQt(list->currentText()), name);
            fields::test::click(d, 1);
        });
        EXPECT_EQ(runHtmlExportSheet(nullptr, x, {}), kOptionExport) << name;
        EXPECT_EQ(x.htmlOptions.backgroundColour, colour) << name;
        // Red is the lowest byte of the colour: 128 for gray and 255 for white.
        EXPECT_EQ(x.htmlOptions.block.red, static_cast<std::int32_t>(colour & 0xFF)) << name;
    }
}

// The Background page's sample is painted inside its frame: the frame's
// caption row keeps the page's colour, the middle takes the chosen one.
TEST_F(HtmlSheetPages, OnTheScreenTheSampleStaysInsideItsFrame) {
    fields::test::useSourceTemplates();
    CKzDoc doc;
    CKzExport x(&doc);
    x.ResetToDefaults();
    x.htmlOptions.exportFile = file("page.htm");
    x.htmlOptions.backgroundColour = 0x808080;  // Gray
    x.htmlOptions.FillDriverBlock();
    fields::test::whenModal("HtmlExportSheet", [&](QDialog* d) {
        d->findChild<QTabWidget*>()->setCurrentIndex(1);
        QWidget* frame = ui::dialogItem(d, kIdSampleFrame);
        ASSERT_NE(frame, nullptr);
        // The whole dialog is captured, so points inside the frame are mapped to dialog
        // coordinates before their pixel is read.
        const QImage shot = d->grab().toImage();
        const auto at = [&](int x, int y) { return shot.pixelColor(frame->mapTo(d, QPoint(x, y))); };
        const QColor gray(128, 128, 128);
        // The first point is 8 pixels in at half height, well below the caption. The second is one
        // pixel below the frame's top edge, where gray would mean the sample had spilled over the
        // caption row.
        EXPECT_EQ(at(8, frame->height() / 2), gray);
        EXPECT_NE(at(frame->width() / 2, 1), gray);
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_EQ(runHtmlExportSheet(nullptr, x, {}), kOptionCancel);
}

// Export, then Close where Cancel would stand, then Cancel and Help.
TEST_F(HtmlSheetPages, OnTheScreenCloseStandsBeforeCancel) {
    fields::test::useSourceTemplates();
    CKzDoc doc;
    CKzExport x(&doc);
    x.ResetToDefaults();
    fields::test::whenModal("HtmlExportSheet", [&](QDialog* d) {
        std::vector<QPushButton*> buttons;
        // The buttons are looked up by object name, which is the text id followed by the control
        // number.
        for (int id : {kIdDlgOk, kHtmlSheetClose, kIdDlgCancel})
            buttons.push_back(d->findChild<QPushButton*>(QStringLiteral("id%1").arg(id)));
        // All three are checked for null before their positions are read.
        for (QPushButton* b : buttons) ASSERT_NE(b, nullptr);
        EXPECT_LT(buttons[0]->x(), buttons[1]->x());
        EXPECT_LT(buttons[1]->x(), buttons[2]->x());
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_EQ(runHtmlExportSheet(nullptr, x, {}), kOptionCancel);
}

}  // namespace
}  // namespace kz::exportdlg
