// kzrunlog TABLE [--group FIELD]... [--sum FIELD]... [--fields F1,F2,...]
//         [--page-length N]
// kzrunlog --report REPORT-FILE [--page-length N]
// Runs a columnar report over a table - a page header of field names, a
// record line of the fields, a group header and footer per --group field
// (outer first) with a count and the sums of the --sum fields, the grand
// totals in the summary and the page number in the page footer - through
// the recording output, and prints every driver call it made with its
// decoded line data. Messages of the run go to the error output.
// With --report the report file is opened and run over its record model
// (relations, calculations, groups and totals as the report defines them).
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "document/kz_doc.h"
#include "expr/run/work_area.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "platform/dialogs/message_sink.h"
#include "run/output/recording_output.h"
#include "run/pass/report_run.h"
#include "run/pass/run_from_document.h"
#include "run/pass/table_scan_source.h"
#include "xbase/xbase_tables.h"

namespace {

using namespace kz::run;

// The exit code 2 marks a wrong command line and keeps it apart from 1, which stands for a run
// that failed.
int usage() {
    std::fprintf(stderr,
                 "usage: kzrunlog TABLE [--group FIELD]... [--sum FIELD]... [--fields F1,F2,...] "
                 "[--page-length N]\n       kzrunlog --report REPORT-FILE [--page-length N]\n");
    return 2;
}

// Empty items are dropped, so "A,,B" gives A and B. A list of nothing but commas gives an empty
// vector, which main treats as if --fields had not been given.
std::vector<std::string> split(const std::string& list) {
    std::vector<std::string> out;
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty()) out.push_back(item);
    return out;
}

// Both kinds of message go to the error output, so the standard output holds nothing but the log
// that printRun writes.
struct Host : RunHost {
    void message(unsigned, const std::string& text) override { std::fprintf(stderr, "message: %s\n", text.c_str()); }
    void status(const std::string& text) override { std::fprintf(stderr, "status: %s\n", text.c_str()); }
};

// Prints the recording output's log; 0 when the run ended well.
int printRun(RecordingOutput& out, int state) {
    out.endOutput(state);
    std::fputs(out.logText().c_str(), stdout);
    for (const std::string& b : out.breaches()) std::fprintf(stderr, "contract breach: %s\n", b.c_str());
    // Success needs both conditions: a run that ended in kRunning still gives 1 when the output
    // recorded a contract breach.
    return state == kRunning && out.breaches().empty() ? 0 : 1;
}

int runReportFile(const char* path, int pageLength) {
    kz::CKzDoc doc;
    auto* model = new kz::CKzComposite();
    // The document gets the model together with its deleter, so the raw pointer here is only
    // borrowed and must not be deleted. Locals declared further down are destroyed before doc and
    // so before the model.
    doc.SetRecordModel(model, [](kz::CKzComposite* m) { delete m; });
    kz::XbaseTables::attach(*model);
    model->host = &doc;
    kz::expr::exprState(*model);
    // Questions are answered No; messages go to the error output.
    kz::setMessageHandler([](int, std::string_view text) {
        // The text is a string_view and need not end in a null, hence the explicit length in the
        // format.
        std::fprintf(stderr, "message: %.*s\n", static_cast<int>(text.size()), text.data());
        return kz::kIdNo;
    });
    if (doc.OpenReportFile(path) != kz::Outcome::Done) return 1;
    // The layout, fields, source and settings of the run live in here, so it is declared ahead of
    // the ReportRun built from them and outlives it.
    DocumentRun prepared;
    std::string error;
    if (!prepareDocumentRun(doc, *model, prepared, &error)) {
        std::fprintf(stderr, "kzrunlog: %s\n", error.c_str());
        return 1;
    }
    RecordingOutput out(pageLength);
    Host host;
    ReportRun run(prepared.layout, prepared.fields, *prepared.source, out, prepared.settings, host);
    return printRun(out, run.RunReport());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    if (std::string(argv[1]) == "--report") {
        // Just two forms pass: the file alone (argc 3), or the file followed by --page-length and
        // its value (argc 5).
        if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--page-length")) return usage();
        // A value that is not a number becomes 0 in atoi, and the minimum of 2000 below turns that
        // into the usage text.
        const int pageLength = argc == 5 ? std::atoi(argv[4]) : 7920;
        if (pageLength < 2000) return usage();
        return runReportFile(argv[2], pageLength);
    }
    std::string table = argv[1];
    std::vector<std::string> groups, sums, shown;
    int pageLength = 7920;
    // Options come in pairs: the body takes the value with a second step of i. An option at the
    // very end without a value therefore ends in the usage text, whichever option it is.
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (i + 1 >= argc) return usage();
        std::string v = argv[++i];
        if (a == "--group")
            groups.push_back(v);
        else if (a == "--sum")
            sums.push_back(v);
        else if (a == "--fields")
            shown = split(v);
        else if (a == "--page-length")
            pageLength = std::atoi(v.c_str());
        else
            return usage();
    }
    if (groups.size() > 8 || pageLength < 2000) return usage();

    std::string error;
    auto source = TableScanSource::open(table, &error);
    if (!source) {
        std::fprintf(stderr, "kzrunlog: %s\n", error.c_str());
        return 1;
    }
    RunLayout layout;
    RunFields fields;
    auto columns = source->addTableFields(fields);
    // Looks a name up among the table's own columns and returns its id in fields, or -1. The
    // comparison is exact, so the case must match the table's field names.
    auto find = [&](const std::string& name) {
        for (int c : columns)
            if (fields.at(c).name == name) return c;
        return -1;
    };
    // Without --fields the first six columns of the table are shown, or all of them when it has
    // fewer.
    if (shown.empty())
        for (int c : columns)
            if (shown.size() < 6) shown.push_back(fields.at(c).name);

    int next = 0;
    // Takes the next free layout line for a band and returns its index. The indexes follow the
    // order of the calls, and the objects placed later refer to their line by this index.
    auto line = [&](int band) {
        layout.lines[static_cast<std::size_t>(next)].band = band;
        return next++;
    };
    // A text is given 8 units per character: "count" at left 0 ends at 40, which leaves the count
    // field at 48 clear of it.
    auto text = [&](int l, int left, const std::string& t) {
        RunObject o;
        o.line = l, o.left = left, o.right = left + static_cast<int>(t.size()) * 8, o.text = t;
        layout.objects.push_back(o);
    };
    auto place = [&](int l, int field, int left, int right) {
        RunObject o;
        o.kind = ObjectKind::Field, o.line = l, o.field = field, o.left = left, o.right = right;
        layout.objects.push_back(o);
    };
    // Adds a new total field and returns its id for place(). Each footer needs totals of its own
    // because the level is part of the field: a group index, kReportLevel or kPageLevel. Counts
    // show no decimals, sums two.
    auto total = [&](int source, TotalKind kind, int level) {
        RunField f;
        f.name = "total";
        f.format.typeFlags = kz::kFfNumeric;
        f.format.width = 14;
        f.format.decimals = kind == TotalKind::Count ? 0 : 2;
        f.format.picture = 0x3000 | 5;
        f.isTotal = true;
        f.total.source = source, f.total.kind = kind, f.total.level = level;
        return fields.add(std::move(f));
    };

    int header = line(kPageHeader);
    int x = 0;
    std::vector<std::pair<int, int>> shownColumns;  // field, left
    for (const std::string& name : shown) {
        int c = find(name);
        if (c < 0) {
            std::fprintf(stderr, "kzrunlog: no field %s\n", name.c_str());
            return 1;
        }
        text(header, x, name);
        shownColumns.push_back({c, x});
        // A column takes at least ten characters plus a gap of 16, so that a short field leaves
        // room for its name. A field of width 4 moves x by 8 * 10 + 16 = 96, one of width 12 by
        // 112.
        x += 8 * static_cast<int>(std::max<std::uint32_t>(fields.at(c).format.width, 10)) + 16;
    }
    for (std::size_t g = 0; g < groups.size(); ++g) {
        int c = find(groups[g]);
        if (c < 0) {
            std::fprintf(stderr, "kzrunlog: no field %s\n", groups[g].c_str());
            return 1;
        }
        // The position on the command line is the group level, so the first --group is level 0,
        // the outermost.
        layout.groups[g].field = c;
        int l = line(kGroupHeader1 + static_cast<int>(g));
        text(l, static_cast<int>(g) * 16, groups[g] + ":");
        // Each level is indented by 16: the second group has its name at 16 and its value from 136
        // to 316.
        place(l, c, static_cast<int>(g) * 16 + 120, static_cast<int>(g) * 16 + 300);
    }
    int record = line(kRecord);
    // The left edges are those of the header names, but the right edge uses the field's real
    // width, without the minimum of ten characters.
    for (auto [c, left] : shownColumns) place(record, c, left, left + 8 * static_cast<int>(fields.at(c).format.width));
    std::vector<int> sumColumns;
    for (const std::string& s : sums) {
        int c = find(s);
        if (c < 0) {
            std::fprintf(stderr, "kzrunlog: no field %s\n", s.c_str());
            return 1;
        }
        sumColumns.push_back(c);
    }
    auto footerLine = [&](int band, int level) {
        int l = line(band);
        // A count also needs a source field: the first --sum field, or the table's first column
        // when nothing is summed.
        int count = total(sumColumns.empty() ? columns.front() : sumColumns.front(), TotalKind::Count, level);
        text(l, 0, "count");
        place(l, count, 48, 160);
        int left = 200;
        // Sums stand side by side, 140 wide and 160 apart: the first from 200 to 340, the second
        // from 360 to 500.
        for (int c : sumColumns) {
            place(l, total(c, TotalKind::Sum, level), left, left + 140);
            left += 160;
        }
    };
    // Footers are laid out from the innermost group outward, the reverse of the headers. With two
    // groups that is level 1, level 0, then the summary.
    for (int g = static_cast<int>(groups.size()) - 1; g >= 0; --g) footerLine(kGroupFooter1 + g, g);
    footerLine(kSummary, kReportLevel);
    RunField page;
    page.name = "page";
    page.format.typeFlags = kz::kFfNumeric;
    page.format.width = 4;
    page.format.picture = 0x3000 | 5;
    int pageSum = -1;
    // Only the first --sum field gets a page total. Without sums pageSum stays -1 and the footer
    // holds its text alone.
    if (!sumColumns.empty()) pageSum = total(sumColumns.front(), TotalKind::Sum, kPageLevel);
    int footer = line(kPageFooter);
    text(footer, 0, "page total");
    if (pageSum >= 0) place(footer, pageSum, 200, 340);
    layout.finish();

    RecordingOutput out(pageLength);
    Host host;
    ReportRun run(layout, fields, *source, out, RunSettings(), host);
    return printRun(out, run.RunReport());
}
