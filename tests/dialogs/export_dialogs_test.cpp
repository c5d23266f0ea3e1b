// The export dialogs' procedures, driven headless through a scripted host:
// the option dialogs' store step (names checked before anything is stored,
// the full path stored, Cancel storing nothing), the delimited options, the
// type list and Mail Options' checks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "calc_fixture.h"
#include "dialogs/export/export_type_dialog.h"
#include "dialogs/export/mail_options_dialog.h"
#include "dialogs/export/option_dialogs.h"
#include "document/kz_doc.h"
#include "export/kz_export.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_sink.h"
#include "tests/dialogs/scripted_dialog_host.h"
#include "tests/document/doc_test_support.h"
#include "tests/support/test_support.h"

namespace kz::exportdlg {
namespace {

using ScriptedHost = test::ScriptedDialogHost;

struct ExportDialogs : ::testing::Test {
    test::TempDir dir;
    fields::test::CalcModel calc;
    CKzDoc doc;
    CKzExport x{&doc};
    doctest::MessageRecorder messages;

    void SetUp() override {
        doc.SetRecordModel(&calc.model, nullptr);
        x.ResetToDefaults();
        doc.modified = false;
    }
    void TearDown() override { doc.SetRecordModel(nullptr, nullptr); }

    // Opens the type's dialog, lets script change the controls, presses the
    // button; answers the host.
    ScriptedHost run(int type, const std::function<void(ScriptedHost&)>& script, int button) {
        x.exportType = static_cast<std::uint8_t>(type);
        auto d = optionDialogFor(x, type);
        ScriptedHost h;
        if (!d) return h;
        d->proc(h, DialogEvent::Init, 0, 0);
        script(h);
        d->proc(h, DialogEvent::Command, button, 0);
        return h;
    }
};

TEST_F(ExportDialogs, TheStoreStepChecksTheNameBeforeStoringAnything) {
    const std::string full = (dir / "out.txt").string();
    std::filesystem::create_directories(dir / "folder");
    ::mkfifo((dir / "pipe").c_str(), 0600);
    struct Case {
        const char* label;
        std::string typed;
        int button;
        bool stored;  // the dialog ended and the name is the full path
    } cases[] = {
        {"a good name with Export", full, kIdExport, true},
        {"a good name with Close", full, kIdClose, true},
        {"CON in any case", "con", kIdExport, false},
        {"a folder", (dir / "folder").string(), kIdExport, false},
        {"a named pipe", (dir / "pipe").string(), kIdClose, false},
        {"an empty name with Export", "", kIdExport, false},
    };
    for (const auto& c : cases) {
        for (int type : {0, 1, 2, 5, 6, 7, 10}) {
            doc.Paths().set(1, "kept");
            doc.Paths().set(9, "kept");
            doc.Paths().set(10, "kept");
            doc.Paths().set(3, "kept");
            doc.Paths().set(11, "kept");
            doc.Paths().set(12, "kept");
            doc.modified = false;
            messages.texts.clear();
            const ScriptedHost h = run(
                type, [&](ScriptedHost& s) { s.texts[kIdFileName] = c.typed; }, c.button);
            const auto slot = *exportTypeFacts(type)->pathSlot;
            if (c.stored) {
                EXPECT_EQ(h.result, c.button) << c.label << " type " << type;
                EXPECT_EQ(doc.Paths().get(slot), full) << c.label << " type " << type;
                EXPECT_TRUE(doc.modified) << c.label << " type " << type;
            } else {
                EXPECT_EQ(h.result, -1) << c.label << " type " << type;
                EXPECT_EQ(doc.Paths().get(slot), "kept") << c.label << " type " << type;
                EXPECT_FALSE(doc.modified) << c.label << " type " << type;
                ASSERT_EQ(messages.texts.size(), 1u) << c.label << " type " << type;
                EXPECT_EQ(messages.texts[0],
                          "Cannot open file: " + (c.typed.empty() ? std::string("(no file name)") : c.typed))
                    << c.label;
            }
        }
    }
    // Close with an empty name keeps the stored one.
    const ScriptedHost h = run(
        0, [](ScriptedHost& s) { s.texts[kIdFileName].clear(); }, kIdClose);
    EXPECT_EQ(h.result, kIdClose);
    EXPECT_EQ(doc.Paths().get(1), "kept");
}

TEST_F(ExportDialogs, NamesAreStoredAsFullPathsWithTheTablesExtension) {
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    run(
        0, [](ScriptedHost& s) { s.texts[kIdFileName] = "plain.txt"; }, kIdClose);
    EXPECT_EQ(doc.Paths().get(1), (dir / "plain.txt").string());
    run(
        2, [](ScriptedHost& s) { s.texts[kIdFileName] = "sheet"; }, kIdClose);
    EXPECT_EQ(doc.Paths().get(10), (dir / "sheet.XLS").string());
    run(
        1, [](ScriptedHost& s) { s.texts[kIdFileName] = "table"; }, kIdClose);
    EXPECT_EQ(doc.Paths().get(9), (dir / "table.DBF").string());
    run(
        2, [](ScriptedHost& s) { s.texts[kIdFileName] = "sheet.csv"; }, kIdClose);
    EXPECT_EQ(doc.Paths().get(10), (dir / "sheet.csv").string());
    std::filesystem::current_path(cwd);
}

TEST_F(ExportDialogs, CancelStoresNothingNotEvenTheBand) {
    const std::string full = (dir / "t.dbf").string();
    x.xbaseExportBand = 60;
    const ScriptedHost h = run(
        1,
        [&](ScriptedHost& s) {
            s.texts[kIdFileName] = full;
            s.current[kIdBandList] = 0;  // the title band
        },
        kIdCancel);
    EXPECT_EQ(h.result, kIdCancel);
    EXPECT_EQ(x.xbaseExportBand, 60);
    EXPECT_EQ(doc.Paths().get(9), "");
    EXPECT_FALSE(doc.modified);
    // The band list shows the stored band selected.
    EXPECT_EQ(h.lists.at(kIdBandList).size(), 19u);
    EXPECT_EQ(h.lists.at(kIdBandList)[2], "Record");

    // Close stores the band of the selected line.
    run(
        1,
        [&](ScriptedHost& s) {
            EXPECT_EQ(s.current[kIdBandList], 2);
            s.texts[kIdFileName] = full;
            s.current[kIdBandList] = 4;  // group 1's footer
        },
        kIdClose);
    EXPECT_EQ(x.xbaseExportBand, 70);
    EXPECT_TRUE(doc.modified);
}

TEST_F(ExportDialogs, TextOptionsFollowTheRadioButtons) {
    const std::string full = (dir / "t.txt").string();
    x.textExportFlags = kTextAnsiCharset;
    run(
        0,
        [&](ScriptedHost& s) {
            EXPECT_TRUE(s.checks[kIdAnsi]);
            EXPECT_TRUE(s.checks[kIdEveryLine]);
            s.texts[kIdFileName] = full;
            s.checks[kIdDos] = true;
            s.checks[kIdAnsi] = false;
            s.checks[kIdOncePerBand] = true;
            s.checks[kIdEveryLine] = false;
        },
        kIdClose);
    EXPECT_EQ(x.textExportFlags, kTextBreakPerBand);

    // Ignore margins is stored when clicked; the type dialog puts it back
    // unless the dialog exported.
    x.textIgnoreMargins = 1;
    auto d = optionDialogFor(x, 0);
    ScriptedHost h;
    d->proc(h, DialogEvent::Init, 0, 0);
    h.checks[kIdIgnoreMargins] = false;
    d->proc(h, DialogEvent::Command, kIdIgnoreMargins, 0);
    EXPECT_EQ(x.textIgnoreMargins, 0);
}

TEST_F(ExportDialogs, DelimitedOptions) {
    const std::string full = (dir / "d.csv").string();
    // A character-separated export needs its separator; Close does not.
    messages.texts.clear();
    ScriptedHost h = run(
        6,
        [&](ScriptedHost& s) {
            s.texts[kIdFileName] = full;
            s.checks[kIdComma] = false;
            s.checks[kIdCharacter] = true;
            s.texts[kIdSeparator].clear();
        },
        kIdExport);
    EXPECT_EQ(h.result, -1);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "A Separator must be supplied");
    EXPECT_EQ(doc.Paths().get(12), "");
    EXPECT_EQ(h.limits[kIdSeparator], 10);

    h = run(
        6,
        [&](ScriptedHost& s) {
            s.texts[kIdFileName] = full;
            s.checks[kIdComma] = false;
            s.checks[kIdCharacter] = true;
            s.texts[kIdSeparator] = "|";
            s.checks[kIdDosCharset] = true;
            s.checks[kIdFieldNames] = false;
        },
        kIdExport);
    EXPECT_EQ(h.result, kIdExport);
    EXPECT_EQ(x.dataFileOptions.fileType, 4);
    EXPECT_EQ(x.dataFileOptions.separator, "|");
    EXPECT_EQ(x.dataFileOptions.flags, kDelimitedDosCharset);
    EXPECT_EQ(h.caption, "Text Data File");

    // Word merge never offers fixed width or character separated, nor the
    // DOS character set: a stored one shows and stores as comma separated.
    x.mergeFileOptions.fileType = 3;
    x.mergeFileOptions.flags = kDelimitedDosCharset | kDelimitedFieldNames;
    h = run(
        7, [&](ScriptedHost& s) { s.texts[kIdFileName] = full; }, kIdClose);
    EXPECT_TRUE(h.checks.at(kIdComma));
    EXPECT_FALSE(h.enabled.at(kIdFixed));
    EXPECT_FALSE(h.enabled.at(kIdCharacter));
    EXPECT_FALSE(h.enabled.at(kIdDosCharset));
    EXPECT_EQ(h.caption, "Word Merge File");
    EXPECT_EQ(x.mergeFileOptions.fileType, 1);
    EXPECT_EQ(x.mergeFileOptions.flags, kDelimitedFieldNames);
}

TEST_F(ExportDialogs, OptionSettingsRoundTripThroughTheReportFile) {
    const std::string full = (dir / "d.csv").string();
    run(
        6,
        [&](ScriptedHost& s) {
            s.texts[kIdFileName] = full;
            s.checks[kIdComma] = false;
            s.checks[kIdTab] = true;
            s.current[kIdBandList] = 3;
        },
        kIdClose);
    run(
        0,
        [&](ScriptedHost& s) {
            s.texts[kIdFileName] = (dir / "t.txt").string();
            s.checks[kIdOncePerBand] = true;
        },
        kIdClose);
    doc::ReportContent content;
    x.storeToContent(doc.Paths(), content);
    CKzDoc other;
    CKzExport y(&other);
    ASSERT_EQ(y.readFromContent(content, other.Paths()), Outcome::Done);
    EXPECT_EQ(y.dataFileOptions, x.dataFileOptions);
    EXPECT_EQ(y.dataFileOptions.band, 20);
    EXPECT_EQ(y.textExportFlags, x.textExportFlags);
    EXPECT_EQ(other.Paths().get(12), full);
}

TEST_F(ExportDialogs, TheTypeListAndEdit) {
    const std::vector<std::string> lines = exportTypeLines(x);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Text");
    EXPECT_EQ(exportTypeOfLine(x, "Word Merge File"), 7);
    EXPECT_EQ(exportTypeOfLine(x, "Word Merge"), -1);

    // The option dialog is answered through the dialog handler: Cancel
    // still leaves the new type chosen, Export ends the list for the run.
    int answer = kIdCancel;
    const DialogHandler previous = setDialogHandler([&](std::string_view, const DialogProc& proc, std::intptr_t v) {
        ScriptedHost h;
        proc(h, DialogEvent::Init, 0, v);
        h.texts[kIdFileName] = (dir / "out.dbf").string();
        proc(h, DialogEvent::Command, answer, 0);
        return h.result;
    });
    x.exportType = 0;
    EXPECT_EQ(runTypeOptions(x, "Xbase", noExportDialogServices()), kOptionCancel);
    EXPECT_EQ(x.exportType, 1);
    answer = kIdExport;
    EXPECT_EQ(runTypeOptions(x, "Worksheet", noExportDialogServices()), kOptionExport);
    EXPECT_EQ(x.exportType, 2);
    setDialogHandler(previous);

    // Without mail the mail controls stay hidden and nothing is mailed.
    ScriptedHost h;
    const DialogProc proc = exportTypeProcedure(x, noExportDialogServices());
    x.mailViaMapi = true;
    proc(h, DialogEvent::Init, 0, 0);
    EXPECT_FALSE(x.mailViaMapi);
    EXPECT_FALSE(h.shown.at(kIdSendViaMail));
    EXPECT_FALSE(h.shown.at(kIdMailOptions));
    EXPECT_EQ(h.lists.at(kIdTypeList)[static_cast<std::size_t>(h.current.at(kIdTypeList))], "Worksheet");
    proc(h, DialogEvent::Command, kIdCloseList, 0);
    EXPECT_EQ(h.result, kIdCloseList);
}

// An export entry is listed by its name after the built-in types; it never mails, and
// Edit runs its library's dialog; a library that exported closes the list.
TEST_F(ExportDialogs, ExportEntriesInTheTypeList) {
    struct Entries : ExportDialogServices {
        bool mailAvailable() const override { return true; }
        std::vector<std::string> exportEntryLines() override { return {"Pivot\tPivot tables\tkzxtab.dll"}; }
        int exportEntryType(const std::string& line) override { return line.starts_with("Pivot\t") ? 103 : 0; }
        bool runExportEntry(int index) override {
            ran.push_back(index);
            return exported;
        }
        std::vector<int> ran;
        bool exported = false;
    } services;
    x.exportType = 103;
    ScriptedHost h;
    const DialogProc proc = exportTypeProcedure(x, services);
    proc(h, DialogEvent::Init, 0, 0);
    const auto& lines = h.lists.at(kIdTypeList);
    const int row = h.current.at(kIdTypeList);
    ASSERT_EQ(lines[static_cast<std::size_t>(row)], "Pivot");  // the name alone; the library is not shown
    EXPECT_EQ(row, static_cast<int>(lines.size()) - 1);
    EXPECT_FALSE(h.enabled.at(kIdSendViaMail));
    h.checks[kIdSendViaMail] = true;
    proc(h, DialogEvent::Command, kIdEdit, 0);
    EXPECT_FALSE(x.mailViaMapi);
    EXPECT_EQ(services.ran, std::vector<int>{3});
    EXPECT_EQ(h.result, -1);  // nothing exported: the list stays
    services.exported = true;
    proc(h, DialogEvent::Command, kIdEdit, 0);
    EXPECT_EQ(h.result, kIdCloseList);
    EXPECT_EQ(x.exportType, 103);
}

TEST_F(ExportDialogs, MailAddressFilter) {
    FieldEntry e;
    struct Case {
        std::uint32_t fieldFlags;
        std::uint8_t kindFlags;
        std::uint32_t useFlags;
        bool accepted;
    } cases[] = {
        {0, 0, 0, true},                       // a character field
        {kFfNumeric, 0, 0, false},             // numbers, dates and memos are no addresses
        {kFfDate, 0, 0, false},                //
        {kFfMemo, 0, 0, false},                //
        {0, kKfTotal, 0, false},               // a total
        {0, kKfTotal | kKfPreTotal, 0, true},  // unless pre-processed
        {kFfDuplicate, 0, 0, false},           // a reference copy
        {kFfPageDepend, 0, 0, false},          //
        {0, 0, 0x100, false},                  // a field the table no longer has
    };
    for (const auto& c : cases) {
        e.fieldFlags = c.fieldFlags;
        e.kindFlags = c.kindFlags;
        e.useFlags = c.useFlags;
        EXPECT_EQ(mailAddressFilter(e), c.accepted) << c.fieldFlags << " " << int(c.kindFlags) << " " << c.useFlags;
    }
}

TEST_F(ExportDialogs, MailOptionsStoreOnlyAfterTheirChecks) {
    doc.groups[0].field = calc.name;
    doc.groups[0].flags1 = 0x02;         // the group starts a new page
    doc.groups[1].field = calc.ordName;  // no new page: never a burst level
    doc::MailOptions& mail = doc.Content().mail;
    mail = {};
    const DialogProc proc = mailOptionsProcedure(doc, true);
    ScriptedHost h;
    proc(h, DialogEvent::Init, 0, 0);
    ASSERT_EQ(h.lists.at(kIdBurstLevel).size(), 1u);
    EXPECT_FALSE(h.shown.at(kIdSendToField));  // the whole report: typed addresses
    EXPECT_TRUE(h.shown.at(kIdSendToText));

    // Burst without a level: refused, nothing stored.
    proc(h, DialogEvent::Command, kIdBurstReport, 0);
    EXPECT_TRUE(h.checks.at(kIdAutoSend));
    EXPECT_TRUE(h.shown.at(kIdSendToField));
    h.texts[kIdSubject] = "Sales";
    h.current[kIdBurstLevel] = -1;
    proc(h, DialogEvent::Command, kIdDlgOk, 0);
    EXPECT_EQ(h.result, -1);
    EXPECT_EQ(messages.texts.back(), "Please select a burst field from the Burst Field dropdown list.");
    EXPECT_EQ(mail.subject, "");
    EXPECT_EQ(mail.sendBurst, 0);

    // With a level and a heading as the Send To line: refused too.
    h.current[kIdBurstLevel] = 0;
    h.current[kIdSendToField] = 0;  // the table's heading
    proc(h, DialogEvent::Command, kIdDlgOk, 0);
    EXPECT_EQ(h.result, -1);
    EXPECT_EQ(messages.texts.back(), "Please select a field from the Send To field list");
    EXPECT_EQ(mail.subject, "");

    // The address field's line: everything is stored together.
    const auto& lines = h.lists.at(kIdSendToField);
    int nameLine = -1;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find("NAME") != std::string::npos && nameLine < 0) nameLine = static_cast<int>(i);
    for (const auto& line : lines) EXPECT_EQ(line.find("AMOUNT"), std::string::npos) << line;
    ASSERT_GE(nameLine, 0);
    h.current[kIdSendToField] = nameLine;
    doc.modified = false;
    proc(h, DialogEvent::Command, kIdDlgOk, 0);
    EXPECT_EQ(h.result, kIdDlgOk);
    EXPECT_EQ(mail.sendBurst, 1);
    EXPECT_EQ(mail.sendAuto, 1);
    EXPECT_EQ(mail.subject, "Sales");
    EXPECT_EQ(mail.burstLevel, 10);
    EXPECT_EQ(mail.burstField, calc.name);
    EXPECT_EQ(mail.addressField, calc.name);
    EXPECT_TRUE(doc.modified);
}

// Getting the focus fills the Send To list around its selected field
// (showing it again only when that changes it) and shows that field's
// prompt; the report keeps its field until OK.
TEST_F(ExportDialogs, TheSendToListRefillsOnFocusAndPromptsItsField) {
    doc.groups[0].field = calc.name;
    doc.groups[0].flags1 = 0x02;
    doc::MailOptions& mail = doc.Content().mail;
    mail = {};
    mail.sendBurst = mail.sendAuto = 1;
    std::vector<int> prompted;
    const DialogProc proc = mailOptionsProcedure(doc, true, [&](int field) { prompted.push_back(field); });
    ScriptedHost h;
    proc(h, DialogEvent::Init, 0, 0);
    EXPECT_TRUE(prompted.empty());  // no field yet: the prompt is left alone
    const auto& lines = h.lists.at(kIdSendToField);
    int nameLine = -1;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find("NAME") != std::string::npos && nameLine < 0) nameLine = static_cast<int>(i);
    ASSERT_GT(nameLine, 0);
    h.current[kIdSendToField] = nameLine;
    proc(h, DialogEvent::Focus, kIdSendToField, 0);
    EXPECT_EQ(prompted, std::vector<int>{calc.name});
    ASSERT_FALSE(h.lists.at(kIdSendToField).empty());
    EXPECT_NE(h.lists.at(kIdSendToField)[static_cast<std::size_t>(h.current.at(kIdSendToField))].find("NAME"),
              std::string::npos);
    EXPECT_EQ(mail.addressField, -1);
    // A heading selected: filled around none, the prompt left alone.
    h.current[kIdSendToField] = 0;
    proc(h, DialogEvent::Focus, kIdSendToField, 0);
    EXPECT_EQ(prompted.size(), 1u);
    // Another control's focus changes nothing.
    proc(h, DialogEvent::Focus, kIdSubject, 0);
    EXPECT_EQ(prompted.size(), 1u);
    EXPECT_EQ(h.result, -1);
}

// With the band-colour preference each band line is filled with its band's
// colour; without it the lines keep the list's own.
TEST_F(ExportDialogs, BandLinesInTheirBandsColours) {
    const auto rgb = [](std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | g << 8 | b << 16; };
    x.exportType = 1;
    auto d = optionDialogFor(x, 1, true);
    ASSERT_TRUE(d);
    ScriptedHost h;
    d->proc(h, DialogEvent::Init, 0, 0);
    const auto& colours = h.colours.at(kIdBandList);
    ASSERT_EQ(colours.size(), 19u);
    const std::pair<int, std::uint32_t> expected[] = {
        {0, rgb(255, 176, 176)},   // title
        {1, rgb(255, 208, 255)},   // summary
        {2, rgb(224, 240, 208)},   // record
        {3, rgb(255, 176, 128)},   // group 1's header
        {4, rgb(128, 160, 128)},   // and footer
        {5, rgb(208, 208, 0)},     // group 2
        {6, rgb(128, 208, 128)},   //
        {7, rgb(255, 255, 0)},     // group 3
        {8, rgb(208, 255, 208)},   //
        {17, rgb(255, 255, 0)},    // group 8
        {18, rgb(208, 255, 208)},  //
    };
    for (auto [line, colour] : expected) EXPECT_EQ(colours.at(line), colour) << line;
    ScriptedHost plain;
    optionDialogFor(x, 1)->proc(plain, DialogEvent::Init, 0, 0);
    EXPECT_TRUE(plain.colours[kIdBandList].empty());
}

TEST_F(ExportDialogs, AnAddressFileIsReadUpToItsLimit) {
    const std::filesystem::path file = dir / "to.txt";
    test::writeFile(file, std::string(600, 'a'));
    struct OneFile : FileDialogs {
        std::string path;
        FileDialogAnswer ask(const FileDialogRequest&) override { return {true, path, false}; }
    } files;
    files.path = file.string();
    FileDialogs* previous = setFileDialogs(&files);
    const DialogProc proc = mailOptionsProcedure(doc, false);
    ScriptedHost h;
    proc(h, DialogEvent::Init, 0, 0);
    proc(h, DialogEvent::Command, kIdAddressFile, 0);
    EXPECT_EQ(h.texts[kIdSendToText], std::string(kAddressFileLimit, 'a'));
    setFileDialogs(previous);
}

}  // namespace
}  // namespace kz::exportdlg
