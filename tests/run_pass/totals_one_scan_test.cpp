// The totals pass that adds each record into its group's totals in one
// scan of the table writes the very bytes of the pass over the sorted
// records, for reports of one and of three group levels, totals of every
// kind at inner and outer levels, groups sorted by their totals, blank
// keys, keys from a table related one to one, a table related one to many
// below the master and totals under a condition. A report the one scan
// cannot serve reads the sorted records instead.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <filesystem>

#include "document/kz_doc.h"
#include "document/selected_records_sort.h"
#include "run/pass/totals_prepass.h"
#include "tests/model/model_test_support.h"
#include "tests/xbase/ndx_builder.h"

namespace kz::run::test {
namespace {

struct TotalSpec {
    const char* source;
    int kind;                         // 0 count .. 6 variance
    int level;                        // group, 255 the report
    const char* condition = nullptr;  // taken only where this holds
};

struct Shape {
    const char* name;
    std::vector<const char*> groups;
    std::vector<TotalSpec> totals;
    bool byTotals = false;  // each group sorted by its first total, largest first
    bool related = false;   // CATEGORY from a table related one to one
    bool lines = false;     // LINES related one to many (QTY): each master record once per line
};

void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.name; }

// REGION (with blanks), STATE, CITY, NUM (a number key with blanks),
// AMOUNT with cents (sums depend on the order of adding), LINK to the
// category table by record number (some records find none).
kz::test::DbfBuilder masterTable(bool mixedCase) {
    std::vector<std::vector<std::string>> rows;
    std::uint32_t seed = 17;
    auto rnd = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int r = 0; r < 160; ++r) {
        const int state = static_cast<int>(rnd() % 9);
        std::string region = state % 4 == 3 ? "" : "R" + std::to_string(state % 4);
        if (mixedCase && r % 2) region = "r" + region.substr(region.empty() ? 0 : 1);
        // Never 0, which a blank number sorts as.
        const std::string num = rnd() % 7 == 0 ? "" : std::to_string(rnd() % 5 + 1);
        char amount[16];
        std::snprintf(amount, sizeof amount, "%.2f", static_cast<double>(rnd() % 90000) / 100.0);
        rows.push_back({region, "S" + std::to_string(state), "C" + std::to_string(rnd() % 4), num, amount,
                        std::to_string(rnd() % 6 + 1)});
    }
    return kz::test::table({{"REGION", 'C', 4},
                            {"STATE", 'C', 3},
                            {"CITY", 'C', 8},
                            {"NUM", 'N', 3},
                            {"AMOUNT", 'N', 8, 2},
                            {"LINK", 'N', 4}},
                           rows);
}

struct OneScanReport {
    kz::test::TableModel t;
    CKzDoc doc;
    std::string sorted;

    explicit OneScanReport(const Shape& shape, bool mixedCase = false) {
        doc.SetRecordModel(&t.model, nullptr);
        t.open("MASTER.DBF", masterTable(mixedCase));
        if (shape.related) {
            const int slot =
                t.open("CATS.DBF", kz::test::table({{"CATEGORY", 'C', 6}}, {{"Tools"}, {"Paint"}, {"Glue"}, {"Wood"}}));
            EXPECT_EQ(t.relate(slot, "LINK", 0), EngineError::Ok);
        }
        if (shape.lines) {
            // Up to three lines for each LINK value; a master record with
            // none still reads once, with blank lines.
            std::vector<std::vector<std::string>> rows;
            std::vector<kz::test::NdxKey> keys;
            for (int link = 1, n = 0; link <= 6; ++link)
                for (int line = 0; line < link % 4; ++line, ++n) {
                    rows.push_back({std::to_string(link), std::to_string(link * 10 + line)});
                    keys.push_back({"", static_cast<double>(link), static_cast<std::uint32_t>(n + 1)});
                }
            const int slot = t.open("LINES.DBF", kz::test::table({{"LINKNO", 'N', 4}, {"QTY", 'N', 5}}, rows));
            const std::string index = (t.dir / "LINES.NDX").string();
            kz::test::writeFile(index, kz::test::buildNdx(keys, 8, true, "LINKNO"));
            EXPECT_EQ(t.relate(slot, "LINK", 2, kRelNoMatchBlank, index), EngineError::Ok);
        }
        t.model.host = &doc;
        for (std::size_t g = 0; g < shape.groups.size(); ++g) {
            doc.groups[g].field = t.index(shape.groups[g]);
            doc.sortFields[g] = doc.groups[g].field;
        }
        for (const TotalSpec& s : shape.totals) {
            FieldEntry* e = t.total("T" + std::to_string(t.model.fields.size()), s.source,
                                    static_cast<std::uint8_t>(s.level), true);
            e->totalKind = static_cast<std::uint8_t>(s.kind);
            if (s.condition) {
                const FieldEntry* holds = t.calc("IF" + e->name, s.condition, kFfLogical);
                EXPECT_FALSE(holds->code.empty()) << s.condition;
                e->totalCondCode = holds->code;
            }
        }
        if (shape.byTotals) {
            // Each group's first total descending, then the group field.
            std::size_t k = 0;
            for (std::size_t g = 0; g < shape.groups.size(); ++g) {
                for (std::size_t i = 0; i < shape.totals.size(); ++i)
                    if (shape.totals[i].level == static_cast<int>(g)) {
                        doc.sortFields[k] = static_cast<std::int32_t>(t.model.fields.size() - shape.totals.size() + i);
                        doc.sortDirections[k++] = 0;
                        break;
                    }
                doc.sortFields[k++] = doc.groups[g].field;
            }
        }
    }
    ~OneScanReport() {
        t.model.CloseTotalsFile();
        t.model.CloseRunFiles(true);
        for (const std::string& f : {sorted, t.model.totals.fileName, t.model.totals.indexPath})
            if (!f.empty()) std::filesystem::remove(f);
    }

    // The selected records sorted as the run sorts them.
    void sort() {
        for (auto& f : t.model.fields) f->fieldFlags |= kFfUsed;
        ASSERT_EQ(t.model.BuildEvaluationOrder(), nullptr);
        std::array<FieldEntry*, kMaxSortFields + 1> keys{};
        std::array<std::uint16_t, kMaxSortFields> directions{};
        ASSERT_EQ(t.model.BuildSortKeys(keys, directions), -1);
        std::vector<const FieldEntry*> sortKeys;
        std::vector<std::uint8_t> ascending;
        for (std::size_t i = 0; i < kMaxSortFields && keys[i]; ++i) {
            sortKeys.push_back(keys[i]);
            ascending.push_back(directions[i] != 0);
        }
        ASSERT_EQ(doc::SortSelectedRecords(t.model, sortKeys, ascending, sorted), 0);
    }

    // One totals pass: its code; the totals file and index in files.
    EngineError pass(bool oneScanAllowed, std::string& files) {
        t.model.totals.oneScanAllowed = oneScanAllowed;
        t.model.engine.preTotalsChanged = 1;
        t.model.delivery.componentsName = sorted;
        TotalsPrepass prepass(doc, t.model);
        const EngineError r = prepass.run();
        files = kz::test::readFile(t.model.totals.fileName);
        if (!t.model.totals.indexPath.empty()) files += "|" + kz::test::readFile(t.model.totals.indexPath);
        return r;
    }
};

struct OneScan : ::testing::TestWithParam<Shape> {};

TEST_P(OneScan, WritesTheTotalsFileOfTheSortedPass) {
    OneScanReport report(GetParam());
    ASSERT_FALSE(HasFatalFailure());
    report.sort();
    ASSERT_FALSE(HasFatalFailure());
    std::string replayed, scanned;
    ASSERT_EQ(report.pass(false, replayed), EngineError::Ok);
    ASSERT_GT(replayed.size(), 20u);
    // Without the sorted records: only the one scan can do it.
    std::filesystem::remove(report.sorted);
    ASSERT_EQ(report.pass(true, scanned), EngineError::Ok);
    EXPECT_EQ(scanned, replayed);
}

const std::vector<TotalSpec> everyKind = {{"AMOUNT", 0, 0}, {"AMOUNT", 1, 0}, {"AMOUNT", 2, 0},  {"AMOUNT", 3, 0},
                                          {"AMOUNT", 4, 0}, {"AMOUNT", 5, 0}, {"AMOUNT", 6, 0},  {"AMOUNT", 0, 1},
                                          {"AMOUNT", 1, 1}, {"AMOUNT", 2, 1}, {"AMOUNT", 3, 1},  {"AMOUNT", 4, 1},
                                          {"AMOUNT", 5, 1}, {"AMOUNT", 6, 1}, {"AMOUNT", 6, 255}};

INSTANTIATE_TEST_SUITE_P(
    Shapes, OneScan,
    ::testing::Values(Shape{"OneLevel", {"REGION"}, {{"AMOUNT", 1, 0}, {"AMOUNT", 0, 255}}},
                      Shape{"ThreeLevels",
                            {"REGION", "STATE", "CITY"},
                            {{"AMOUNT", 1, 0}, {"AMOUNT", 1, 1}, {"AMOUNT", 1, 2}, {"AMOUNT", 1, 255}}},
                      Shape{"EveryKind", {"REGION", "STATE"}, everyKind},
                      Shape{"SortedByTotals",
                            {"REGION", "STATE", "CITY"},
                            {{"AMOUNT", 1, 0}, {"AMOUNT", 2, 1}, {"AMOUNT", 0, 2}, {"AMOUNT", 1, 255}},
                            true},
                      Shape{"BlankKeys", {"NUM", "REGION"}, {{"AMOUNT", 1, 0}, {"AMOUNT", 4, 1}}},
                      Shape{"RelatedKey", {"CATEGORY", "CITY"}, {{"AMOUNT", 1, 0}, {"AMOUNT", 3, 1}}, false, true},
                      Shape{"LinesOfEachRecord",
                            {"REGION", "STATE"},
                            {{"AMOUNT", 1, 0}, {"QTY", 1, 0}, {"AMOUNT", 1, 1}, {"QTY", 2, 1}, {"QTY", 0, 255}},
                            false,
                            false,
                            true},
                      Shape{"Conditions",
                            {"REGION", "STATE"},
                            {{"AMOUNT", 1, 0, "AMOUNT > 300"},
                             {"AMOUNT", 0, 1, "CITY = \"C1\""},
                             {"AMOUNT", 1, 1},
                             {"AMOUNT", 2, 255, "NUM > 2"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each report the one scan cannot serve reads the sorted records: without
// them its pass fails.
TEST(OneScanFallsBack, WhereTheReportNeedsTheRecordsInGroupOrder) {
    const Shape plain{"", {"REGION", "STATE"}, {{"AMOUNT", 1, 0}, {"AMOUNT", 1, 1}}};
    const struct {
        const char* what;
        std::function<void(OneScanReport&)> change;
        bool mixedCase = false;
    } cases[] = {
        {"a sort field that is no group field", [](OneScanReport& r) { r.doc.sortFields[2] = r.t.index("AMOUNT"); }},
        {"a key of a table related one to many",
         [](OneScanReport& r) {
             const int slot = r.t.open("CATS.DBF", kz::test::table({{"CATEGORY", 'C', 6}}, {{"Tools"}, {"Wood"}}));
             ASSERT_EQ(r.t.relate(slot, "LINK", 2), EngineError::Ok);
             r.doc.groups[1].field = r.doc.sortFields[1] = r.t.index("CATEGORY");
         }},
        {"a total of a calculation on the previous record",
         [](OneScanReport& r) {
             ASSERT_FALSE(r.t.calc("BEFORE", "PREVIOUS(AMOUNT) * 2")->code.empty());
             r.t.total("PREV", "BEFORE", 0, true);
         }},
        {"a total of a calculation on the page",
         [](OneScanReport& r) {
             ASSERT_FALSE(r.t.calc("PAGED", "AMOUNT + PAGENO()")->code.empty());
             r.t.total("BYPAGE", "PAGED", 1, true);
         }},
        {"a total taken only where a group breaks",
         [](OneScanReport& r) { r.t.total("ATBREAK", "AMOUNT", 0, true)->evalLevel = 1; }},
        {"a total under a condition on the previous record",
         [](OneScanReport& r) {
             const FieldEntry* rising = r.t.calc("RISES", "AMOUNT > PREVIOUS(AMOUNT)", kFfLogical);
             ASSERT_FALSE(rising->code.empty());
             r.t.total("RISING", "AMOUNT", 0, true)->totalCondCode = rising->code;
         }},
        {"keys the sort takes as equal (case combined)", [](OneScanReport&) {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OneScanReport report(plain, c.mixedCase);
        c.change(report);
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        report.sort();
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        std::string replayed, scanned;
        ASSERT_EQ(report.pass(true, replayed), EngineError::Ok);
        std::filesystem::remove(report.sorted);
        EXPECT_EQ(report.pass(true, scanned), EngineError::PassFileMissing);
    }
}

}  // namespace
}  // namespace kz::run::test
