// The record-style exports' pass over small reports built in code: which
// band's lines are written when, with which values (saved ones in group
// footers), as the driver's write entry receives them.
#include <gtest/gtest.h>

#include <cstring>

#include "export/export_strings.h"
#include "export/record_export_pass.h"
#include "services/calendar.h"
#include "services/date_format.h"
#include "services/intl_settings.h"
#include "services/number_format.h"
#include "tests/run_pass/run_fixture.h"

namespace kz {
namespace {

using run::test::num;
using run::test::Row;
using run::test::str;

// The driver's side: every line as "value|value|...", a null as "-".
struct Sink : RecordExportSink {
    std::vector<std::string> lines;
    int opened = 0;
    std::int32_t statusAfter = 0;  // answered after every write
    bool OpenOutput() override {
        ++opened;
        return true;
    }
    void beginLine() override { pending = true; }
    std::int32_t write(int, const KzFieldValue& v) override {
        if (pending) {
            lines.emplace_back();
            fieldsInLine = 0;
        }
        pending = false;
        std::string& l = lines.back();
        if (fieldsInLine++ > 0) l += "|";
        if (v.nullFlag)
            l += "-";
        else if (v.kind == kKzValueNumber)
            l += std::to_string(v.number).substr(0, std::to_string(v.number).find('.') + 3);
        else
            l += std::string(v.text, static_cast<std::size_t>(v.length));
        return statusAfter;
    }
    std::string outputName() const override { return "out.csv"; }
    bool pending = false;
    int fieldsInLine = 0;
};

struct Host : run::RunHost {
    std::vector<unsigned> messages;
    int cancelAfter = -1;  // checks before the run is cancelled
    void message(unsigned id, const std::string&) override { messages.push_back(id); }
    int checkCancel() override { return cancelAfter >= 0 && cancelAfter-- == 0 ? run::kCancelled : run::kRunning; }
};

// Categories with prices: a header, record, footer and summary line, each
// with the category and a value; the record line prints only for a price
// other than zero.
struct Sales : run::test::RunFixture {
    int cat, price, catSum, grand;
    Sales() {
        cat = textField("CATEGORY", 8);
        price = numberField("PRICE", 8, 2);
        catSum = total("CATSUM", price, run::TotalKind::Sum, 0);
        grand = total("GRAND", price, run::TotalKind::Sum, run::kReportLevel);
        group(0, cat);
        int l = line(run::kTitle);
        place(l, cat, 0, 79);
        l = line(run::kGroupHeader1);
        place(l, cat, 0, 79);
        l = line(run::kRecord, 0, price);
        place(l, cat, 0, 79);
        place(l, price, 100, 179);
        l = line(run::kGroupFooter1);
        place(l, cat, 0, 79);
        place(l, catSum, 100, 179);
        l = line(run::kSummary);
        place(l, grand, 100, 179);
        layout.finish();
        for (int i = 0; i < fields.count(); ++i) facts.push_back(ExportFieldFacts{fields.at(i).name});
    }
    std::vector<Row> rows = {Row{str("Bev"), num(4.5)}, Row{str("Bev"), num(0)}, Row{str("Bev"), num(3)},
                             Row{str("Food"), num(10)}};
    ExportFieldFactsTable facts;

    bool exportBand(int band, Sink& sink, Host& host, int type = 6) {
        run::RowsRecordSource source({cat, price}, rows);
        RecordPassSettings s;
        s.exportType = type;
        s.band = band;
        RecordExportPass pass(layout, fields, facts, source, sink, s, host);
        const bool ok = pass.RunRecordExport();
        state = pass.runState();
        return ok;
    }
    int state = 0;
};

TEST(RecordExportPass, EachBandIsWrittenWhenItWouldPrint) {
    struct Case {
        int band;
        std::vector<std::string> lines;
    } cases[] = {
        // The zero price's line does not print.
        {run::kRecord, {"Bev|4.50", "Bev|3.00", "Food|10.00"}},
        {run::kGroupHeader1, {"Bev", "Food"}},
        // Footers show the group that ended, also at the end of the data.
        {run::kGroupFooter1, {"Bev|7.50", "Food|10.00"}},
        {run::kSummary, {"17.50"}},
        {run::kTitle, {"Bev"}},
    };
    for (const Case& c : cases) {
        Sales f;
        Sink sink;
        Host host;
        EXPECT_TRUE(f.exportBand(c.band, sink, host)) << c.band;
        EXPECT_EQ(sink.lines, c.lines) << c.band;
        EXPECT_EQ(sink.opened, 1);
        EXPECT_TRUE(host.messages.empty());
    }
}

TEST(RecordExportPass, RawValuesForTheOtherTypes) {
    Sales f;
    Sink sink;
    Host host;
    EXPECT_TRUE(f.exportBand(run::kRecord, sink, host, 1));
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"Bev|4.50", "Bev|3.00", "Food|10.00"}));
}

// The delimited types write numbers in the plain fixed style unless their
// own style is kept ([Export] CSVKeepNumFormats); other types take raw
// values either way.
TEST(RecordExportPass, DelimitedNumbersKeepTheirStyleOnlyWhenAsked) {
    struct Case {
        std::uint32_t style;
        bool keep;
        const char* line;
    } cases[] = {
        {kNumCurrency, false, "1234.50"},
        {kNumCurrency, true, "$1,234.50"},
        {kNumComma, false, "1234.50"},
        {kNumComma, true, "1,234.50"},
    };
    for (const Case& c : cases) {
        run::test::RunFixture f;
        const int amount = f.numberField("AMOUNT", 10, 2, c.style | kNumAlignLeft);
        f.place(f.line(run::kRecord), amount, 0, 99);
        f.layout.finish();
        ExportFieldFactsTable facts{ExportFieldFacts{"AMOUNT"}};
        run::RowsRecordSource source({amount}, {Row{num(1234.5)}});
        RecordPassSettings s;
        s.exportType = 6;
        s.delimited.keepNumFormats = c.keep;
        Sink sink;
        Host host;
        RecordExportPass pass(f.layout, f.fields, facts, source, sink, s, host);
        EXPECT_TRUE(pass.RunRecordExport());
        EXPECT_EQ(sink.lines, std::vector<std::string>{c.line}) << c.style << " keep " << c.keep;
    }
}

// Dates and date-times of the current record, set as the record model
// sets them: a day number and microseconds since midnight, or null.
struct DateRowsSource : run::RecordSource {
    struct Row {
        DayNumber day;
        double micros;
        bool null;
    };
    std::vector<int> columns;  // fields that each row's value goes to
    std::vector<Row> rows;
    run::RunFields* fields = nullptr;
    std::size_t next = 0;
    void attach(run::RunFields& f) override { fields = &f; }
    void RewindToScopeStart() override { next = 0; }
    int GetNextRecord(run::RecordCallback& callback) override {
        fields->saveCurrentValues();
        if (next >= rows.size()) return run::kEngineEndOfData;
        const Row& r = rows[next++];
        for (int c : columns) {
            run::RunField& f = fields->at(c);
            std::fill(f.current.begin(), f.current.end(), 0);
            std::memcpy(f.current.data(), &r.day, sizeof r.day);
            if (f.current.size() >= 12) std::memcpy(f.current.data() + 4, &r.micros, sizeof r.micros);
            f.state = r.null ? 1 : 0;
        }
        if (int code = callback.OnRecordRead(1, -1)) return code;
        return callback.OnRecordRead(2, -1);
    }
};

// A delimited export of the fixture's record band (the text data file, or
// `type`) with the regional short date "M/d/yy": its lines and the width
// of each column.
struct DelimitedRun {
    std::vector<std::string> lines;
    std::vector<int> widths;
};
DelimitedRun runDelimited(run::test::RunFixture& f, const ExportFieldFactsTable& facts, run::RecordSource& source,
                          int keepDateFormats, int type = 6) {
    RecordPassSettings s;
    s.exportType = type;
    s.delimited.keepDateFormats = keepDateFormats;
    s.format.intl.shortDate = "M/d/yy";
    Sink sink;
    Host host;
    RecordExportPass pass(f.layout, f.fields, facts, source, sink, s, host);
    EXPECT_TRUE(pass.RunRecordExport()) << testing::PrintToString(host.messages);
    DelimitedRun r{sink.lines, {}};
    for (std::size_t i = 0; i < facts.size(); ++i) r.widths.push_back(pass.describeObject(static_cast<int>(i)).width);
    return r;
}

// The delimited types write dates in the regional short date and
// date-times with the regional time as well, unless the fields' own
// pictures are kept ([Export] CSVKeepDateFormats 1); 2 writes the regional
// date with four-digit years. A blank date is an empty value, a null one is
// null; the report's own picture is the same afterwards.
TEST(RecordExportPass, DelimitedDatesByTheKeepDateSetting) {
    constexpr double kAfternoon = (13 * 3600 + 45 * 60 + 30) * 1e6;
    const DayNumber leapDay = dayFromYmd(2024, 2, 29);
    struct Case {
        int keep;
        std::vector<std::string> lines;
    } cases[] = {
        {0, {"2/29/24|2/29/24 01:45:30 pm", "|", "-|-"}},
        {1, {"29.02.2024|2024-02-29 13:45", "|", "-|-"}},
        {2, {"2/29/2024|2/29/2024 01:45:30 pm", "|", "-|-"}},
        {3, {"2/29/24|2/29/24 01:45:30 pm", "|", "-|-"}},  // any other value: as 0
    };
    for (const Case& c : cases) {
        run::test::RunFixture f;
        run::RunField when;
        when.name = "WHEN";
        when.format.typeFlags = kFfDate;
        when.format.picture = 0x3000 | 0x10;  // day.month.year, four digits
        run::RunField stamp;
        stamp.name = "STAMP";
        stamp.format.typeFlags = kFfDateTime;
        stamp.format.picture = 0x4000 | 0x10;                                 // year-month-day
        stamp.format.picture2 = kShowDatePart | kShowTimePart | kTime24Hour;  // 24-hour, no seconds
        const int whenField = f.fields.add(when);
        const int stampField = f.fields.add(stamp);
        const int line = f.line(run::kRecord);
        f.place(line, whenField, 0, 99);
        f.place(line, stampField, 100, 299);
        f.layout.finish();
        ExportFieldFactsTable facts{ExportFieldFacts{"WHEN", kFfDate}, ExportFieldFacts{"STAMP", kFfDateTime}};
        DateRowsSource source;
        source.columns = {whenField, stampField};
        source.rows = {{leapDay, kAfternoon, false}, {kBlankDate, blankNumber(), false}, {0, 0, true}};
        const DelimitedRun r = runDelimited(f, facts, source, c.keep, c.keep == 3 ? 7 : 6);  // the word merge file too
        EXPECT_EQ(r.lines, c.lines) << "keep " << c.keep;
        // The columns are as wide as the longest text each form can give.
        EXPECT_GE(r.widths[0], static_cast<int>(c.lines[0].find('|')));
        EXPECT_GE(r.widths[1], static_cast<int>(c.lines[0].size() - c.lines[0].find('|') - 1));
        EXPECT_EQ(f.fields.at(whenField).format.picture, 0x3010u);
        EXPECT_EQ(f.fields.at(stampField).format.picture2, kShowDatePart | kShowTimePart | kTime24Hour);
    }
}

// A date-time shown as a date only, or as a time only, is written as that
// part alone in its regional form, and its column is as wide as that part.
TEST(RecordExportPass, DelimitedDateTimeKeepsThePartsItShows) {
    constexpr double kAfternoon = (13 * 3600 + 45 * 60 + 30) * 1e6;
    struct Case {
        int keep;
        const char* line;
    } cases[] = {
        {0, "2/29/24|01:45:30 pm|2/29/24 01:45:30 pm"},
        {2, "2/29/2024|01:45:30 pm|2/29/2024 01:45:30 pm"},
    };
    for (const Case& c : cases) {
        run::test::RunFixture f;
        const std::uint32_t parts[] = {kShowDatePart, kShowTimePart, kShowDatePart | kShowTimePart};
        const int line = f.line(run::kRecord);
        ExportFieldFactsTable facts;
        DateRowsSource source;
        for (int i = 0; i < 3; ++i) {
            run::RunField stamp;
            stamp.name = "STAMP" + std::to_string(i);
            stamp.format.typeFlags = kFfDateTime;
            stamp.format.picture = 0x4000 | 0x10;            // year-month-day
            stamp.format.picture2 = parts[i] | kTime24Hour;  // 24-hour, no seconds
            const int field = f.fields.add(stamp);
            f.place(line, field, i * 100, i * 100 + 99);
            facts.push_back(ExportFieldFacts{stamp.name, kFfDateTime});
            source.columns.push_back(field);
        }
        f.layout.finish();
        source.rows = {{dayFromYmd(2024, 2, 29), kAfternoon, false}};
        const DelimitedRun r = runDelimited(f, facts, source, c.keep);
        EXPECT_EQ(r.lines, std::vector<std::string>{c.line}) << "keep " << c.keep;
        EXPECT_LT(r.widths[0], r.widths[2]) << "keep " << c.keep;
        EXPECT_LT(r.widths[1], r.widths[2]) << "keep " << c.keep;
    }
}

TEST(RecordExportPass, NoRecordsWriteNothing) {
    Sales f;
    f.rows.clear();
    Sink sink;
    Host host;
    EXPECT_FALSE(f.exportBand(run::kRecord, sink, host));
    EXPECT_EQ(host.messages, std::vector<unsigned>{602});
    EXPECT_EQ(sink.opened, 0);
}

TEST(RecordExportPass, WriteErrorAndCancelStopThePass) {
    Sales f;
    Sink failing;
    failing.statusAfter = kKzRecWriteError;
    Host host;
    EXPECT_FALSE(f.exportBand(run::kRecord, failing, host));
    EXPECT_EQ(f.state, run::kStopped);
    EXPECT_EQ(host.messages, std::vector<unsigned>{kStrErrorWritingExport});
    EXPECT_EQ(failing.lines.size(), 1u);

    Sink sink;
    Host cancelling;
    cancelling.cancelAfter = 2;
    EXPECT_FALSE(f.exportBand(run::kRecord, sink, cancelling));
    EXPECT_EQ(f.state, run::kCancelled);
    EXPECT_EQ(sink.lines.size(), 2u);
}

TEST(RecordExportPass, LongMemoIsCutAndCounted) {
    run::test::RunFixture f;
    run::RunField memo;
    memo.name = "NOTES";
    memo.format.typeFlags = kFfMemo;
    const int notes = f.fields.add(memo);
    f.place(f.line(run::kRecord), notes, 0, 79);
    f.layout.finish();
    ExportFieldFactsTable facts{ExportFieldFacts{"NOTES", kFfMemo}};
    struct Memos : MemoTextSource {
        bool hasMemos() const override { return true; }
        std::optional<std::string> memoText(int, std::size_t limit) override {
            return std::string(std::min<std::size_t>(20000, limit), 'm');
        }
    } memos;
    run::RowsRecordSource source({notes}, {Row{str("m")}});
    Sink sink;
    Host host;
    RecordPassSettings s;
    RecordExportPass pass(f.layout, f.fields, facts, source, sink, s, host, memos);
    EXPECT_TRUE(pass.RunRecordExport());
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0].size(), kExportMemoMax);
    EXPECT_EQ(pass.memosCut(), 1);
}

}  // namespace
}  // namespace kz
