#pragma once
// The export tests' report: an instant report over a table (the city table
// unless writeTable writes another), saved and opened again as a user's
// report is, with an export on the document; every message box answered
// with OK while the test runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "document/kz_doc.h"
#include "export/kz_export.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "tests/document/doc_test_support.h"
#include "tests/document/saved_instant_report.h"
#include "tests/support/test_support.h"
#include "xbase/xbase_tables.h"

namespace kz::test {

class SavedTableReport : public ::testing::Test {
protected:
    explicit SavedTableReport(const std::string& tableName = "CITY.DBF", const std::string& reportName = "city.kzd")
        : table((dir / tableName).string()), report(dir / reportName) {}

    void SetUp() override {
        old_ = setMessageHandler([](int, std::string_view) { return kIdOk; });
        writeTable();
        ASSERT_NO_FATAL_FAILURE(doctest::saveInstantReport(table, report));
        XbaseTables::attach(model);
        model.host = &doc;
        doc.SetRecordModel(&model, nullptr);
        doc.SetExportSettingsStore(x);
        ASSERT_EQ(doc.OpenReportFile(report), Outcome::Done);
    }
    void TearDown() override { setMessageHandler(old_); }
    // Writes the report's table as table.
    virtual void writeTable() { writeFile(table, doctest::cityTable()); }

    TempDir dir;
    std::string table;
    std::filesystem::path report;
    CKzComposite model;
    CKzDoc doc;
    CKzExport x{&doc};

private:
    MessageHandler old_;
};

}  // namespace kz::test
