/*
 * Builds a small report in memory, runs it through ReportRun into a RecordingOutput and checks the
 * resulting log. A test adds lines, fields, totals and groups to a RunFixture, whose builders
 * return the line or field indexes that later calls take. Then run() finishes the layout, feeds it
 * the rows and leaves the log in out, the host's calls in messages and the last page number in
 * pages. Once the run is over, expectGolden() compares that log with a stored one.
 */
#pragma once
// Small reports built in code for the run's tests: band lines, objects and
// fields, records as rows, and the recording output's log compared with a
// golden file (KZ_UPDATE_GOLDEN=1 writes the files instead).
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/field_entry.h"
#include "run/output/recording_output.h"
#include "run/pass/report_run.h"
#include "tests/support/test_support.h"

namespace kz::run::test {

inline constexpr std::uint32_t kRightNumber = 0x3000 | 5;  // fixed, right-aligned

// Rows that also show the page number in a field, when one is named, as the
// record model's page-number function would give it.
struct PagedRowsSource : RowsRecordSource {
    PagedRowsSource(std::vector<int> columns, std::vector<Row> rows, int pageField)
        : RowsRecordSource(std::move(columns), std::move(rows)), field(pageField) {}
    // Null until attach() supplies the run's fields; pageChanged() writes nothing before that.
    RunFields* shown = nullptr;
    int field = -1;
    void attach(RunFields& f) override {
        // The base class must be attached as well, since this override replaces its attach().
        RowsRecordSource::attach(f);
        shown = &f;
    }
    void pageChanged(int page, int) override {
        if (field >= 0 && shown) shown->setNumber(field, page);
    }
};

class RunFixture {
public:
    RunLayout layout;
    RunFields fields;
    RunSettings settings;

    // Fills the slots of layout.lines in call order and returns the index: the first call gives 0,
    // the second 1. Objects refer to their line by this index, not by the band.
    int line(int band, std::uint8_t flags = 0, int condition = -1) {
        RunLine& l = layout.lines[static_cast<std::size_t>(next_)];
        l.band = band;
        l.flags = flags;
        l.condition = condition;
        return next_++;
    }
    RunObject& text(int line, int left, std::string t, Alignment a = Alignment::Left, int size = 120) {
        RunObject o;
        o.kind = ObjectKind::Text;
        o.line = line;
        o.left = left;
        // Eight units per character with an inclusive right edge: "Total" at left 0 ends at 5 * 8
        // - 1 = 39. This has to be computed before the text is moved out of t below.
        o.right = left + static_cast<int>(t.size()) * 8 - 1;
        o.text = std::move(t);
        o.alignment = a;
        o.pointSize = size;
        layout.objects.push_back(o);
        // The reference lets a test adjust the stored object. Use it before adding another one, as
        // a growing container may move its elements.
        return layout.objects.back();
    }
    RunObject& place(int line, int field, int left, int right, int size = 120) {
        RunObject o;
        o.kind = ObjectKind::Field;
        o.line = line;
        o.field = field;
        o.left = left;
        o.right = right;
        o.pointSize = size;
        layout.objects.push_back(o);
        return layout.objects.back();
    }
    RunObject& graphic(ObjectKind kind, int line, int endLine, int left, int right) {
        RunObject o;
        o.kind = kind;
        o.line = line;
        o.endLine = endLine;
        o.left = left;
        o.right = right;
        layout.objects.push_back(o);
        return layout.objects.back();
    }
    int textField(std::string name, std::uint32_t width, std::uint32_t picture = 0x10) {
        RunField f;
        f.name = std::move(name);
        f.format.width = width;
        f.format.picture = picture;
        return fields.add(std::move(f));
    }
    int numberField(std::string name, std::uint32_t width, std::uint8_t decimals,
                    std::uint32_t picture = kRightNumber) {
        RunField f;
        f.name = std::move(name);
        f.format.typeFlags = kFfNumeric;
        f.format.width = width;
        f.format.decimals = decimals;
        f.format.picture = picture;
        return fields.add(std::move(f));
    }
    // A total is a numeric field of its own, so the returned index is placed like that of any
    // other field. The source is the index of the field being totalled, and the level is a group's
    // index as given to group(), or kReportLevel for the whole report.
    int total(std::string name, int source, TotalKind kind, int level, std::uint8_t decimals = 2,
              std::uint32_t width = 12) {
        RunField f;
        f.name = std::move(name);
        f.format.typeFlags = kFfNumeric;
        f.format.width = width;
        f.format.decimals = decimals;
        f.format.picture = kRightNumber;
        f.isTotal = true;
        f.total.source = source;
        f.total.kind = kind;
        f.total.level = level;
        return fields.add(std::move(f));
    }
    void group(int level, int field, std::uint8_t flags = 0) {
        layout.groups[static_cast<std::size_t>(level)].field = field;
        layout.groups[static_cast<std::size_t>(level)].flags = flags;
    }

    // Runs over the rows (columns: field indexes) into the recording output.
    int run(std::vector<int> columns, std::vector<RowsRecordSource::Row> rows) {
        // Comes after the last line and object has been added and before ReportRun is given the
        // layout.
        layout.finish();
        PagedRowsSource source(std::move(columns), std::move(rows), pageField);
        // Gathers three kinds of host call in one list in the order they arrive; the prefixes
        // "status: " and "send to: " tell them apart from plain messages.
        struct Host : RunHost {
            std::vector<std::string>* messages;
            void message(unsigned, const std::string& text) override { messages->push_back(text); }
            void status(const std::string& text) override { messages->push_back("status: " + text); }
            void burstSendTo(const std::string& address) override { messages->push_back("send to: " + address); }
        } host;
        // The pointer has no initial value, so it is set before the run can call the host.
        host.messages = &messages;
        ReportRun run(layout, fields, source, out, settings, host);
        if (images) run.setImages(*images);
        int state = run.RunReport();
        // Reached whatever state the run returned, so the output is also told about a run that did
        // not end normally.
        out.endOutput(state);
        pages = run.pageNumber();
        return state;
    }

    RecordingOutput out{2400};
    int pageField = -1;           // a field that shows the page number
    RunImages* images = nullptr;  // the pictures' images (none: their numbers)
    std::vector<std::string> messages;
    int pages = 0;

private:
    int next_ = 0;
};

using Row = RowsRecordSource::Row;
inline RowsRecordSource::Value num(double v) { return RowsRecordSource::Value::num(v); }
inline RowsRecordSource::Value str(std::string s) { return RowsRecordSource::Value::str(std::move(s)); }

// Compares the log with tests/run_pass/data/<name>.log.
inline void expectGolden(const RecordingOutput& out, const std::string& name) {
    const std::string path = std::string(kz::test::sourceFolder()) + "/tests/run_pass/data/" + name + ".log";
    const std::string got = out.logText();
    // Only the variable's presence counts, so even an empty value rewrites the file. This path
    // returns without comparing anything or looking at the breaches.
    if (std::getenv("KZ_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << got;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    // A failed ASSERT leaves this function only; the calling test goes on.
    ASSERT_TRUE(in) << "no golden log " << path;
    std::stringstream want;
    want << in.rdbuf();
    EXPECT_EQ(got, want.str()) << name;
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(out.breaches().empty()) << out.breaches().front();
}

}  // namespace kz::run::test
