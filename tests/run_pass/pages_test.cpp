// Pages: breaks, the page footer after a break, title and summary, bands
// taller than a page, blank lines at the foot, copies and starting pages.
#include "tests/run_pass/run_fixture.h"

namespace kz::run::test {
namespace {

const OrdinalSet kPageCalls = {Ordinal::StartPage, Ordinal::EndPage, Ordinal::CopyCell, Ordinal::Advance};

std::vector<Row> numbered(int n) {
    std::vector<Row> rows;
    for (int i = 1; i <= n; ++i) rows.push_back(Row{num(i)});
    return rows;
}

// A record line of one number, a page footer with the page total and the
// last number, on a page of five lines.
struct Paged : RunFixture {
    int n, pageSum;
    explicit Paged(bool title = false, bool summary = false, bool newPageInTitle = false) {
        n = numberField("N", 4, 0);
        pageSum = total("PAGESUM", n, TotalKind::Sum, kPageLevel, 0);
        if (title) {
            text(line(kTitle), 0, "Title");
            if (newPageInTitle) line(kTitle, kLineNewPage);
        }
        text(line(kPageHeader), 0, "Header");
        place(line(kRecord), n, 0, 39);
        if (summary) text(line(kSummary), 0, "Summary");
        int l = line(kPageFooter);
        place(l, pageSum, 0, 39);
        place(l, n, 100, 139);
        out = RecordingOutput(720 + 5 * 144 + 720);
        out.logOnly(kPageCalls);
    }
};

TEST(Pages, AfterABreakThePageFooterShowsThePagesLastRecord) {
    Paged f;
    EXPECT_EQ(f.run({f.n}, numbered(7)), kRunning);
    expectGolden(f.out, "page_footer_saved_values");
    EXPECT_EQ(f.pages, 3);
}

// Every page's total, in its footer, is the sum of the records printed on
// that page: the page after a title page of its own included, one record a
// line or three across.
TEST(Pages, PageTotalsAreThePagesOwnRecords) {
    struct Case {
        bool title, newPageInTitle;
        int across;
    } const cases[] = {{false, false, 1}, {true, false, 1}, {true, true, 1}, {false, false, 3}, {true, true, 3}};
    for (const Case& c : cases) {
        RunFixture f;
        const int n = f.numberField("N", 4, 0);
        const int pageSum = f.total("PAGESUM", n, TotalKind::Sum, kPageLevel, 0);
        if (c.title) {
            f.text(f.line(kTitle), 0, "Title");
            if (c.newPageInTitle) f.line(kTitle, kLineNewPage);
        }
        const int record = f.line(kRecord);
        f.text(record, 0, "R");
        f.place(record, n, 40, 79);
        const int footer = f.line(kPageFooter);
        f.text(footer, 0, "S");
        f.place(footer, pageSum, 40, 139);
        if (c.across > 1) {
            f.settings.recordsAcross = c.across;
            f.settings.cellWidth = 200;
        }
        f.out = RecordingOutput(720 + 5 * 144 + 720);
        f.out.logOnly(kPageCalls);
        ASSERT_EQ(f.run({n}, numbered(40)), kRunning);
        ASSERT_GE(f.pages, 3) << "title " << c.title << c.newPageInTitle << " across " << c.across;

        // Reads the log page by page: "R <n>" cells and the footer's "S <sum>".
        double printed = 0, all = 0;
        int footers = 0;
        for (const std::string& entry : f.out.log()) {
            if (entry.find("endPage") != std::string::npos) {
                printed = 0;
                continue;
            }
            std::string words;
            int depth = 0;
            for (char ch : entry.substr(entry.find('[') + 1)) {
                if (ch == '{')
                    ++depth;
                else if (ch == '}')
                    --depth, words += ' ';
                else if (depth == 0)
                    words += ch == ']' ? ' ' : ch;
            }
            std::istringstream in(words);
            std::string word;
            while (in >> word) {
                double value = 0;
                if (word == "R" && in >> value) printed += value, all += value;
                if (word == "S" && in >> value) {
                    EXPECT_EQ(value, printed) << "title " << c.title << c.newPageInTitle << " across " << c.across
                                              << " footer " << footers + 1;
                    ++footers;
                }
            }
        }
        EXPECT_EQ(all, 40 * 41 / 2);
        EXPECT_GE(footers, 3);
    }
}

TEST(Pages, TitleAndSummaryWithAndWithoutTheirOwnPage) {
    {
        Paged f(true, true);
        f.run({f.n}, numbered(2));
        expectGolden(f.out, "title_summary_same_page");
    }
    {
        Paged f(true, true, true);
        f.settings.summaryKeepsPageFrame = false;
        f.run({f.n}, numbered(3));
        expectGolden(f.out, "title_own_page_summary_bare");
    }
}

TEST(Pages, ABandTallerThanThePagePrintsOnAnEmptyPage) {
    {
        // Eight lines on pages of five: each record goes on over a page.
        RunFixture f;
        int n = f.numberField("N", 4, 0);
        for (int i = 0; i < 8; ++i) f.place(f.line(kRecord), n, 0, 39);
        f.out = RecordingOutput(720 + 5 * 144 + 720);
        EXPECT_EQ(f.run({n}, numbered(2)), kRunning);
        EXPECT_EQ(f.out.calls(Ordinal::EndPage), 4);
        EXPECT_EQ(f.out.calls(Ordinal::CopyCell), 16);
        EXPECT_TRUE(f.out.breaches().empty());
    }
    {
        // One line taller than the page: printed on an empty page, no
        // endless breaking.
        RunFixture f;
        int n = f.numberField("N", 4, 0);
        f.place(f.line(kRecord), n, 0, 39, 1000);
        f.out = RecordingOutput(720 + 5 * 144 + 720);
        EXPECT_EQ(f.run({n}, numbered(2)), kRunning);
        EXPECT_EQ(f.out.calls(Ordinal::EndPage), 2);
        EXPECT_EQ(f.out.calls(Ordinal::CopyCell), 2);
    }
}

TEST(Pages, BlankLinesAtTheFootAreDroppedAndEmptyLinesCompress) {
    RunFixture f;
    int n = f.numberField("N", 4, 0);
    int note = f.textField("NOTE", 10);
    f.place(f.line(kRecord), n, 0, 39);
    f.place(f.line(kRecord), note, 0, 79);
    f.line(kRecord);  // two blank lines between records
    f.line(kRecord);
    f.settings.compress = true;
    f.out = RecordingOutput(720 + 5 * 144 + 720);
    f.out.logOnly(kPageCalls);
    EXPECT_EQ(
        f.run({n, note}, {Row{num(1), str("")}, Row{num(2), str("two")}, Row{num(3), str("")}, Row{num(4), str("")}}),
        kRunning);
    expectGolden(f.out, "blank_foot_compress");
}

TEST(Pages, CopiesFromADataValue) {
    struct Case {
        double copies;
        int records;
    };
    for (Case c : {Case{2.7, 2}, Case{1.9, 1}, Case{0, 1}, Case{-3, 1}, Case{5000, 1000}}) {
        RunFixture f;
        int n = f.numberField("N", 4, 0);
        int copies = f.numberField("COPIES", 6, 1);
        f.place(f.line(kRecord), n, 0, 39);
        f.settings.copiesField = copies;
        f.out.logOnly({Ordinal::CopyCell});
        f.run({n, copies}, {Row{num(1), num(c.copies)}});
        EXPECT_EQ(f.out.calls(Ordinal::CopyCell), c.records) << c.copies;
        if (c.copies > 1000) {
            ASSERT_FALSE(f.messages.empty());
            EXPECT_EQ(f.messages.front(), "status: Copies limited to 1000");
        }
    }
}

TEST(Pages, ReportCopiesAndStartingPages) {
    {
        // Copies after a first copy that produced nothing are not run.
        RunFixture f;
        int n = f.numberField("N", 4, 0);
        f.place(f.line(kRecord), n, 0, 39);
        f.settings.copies = 3;
        f.run({n}, {});
        EXPECT_EQ(f.out.calls(Ordinal::StartPage), 0);
        EXPECT_EQ(f.messages, std::vector<std::string>{"No records found"});
    }
    {
        Paged f;
        f.settings.copies = 2;
        f.run({f.n}, numbered(3));
        EXPECT_EQ(f.out.calls(Ordinal::EndPage), 2);
    }
    {
        // Starting page 5 of a three-page report.
        Paged f;
        f.settings.startPage = 5;
        f.run({f.n}, numbered(7));
        EXPECT_EQ(f.messages, std::vector<std::string>{"Starting page too large"});
        EXPECT_EQ(f.out.calls(Ordinal::CopyCell), 0);  // nothing visible is copied
    }
}

}  // namespace
}  // namespace kz::run::test

namespace kz::run::test {
namespace {

// Three records across: each row's lines carry the cells of every column,
// each column 200 pixels further right, and so does the record's picture;
// a group break ends a row early, and a row that does not fit goes whole
// to the next page.
TEST(Pages, RecordsAcrossFillRowsUntilAGroupBreaks) {
    RunFixture f;
    const int name = f.textField("NAME", 6);
    const int city = f.textField("CITY", 4);
    const int amount = f.numberField("AMOUNT", 6, 2);
    f.line(kPageHeader);
    f.text(0, 0, "Names");
    const int r1 = f.line(kRecord);
    const int r2 = f.line(kRecord);
    f.place(r1, name, 0, 60);
    f.place(r2, amount, 0, 60);
    RunObject& picture = f.graphic(ObjectKind::Picture, r1, r1, 100, 150);
    picture.image = 7;
    picture.fileName = "logo.bmp";
    const int footer = f.line(kGroupFooter1);
    f.text(footer, 0, "end of");
    f.place(footer, city, 60, 100);
    f.group(0, city);
    f.settings.recordsAcross = 3;
    f.settings.cellWidth = 200;
    f.out = RecordingOutput(2200);
    std::vector<Row> rows;
    const char* names[] = {"Ann", "Bob", "Cy", "Dee", "Eve", "Fay", "Gus"};
    for (int i = 0; i < 7; ++i) rows.push_back({str(names[i]), str(i < 4 ? "Oslo" : "Rome"), num(i + 1.5)});
    ASSERT_EQ(f.run({name, city, amount}, rows), kRunning);
    expectGolden(f.out, "records_across");
}

}  // namespace
}  // namespace kz::run::test

namespace kz::run::test {
namespace {

// The sample run fills one page with the record band: conditions ignored,
// numbers as their picture, texts as fill letters ('A', then 'B' for the
// second record across), the page header and footer once.
TEST(Pages, TheSampleRunFillsAPageWithSamples) {
    for (int across : {1, 2}) {
        SCOPED_TRACE(across);
        RunFixture f;
        const int name = f.textField("NAME", 5);
        const int amount = f.numberField("AMOUNT", 7, 2);
        RunField flag;
        flag.format.typeFlags = kFfLogical;
        const int off = f.fields.add(std::move(flag));
        f.text(f.line(kPageHeader), 0, "Header");
        const int record = f.line(kRecord, 0, off);  // never printed with data
        f.place(record, name, 0, 60);
        f.place(record, amount, 70, 130).alignment = Alignment::Right;
        f.text(f.line(kPageFooter), 0, "Footer");
        f.settings.recordsAcross = across;
        f.settings.cellWidth = 200;
        f.out = RecordingOutput(720 + 4 * 144 + 720);
        f.layout.finish();
        RowsRecordSource none({}, {});
        ReportRun run(f.layout, f.fields, none, f.out, f.settings);
        ASSERT_EQ(run.RunSampleReport(), kRunning);
        f.out.endOutput(kRunning);
        EXPECT_TRUE(f.out.breaches().empty());
        std::string cells;
        for (const std::string& l : f.out.log())
            if (l.rfind("14 ", 0) == 0) cells += l + "\n";
        if (across == 1) {
            // Header, two records, footer: the page is full after two.
            EXPECT_EQ(f.out.calls(Ordinal::CopyCell), 4) << cells;
            EXPECT_NE(cells.find("AAAAA"), std::string::npos) << cells;
            EXPECT_NE(cells.find("9999.99"), std::string::npos) << cells;
            EXPECT_EQ(cells.find("BBBBB"), std::string::npos) << cells;
        } else {
            EXPECT_NE(cells.find("[{1 0}{3 0,0,120}{12 0,0,0}AAAAA"), std::string::npos) << cells;
            EXPECT_NE(cells.find("[{1 200}{3 0,0,120}{12 0,0,0}BBBBB"), std::string::npos) << cells;
        }
        EXPECT_EQ(f.out.calls(Ordinal::EndPage), 1);
    }
}

}  // namespace
}  // namespace kz::run::test
