// Driver failures and missing ordinals: the run state each one leaves, the
// memory message shown once, and what is left undone without an ordinal.
#include "tests/run_pass/run_fixture.h"

namespace kz::run::test {
namespace {

struct Small : RunFixture {
    int n;
    Small() {
        n = numberField("N", 4, 0);
        text(line(kPageHeader), 0, "Header");
        place(line(kRecord), n, 0, 39);
        line(kRecord);
        text(line(kRecord), 0, "x");  // a blank line between two printing ones
        RunObject& b = graphic(ObjectKind::Box, 1, 1, 0, 50);
        b.edges = 0x0F;
        out = RecordingOutput(720 + 5 * 144 + 720);
    }
    std::vector<Row> rows() const { return {Row{num(1)}, Row{num(2)}, Row{num(3)}}; }
};

TEST(Failures, ForcedResultsSetTheRunStateAndShowTheMessageOnce) {
    struct Case {
        const char* name;
        Ordinal ordinal;
        int result;
        int call;
        int state;
        bool message;
    };
    const Case cases[] = {
        {"start page", Ordinal::StartPage, 0, 1, kFailed, false},
        {"open line", Ordinal::OpenLine, 0, 2, kFailed, true},
        {"copy cell", Ordinal::CopyCell, 0, 2, kStopped, true},
        {"end page", Ordinal::EndPage, -1, 1, kStopped, false},
        {"end page cancelled", Ordinal::EndPage, -3, 1, kRunning, false},
        {"blank advance", Ordinal::Advance, 0, 1, kFailed, false},
        {"band done", Ordinal::BandDone, 0, 1, kFailed, false},
        {"box", Ordinal::Box, 0, 1, kStopped, true},
    };
    for (const Case& c : cases) {
        Small f;
        f.out.force(c.ordinal, c.result, c.call);
        // A second failure later must not show the message again.
        if (c.state != kRunning) f.out.force(Ordinal::OpenLine, 0, 9);
        EXPECT_EQ(f.run({f.n}, f.rows()), c.state) << c.name;
        int shown =
            static_cast<int>(std::count(f.messages.begin(), f.messages.end(), "Insufficient memory for print/preview"));
        EXPECT_EQ(shown, c.message ? 1 : 0) << c.name;
    }
}

TEST(Failures, MissingOrdinalsSkipTheirSteps) {
    {
        // Without the space left there are no page breaks.
        Small f;
        f.out.remove(Ordinal::SpaceLeft);
        std::vector<Row> rows;
        for (int i = 0; i < 20; ++i) rows.push_back(Row{num(i)});
        EXPECT_EQ(f.run({f.n}, rows), kRunning);
        EXPECT_EQ(f.out.calls(Ordinal::EndPage), 1);
    }
    {
        // Without the line ordinals nothing is output and the run says no
        // records were printed only when none were read.
        Small f;
        f.out.remove(Ordinal::OpenLine);
        EXPECT_EQ(f.run({f.n}, f.rows()), kRunning);
        EXPECT_EQ(f.out.calls(Ordinal::CopyCell), 0);
        EXPECT_TRUE(f.out.breaches().empty());
    }
    {
        Small f;
        f.out.remove(Ordinal::BandDone);
        f.out.remove(Ordinal::EndPage);
        EXPECT_EQ(f.run({f.n}, f.rows()), kRunning);
        EXPECT_GT(f.out.calls(Ordinal::CopyCell), 0);
    }
}

}  // namespace
}  // namespace kz::run::test

namespace kz::run::test {
namespace {

TEST(Cancel, TheHostIsAskedNowAndThenAndACancelStopsTheRun) {
    struct Host : RunHost {
        int calls = 0;
        int answer = kRunning;
        int checkCancel() override {
            ++calls;
            return answer;
        }
    };
    std::vector<Row> rows;
    for (int i = 0; i < 2000; ++i) rows.push_back(Row{num(i)});
    {
        RunFixture f;
        int n = f.numberField("N", 6, 0);
        f.place(f.line(kRecord), n, 0, 39);
        f.layout.finish();
        RowsRecordSource source({n}, rows);
        Host host;
        ReportRun run(f.layout, f.fields, source, f.out, f.settings, host);
        EXPECT_EQ(run.RunReport(), kRunning);
        EXPECT_GE(host.calls, 1);
        EXPECT_LT(host.calls, 2000);  // not once a record
    }
    {
        RunFixture f;
        int n = f.numberField("N", 6, 0);
        f.place(f.line(kRecord), n, 0, 39);
        f.layout.finish();
        RowsRecordSource source({n}, rows);
        Host host;
        host.answer = kCancelled;
        ReportRun run(f.layout, f.fields, source, f.out, f.settings, host);
        EXPECT_EQ(run.RunReport(), kCancelled);
        EXPECT_EQ(f.out.calls(Ordinal::CopyCell), 1);
    }
}

}  // namespace
}  // namespace kz::run::test

namespace kz::run::test {
namespace {

// The charts' seam: a refusal or a failed chart pass stops the run before
// its first page; a chart on a record line is drawn once per record at its
// line's position; a chart that cannot be drawn stops the run.
TEST(Charts, RefusedPassFailedAndDrawnPerRecord) {
    struct Charts : RunCharts {
        std::string refused;
        int pass = 0;
        bool draws = true;
        std::vector<std::string> drawn;
        int resets = 0;
        std::string refusal() override { return refused; }
        int prePass(RunHost&) override { return pass; }
        bool drawChart(int chart, int x, int y) override {
            drawn.push_back(std::to_string(chart) + "@" + std::to_string(x) + "," + std::to_string(y));
            return draws;
        }
        void resetAllChartData() override { ++resets; }
    };
    struct Case {
        std::string refused;
        int pass;
        bool draws;
        int state;
        std::size_t drawn;
    };
    const std::vector<Case> cases = {
        {"chart 1 cannot be drawn", 0, true, kStopped, 0},
        {"", 5, true, kStopped, 0},
        {"", kEngineCancelled, true, kCancelled, 0},
        {"", 0, true, kRunning, 2},
        {"", 0, false, kStopped, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused + std::to_string(c.pass) + std::to_string(c.draws));
        RunFixture f;
        const int n = f.numberField("N", 6, 0);
        const int record = f.line(kRecord);
        f.place(record, n, 0, 39);
        RunObject& chart = f.graphic(ObjectKind::Chart, record, record, 50, 149);
        chart.image = 3;
        f.layout.finish();
        Charts charts;
        charts.refused = c.refused;
        charts.pass = c.pass;
        charts.draws = c.draws;
        RowsRecordSource source({n}, {Row{num(1)}, Row{num(2)}});
        ReportRun run(f.layout, f.fields, source, f.out, f.settings);
        run.setCharts(charts);
        EXPECT_EQ(run.RunReport(), c.state);
        EXPECT_EQ(charts.drawn.size(), c.drawn);
        if (c.state == kRunning) {
            EXPECT_EQ(charts.drawn[0].rfind("3@50,", 0), 0u) << charts.drawn[0];
            EXPECT_EQ(charts.resets, 1);
        }
        if (!c.refused.empty()) {
            EXPECT_EQ(f.out.calls(Ordinal::StartPage), 0);
        }
    }
}

}  // namespace
}  // namespace kz::run::test
