// The viewer-file export sheet's pages driven headless: the Input File
// page's name (stored, ".pdi" shown, PdiDir, refused names), Export
// running the export and writing the short page of a mailed file; the
// Object Tag page's fields from the settings, the address checks, Create
// HTML Document and the settings it writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dialogs/export/viewer_sheet.h"
#include "document/kz_doc.h"
#include "export/kz_export.h"
#include "platform/dialogs/message_sink.h"
#include "services/settings_file.h"
#include "tests/dialogs/scripted_dialog_host.h"
#include "tests/support/test_support.h"

namespace kz::exportdlg {
namespace {

using Host = test::ScriptedDialogHost;

// Replaces the real export with a counter, so a test can tell a refused name (runs unchanged) from
// an accepted one. The embedded flag decides whether the report claims to hold embedded objects.
struct Exports : ViewerSheetServices {
    int runs = 0;
    bool embedded = false;
    bool hasEmbeddedObjects() const override { return embedded; }
    void runExport() override { ++runs; }
};

struct ViewerSheet : ::testing::Test {
    test::TempDir dir;
    CKzDoc doc;
    // Declared after doc because it takes its address: members are built in this order and
    // destroyed in reverse.
    CKzExport x{&doc};
    Exports exports;
    std::vector<std::string> said;
    int answer = kIdYes;
    MessageHandler previous;
    std::string ini;

    void SetUp() override {
        x.ResetToDefaults();
        doc.reportName = "/reports/sales.kzd";
        doc.modified = false;
        ini = (dir / "kzd.ini").string();
        // Message texts are collected in said, and each box is answered with the current value of
        // answer, which a test may change between steps.
        previous = setMessageHandler([this](int, std::string_view text) {
            said.emplace_back(text);
            return answer;
        });
    }
    // The installed handler captures this fixture, so it must be replaced before the fixture is
    // destroyed.
    void TearDown() override { setMessageHandler(previous); }
    std::string file(const char* name) const { return (dir / name).string(); }
    // Each call opens the same ini path anew, so what the sheet writes can be read back through
    // another object.
    SettingsFile settings() const { return SettingsFile(ini); }
};

TEST_F(ViewerSheet, TheInputFilePageStoresTheNameAndExports) {
    // Joining an empty name leaves the folder with its trailing separator, the same form in which
    // PdiDir is written back below.
    settings().writeString("Defaults", "PdiDir", file(""));
    ViewerExportSheet sheet(x, settings(), exports);
    SheetPage& input = *sheet.pages()[0];
    Host h;
    input.init(h);
    // The folder comes from PdiDir and the name from the report: "/reports/sales.kzd" gives
    // "sales.pdi" in the test folder.
    EXPECT_EQ(h.texts[kIdViewerFileName], file("sales.pdi"));
    // Without embedded objects the box is disabled but remains ticked.
    EXPECT_FALSE(h.enabled[kIdExportOleObjects]);
    EXPECT_TRUE(h.checks[kIdExportOleObjects]);

    // Typed without an extension: stored as typed, shown with ".pdi".
    h.texts[kIdViewerFileName] = file("out/sales");
    // The folder has to exist before the export, since a name in a missing folder is refused, as
    // the last case below shows.
    std::filesystem::create_directories(dir / "out");
    input.command(h, kIdViewerExport, 0);
    EXPECT_EQ(exports.runs, 1);
    EXPECT_EQ(doc.Paths().get(kPathViewerFileExport), file("out/sales"));
    EXPECT_EQ(h.texts[kIdViewerFileName], file("out/sales.pdi"));
    EXPECT_EQ(settings().getString("Defaults", "PdiDir", "", 260), file("out/"));
    EXPECT_TRUE(doc.modified);

    struct Case {
        const char* label;
        std::string name;
        bool said;
    } refused[] = {{"empty: a beep only", "", false},
                   {"CON", "con", true},
                   {"a folder", file("out"), true},
                   {"no such folder", file("none/x.pdi"), true}};
    // Every refusal has to leave the run count at 1 and the stored path at "out/sales", and put
    // the focus on the name. Messages and focus are reset for each case so that nothing carries
    // over from the one before.
    for (const auto& c : refused) {
        said.clear();
        h.texts[kIdViewerFileName] = c.name;
        h.focus = 0;
        input.command(h, kIdViewerExport, 0);
        EXPECT_EQ(exports.runs, 1) << c.label;
        EXPECT_EQ(!said.empty(), c.said) << c.label;
        EXPECT_EQ(h.focus, kIdViewerFileName) << c.label;
        EXPECT_EQ(doc.Paths().get(kPathViewerFileExport), file("out/sales")) << c.label;
    }
}

TEST_F(ViewerSheet, AMailedExportWritesTheShortPageAndTheOleBitFollowsTheBox) {
    exports.embedded = true;
    x.mailViaMapi = true;
    ViewerExportSheet sheet(x, settings(), exports);
    SheetPage& input = *sheet.pages()[0];
    Host h;
    input.init(h);
    EXPECT_TRUE(h.enabled[kIdExportOleObjects]);
    h.texts[kIdViewerFileName] = file("Sales.pdi");
    h.checks[kIdExportOleObjects] = false;
    input.command(h, kIdViewerExport, 0);
    EXPECT_EQ(exports.runs, 1);
    // Bit 0 of the flags follows the box, which was unticked just before the command.
    EXPECT_EQ(x.viewerExportFlags & 1, 0);
    // The page lies beside the viewer file under the same name: "Sales.pdi" gives "Sales.html".
    const std::string page = test::readFile(file("Sales.html"));
    EXPECT_NE(page.find("Sales.pdi"), std::string::npos);
    // A page already there is kept when the user answers No; the export runs.
    answer = kIdNo;
    test::writeFile(file("Sales.html"), "mine");
    input.command(h, kIdViewerExport, 0);
    EXPECT_EQ(exports.runs, 2);
    EXPECT_EQ(test::readFile(file("Sales.html")), "mine");
}

TEST_F(ViewerSheet, TheObjectTagPageChecksAndCreatesThePage) {
    const SettingsFile s = settings();
    s.writeString("Defaults", "ControlLoc", "images/KZPRVIEW.CAB");
    s.writeString("Defaults", "InputLoc", "reports/");
    s.writeString("Defaults", "ViewerCtrlWidth", "40");
    s.writeString("Defaults", "ViewerCtrlHeight", "100");  // out of range: 85
    // The stored export path feeds two fields: its file name is put after InputLoc, giving
    // "reports/sales.pdi", and its folder and name with ".htm" give the HTML document.
    doc.Paths().set(kPathViewerFileExport, file("sales.pdi"));
    ViewerExportSheet sheet(x, s, exports);
    SheetPage& tag = *sheet.pages()[1];
    Host h;
    tag.init(h);
    EXPECT_EQ(h.texts[kIdControlAddress], "images/KZPRVIEW.CAB");
    EXPECT_EQ(h.texts[kIdInputAddress], "reports/sales.pdi");
    EXPECT_EQ(h.texts[kIdHtmlDocument], file("sales.htm"));
    EXPECT_EQ(h.texts[kIdWidthPercent], "40");
    EXPECT_EQ(h.texts[kIdHeightPercent], "85");

    struct Case {
        const char* label;
        int id;
        std::string value;
        const char* message;
        int focus;
    } refused[] = {
        {"a control without the package", kIdControlAddress, "cab/viewer.cab",
         "The absolute or relative URL address must contain KZPRVIEW.CAB", kIdControlAddress},
        {"an input address of one character", kIdInputAddress, "x", "Absolute or relative URL address required",
         kIdInputAddress},
        {"a width above 95", kIdWidthPercent, "96", "Please enter an integer between 10 and 95.", kIdWidthPercent},
    };
    for (const auto& c : refused) {
        // Each case spoils one field in a copy of the filled page, so the other fields stay valid
        // and the single message must come from that field.
        Host r = h;
        r.texts[c.id] = c.value;
        said.clear();
        EXPECT_FALSE(tag.apply(r)) << c.label;
        ASSERT_EQ(said.size(), 1u) << c.label;
        EXPECT_EQ(said[0], c.message) << c.label;
        EXPECT_EQ(r.focus, c.focus) << c.label;
    }
    // The name ".htm" has nothing before the dot and is refused with the same message as a wrong
    // extension.
    for (const char* name : {"page.txt", ".htm"}) {
        Host r = h;
        r.texts[kIdHtmlDocument] = name;
        said.clear();
        tag.command(r, kIdCreateHtmlDocument, 0);
        ASSERT_EQ(said.size(), 1u) << name;
        EXPECT_EQ(said[0], "You must specify either .HTM or .HTML extension") << name;
    }

    // The address is given without an extension: Create completes it to "reports/sales.pdi" in
    // both the page and the field, while InputLoc keeps just the folder part, "reports/".
    h.texts[kIdInputAddress] = "reports/sales";
    h.texts[kIdImageAddress] = "img/";
    // The extension is accepted in capitals too. The file does not exist yet, so the one message
    // is the report of success.
    h.texts[kIdHtmlDocument] = file("PAGE.HTML");
    said.clear();
    tag.command(h, kIdCreateHtmlDocument, 0);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "The HTML document has been created");
    const std::string page = test::readFile(file("PAGE.HTML"));
    // A link to the viewer file; the image address is kept as a setting only.
    EXPECT_NE(page.find("<A HREF=\"reports/sales.pdi\">"), std::string::npos) << page;
    EXPECT_EQ(page.find("img/"), std::string::npos) << page;
    EXPECT_EQ(h.texts[kIdInputAddress], "reports/sales.pdi");
    EXPECT_EQ(s.getString("Defaults", "InputLoc", "", 260), "reports/");
    // Despite its name, this setting takes the full path of the document and not its folder.
    EXPECT_EQ(s.getString("Defaults", "HTMLPageDir", "", 260), file("PAGE.HTML"));
    // The percentages are written by Apply only.
    EXPECT_EQ(s.getString("Defaults", "ViewerCtrlHeight", "", 260), "100");
    // Apply writes the 85 shown in the field, which replaces the out-of-range 100 in the file.
    ASSERT_TRUE(tag.apply(h));
    EXPECT_EQ(s.getString("Defaults", "ViewerCtrlHeight", "", 260), "85");

    // No keeps the page there.
    answer = kIdNo;
    test::writeFile(file("PAGE.HTML"), "mine");
    tag.command(h, kIdCreateHtmlDocument, 0);
    EXPECT_EQ(test::readFile(file("PAGE.HTML")), "mine");
    // After No the focus goes to the document name, ready for another one.
    EXPECT_EQ(h.focus, kIdHtmlDocument);
}

}  // namespace
}  // namespace kz::exportdlg
