// A group footer shows the closing group's last record: its fields, a
// calculation over a total of the group and a field of that record, and a
// calculation over the page number, right on whichever page the footer or
// the record lands. Checked against SQLite over the rows python3-dbfread
// reads from a table another program wrote.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>

#include "document/kz_doc.h"
#include "expr/definitions/field_definition.h"
#include "expr/run/work_area.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "platform/dialogs/message_sink.h"
#include "run/output/recording_output.h"
#include "run/pass/report_run.h"
#include "run/pass/run_from_document.h"
#include "tests/support/test_support.h"
#include "xbase/xbase_tables.h"

namespace kz::run::test {
namespace {

std::string shell(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
    return out;
}

int indexOf(const CKzComposite& model, const char* name) {
    for (std::size_t i = 0; i < model.fields.size(); ++i)
        if (model.fields[i]->name == name && !model.fields[i]->isDuplicate()) return static_cast<int>(i);
    return -1;
}

int defineCalculation(CKzComposite& model, const std::string& name, const std::string& expression) {
    kz::expr::FieldDefinitionRequest calc;
    calc.name = name;
    calc.expression = expression;
    int affected = 0;
    if (kz::expr::prepareFieldDefinition(model, calc, affected) != 0) return -1;
    kz::expr::applyFieldDefinition(model, calc);
    return indexOf(model, name.c_str());
}

void place(CKzDoc& doc, CKzComposite& model, int field, int line, int column) {
    kz::doc::FieldPlacement p;
    p.field = field;
    p.line = line;
    p.column = column;
    p.width = model.fields[static_cast<std::size_t>(field)]->displayWidth;
    p.alignment = 2;
    doc.fieldPlacements.push_back(p);
}

// A printed line: its band, the page it is on and the numbers it shows.
struct Printed {
    int band = -1;
    int page = 1;
    std::vector<double> numbers;
};

std::vector<Printed> printedLines(const RecordingOutput& out) {
    std::vector<Printed> lines;
    int band = -1, page = 1;
    static const std::regex number(R"(-?[0-9][0-9,]*(\.[0-9]+)?)");
    for (const std::string& l : out.log()) {
        if (l.rfind("-- band ", 0) == 0) band = std::atoi(l.c_str() + 8);
        if (l.rfind("7 endPage", 0) == 0) ++page;
        if (l.rfind("14 ", 0) != 0) continue;
        std::string data = l.substr(l.find('[') + 1);
        data = std::regex_replace(data.substr(0, data.rfind(']')), std::regex(R"(\{[^}]*\})"), " ");
        Printed p{band, page, {}};
        for (auto it = std::sregex_iterator(data.begin(), data.end(), number); it != std::sregex_iterator(); ++it) {
            std::string n = it->str();
            n.erase(std::remove(n.begin(), n.end(), ','), n.end());
            p.numbers.push_back(std::stod(n));
        }
        if (!p.numbers.empty()) lines.push_back(p);
    }
    return lines;
}

struct SavedValuesRun : ::testing::Test {
    kz::test::TempDir dir;
    kz::MessageHandler old;
    std::vector<std::string> messages;
    void SetUp() override {
        old = kz::setMessageHandler([this](int, std::string_view text) {
            messages.emplace_back(text);
            return kz::kIdOk;
        });
    }
    void TearDown() override { kz::setMessageHandler(old); }
};

// dbase_31 grouped by category in the table's order. The record line shows
// the product and PRODUCTID*100+PAGENO(); the category footer the last
// product and the same calculation (as calculations of its own), the
// category's price sum and the sum plus the last product times 1000 (a
// calculation of the group level over a total and a field). Pages of a few lines, so records and footers land on
// pages after the one where their record was read.
TEST_F(SavedValuesRun, GroupFooterShowsTheLastRecordAndThePageItLandsOn) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    const std::string table = kz::test::sharedFixture("xbase/infused-dbf/dbase_31.dbf").string();
    {
        kz::CKzComposite model;
        kz::XbaseTables::attach(model);
        CKzDoc doc;
        doc.SetRecordModel(&model, nullptr);
        model.host = &doc;
        kz::expr::exprState(model);
        doc.NewEmptyReport();
        int slot = -1;
        std::string path = table;
        ASSERT_EQ(model.source().openTable(path, slot, true, nullptr), kz::EngineError::Ok);
        ASSERT_EQ(doc.BuildInstantReport(), kz::Outcome::Done);
        doc.fieldPlacements.clear();
        doc.textObjects.clear();
        doc.InsertBandLine(6);
        doc.bandLines[6] = {};
        doc.bandLines[6].band = kz::doc::kBandGroupFooter1;
        doc.UpdateLastBandLine();
        const int id = indexOf(model, "PRODUCTID"), price = indexOf(model, "UNITPRICE");
        const int category = indexOf(model, "CATEGORYID");
        doc.groups[0].field = category;
        ASSERT_TRUE(doc.AddGrandTotal(price, static_cast<int>(model.fields.size())));
        doc.textObjects.pop_back();  // its rule
        kz::FieldEntry* sum = model.fields.back().get();
        sum->totalKind = 1;
        sum->totalLevel = 0;
        doc.fieldPlacements.back().line = 6;
        doc.fieldPlacements.back().column = 40;
        doc.fieldPlacements.back().alignment = 2;
        const int onPage = defineCalculation(model, "ONPAGE", "PRODUCTID * 100 + PAGENO()");
        ASSERT_GE(onPage, 0);
        place(doc, model, id, 5, 0);
        place(doc, model, onPage, 5, 20);
        place(doc, model, category, 5, 40);
        place(doc, model, price, 5, 60);
        // The footer's own entries: the last product, and the page
        // calculation again (PRODUCTID itself is placed in no footer).
        const int lastId = defineCalculation(model, "LASTID", "PRODUCTID + 0");
        const int footPage = defineCalculation(model, "FOOTPAGE", "PRODUCTID * 100 + PAGENO()");
        ASSERT_GE(lastId, 0);
        ASSERT_GE(footPage, 0);
        place(doc, model, lastId, 6, 0);
        place(doc, model, footPage, 6, 20);
        const int withLast = defineCalculation(model, "WITHLAST", sum->name + " + PRODUCTID * 1000");
        ASSERT_GE(withLast, 0);
        place(doc, model, withLast, 6, 60);
        model.BuildEvaluationOrder();
        ASSERT_EQ(doc.SaveReportFile(dir / "report.kzd"), kz::Outcome::Done);
    }

    CKzDoc doc;
    auto* model = new kz::CKzComposite();
    doc.SetRecordModel(model, [](kz::CKzComposite* m) { delete m; });
    kz::XbaseTables::attach(*model);
    model->host = &doc;
    kz::expr::exprState(*model);
    ASSERT_EQ(doc.OpenReportFile(dir / "report.kzd"), kz::Outcome::Done);
    DocumentRun run;
    std::string error;
    ASSERT_TRUE(prepareDocumentRun(doc, *model, run, &error)) << error;
    RecordingOutput out{720 + 8 * 200 + 720};
    ReportRun report(run.layout, run.fields, *run.source, out, run.settings);
    ASSERT_EQ(report.RunReport(), kRunning);
    out.endOutput(kRunning);
    EXPECT_TRUE(messages.empty()) << messages.front();

    // "60 id" per record and "70 id sum" per category, in the table's order.
    const std::string want = shell(
        "/usr/bin/python3 " + kz::test::sourceFile("tests/run_pass/saved_values_oracle.py").string() + " " + table);
    if (want.empty()) GTEST_SKIP() << "python3-dbfread is not installed";
    std::string got;
    int pages = 1;
    for (const Printed& p : printedLines(out)) {
        if (p.band != 60 && p.band != 70) continue;
        pages = std::max(pages, p.page);
        ASSERT_GE(p.numbers.size(), p.band == 60 ? 2u : 4u) << out.logText();
        const double last = p.numbers[0];
        EXPECT_DOUBLE_EQ(p.numbers[1], last * 100 + p.page) << "band " << p.band << " product " << last;
        char line[96];
        if (p.band == 60) {
            std::snprintf(line, sizeof line, "60 %.0f\n", last);
        } else {
            EXPECT_NEAR(p.numbers[3], p.numbers[2] + last * 1000, 0.005) << "category of product " << last;
            std::snprintf(line, sizeof line, "70 %.0f %.2f\n", last, p.numbers[2]);
        }
        got += line;
    }
    EXPECT_EQ(got, want) << out.logText();
    EXPECT_GT(pages, 5);
}

}  // namespace
}  // namespace kz::run::test
