#pragma once
// The sample report (an instant report over samples/orders.dbf: headings,
// a record line of fields, grand totals under a rule) saved and opened
// again in a document with its record model, as a user opens it; and the
// record stream a save writes, with the save's time stamp left out.
#include <gtest/gtest.h>

#include <filesystem>

#include "design/design_session.h"
#include "document/kz_doc.h"
#include "document/report_codec.h"
#include "expr/run/work_area.h"
#include "model/composite.h"
#include "tests/document/saved_instant_report.h"
#include "tests/support/test_support.h"
#include "xbase/xbase_tables.h"

namespace kz::design::test {

struct OpenSample {
    kz::test::TempDir dir;
    CKzComposite model;
    CKzDoc doc;
    std::filesystem::path report;

    // Makes and opens the report; edit (when given) changes the new report before it is saved.
    void open(const doctest::ReportMaker& edit = {}) {
        const auto table = dir.path() / "ORDERS.DBF";
        std::filesystem::copy_file(kz::test::sourceFile("samples/orders.dbf"), table);
        report = dir.path() / "orders.kzd";
        ASSERT_NO_FATAL_FAILURE(doctest::saveInstantReport(table, report, edit));
        reopen();
    }
    void reopen() {
        XbaseTables::attach(model);
        doc.SetRecordModel(&model, nullptr);
        ASSERT_EQ(doc.OpenReportFile(report), Outcome::Done);
        expr::exprState(model);
        doc.reportOpen = true;
    }
    // The record stream a save of the report writes now (time stamp zeroed).
    std::string saved() {
        EXPECT_EQ(doc.SaveReportFile(report), Outcome::Done);
        doc::ReportContent c = doc.content;
        c.header = {};
        doc::EncodeResult r;
        const doc::Bytes b = doc::encodeReport(c, doc::Encoding::Storage, &r);
        return {b.begin(), b.end()};
    }
};

}  // namespace kz::design::test
