// A viewer run whose destination names an export entry: the entry runs
// through its library's run-time entry, which writes the output file; an
// entry the report does not have, or a library without the entry point,
// fails the run with its message.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document/kz_doc.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "platform/dialogs/message_sink.h"
#include "platform/dynlib/dynlib.h"
#include "tests/support/test_support.h"
#include "viewer/document_report_service.h"

namespace kz::viewer {
namespace {

TEST(ViewerExportEntry, TheNamedEntryRunsThroughItsLibrary) {
    dynlib::setConfiguredFolders({std::filesystem::path(kz::test::buildFolder()) / "tests" / "modules"});
    std::vector<std::string> said;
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
        DocumentReportService service(doc, "NDX");
        const std::string out = (dir / "out.txt").string();
        EXPECT_EQ(service.runExportEntry("PIVOT", 2, out), OutputEnd::Done);
        EXPECT_EQ(test::readFile(out), "PIVOT mode 2\nsp\nCUST.NAME\n");
        EXPECT_TRUE(said.empty());
        EXPECT_EQ(service.runExportEntry("Chart", 2, out), OutputEnd::Failed);
        EXPECT_EQ(service.runExportEntry("Other", 3, out), OutputEnd::Failed);
        EXPECT_EQ(said, (std::vector<std::string>{"Incomplete parameter list or invalid export type for Chart",
                                                  "Could not locate Viewer entry point in DLL: Other"}));
        EXPECT_FALSE(doc.modified);
    }
    doc.SetRecordModel(nullptr, nullptr);
    setMessageHandler(previous);
    dynlib::setConfiguredFolders({});
}

}  // namespace
}  // namespace kz::viewer
