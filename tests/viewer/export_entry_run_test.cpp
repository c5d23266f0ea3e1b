// A viewer run whose destination names an export entry: the entry runs
// through its library's run-time entry, which writes the output file (or
// has the viewer export the fields it chose); an entry the report does not
// have, or a library without the entry point, fails the run with its
// message.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document/kz_doc.h"
#include "export/kz_export.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "platform/dialogs/message_sink.h"
#include "platform/dynlib/dynlib.h"
#include "services/library_manager.h"
#include "tests/document/doc_test_support.h"
#include "tests/document/saved_instant_report.h"
#include "tests/support/test_support.h"
#include "viewer/document_report_service.h"
#include "viewer/printing_progress.h"
#include "xbase/xbase_tables.h"

namespace kz::viewer {
namespace {

// The entry's library is written with a leading blank and must still be found in the configured
// folder. The entry itself is asked for as "PIVOT" though it is stored as "Pivot", so letter case
// does not count.
TEST(ViewerExportEntry, TheNamedEntryRunsThroughItsLibrary) {
    dynlib::setConfiguredFolders({std::filesystem::path(kz::test::buildFolder()) / "tests" / "modules"});
    std::vector<std::string> said;
    // The handler collects the messages in place of showing boxes. It is shared by the whole
    // process and holds a reference to the local said, so the previous one is put back before the
    // test ends.
    const MessageHandler previous = setMessageHandler([&](int, std::string_view text) {
        said.emplace_back(text);
        return kIdOk;
    });
    test::TempDir dir;
    CKzComposite model;
    model.Slot(model.AddTableSlot())->alias = "CUST";
    FieldEntry* e = model.AddFieldEntry();
    e->name = "NAME";
    e->width = 20;
    CKzDoc doc;
    doc.SetRecordModel(&model, nullptr);
    doc.content.exportEntries.push_back({});
    doc.content.exportEntries.back().name = "Pivot";
    doc.content.exportEntries.back().library = " kzexptest.so";
    doc.content.exportEntries.back().spec = {'s', 'p'};
    doc.content.exportEntries.push_back({});
    doc.content.exportEntries.back().name = "Other";
    doc.content.exportEntries.back().library = "kzexpnone.so";
    {
        // The service works on doc by reference and lives in a block of its own, so it is gone
        // before the model is detached below.
        DocumentReportService service(doc, "NDX");
        const std::string out = (dir / "out.txt").string();
        EXPECT_EQ(service.runExportEntry("PIVOT", 2, out), OutputEnd::Done);
        // The file shows what reached the library: the name as it was asked for and not as stored,
        // the mode, the two bytes of the spec, and the field with its table's alias in front.
        EXPECT_EQ(test::readFile(out), "PIVOT mode 2\nsp\nCUST.NAME\n");
        EXPECT_TRUE(said.empty());
        // Two different failures: "Chart" is not among the report's entries, while "Other" is, but
        // its library gives no entry point. Both end as Failed, so the messages, checked in order
        // below, are what tells them apart.
        EXPECT_EQ(service.runExportEntry("Chart", 2, out), OutputEnd::Failed);
        EXPECT_EQ(service.runExportEntry("Other", 3, out), OutputEnd::Failed);
        EXPECT_EQ(said, (std::vector<std::string>{"Incomplete parameter list or invalid export type for Chart",
                                                  "Could not locate Viewer entry point in DLL: Other"}));
        // Running an entry, whether it succeeds or fails, must not mark the report as changed.
        EXPECT_FALSE(doc.modified);
    }
    doc.SetRecordModel(nullptr, nullptr);
    setMessageHandler(previous);
    dynlib::setConfiguredFolders({});
}

// The library has the viewer export AMOUNT then CITY of the report's
// records to a dBASE table: the viewer's export run on those two fields.
TEST(ViewerExportEntry, AnExportTheLibraryAsksForHoldsItsChosenFields) {
    dynlib::setConfiguredFolders({std::filesystem::path(kz::test::buildFolder()) / "tests" / "modules"});
    const MessageHandler previous = setMessageHandler([](int, std::string_view) { return kIdOk; });
    test::TempDir dir;
    std::string table = doctest::dbfTable({{"CITY", 'C', 8, 0}, {"AMOUNT", 'N', 8, 2}});
    // The last byte comes off so that the records can follow the header directly; 0x1A is put back
    // at the end. Byte 4 is the low byte of a dBASE table's record count, set to 2 for the two
    // records. Each record is 17 bytes: a blank for "not deleted", 8 for CITY and 8 for AMOUNT
    // with the number set to the right.
    table.pop_back();
    table[4] = 2;
    test::writeFile(dir / "CITY.DBF", table + " Oslo       12.50 Rome        5.25\x1A");
    // A fatal failure inside the helper leaves only the helper. This wrapper ends the test too, so
    // it does not go on without a saved report.
    ASSERT_NO_FATAL_FAILURE(doctest::saveInstantReport(dir / "CITY.DBF", dir / "city.kzd"));
    CKzComposite model;
    XbaseTables::attach(model);
    CKzDoc doc;
    model.host = &doc;
    doc.SetRecordModel(&model, nullptr);
    CKzExport x(&doc);
    doc.SetExportSettingsStore(x);
    // The function passed along does nothing with the pointer, since x is a local object and must
    // not be deleted.
    doc.SetExport(&x, [](CKzExport*) {});
    ASSERT_EQ(doc.OpenReportFile(dir / "city.kzd"), Outcome::Done);
    doc.content.exportEntries.push_back({});
    doc.content.exportEntries.back().name = "RunDbase";
    doc.content.exportEntries.back().library = "kzexptest.so";
    const CExplicitLibraryManager libraries({}, test::sourceFile("").string() + "/", {},
                                            test::moduleFolder().string() + "/");
    {
        DocumentReportService service(doc, "NDX");
        service.setLibraries(&libraries);
        const std::string out = (dir / "out.dbf").string();
        EXPECT_EQ(service.runExportEntry("RunDbase", 2, out), OutputEnd::Done);
        EXPECT_EQ(test::readFile(out + ".rc"), "0");
        // The table is read back through a fresh model, so the checks see what is in the file and
        // nothing left over from the report's own model.
        CKzComposite back;
        XbaseTables::attach(back);
        int slot = -1;
        std::string path = out;
        ASSERT_EQ(back.source().openTable(path, slot, true, nullptr), EngineError::Ok);
        EXPECT_EQ(back.Slot(slot)->recordCount, 2u);
        std::vector<std::string> names;
        for (const auto& f : back.fields) names.push_back(f->name);
        // The source table has CITY first. AMOUNT in front shows that the library's choice sets
        // the order of the columns.
        EXPECT_EQ(names, (std::vector<std::string>{"AMOUNT", "CITY"}));
        EXPECT_FALSE(doc.modified);
    }
    // x was declared after doc and so is destroyed before it. Taking it out here keeps doc from
    // holding a pointer to an object that is already gone.
    doc.SetExport(nullptr, nullptr);
    doc.SetRecordModel(nullptr, nullptr);
    setMessageHandler(previous);
    dynlib::setConfiguredFolders({});
}

// A run that shows its status (RI_STATUS) shows the "Printing" dialog of
// an export, captioned by RI_WTITLE, with the records read and exported (a
// page-style export: the records and the page), and its Cancel stops the
// export; a run without it exports without the dialog.
TEST(ViewerExport, TheStatusWindowShowsThePrintingDialogWhoseCancelStopsTheExport) {
    // Stands in for the dialog and records what the export tells it. Opened and closed are counted
    // apart, so the test can see that a dialog which was opened is also closed.
    struct Printing : PrintingProgress {
        std::vector<std::string> opened;
        int closed = 0;
        bool cancel = false;
        unsigned long records = 0, second = 0;  // the last counts shown
        bool open(const PrintingTexts& t) override {
            opened.push_back(t.caption + " | " + t.heading + " | " + t.destinationShort);
            // The counts start again with each dialog, so the figures checked after an export are
            // its own.
            records = second = 0;
            return true;
        }
        void recordsProcessed(unsigned long n) override { records = n; }
        void pageNumber(unsigned long n) override { second = n; }
        // The export asks for this answer while it runs; the test sets the flag beforehand in
        // place of a user pressing Cancel.
        bool cancelled() override { return cancel; }
        void close() override { ++closed; }
    };
    const MessageHandler previous = setMessageHandler([](int, std::string_view) { return kIdOk; });
    test::TempDir dir;
    std::string table = doctest::dbfTable({{"CITY", 'C', 8, 0}, {"AMOUNT", 'N', 8, 2}});
    table.pop_back();
    table[4] = 2;
    test::writeFile(dir / "CITY.DBF", table + " Oslo       12.50 Rome        5.25\x1A");
    ASSERT_NO_FATAL_FAILURE(doctest::saveInstantReport(dir / "CITY.DBF", dir / "city.kzd"));
    CKzComposite model;
    XbaseTables::attach(model);
    CKzDoc doc;
    model.host = &doc;
    doc.SetRecordModel(&model, nullptr);
    CKzExport x(&doc);
    doc.SetExportSettingsStore(x);
    doc.SetExport(&x, [](CKzExport*) {});
    ASSERT_EQ(doc.OpenReportFile(dir / "city.kzd"), Outcome::Done);
    const CExplicitLibraryManager libraries({}, test::sourceFile("").string() + "/", {},
                                            test::moduleFolder().string() + "/");
    {
        DocumentReportService service(doc, "NDX");
        service.setLibraries(&libraries);
        Printing printing;
        service.setPrintingProgress(&printing);
        OutputRequest shown;
        shown.statusWindow = true;
        shown.windowTitle = "Nightly";
        shown.outputFile = (dir / "shown.csv").string();
        // Export type 6 writes the records as data, so the second count is the records exported: 2
        // read and 2 written. Type 0 below is the page-style export, whose second count is the
        // page: 2 records on page 1.
        EXPECT_EQ(service.exportReport(6, false, shown, noPageEvents()), OutputEnd::Done);
        // The caption is the request's window title, and the destination is shown as the file's
        // name without its folder.
        EXPECT_EQ(printing.opened, (std::vector<std::string>{"Nightly | Now Exporting | shown.csv"}));
        EXPECT_EQ(printing.closed, 1);
        EXPECT_NE(test::readFile(dir / "shown.csv").find("Oslo"), std::string::npos);
        EXPECT_EQ(printing.records, 2u);
        EXPECT_EQ(printing.second, 2u);
        shown.outputFile = (dir / "shown.txt").string();
        EXPECT_EQ(service.exportReport(0, false, shown, noPageEvents()), OutputEnd::Done);
        EXPECT_EQ(printing.records, 2u);
        EXPECT_EQ(printing.second, 1u);
        // Takes the second export out of the tally, so that both counts stand at 1 again for the
        // checks below.
        printing.opened.pop_back();
        printing.closed = 1;

        // The request leaves statusWindow at its default. The service still has the progress
        // object, so the unchanged count of opened dialogs shows that the request decides, not the
        // object's presence.
        OutputRequest hidden;
        hidden.outputFile = (dir / "hidden.csv").string();
        EXPECT_EQ(service.exportReport(6, false, hidden, noPageEvents()), OutputEnd::Done);
        EXPECT_EQ(printing.opened.size(), 1u);
        EXPECT_TRUE(std::filesystem::exists(dir / "hidden.csv"));

        printing.cancel = true;
        shown.outputFile = (dir / "cancelled.csv").string();
        EXPECT_EQ(service.exportReport(6, false, shown, noPageEvents()), OutputEnd::Cancelled);
        // The dialog is closed after a cancelled export as well, which takes the count from 1 to
        // 2.
        EXPECT_EQ(printing.closed, 2);
    }
    // doc lets go of x and the model while both still exist; x, declared after doc, would
    // otherwise be destroyed first.
    doc.SetExport(nullptr, nullptr);
    doc.SetRecordModel(nullptr, nullptr);
    setMessageHandler(previous);
}

}  // namespace
}  // namespace kz::viewer
