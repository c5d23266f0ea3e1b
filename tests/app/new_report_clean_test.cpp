// A new report starts clean: each setting made on the sample report (its
// query, scope, a related table, sort and group order, a parameter, its
// totals and calculations, a run filter), then File > New > Instant Report
// on another table, with and without File > Close between. The new report
// holds none of it, and saved, opened again and printed it prints its own
// table's records.
#include <gtest/gtest.h>

#include <QAction>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/designer_print.h"
#include "app/frame_commands.h"
#include "app/kz_app.h"
#include "app/main_frame.h"
#include "document/kz_doc.h"
#include "expr/definitions/field_definition.h"
#include "expr/query/query_lines.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "platform/ui/test_hook.h"
#include "tests/app/app_fixture.h"
#include "tests/document/doc_test_support.h"

namespace kz {
namespace {

// Gives the position of the first entry in m.fields that has exactly this name and isn't a
// duplicate, or -1 when there is none. The settings below use the position as a query's field id,
// or check it against 0 to be sure the sample has the field.
int fieldIndex(const CKzComposite& m, const char* name) {
    for (std::size_t i = 0; i < m.fields.size(); ++i)
        if (m.fields[i]->name == name && !m.fields[i]->isDuplicate()) return static_cast<int>(i);
    return -1;
}

// The names of the field entries, in name order (a report read back lists
// its calculations in evaluation order).
std::vector<std::string> fieldNames(const CKzComposite& m) {
    std::vector<std::string> names;
    for (const auto& f : m.fields) names.push_back(f->name);
    std::sort(names.begin(), names.end());
    return names;
}

// Runs the program in a temporary folder that holds the sample orders report and CITY.DBF, with
// the hook answering its message and file dialogs. The frame and doc pointers come from app and
// are usable only while it lives.
class NewReportClean : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(test::makeSampleOrdersReport(folder.root.path(), sample));
        std::string city = doctest::cityTable();
        test::writeFile(folder.root / "CITY.DBF", city);
        app = std::make_unique<CKzApp>(ProgramKind{}, folder.binFolder());
        ASSERT_TRUE(app->InitInstance({"/G"}));
        frame = app->mainFrame();
        doc = app->document();
        doc->fileNewPreference = 2;  // File > New makes an instant report
    }
    void TearDown() override {
        // TearDown also runs after SetUp has stopped at a failed assertion, and doc is then still
        // null.
        if (doc) doc->modified = false;
        app.reset();
    }
    // File > New > Instant Report on CITY.DBF, the changed report not saved.
    void newOnCity() {
        // Answers left from an earlier step would be taken by the wrong dialog. The No is queued
        // ahead of the file name, and only when an open report has changes; after File > Close the
        // file name is the only answer.
        hook.clear();
        if (doc->reportOpen && doc->modified) hook.answerMessage(kIdNo);
        hook.answerFile((folder.root / "CITY.DBF").string());
        frame->commandAction(cmd::kNew)->trigger();
        ASSERT_TRUE(doc->reportOpen);
    }

    test::ProgramFolder folder;
    ui::TestHook hook;
    std::filesystem::path sample;
    std::unique_ptr<CKzApp> app;
    CMainFrame* frame = nullptr;
    CKzDoc* doc = nullptr;
};

// Takes the field names of an untouched city report as the measure, then runs seven settings twice
// each, without and with File > Close: fourteen rounds. Each round opens the sample afresh, so one
// setting can't hide or cause the failure of another.
TEST_F(NewReportClean, NothingOfTheLastReportIsCarriedIntoANewOne) {
    // What an untouched new report on CITY.DBF holds, made first.
    ASSERT_NO_FATAL_FAILURE(newOnCity());
    const std::vector<std::string> clean = fieldNames(*doc->RecordModel());
    doc->modified = false;

    using Setting = std::function<void(CKzDoc&, CKzComposite&)>;
    // The label goes into the failure trace; make gets the document and its record model. A failed
    // assertion inside make leaves only that lambda, so the loop calls it under
    // ASSERT_NO_FATAL_FAILURE to end the test.
    struct Case {
        const char* what;
        Setting make;
    };
    const Case cases[] = {
        {"a query",
         [](CKzDoc&, CKzComposite& m) {
             expr::QueryEnvironment env;
             std::vector<expr::QueryLine> lines(1);
             lines[0].fieldId = fieldIndex(m, "QTY");
             lines[0].op = expr::kQueryGreater;
             lines[0].valueText = "10";
             expr::QueryStatus status{};
             int bad = 0;
             // The single line, QTY greater than 10, is validated before it is encoded. The check
             // for non-empty code shows that the model really holds a query, without which the
             // later check for an empty one would prove nothing.
             ASSERT_TRUE(expr::ValidateQuery(m, env, lines, status, bad));
             expr::QueryEncodeError error{};
             bool changed = false;
             ASSERT_TRUE(expr::EncodeQuery(m, env, lines, error, changed));
             ASSERT_FALSE(m.query.code.empty());
         }},
        {"a record scope",
         [](CKzDoc&, CKzComposite& m) {
             // Both ends differ from the 1 and 0x7FFFFFFF that a clean report must show, so either
             // one left behind is caught.
             m.scope.lowRecord = 2;
             m.scope.highRecord = 3;
         }},
        {"a second table",
         [this](CKzDoc&, CKzComposite& m) {
             // Opens the city table beside the sample's own, so the count exceeds the one table
             // that a new report may hold.
             std::string path = (folder.root / "CITY.DBF").string();
             int slot = -1;
             ASSERT_EQ(m.source().openTable(path, slot, true, nullptr), EngineError::Ok);
             ASSERT_GT(m.tableCount, 1);
         }},
        {"a sort and group order",
         [](CKzDoc& d, CKzComposite&) {
             // Nothing is set here: the sample already sorts and groups, and these checks make
             // sure there is something to clear.
             ASSERT_GE(d.sortFields[0], 0);  // the sample's own
             ASSERT_GE(d.groups[0].field, 0);
         }},
        {"a parameter",
         [](CKzDoc& d, CKzComposite& m) {
             expr::FieldDefinitionRequest req;
             req.kind = expr::DefParameter;
             req.name = "NOTE";
             req.expression = "'Designed'";
             int affected = 0;
             // The definition is applied only once preparing it has returned 0. The test never
             // fills in req.entry itself and reads it only after applying, as the key for the
             // parameter's data.
             ASSERT_EQ(expr::prepareFieldDefinition(m, req, affected), 0);
             expr::applyFieldDefinition(m, req);
             doc::ParameterData data;
             data.options = 1;
             d.entryParameters.emplace_back(req.entry, data);
         }},
        {"totals and a calculation",
         [](CKzDoc&, CKzComposite& m) {
             ASSERT_GE(fieldIndex(m, "CityQty"), 0);  // the sample's own
             expr::FieldDefinitionRequest req;
             req.kind = expr::DefCalculation;
             req.name = "DOUBLED";
             req.expression = "QTY*2";
             int affected = 0;
             ASSERT_EQ(expr::prepareFieldDefinition(m, req, affected), 0);
             expr::applyFieldDefinition(m, req);
         }},
        {"a run filter",
         [](CKzDoc&, CKzComposite& m) {
             ASSERT_EQ(m.CompileControlFileFilter("QTY > 10"), EngineError::Ok);
             ASSERT_GE(m.controlFilterField, 0);
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        for (const bool closeFirst : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (closeFirst ? ", closed first" : ""));
            ASSERT_EQ(doc->OpenReportFile(sample), Outcome::Done);
            frame->ReportChanged();
            // This reference is still read after Close, New and reopening, so the test relies on
            // the document keeping the same model object and resetting it in place.
            CKzComposite& m = *doc->RecordModel();
            ASSERT_NO_FATAL_FAILURE(c.make(*doc, m));
            // Set by hand, because the settings above go straight to the model and not through a
            // command; the changed report then takes the path that is answered No.
            doc->modified = true;
            if (closeFirst) {
                hook.clear();
                hook.answerMessage(kIdNo);
                frame->commandAction(cmd::kClose)->trigger();
                ASSERT_FALSE(doc->reportOpen);
                // Closed, the report holds no table open and no field.
                EXPECT_EQ(m.tableCount, 0);
                EXPECT_EQ(m.Slot(0), nullptr);
                EXPECT_TRUE(m.fields.empty());
            }
            ASSERT_NO_FATAL_FAILURE(newOnCity());

            // Checked twice a round: on the new report, then on the same report read back from
            // disk, where a leftover written by the save would show.
            auto holdsNothing = [&](const char* when) {
                SCOPED_TRACE(when);
                EXPECT_TRUE(m.query.code.empty());
                EXPECT_EQ(m.scope.lowRecord, 1);
                EXPECT_EQ(m.scope.highRecord, 0x7FFFFFFF);
                EXPECT_EQ(m.tableCount, 1);
                // All eight sort and group slots must be unused, which is -1.
                for (int i = 0; i < 8; ++i) {
                    EXPECT_EQ(doc->sortFields[static_cast<std::size_t>(i)], -1) << i;
                    EXPECT_EQ(doc->groups[static_cast<std::size_t>(i)].field, -1) << i;
                }
                EXPECT_TRUE(doc->entryParameters.empty());
                EXPECT_EQ(fieldNames(m), clean);
                EXPECT_EQ(m.controlFilterField, -1);
            };
            holdsNothing("new");

            // Saved, opened again and printed: the city table's records.
            const auto saved = folder.root / ("city" + std::to_string(++n) + ".kzd");
            // The counter rises once a round, so the first writes city1.kzd and city1.pdf and the
            // last city14, and no round can read another's output.
            ASSERT_EQ(doc->SaveReportFile(saved), Outcome::Done);
            doc->modified = false;
            ASSERT_EQ(doc->OpenReportFile(saved), Outcome::Done);
            holdsNothing("opened again");
            const auto pdf = folder.root / ("city" + std::to_string(n) + ".pdf");
            // The printer and output file are set after reopening, on the content that is about to
            // be printed.
            doc->content.printer = doc::Printer{"K&Z PDF Export", "", "FILE:"};
            doc->content.page.words[kRsOutputKind] = 2;
            doc->content.page.outputFile = pdf.string();
            hook.clear();
            ASSERT_TRUE(designerPrintReport(*doc, false));
            const std::string text = test::commandOutput("pdftotext -layout '" + pdf.string() + "' -");
            EXPECT_NE(text.find("Oslo"), std::string::npos) << text;
            EXPECT_NE(text.find("Rome"), std::string::npos) << text;
            doc->modified = false;
        }
    }
}

}  // namespace
}  // namespace kz
