// Reports over tables written by other programs, run from their saved
// report file through the record model: the report's query selects the
// records, its sort orders them, the group-level evaluation feeds totals
// of totals at the breaks, memo text wraps in its band. Record order and
// totals are checked against SQLite over the same rows read by
// python3-dbfread.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <regex>
#include <set>

#include "expr/query/query_lines.h"
#include "run/pass/report_record_set.h"
#include "tests/document/doc_test_support.h"
#include "tests/run_pass/oracle_run_support.h"

namespace kz::run::test {
namespace {

struct RecordSetRun : ::testing::Test {
    kz::test::TempDir dir;
    kz::doctest::MessageRecorder messages;
    RuntimeFolder runtime{dir / "runtime"};

    // A report over the table with nothing placed but what `build` places;
    // saved as report.kzd.
    void writeReport(const std::string& table, const std::function<void(CKzDoc&, CKzComposite&)>& build) {
        writeReportOver(table, dir / "report.kzd", build);
    }
};

// The report file opened by a new document and run into the recording
// output.
struct Opened : OpenedReport {
    RecordingOutput out{7920};
    void runFile(const std::filesystem::path& file) {
        open(file);
        if (::testing::Test::HasFatalFailure()) return;
        run(out);
        EXPECT_TRUE(out.breaches().empty());
    }
};

TEST_F(RecordSetRun, QuerySortAndGroupTotalsEqualSqlite) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    const std::string table = kz::test::sharedFixture("xbase/infused-dbf/dbase_31.dbf").string();
    writeReport(table, [&](CKzDoc& doc, CKzComposite& model) {
        const int id = indexOf(model, "PRODUCTID"), price = indexOf(model, "UNITPRICE");
        const int category = indexOf(model, "CATEGORYID");
        addGroupFooterLine(doc);
        place(doc, model, id, 5, 0);
        place(doc, model, category, 5, 10);
        place(doc, model, price, 5, 20, 2);
        doc.groups[0].field = category;
        // By category, the dearest first; only products above 20.
        doc.sortFields[0] = category;
        doc.sortDirections[0] = 1;
        doc.sortFields[1] = price;
        doc.sortDirections[1] = 0;
        setQuery(model, price, kz::expr::kQueryGreater, "20");
        addTotal(doc, model, price, 1, 0, 6, 20);    // the category's sum
        addTotal(doc, model, price, 0, 0, 6, 40);    // and count
        addTotal(doc, model, price, 1, 255, 7, 20);  // the grand sum
    });
    ASSERT_FALSE(HasFatalFailure());
    Opened opened;
    opened.runFile(dir / "report.kzd");
    ASSERT_FALSE(HasFatalFailure());
    const std::string got = bandNumbers(opened.out, {60, 70, 110});
    const std::string want = oracleOutput("record_set_oracle.py", "sorted " + table);
    if (want.empty()) GTEST_SKIP() << "python3-dbfread is not installed";
    EXPECT_EQ(got, want) << opened.out.logText();
    EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();
    // The sorted records and the pass's files are gone with the run.
    EXPECT_EQ(runtime.workFilesLeft(), 0);
}

// Totals of totals: each supplier's subtotal is taken once, at the
// supplier's break, by the category's largest-subtotal and subtotal-count
// totals, which the category footer prints.
TEST_F(RecordSetRun, GroupLevelTotalsInTheOuterFooterEqualSqlite) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    const std::string table = kz::test::sharedFixture("xbase/infused-dbf/dbase_31.dbf").string();
    writeReport(table, [&](CKzDoc& doc, CKzComposite& model) {
        const int price = indexOf(model, "UNITPRICE"), supplier = indexOf(model, "SUPPLIERID");
        const int category = indexOf(model, "CATEGORYID");
        // Record line 5, the supplier's footer 6, the category's 7, the
        // summary 8.
        for (int line : {6, 7}) {
            doc.InsertBandLine(line);
            doc.bandLines[static_cast<std::size_t>(line)] = {};
        }
        doc.bandLines[6].band = kz::doc::kBandGroupFooter1 + 1;
        doc.bandLines[7].band = kz::doc::kBandGroupFooter1;
        doc.UpdateLastBandLine();
        place(doc, model, category, 5, 0);
        place(doc, model, supplier, 5, 10);
        place(doc, model, price, 5, 20, 2);
        doc.groups[0].field = category;
        doc.groups[1].field = supplier;
        doc.sortFields[0] = category;
        doc.sortFields[1] = supplier;
        doc.sortDirections[0] = doc.sortDirections[1] = 1;
        const int subtotal = addTotal(doc, model, price, 1, 1, 6, 20);
        // The subtotal as a calculation, and totals over it taken at the
        // supplier's level.
        const int derived =
            defineCalculation(model, "SUBTOTAL", model.fields[static_cast<std::size_t>(subtotal)]->name);
        ASSERT_GE(derived, 0);
        for (auto [kind, column] : {std::pair{4, 20}, std::pair{0, 40}}) {
            const int t = addTotal(doc, model, derived, kind, 0, 7, column);
            kz::FieldEntry& e = *model.fields[static_cast<std::size_t>(t)];
            e.fieldFlags |= kz::kFfTotalDerived;
            e.evalLevel = 0xFC;  // at the level of the total it rests on
        }
        addTotal(doc, model, price, 1, 255, 8, 20);
    });
    ASSERT_FALSE(HasFatalFailure());
    Opened opened;
    opened.runFile(dir / "report.kzd");
    ASSERT_FALSE(HasFatalFailure());
    const std::string got = bandNumbers(opened.out, {70, 71, 110});
    const std::string want = oracleOutput("record_set_oracle.py", "levels " + table);
    if (want.empty()) GTEST_SKIP() << "python3-dbfread is not installed";
    EXPECT_EQ(got, want) << opened.out.logText();
}

// The lines a report grouped by CATEGORYID in the table's own order prints
// over dbase_31, read straight from the table's bytes: "60 id|category|
// price|" per record, "70 sum|count|" after each run of one category,
// "110 sum|" at the end.
std::string groupedInTableOrder(const std::string& table) {
    FILE* f = std::fopen(table.c_str(), "rb");
    if (!f) return {};
    std::vector<unsigned char> d;
    unsigned char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, f)) d.insert(d.end(), buf, buf + n);
    std::fclose(f);
    auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        std::memcpy(&v, &d[at], 4);
        return v;
    };
    const std::uint32_t records = u32(4);
    const std::size_t header = d[8] | d[9] << 8, length = d[10] | d[11] << 8;
    // Integers at 1 (PRODUCTID) and 49 (CATEGORYID), the currency UNITPRICE at 73.
    std::string out;
    double groupSum = 0, grandSum = 0;
    int groupCount = 0;
    std::int32_t last = 0;
    auto footer = [&] {
        char line[128];
        std::snprintf(line, sizeof line, "70 %.2f|%.2f|\n", groupSum, static_cast<double>(groupCount));
        out += line;
        groupSum = 0;
        groupCount = 0;
    };
    for (std::uint32_t i = 0; i < records; ++i) {
        const std::size_t at = header + i * length;
        if (at + length > d.size()) return {};
        if (d[at] == '*') continue;
        const auto id = static_cast<std::int32_t>(u32(at + 1)), category = static_cast<std::int32_t>(u32(at + 49));
        std::int64_t money = 0;
        std::memcpy(&money, &d[at + 73], 8);
        const double price = static_cast<double>(money) / 10000.0;
        if (groupCount && category != last) footer();
        last = category;
        groupSum += price;
        grandSum += price;
        ++groupCount;
        char line[128];
        std::snprintf(line, sizeof line, "60 %.2f|%.2f|%.2f|\n", static_cast<double>(id), static_cast<double>(category),
                      price);
        out += line;
    }
    if (groupCount) footer();
    char line[64];
    std::snprintf(line, sizeof line, "110 %.2f|\n", grandSum);
    return out + line;
}

// Grouped by a field in the table's own order, with a group footer: the
// footer's look-ahead reads past each record and goes back, so every
// record prints once and each run of a category gets its own total.
TEST_F(RecordSetRun, GroupFooterLookAheadPrintsEveryRecordOnce) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    const std::string table = kz::test::sharedFixture("xbase/infused-dbf/dbase_31.dbf").string();
    writeReport(table, [&](CKzDoc& doc, CKzComposite& model) {
        const int id = indexOf(model, "PRODUCTID"), price = indexOf(model, "UNITPRICE");
        const int category = indexOf(model, "CATEGORYID");
        addGroupFooterLine(doc);
        place(doc, model, id, 5, 0);
        place(doc, model, category, 5, 10);
        place(doc, model, price, 5, 20, 2);
        doc.groups[0].field = category;
        addTotal(doc, model, price, 1, 0, 6, 20);    // the category's sum
        addTotal(doc, model, price, 0, 0, 6, 40);    // and count
        addTotal(doc, model, price, 1, 255, 7, 20);  // the grand sum
    });
    ASSERT_FALSE(HasFatalFailure());
    Opened opened;
    opened.runFile(dir / "report.kzd");
    ASSERT_FALSE(HasFatalFailure());
    const std::string want = groupedInTableOrder(table);
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(bandNumbers(opened.out, {60, 70, 110}), want) << opened.out.logText();
    EXPECT_EQ(opened.recordsPrinted, 77);
    EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();
    EXPECT_EQ(runtime.workFilesLeft(), 0);
}

// A memo field that wraps: its whole text, read through the memo reader
// with its line ends, over as many lines as it needs.
TEST_F(RecordSetRun, AMemoPrintsWrappedOverItsLines) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    const std::string table = kz::test::sharedFixture("xbase/infused-dbf/dbase_83.dbf").string();
    writeReport(table, [&](CKzDoc& doc, CKzComposite& model) {
        const int id = indexOf(model, "ID"), memo = indexOf(model, "DESC");
        ASSERT_GE(memo, 0);
        place(doc, model, id, 5, 0);
        place(doc, model, memo, 5, 22);
        doc.fieldPlacements.back().width = 30;
        kz::FieldEntry& e = *model.fields[static_cast<std::size_t>(memo)];
        e.picture = (e.picture & ~0xF0u) | 0x40u;  // word-wrapped
        e.displayWidth = 30;
        setQuery(model, id, kz::expr::kQueryEqual, "87");
    });
    ASSERT_FALSE(HasFatalFailure());
    Opened opened;
    opened.runFile(dir / "report.kzd");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(opened.recordsPrinted, 1);
    std::vector<std::string> rows;
    for (const std::string& l : opened.out.log()) {
        if (l.rfind("14 ", 0) != 0) continue;
        std::string data = l.substr(l.find('[') + 1);
        data = std::regex_replace(data.substr(0, data.rfind(']')), std::regex(R"(\{[^}]*\})"), "");
        if (data.rfind("87", 0) == 0) data = data.substr(2);
        while (!data.empty() && data.front() == ' ') data.erase(0, 1);
        if (!data.empty()) rows.push_back(data);
    }
    const std::string want = oracleOutput("record_set_oracle.py", "memo " + table);
    if (want.empty()) GTEST_SKIP() << "python3-dbfread is not installed";
    // Every word in order, no row wider than the field, and the memo's own
    // line end after "Let us" ends a row.
    std::string joined;
    bool hardBreak = false;
    for (const std::string& r : rows) {
        EXPECT_LE(r.size(), 30u) << r;
        joined += (joined.empty() ? "" : " ") + r;
        if (r.size() >= 6 && r.compare(r.size() - 6, 6, "Let us") == 0) hardBreak = true;
    }
    joined = std::regex_replace(joined, std::regex(" +"), " ");
    EXPECT_EQ(joined + "\n", want) << opened.out.logText();
    EXPECT_GE(rows.size(), 10u);
    EXPECT_TRUE(hardBreak) << joined;
}

// A character field set narrower than its table values and word-wrapped
// prints each value whole over its rows: the run holds the value as read,
// not only what one row of the field shows.
TEST_F(RecordSetRun, ANarrowWrappedCharacterFieldPrintsItsWholeValue) {
    const std::filesystem::path table = dir / "orders.dbf";
    std::filesystem::copy_file(kz::test::sourceFile("samples/orders.dbf"), table);
    writeReport(table.string(), [&](CKzDoc& doc, CKzComposite& model) {
        const int customer = indexOf(model, "CUSTOMER");
        ASSERT_GE(customer, 0);
        place(doc, model, customer, 5, 0);
        doc.fieldPlacements.back().width = 10;
        kz::FieldEntry& e = *model.fields[static_cast<std::size_t>(customer)];
        e.picture = (e.picture & ~0xFF0u) | 0x140u;  // word-wrapped, left
        e.displayWidth = 10;
    });
    ASSERT_FALSE(HasFatalFailure());
    Opened opened;
    opened.runFile(dir / "report.kzd");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(opened.recordsPrinted, 12);
    std::string joined;
    for (const std::string& l : opened.out.log()) {
        if (l.rfind("14 ", 0) != 0) continue;
        std::string data = l.substr(l.find('[') + 1);
        data = std::regex_replace(data.substr(0, data.rfind(']')), std::regex(R"(\{[^}]*\})"), "");
        if (data.empty()) continue;
        EXPECT_LE(data.size(), 10u) << data;
        joined += (joined.empty() ? "" : " ") + data;
    }
    EXPECT_EQ(
        joined,
        "Greenfield Farms Lakeside Books Ashby Garden Centre Northwind Tools Kettering Motors Riverside Print "
        "Blue Ridge Bakery Copper Kettle Cafe Old Mill Crafts Harbor Supply Co. Summit Outfitters Portside Marine")
        << opened.out.logText();
}

// The model's source as the run uses it, noting at each group-level
// evaluation which group the model sees as the outermost breaking one.
struct BreakSeeingSource : ModelRecordSource {
    using ModelRecordSource::ModelRecordSource;
    kz::CKzComposite* model = nullptr;
    std::vector<std::pair<int, int>> seen;  // level evaluated, outermost breaking group
    int EvaluateGroupLevelFields(int level) override {
        if (level < 8) seen.emplace_back(level, model->OutermostBreakingGroup());
        return ModelRecordSource::EvaluateGroupLevelFields(level);
    }
};

// The run's group breaks reach the document's group table, where the
// model's group-level evaluation finds the outermost breaking level (which
// previous values it swaps in); none is left set after the run.
TEST_F(RecordSetRun, TheModelSeesTheBreakingGroups) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    const std::string table = kz::test::sharedFixture("xbase/infused-dbf/dbase_31.dbf").string();
    writeReport(table, [&](CKzDoc& doc, CKzComposite& model) {
        const int price = indexOf(model, "UNITPRICE"), supplier = indexOf(model, "SUPPLIERID");
        const int category = indexOf(model, "CATEGORYID");
        addGroupFooterLine(doc);
        place(doc, model, category, 5, 0);
        place(doc, model, supplier, 5, 10);
        doc.groups[0].field = category;
        doc.groups[1].field = supplier;
        doc.sortFields[0] = category;
        doc.sortFields[1] = supplier;
        doc.sortDirections[0] = doc.sortDirections[1] = 1;
        addTotal(doc, model, price, 1, 1, 6, 20);
    });
    ASSERT_FALSE(HasFatalFailure());
    CKzDoc doc;
    kz::CKzComposite model;
    doc.SetRecordModel(&model, nullptr);
    kz::XbaseTables::attach(model);
    model.host = &doc;
    kz::expr::exprState(model);
    ASSERT_EQ(doc.OpenReportFile(dir / "report.kzd"), kz::Outcome::Done);
    RunLayout layout;
    RunFields fields;
    std::string error;
    ASSERT_TRUE(buildRunLayout(doc, model, layout, fields, &error)) << error;
    ReportRecordSet records;
    {
        BreakSeeingSource source(model);
        source.model = &model;
        ASSERT_EQ(source.prepare(true, doc, records, error), kEngineOk) << error;
        RecordingOutput out(7920);
        ReportRun run(layout, fields, source, out, runSettingsOf(doc, model));
        ASSERT_EQ(run.RunReport(), kRunning);
        std::set<int> outermost;
        for (auto [level, outer] : source.seen) {
            EXPECT_LE(outer, level);
            outermost.insert(outer);
        }
        // A supplier alone breaks within a category, and categories break.
        EXPECT_EQ(outermost, (std::set<int>{0, 1}));
    }
    for (const auto& g : doc.groups) EXPECT_EQ(g.flags2 & 1, 0);
}

}  // namespace
}  // namespace kz::run::test
