// Whole export runs of a report the document saved and read again: the
// driver loaded from the module folder, the records read from the report's
// table, the file written beside the target and renamed over it only after
// a good end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "document/kz_doc.h"
#include "export/export_strings.h"
#include "export/kz_export.h"
#include "export/library_export_host.h"
#include "export/result_set.h"
#include "run/pass/run_from_document.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "tests/document/doc_test_support.h"
#include "tests/document/saved_instant_report.h"
#include "tests/export/recording_export_host.h"
#include "tests/export/saved_table_report.h"
#include "tests/support/test_support.h"
#include "tests/xbase/dbf_builder.h"
#include "model/tandem.h"
#include "xbase/xbase_tables.h"

namespace kz {
namespace {

CExplicitLibraryManager modules() {
    const char* dir = std::getenv("KZ_MODULE_DIR");
    return CExplicitLibraryManager({}, test::sourceFile("").string() + "/", {}, std::string(dir ? dir : "") + "/");
}

using Host = test::RecordingExportHost;

class ExportRun : public test::SavedTableReport {
protected:
    int exportAs(int type, const std::string& target, Host& host, int confirm = 1) {
        x.exportType = static_cast<std::uint8_t>(type);
        x.SetOutputFileName(target);
        return DoExport(x, host, 0, confirm);
    }

    CExplicitLibraryManager libraries = modules();
};

TEST_F(ExportRun, CommaSeparatedFileOfTheRecordBand) {
    Host host(doc, libraries, false);
    const std::string target = (dir / "out.csv").string();
    ASSERT_EQ(exportAs(6, target, host), 1) << testing::PrintToString(host.messages);
    EXPECT_EQ(test::readFile(target), "\"CITY\",\"AMOUNT\"\r\n\"Oslo\",12.50\r\n\"Rome\",5.25\r\n");
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(ExportRun, DbaseTableAndTextPage) {
    Host host(doc, libraries, false);
    ASSERT_EQ(exportAs(1, (dir / "copy").string(), host), 1) << testing::PrintToString(host.messages);
    // The default extension was added, and the table reads back.
    std::string copy = (dir / "copy.DBF").string();
    ASSERT_TRUE(std::filesystem::exists(copy));
    CKzComposite back;
    XbaseTables::attach(back);
    int slot = -1;
    ASSERT_EQ(back.source().openTable(copy, slot, true, nullptr), EngineError::Ok);
    EXPECT_EQ(back.Slot(slot)->recordCount, 2u);
    ASSERT_EQ(exportAs(0, (dir / "page").string(), host), 1) << testing::PrintToString(host.messages);
    const std::string text = test::readFile(dir / "page.TXT");
    EXPECT_NE(text.find("Oslo"), std::string::npos) << text;
    EXPECT_LT(text.find("Oslo"), text.find("Rome"));
}

TEST_F(ExportRun, RefusedRunsLeaveTheOldFileWhole) {
    const std::string old = "old contents";
    test::writeFile(dir / "kept.csv", old);
    const std::string kept = (dir / "kept.csv").string();
    std::filesystem::create_directory(dir / "folder.csv");
    struct Case {
        int type;
        std::string target;
        unsigned message;
        int cancelAt = -1;
    } cases[] = {
        {1, table, kStrExportToOpenTable},                           // one of the report's own tables
        {6, (dir / "folder.csv").string(), kStrCannotCreateOutput},  // not a regular file
        {6, kept, 0, 0},                                             // cancelled mid-run
    };
    for (const Case& c : cases) {
        Host host(doc, libraries, false);
        host.cancelAt = c.cancelAt;
        EXPECT_EQ(exportAs(c.type, c.target, host, 0), 0) << c.target;
        if (c.message) {
            EXPECT_EQ(host.messages, std::vector<unsigned>{c.message}) << c.target;
        }
        EXPECT_EQ(test::readFile(kept), old);
    }
    // Without the question answered Yes an existing file is not touched.
    Host host(doc, libraries, false);
    EXPECT_EQ(exportAs(6, kept, host, 1), 0);
    EXPECT_EQ(test::readFile(kept), old);
}

TEST_F(ExportRun, ViewerProbeAndMissingPieces) {
    // The viewers prove a new target can be written and remove only what they made.
    Host viewer(doc, libraries, true);
    EXPECT_EQ(exportAs(6, (dir / "none" / "x.csv").string(), viewer), 0);
    EXPECT_EQ(viewer.messages, std::vector<unsigned>{kStrCannotCreateOutput});
    // A record-style export needs a master table.
    doc.Paths().set(kPathMasterTable, "");
    Host host(doc, libraries, false);
    EXPECT_EQ(exportAs(6, (dir / "y.csv").string(), host), 0);
    EXPECT_EQ(host.messages, std::vector<unsigned>{kStrNoMasterTable});
    // A driver that cannot be loaded.
    doc.Paths().set(kPathMasterTable, table);
    CExplicitLibraryManager nowhere({}, (dir / "bin").string() + "/", {}, (dir / "lib").string() + "/");
    Host lost(doc, nowhere, false);
    std::vector<std::string> shown;
    const MessageHandler previous = setMessageHandler([&](int, std::string_view t) {
        shown.emplace_back(t);
        return kIdOk;
    });
    EXPECT_EQ(exportAs(6, (dir / "z.csv").string(), lost), 0);
    setMessageHandler(previous);
    // One box, the loader's: no second "Error retrieving printer information".
    ASSERT_EQ(shown.size(), 1u) << testing::PrintToString(shown);
    EXPECT_EQ(shown[0].rfind("Cannot load printer library file ", 0), 0u) << shown[0];
    EXPECT_TRUE(lost.messages.empty()) << testing::PrintToString(lost.messages);
    EXPECT_NE(lost.lastMessage, 0u);  // said: no "Error writing" after it
    EXPECT_FALSE(std::filesystem::exists(dir / "z.csv"));
}

TEST_F(ExportRun, ResultSetPlacesTheNeededFieldsOnce) {
    int city = -1;
    for (std::size_t i = 0; i < model.fields.size(); ++i)
        if (model.fields[i]->name == "CITY") city = static_cast<int>(i);
    ASSERT_GE(city, 0);
    // CITY is shown by no object and not used, but it is the sort field.
    model.fields[static_cast<std::size_t>(city)]->fieldFlags &= ~kFfUsed;
    doc.sortFields.fill(-1);
    doc.sortFields[0] = city;
    struct Case {
        int type;
        std::vector<int> placed;
    } cases[] = {{10, {city}}, {1, {}}};
    for (const Case& c : cases) {
        run::RunLayout layout;
        run::RunFields fields;
        ASSERT_TRUE(run::buildRunLayout(doc, model, layout, fields));
        std::erase_if(layout.objects, [&](const run::RunObject& o) { return o.field == city; });
        layout.finish();
        const std::size_t before = layout.objects.size();
        EXPECT_EQ(PlaceResultSetFields(doc, model, layout, c.type), c.placed) << c.type;
        EXPECT_EQ(layout.objects.size(), before + c.placed.size());
        // Placing again adds nothing: every field is written once.
        EXPECT_TRUE(PlaceResultSetFields(doc, model, layout, c.type).empty());
    }
}

// The field names of a dBASE table's header.
std::vector<std::string> dbfFieldNames(const std::string& path) {
    const std::string d = test::readFile(path);
    std::vector<std::string> names;
    for (std::size_t at = 32; at + 32 <= d.size() && d[at] != '\x0D'; at += 32)
        names.emplace_back(d.c_str() + at, strnlen(d.c_str() + at, 11));
    return names;
}

// The table gained a field after the report was made: the result set
// writes what the report uses (its fields, sort, query), never that one.
TEST_F(ExportRun, ResultSetLeavesOutAFieldTheReportDoesNotUse) {
    test::writeFile(table, doctest::tableOf({{"CITY", 'C', 8, 0}, {"AMOUNT", 'N', 8, 2}, {"NOTE", 'C', 6, 0}},
                                            {"Oslo       12.50secret", "Rome        5.25hidden"}));
    CKzComposite m;
    XbaseTables::attach(m);
    CKzDoc d;
    CKzExport ex{&d};
    m.host = &d;
    d.SetRecordModel(&m, nullptr);
    d.SetExportSettingsStore(ex);
    ASSERT_EQ(d.OpenReportFile(report), Outcome::Done);
    ASSERT_TRUE(std::any_of(m.fields.begin(), m.fields.end(), [](const auto& f) { return f->name == "NOTE"; }));
    Host host(d, libraries, false);
    ex.exportType = 10;
    const std::string target = (dir / "rs.dbf").string();
    ex.SetOutputFileName(target);
    ASSERT_EQ(DoExport(ex, host, 0, 0), 1) << testing::PrintToString(host.messages);
    // The report's own fields are written (those its layout shows too);
    // the new field and the built-in ones nothing names are not.
    const std::vector<std::string> names = dbfFieldNames(target);
    auto has = [&](const char* n) { return std::find(names.begin(), names.end(), n) != names.end(); };
    EXPECT_TRUE(has("CITY") && has("AMOUNT")) << testing::PrintToString(names);
    EXPECT_FALSE(has("NOTE") || has("QUERY_KZ") || has("REPNAME_KZ")) << testing::PrintToString(names);
    const std::string rows = test::readFile(target);
    EXPECT_EQ(rows.find("secret"), std::string::npos);
    EXPECT_NE(rows.find("Oslo"), std::string::npos);
}

// The page-style exports of a report read from its file: the report's own
// fonts and page reach the drivers, and each file reads back.
TEST_F(ExportRun, RichTextHtmlAndViewerFile) {
    Host host(doc, libraries, false);
    ASSERT_EQ(exportAs(5, (dir / "page").string(), host), 1) << testing::PrintToString(host.messages);
    const std::string rtf = test::readFile(dir / "page.RTF");
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
    EXPECT_NE(rtf.find("Oslo"), std::string::npos);
    EXPECT_LT(rtf.find("Oslo"), rtf.find("Rome"));
    EXPECT_EQ(rtf.find("Lima"), std::string::npos);  // the deleted record

    // A report set to three copies: the page holds one.
    doc.settings[kRsReportCopies] = 3;
    x.htmlOptions.openInBrowser = 0;
    ASSERT_EQ(exportAs(8, (dir / "page.htm").string(), host), 1) << testing::PrintToString(host.messages);
    const std::string html = test::readFile(dir / "page.htm");
    EXPECT_NE(html.find("<!DOCTYPE html>"), std::string::npos);
    EXPECT_LT(html.find("Oslo"), html.find("Rome"));
    EXPECT_EQ(html.find("Oslo", html.find("Oslo") + 1), std::string::npos);

    ASSERT_EQ(exportAs(9, (dir / "page").string(), host), 1) << testing::PrintToString(host.messages);
    const std::string pdi = test::readFile(dir / "page.pdi");
    EXPECT_EQ(pdi.rfind("KZPDI", 0), 0u);
    EXPECT_NE(pdi.find("Oslo"), std::string::npos);
}

// A table with a memo field (dBASE III memo file): one memo of 3,000
// characters, one of 20,000.
class ExportMemos : public ExportRun {
protected:
    void writeTable() override {
        test::DbfBuilder b;
        b.version = 0x83;
        b.fields = {{"CITY", 'C', 8}, {"NOTE", 'M', 10}};
        std::string memo(512, '\0');
        for (const std::string& m : {pattern(3000), pattern(20000)}) {
            std::string pointer = std::to_string(memo.size() / 512);
            pointer.insert(0, 10 - pointer.size(), ' ');
            b.records.push_back(b.record({"Oslo", pointer}));
            memo += m + "\x1A\x1A";
            memo.resize((memo.size() + 511) / 512 * 512, '\0');
        }
        test::writeFile(dir / "CITY.DBF", b.bytes());
        test::writeFile(dir / "CITY.DBT", memo);
    }
    static std::string pattern(std::size_t n) {
        std::string s;
        for (std::size_t i = 0; s.size() < n; ++i) s += "word" + std::to_string(i % 10) + " ";
        s.resize(n);
        return s;
    }
};

// Memos are written whole, past the run's own buffer, up to 9,999
// characters; the longer one is cut there and counted.
TEST_F(ExportMemos, WholeMemosUpToTheLimit) {
    Host host(doc, libraries, false);
    const std::string target = (dir / "notes.csv").string();
    ExportRunReport report;
    x.exportType = 6;
    x.SetOutputFileName(target);
    ASSERT_EQ(DoExport(x, host, 0, 1, &report), 1) << testing::PrintToString(host.messages);
    EXPECT_EQ(report.memosCut, 1);
    const std::string csv = test::readFile(target);
    const std::string first = "\"Oslo\",\"" + pattern(3000) + "\"\r\n";
    const std::string second = "\"Oslo\",\"" + pattern(9999) + "\"\r\n";
    EXPECT_TRUE(csv == "\"CITY\",\"NOTE\"\r\n" + first + second) << csv.size() << " " << csv.substr(0, 80);
}

// A memo with format codes: one the report knows (its one face, Arial),
// one naming a face it does not have.
class ExportMemoCodes : public ExportMemos {
protected:
    void writeTable() override {
        test::DbfBuilder b;
        b.version = 0x83;
        b.fields = {{"CITY", 'C', 8}, {"NOTE", 'M', 10}};
        b.records.push_back(b.record({"Oslo", "         1"}));
        std::string memo(512, '\0');
        memo += "Plain <B>Heavy<N> <FArial>arial <P14>big<D> <FNoSuchFace>kept\x1A\x1A";
        memo.resize(1024, '\0');
        test::writeFile(dir / "CITY.DBF", b.bytes());
        test::writeFile(dir / "CITY.DBT", memo);
    }
};

// Records and pages of text keep the memo's text without its valid codes;
// a code naming a face the report does not have is text.
TEST_F(ExportMemoCodes, ValidCodesAreDroppedOthersKept) {
    const std::string text = "Plain Heavy arial big <FNoSuchFace>kept";
    Host host(doc, libraries, false);
    ASSERT_EQ(exportAs(6, (dir / "notes.csv").string(), host), 1) << testing::PrintToString(host.messages);
    EXPECT_EQ(test::readFile(dir / "notes.csv"), "\"CITY\",\"NOTE\"\r\n\"Oslo\",\"" + text + "\"\r\n");
    ASSERT_EQ(exportAs(0, (dir / "page").string(), host), 1) << testing::PrintToString(host.messages);
    // The page's words, one blank apart (its lines wrap the memo).
    std::istringstream page(test::readFile(dir / "page.TXT"));
    std::string words;
    for (std::string word; page >> word;) words += word + " ";
    EXPECT_NE(words.find(text), std::string::npos) << words;
}

// CITY C8, WHEN D, PAID L: two records.
class ExportRegional : public ExportRun {
protected:
    void writeTable() override {
        test::DbfBuilder b;
        b.fields = {{"CITY", 'C', 8}, {"WHEN", 'D', 8}, {"PAID", 'L', 1}};
        b.records = {b.record({"Oslo", "20240229", "T"}), b.record({"Rome", "19991231", "F"})};
        test::writeFile(dir / "CITY.DBF", b.bytes());
    }
};

// The report's own short date picture and logical texts, saved with it,
// are what a run writes: in the data file's regional dates (four-digit
// years by CSVKeepDateFormats 2) and on the pages of a text export.
TEST_F(ExportRegional, TheReportsDatePictureAndLogicalTexts) {
    doc.content.formats.shortDate = "dd.MM.yy";
    doc.content.trueText = "Ja";
    doc.content.falseText = "Nein";
    for (auto& f : model.fields) {
        if (f->name == "WHEN") f->picture = 0xA000;  // the regional short date on the page
        if (f->name == "PAID") f->displayWidth = 4;  // as wide as its longer text
    }
    ASSERT_EQ(doc.SaveReportFile(dir / "city.kzd"), Outcome::Done);
    ASSERT_EQ(doc.OpenReportFile(dir / "city.kzd"), Outcome::Done);
    struct Case {
        int keep;
        const char* csv;
    } cases[] = {
        {0, "\"CITY\",\"WHEN\",\"PAID\"\r\n\"Oslo\",29.02.24,Ja\r\n\"Rome\",31.12.99,Nein\r\n"},
        {2, "\"CITY\",\"WHEN\",\"PAID\"\r\n\"Oslo\",29.02.2024,Ja\r\n\"Rome\",31.12.1999,Nein\r\n"},
    };
    for (const Case& c : cases) {
        Host host(doc, libraries, false);
        host.delimited.keepDateFormats = c.keep;
        const std::string target = (dir / ("out" + std::to_string(c.keep) + ".csv")).string();
        ASSERT_EQ(exportAs(6, target, host), 1) << testing::PrintToString(host.messages);
        EXPECT_EQ(test::readFile(target), c.csv) << "keep " << c.keep;
    }
    Host host(doc, libraries, false);
    ASSERT_EQ(exportAs(0, (dir / "page").string(), host), 1) << testing::PrintToString(host.messages);
    const std::string page = test::readFile(dir / "page.TXT");
    for (const char* text : {"29.02.24", "Ja", "31.12.99", "Nein"})
        EXPECT_NE(page.find(text), std::string::npos) << text << "\n" << page;
}

// A report made where the logical texts were "Richtig" and "Falsch", opened
// by a program whose own are "T" and "F": what is made after the open (a
// logical calculation placed on the record line) is as wide as the report's
// texts, and the page shows them whole; the stored field keeps its width.
TEST_F(ExportRegional, LogicalTextsOfTheReportAreShownWhole) {
    doc.content.trueText = "Richtig";
    doc.content.falseText = "Falsch";
    for (auto& f : model.fields)
        if (f->name == "PAID") f->displayWidth = 7;
    ASSERT_EQ(doc.SaveReportFile(dir / "city.kzd"), Outcome::Done);
    model.settings.logicalDisplayWidth = 1;  // the program's "T" and "F"
    ASSERT_EQ(doc.OpenReportFile(dir / "city.kzd"), Outcome::Done);
    EXPECT_EQ(model.settings.logicalDisplayWidth, 7);
    for (auto& f : model.fields) {
        if (f->name == "PAID") {
            EXPECT_EQ(f->displayWidth, 7);
        }
    }
    const int unpaid = doc.AddSystemField("UNPAID", ".NOT. PAID", -1, 5, 40, 0, 0);
    ASSERT_GE(unpaid, 0);
    EXPECT_EQ(model.GetFieldEntry(unpaid)->displayWidth, 7);

    Host host(doc, libraries, false);
    ASSERT_EQ(exportAs(0, (dir / "page").string(), host), 1) << testing::PrintToString(host.messages);
    const std::string page = test::readFile(dir / "page.TXT");
    auto lineOf = [&](const char* city) {
        const std::size_t at = page.find(city);
        return at == std::string::npos ? std::string() : page.substr(at, page.find('\n', at) - at);
    };
    const std::string oslo = lineOf("Oslo"), rome = lineOf("Rome");
    EXPECT_NE(oslo.find("Richtig"), std::string::npos) << page;
    EXPECT_NE(oslo.find("Falsch"), std::string::npos) << page;
    EXPECT_NE(rome.find("Falsch"), std::string::npos) << page;
    EXPECT_NE(rome.find("Richtig"), std::string::npos) << page;
}

// A designer's export builds the report's Tandem indexes first, as the
// viewers do before every run; a build that fails ends the export before
// its file is made. The viewers' export leaves that to their run.
TEST_F(ExportRun, TandemIndexesAreBuiltBeforeADesignersExport) {
    constexpr unsigned kReportCanceled = 1023;  // "Report canceled"
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedRuntime = runtime ? runtime : "";
    std::filesystem::create_directories(dir / "run");
    ::setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    test::writeFile(dir / "REL.DBF", doctest::dbfTable({{"CITY", 'C', 8, 0}}));
    std::string rel = (dir / "REL.DBF").string();
    int slot = -1;
    ASSERT_EQ(model.source().openTable(rel, slot, true, "CITYREL"), EngineError::Ok);
    TableSlot& s = *model.Slot(slot);
    s.tandem = kTandemIndex;
    s.indexPath = TandemIndexPath("CITYREL")->string();
    std::filesystem::remove(s.indexPath);

    // The related table is not linked: only what happens before the run is
    // looked at here.
    struct Case {
        bool viewer;
        const char* key;
        bool built;
    } cases[] = {{true, "NOSUCH", false}, {false, "NOSUCH", false}, {false, "UPPER(CITY)", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "viewer " << c.viewer << " key " << c.key);
        s.tandemKey = c.key;
        const std::string target = (dir / "tandem.csv").string();
        Host host(doc, libraries, c.viewer);
        const int result = exportAs(6, target, host);
        EXPECT_EQ(std::filesystem::exists(s.indexPath), c.built);
        const bool cancelled = host.messages == std::vector<unsigned>{kReportCanceled};
        EXPECT_EQ(cancelled, !c.viewer && !c.built) << testing::PrintToString(host.messages);
        if (cancelled) {
            EXPECT_EQ(result, 0);
            EXPECT_FALSE(std::filesystem::exists(target));
        }
    }
    if (runtime)
        ::setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace kz
