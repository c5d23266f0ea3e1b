// Exports an export library asks the host to run (callback slot 11): the
// library's chosen fields, in its order, on a layout of one line exported
// to its file; the report saved afterwards is the report saved before, byte
// for byte, whether the export ran, failed or was cancelled.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document/export_entries.h"
#include "document/kz_doc.h"
#include "document/report_codec.h"
#include "export/command_export.h"
#include "export/export_library.h"
#include "export/kz_export.h"
#include "export/library_export_host.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "platform/dynlib/dynlib.h"
#include "tests/document/doc_test_support.h"
#include "tests/document/saved_instant_report.h"
#include "tests/export/recording_export_host.h"
#include "tests/export/saved_table_report.h"
#include "tests/support/test_support.h"
#include "xbase/xbase_tables.h"

namespace kz {
namespace {

using Host = test::RecordingExportHost;

// The program's side of a library's export: the run over the document.
struct CommandRunner : doc::ExportRunner {
    CKzDoc& doc;
    CKzExport& x;
    Host& host;
    CommandRunner(CKzDoc& d, CKzExport& e, Host& h) : doc(d), x(e), host(h) {}
    bool doExport(const doc::ExportRunSettings& s) override { return RunCommandExport(doc, x, host, s) == 1; }
};

class CommandExport : public test::SavedTableReport {
protected:
    void SetUp() override {
        SavedTableReport::SetUp();
        if (HasFatalFailure()) return;
        dynlib::setConfiguredFolders({test::buildFolder() / "tests" / "modules"});
        for (const char* name : {"RunText", "RunDbase", "RunSumDbase"})
            ASSERT_GE(entries.AddExportEntry(name, "kzexptest.so"), 0);
    }
    void TearDown() override {
        dynlib::setConfiguredFolders({});
        SavedTableReport::TearDown();
    }
    // The report's records as a save writes them, less the header (it
    // keeps the time of the save).
    std::vector<std::uint8_t> saved() {
        EXPECT_EQ(doc.SaveReportFile(dir / "saved.kzd"), Outcome::Done);
        doc::ReportContent c = doc.content;
        c.header = {};
        return doc::encodeReport(c, doc::Encoding::Storage, nullptr);
    }
    // The library's run of an entry into the target: the answer of the
    // host's export as the library heard it.
    std::string run(const char* entry, const std::string& target) {
        EXPECT_TRUE(RunExportDll(entries, entry, 3, target));
        return test::readFile(target + ".rc");
    }
    std::vector<std::string> tableFields(std::string file) {
        CKzComposite back;
        XbaseTables::attach(back);
        int slot = -1;
        EXPECT_EQ(back.source().openTable(file, slot, true, nullptr), EngineError::Ok);
        std::vector<std::string> names{std::to_string(back.Slot(slot)->recordCount)};
        for (const auto& f : back.fields) names.push_back(f->name);
        return names;
    }

    CExplicitLibraryManager libraries{{}, test::sourceFile("").string() + "/", {}, test::moduleFolder().string() + "/"};
    Host host{doc, libraries, false};
    CommandRunner runner{doc, x, host};
    doc::ExportEntries entries{model, runner};
};

TEST_F(CommandExport, TheChosenFieldsInTheLibrarysOrderAndTheReportAsBefore) {
    const std::vector<std::uint8_t> before = saved();
    ASSERT_EQ(saved(), before);  // a save is the same each time

    // Text: AMOUNT before CITY on each record's line, nothing else of the
    // report (its headings, totals and system fields) on the page.
    const std::string text = (dir / "out.txt").string();
    ASSERT_EQ(run("RunText", text), "0") << testing::PrintToString(host.messages);
    const std::string page = test::readFile(text);
    const std::size_t oslo = page.find("Oslo"), rome = page.find("Rome");
    ASSERT_NE(oslo, std::string::npos) << page;
    ASSERT_NE(rome, std::string::npos) << page;
    EXPECT_LT(page.find("12.50"), oslo);
    EXPECT_LT(page.find("5.25"), rome);
    EXPECT_LT(oslo, rome);
    EXPECT_EQ(page.find("Lima"), std::string::npos);
    EXPECT_EQ(page.find("CITY"), std::string::npos) << page;   // no heading
    EXPECT_EQ(page.find("17.75"), std::string::npos) << page;  // no grand total
    EXPECT_EQ(saved(), before);

    // dBASE: the two fields in the library's order, one record each.
    const std::string table = (dir / "out.dbf").string();
    ASSERT_EQ(run("RunDbase", table), "0") << testing::PrintToString(host.messages);
    EXPECT_EQ(tableFields(table), (std::vector<std::string>{"2", "AMOUNT", "CITY"}));
    EXPECT_EQ(saved(), before);

    // A summary: one record per city, with the sum the library asked for.
    const std::string sums = (dir / "sums.dbf").string();
    const auto fieldsBefore = model.fieldCount();
    ASSERT_EQ(run("RunSumDbase", sums), "0") << testing::PrintToString(host.messages);
    const std::vector<std::string> summary = tableFields(sums);
    ASSERT_EQ(summary.size(), 3u);
    EXPECT_EQ(summary[0], "2");
    EXPECT_EQ(summary[1], "CITY");
    EXPECT_EQ(model.fieldCount(), fieldsBefore);  // its total is gone again
    EXPECT_EQ(saved(), before);
    EXPECT_TRUE(entries.WasExportRun());
}

// A run that fails or is cancelled answers the library that the export
// failed, leaves the old file whole and the report as it was.
TEST_F(CommandExport, AFailedOrCancelledRunPutsTheReportBackToo) {
    const std::vector<std::uint8_t> before = saved();
    std::filesystem::create_directory(dir / "folder.dbf");
    EXPECT_EQ(run("RunDbase", (dir / "folder.dbf").string()), "1004");
    EXPECT_EQ(saved(), before);

    const std::string kept = (dir / "kept.dbf").string();
    test::writeFile(kept, "old");
    host.cancelAt = 0;
    EXPECT_EQ(run("RunDbase", kept), "1004");
    EXPECT_EQ(test::readFile(kept), "old");
    EXPECT_EQ(saved(), before);
}

}  // namespace
}  // namespace kz
