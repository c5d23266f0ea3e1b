// Group breaks and totals through whole runs, as the recording output sees
// them.
#include "tests/run_pass/run_fixture.h"

namespace kz::run::test {
namespace {

// Category / supplier / product with unit prices: three group levels, the
// first record breaking all of them, footers inner first.
struct ThreeLevels : RunFixture {
    int cat, sup, prod, price, supSum, catSum, grand, pageSum;
    ThreeLevels() {
        cat = textField("CATEGORY", 8);
        sup = textField("SUPPLIER", 8);
        prod = textField("PRODUCT", 10);
        price = numberField("PRICE", 8, 2);
        supSum = total("SUPSUM", price, TotalKind::Sum, 1);
        catSum = total("CATSUM", price, TotalKind::Sum, 0);
        grand = total("GRAND", price, TotalKind::Sum, kReportLevel);
        pageSum = total("PAGESUM", price, TotalKind::Sum, kPageLevel);
        group(0, cat);
        group(1, sup);
        group(2, prod);
        int l = line(kPageHeader);
        text(l, 0, "Products");
        l = line(kGroupHeader1);
        place(l, cat, 0, 79);
        l = line(kGroupHeader1 + 1);
        place(l, sup, 16, 95);
        l = line(kGroupHeader1 + 2);
        place(l, prod, 32, 111);
        l = line(kRecord);
        place(l, price, 200, 279);
        l = line(kGroupFooter1 + 2);
        text(l, 32, "end product");
        l = line(kGroupFooter1 + 1);
        place(l, supSum, 200, 299);
        l = line(kGroupFooter1);
        place(l, catSum, 200, 299);
        l = line(kSummary);
        place(l, grand, 200, 299);
        l = line(kPageFooter);
        place(l, pageSum, 200, 299);
    }
};

TEST(Groups, ThreeLevelsHeadersOuterFirstFootersInnerFirst) {
    ThreeLevels f;
    f.out = RecordingOutput(7920);
    f.out.logOnly({Ordinal::CopyCell, Ordinal::StartPage, Ordinal::EndPage});
    int state = f.run({f.cat, f.sup, f.prod, f.price}, {
                                                           Row{str("Bev"), str("Acme"), str("Tea"), num(4.5)},
                                                           Row{str("Bev"), str("Acme"), str("Tea"), num(1)},
                                                           Row{str("Bev"), str("Zeta"), str("Cola"), num(2)},
                                                           Row{str("Food"), str("Zeta"), str("Rice"), num(10)},
                                                       });
    EXPECT_EQ(state, kRunning);
    expectGolden(f.out, "three_levels");
}

}  // namespace
}  // namespace kz::run::test

namespace kz::run::test {
namespace {

// A group of four records and a footer of two lines on pages of five lines.
struct Lookahead : RunFixture {
    int g, n;
    Lookahead() {
        g = textField("G", 1);
        n = numberField("N", 4, 0);
        group(0, g);
        place(line(kRecord), n, 0, 39);
        int f1 = line(kGroupFooter1);
        text(f1, 0, "end of");
        place(f1, g, 60, 67);
        text(line(kGroupFooter1), 0, "----");
        out = RecordingOutput(720 + 5 * 144 + 720);
        out.logOnly({Ordinal::CopyCell, Ordinal::EndPage});
    }
    std::vector<Row> rows() const {
        return {Row{str("a"), num(1)}, Row{str("a"), num(2)}, Row{str("a"), num(3)}, Row{str("a"), num(4)},
                Row{str("b"), num(5)}};
    }
};

// Headers of a break go to the next page with the first record under them
// when they would not fit together: no page ends with a header, whatever
// the page length, with and without footers, over three levels and over
// all eight (each key halving the one inside it, so breaks reach every
// depth). Pages hold at least the headers and a record.
TEST(Groups, NoPageEndsWithAGroupHeader) {
    for (const int levels : {3, 8})
        for (const bool footers : {false, true})
            for (int lines = levels + 1; lines <= levels + 8; ++lines) {
                RunFixture f;
                std::vector<int> fields;
                for (int level = 0; level < levels; ++level) {
                    fields.push_back(f.textField("K" + std::to_string(level), 4));
                    f.group(level, fields.back());
                    const int h = f.line(kGroupHeader1 + level);
                    f.text(h, 0, "H" + std::to_string(level));
                    f.place(h, fields.back(), 40, 79);
                }
                const int n = f.numberField("N", 4, 0);
                fields.push_back(n);
                f.place(f.line(kRecord), n, 0, 39);
                if (footers)
                    for (int level = levels - 1; level >= 0; --level) f.text(f.line(kGroupFooter1 + level), 0, "F");
                f.out = RecordingOutput(720 + lines * 144 + 720);
                f.out.logOnly({Ordinal::CopyCell, Ordinal::StartPage, Ordinal::EndPage});
                std::vector<Row> rows;
                for (int i = 0; i < std::max(24, 2 << levels); ++i) {
                    Row row;
                    for (int level = 0; level < levels; ++level)
                        row.push_back(str(std::to_string(i >> (levels - level))));
                    row.push_back(num(i + 1));
                    rows.push_back(row);
                }
                ASSERT_EQ(f.run(fields, rows), kRunning);
                std::string last;  // the last line's text on the page
                int page = 1;
                for (const std::string& entry : f.out.log()) {
                    if (entry.find("copyCell") != std::string::npos) last = entry;
                    if (entry.find("endPage") == std::string::npos) continue;
                    EXPECT_EQ(last.find("}H"), std::string::npos)
                        << levels << " levels, " << lines << " lines" << (footers ? " with footers" : "") << ", page "
                        << page << ": " << last;
                    ++page;
                }
                EXPECT_GT(page, 2) << levels << " levels, " << lines << " lines";
            }
}

// A header that starts with a new-page line starts its page before the
// outer headers of the break print: they head the new page with it, and
// no page ends with a header, with two and three levels.
TEST(Groups, AHeaderNewPageLineBreaksBeforeTheHeaders) {
    for (const int levels : {2, 3}) {
        RunFixture f;
        std::vector<int> fields;
        for (int level = 0; level < levels; ++level) {
            fields.push_back(f.textField("K" + std::to_string(level), 4));
            f.group(level, fields.back());
            if (level == levels - 1) f.line(kGroupHeader1 + level, kLineNewPage);
            const int h = f.line(kGroupHeader1 + level);
            f.text(h, 0, "H" + std::to_string(level));
            f.place(h, fields.back(), 40, 79);
        }
        const int n = f.numberField("N", 4, 0);
        fields.push_back(n);
        f.place(f.line(kRecord), n, 0, 39);
        f.out = RecordingOutput(720 + 40 * 144 + 720);
        f.out.logOnly({Ordinal::CopyCell, Ordinal::StartPage, Ordinal::EndPage});
        std::vector<Row> rows;
        for (int i = 0; i < 12; ++i) {
            Row row;
            for (int level = 0; level < levels; ++level) row.push_back(str(std::to_string(i >> (levels - level))));
            row.push_back(num(i + 1));
            rows.push_back(row);
        }
        ASSERT_EQ(f.run(fields, rows), kRunning);
        std::string last, first;  // the last and first line's text on the page
        int page = 1;
        for (const std::string& entry : f.out.log()) {
            if (entry.find("copyCell") != std::string::npos) {
                if (first.empty()) first = entry;
                last = entry;
            }
            if (entry.find("endPage") == std::string::npos) continue;
            EXPECT_EQ(last.find("}H"), std::string::npos) << levels << " levels, page " << page << ": " << last;
            // Each page starts with the headers of its group.
            EXPECT_NE(first.find("}H"), std::string::npos) << levels << " levels, page " << page;
            first.clear();
            ++page;
        }
        // A page for each value of the innermost key: 12 records, two a key.
        EXPECT_EQ(page - 1, 6) << levels << " levels";
    }
}

TEST(Groups, TheLookaheadMovesARecordToItsFooters) {
    Lookahead f;
    EXPECT_EQ(f.run({f.g, f.n}, f.rows()), kRunning);
    expectGolden(f.out, "lookahead_moves_record");
}

TEST(Groups, AFailedRestoreAfterTheLookaheadStopsTheRun) {
    struct Failing : RowsRecordSource {
        using RowsRecordSource::RowsRecordSource;
        bool RestoreReadPositions() override { return false; }
    };
    Lookahead f;
    f.layout.finish();
    Failing source({f.g, f.n}, f.rows());
    ReportRun run(f.layout, f.fields, source, f.out, f.settings);
    EXPECT_EQ(run.RunReport(), kStopped);
}

}  // namespace
}  // namespace kz::run::test

namespace kz::run::test {
namespace {

TEST(Groups, RepeatedGroupValuesPrintOncePerGroupAndPage) {
    RunFixture f;
    int g = f.textField("G", 1);
    int n = f.numberField("N", 4, 0);
    f.group(0, g, kGroupOnce);
    int l = f.line(kRecord);
    f.place(l, g, 0, 7);
    f.place(l, n, 40, 79);
    f.out = RecordingOutput(720 + 3 * 144 + 720);
    f.out.logOnly({Ordinal::CopyCell, Ordinal::EndPage});
    f.run({g, n}, {Row{str("a"), num(1)}, Row{str("a"), num(2)}, Row{str("b"), num(3)}, Row{str("b"), num(4)},
                   Row{str("b"), num(5)}});
    expectGolden(f.out, "repeat_once");
}

}  // namespace
}  // namespace kz::run::test
