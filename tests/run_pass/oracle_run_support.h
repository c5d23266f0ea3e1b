#pragma once
// What the run tests that check a report against an oracle over the same
// table share: the oracle script's output, fields found and placed by name,
// totals and calculations added, a work folder of the test's own, a report
// written over a table and saved, a saved report opened and run into the
// recording output, and the numbers each printed line shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <regex>
#include <string>
#include <vector>

#include "document/kz_doc.h"
#include "expr/definitions/field_definition.h"
#include "expr/query/query_lines.h"
#include "expr/run/work_area.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "run/output/recording_output.h"
#include "run/pass/report_run.h"
#include "run/pass/run_from_document.h"
#include "tests/support/test_support.h"
#include "xbase/xbase_tables.h"

namespace kz::run::test {

// What a command prints (empty when it cannot run).
inline std::string shell(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
    return out;
}

// What an oracle script of this folder prints for its arguments.
inline std::string oracleOutput(const char* script, const std::string& arguments) {
    return shell("/usr/bin/python3 " + kz::test::sourceFile(std::string("tests/run_pass/") + script).string() + " " +
                 arguments);
}

inline int indexOf(const CKzComposite& model, const char* name) {
    for (std::size_t i = 0; i < model.fields.size(); ++i)
        if (model.fields[i]->name == name && !model.fields[i]->isDuplicate()) return static_cast<int>(i);
    return -1;
}

inline void place(CKzDoc& doc, CKzComposite& model, int field, int line, int column, int alignment = 0) {
    ASSERT_GE(field, 0);
    kz::doc::FieldPlacement p;
    p.field = field;
    p.line = line;
    p.column = column;
    p.width = model.fields[static_cast<std::size_t>(field)]->displayWidth;
    p.alignment = alignment;
    doc.fieldPlacements.push_back(p);
}

// A total of a field added to the report and placed right-aligned: its
// index. Each total gets a name of its own (the report file tells entries
// by name).
inline int addTotal(CKzDoc& doc, CKzComposite& model, int source, int kind, int resetLevel, int line, int column) {
    EXPECT_TRUE(doc.AddGrandTotal(source, static_cast<int>(model.fields.size())));
    doc.textObjects.pop_back();  // its rule
    kz::FieldEntry* t = model.fields.back().get();
    t->totalKind = static_cast<std::uint8_t>(kind);
    t->totalLevel = static_cast<std::uint8_t>(resetLevel);
    doc.fieldPlacements.back().line = line;
    doc.fieldPlacements.back().column = column;
    doc.fieldPlacements.back().alignment = 2;
    return model.GetFieldIndex(t);
}

// A calculation added to the model: its index, -1 when it does not compile.
inline int defineCalculation(CKzComposite& model, const std::string& name, const std::string& expression) {
    kz::expr::FieldDefinitionRequest calc;
    calc.name = name;
    calc.expression = expression;
    int affected = 0;
    if (kz::expr::prepareFieldDefinition(model, calc, affected) != 0) return -1;
    kz::expr::applyFieldDefinition(model, calc);
    return indexOf(model, name.c_str());
}

// The report's query: one condition on a field.
inline void setQuery(CKzComposite& model, int field, std::uint8_t op, const std::string& value) {
    kz::expr::QueryEnvironment env;
    std::vector<kz::expr::QueryLine> lines(1);
    lines[0].fieldId = field;
    lines[0].op = op;
    lines[0].valueText = value;
    kz::expr::QueryStatus status{};
    int line = 0;
    ASSERT_TRUE(kz::expr::ValidateQuery(model, env, lines, status, line)) << static_cast<int>(status);
    kz::expr::QueryEncodeError error{};
    bool changed = false;
    ASSERT_TRUE(kz::expr::EncodeQuery(model, env, lines, error, changed));
}

// The band lines of the instant report: a group footer after the record
// line (6), the summary (7) after it.
inline void addGroupFooterLine(CKzDoc& doc) {
    doc.InsertBandLine(6);
    doc.bandLines[6] = {};
    doc.bandLines[6].band = kz::doc::kBandGroupFooter1;
    doc.UpdateLastBandLine();
}

// The run's work files go to a folder of the test's own while this lives.
struct RuntimeFolder {
    std::filesystem::path folder;
    std::string old;
    bool had = false;
    explicit RuntimeFolder(std::filesystem::path f) : folder(std::move(f)) {
        if (const char* r = std::getenv("XDG_RUNTIME_DIR")) had = true, old = r;
        std::filesystem::create_directory(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    ~RuntimeFolder() {
        if (had)
            ::setenv("XDG_RUNTIME_DIR", old.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;
    // The work files left in the folder.
    int workFilesLeft() const {
        int n = 0;
        std::error_code ec;
        for (auto it = std::filesystem::directory_iterator(folder / "kzreport", ec);
             !ec && it != std::filesystem::directory_iterator(); ++it)
            ++n;
        return n;
    }
};

// A report over the table, from the instant report with nothing placed but
// what `build` places, saved as `file`.
inline void writeReportOver(const std::string& table, const std::filesystem::path& file,
                            const std::function<void(CKzDoc&, CKzComposite&)>& build) {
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
    build(doc, model);
    if (::testing::Test::HasFatalFailure()) return;
    model.BuildEvaluationOrder();
    ASSERT_EQ(doc.SaveReportFile(file), kz::Outcome::Done);
}

// A saved report opened by a new document; each run() runs it into an
// output of its own.
struct OpenedReport {
    CKzDoc doc;
    kz::CKzComposite* model = new kz::CKzComposite();
    int recordsPrinted = 0;

    void open(const std::filesystem::path& file) {
        doc.SetRecordModel(model, [](kz::CKzComposite* m) { delete m; });
        kz::XbaseTables::attach(*model);
        model->host = &doc;
        kz::expr::exprState(*model);
        ASSERT_EQ(doc.OpenReportFile(file), kz::Outcome::Done);
    }
    void run(RecordingOutput& out) {
        DocumentRun prepared;
        std::string error;
        ASSERT_TRUE(prepareDocumentRun(doc, *model, prepared, &error)) << error;
        ReportRun report(prepared.layout, prepared.fields, *prepared.source, out, prepared.settings);
        ASSERT_EQ(report.RunReport(), kRunning);
        out.endOutput(kRunning);
        recordsPrinted = report.recordsPrinted();
    }
};

// A printed line: its band, the page it is on and the numbers it shows.
struct PrintedLine {
    int band = -1;
    int page = 1;
    std::vector<double> numbers;
};

inline std::vector<PrintedLine> printedLines(const RecordingOutput& out) {
    std::vector<PrintedLine> lines;
    int band = -1, page = 1;
    static const std::regex number(R"(-?[0-9][0-9,]*(\.[0-9]+)?)");
    static const std::regex style(R"(\{[^}]*\})");
    for (const std::string& l : out.log()) {
        if (l.rfind("-- band ", 0) == 0) band = std::atoi(l.c_str() + 8);
        if (l.rfind("7 endPage", 0) == 0) ++page;
        if (l.rfind("14 ", 0) != 0 || band < 0) continue;
        std::string data = l.substr(l.find('[') + 1);
        data = std::regex_replace(data.substr(0, data.rfind(']')), style, " ");
        PrintedLine p{band, page, {}};
        for (auto it = std::sregex_iterator(data.begin(), data.end(), number); it != std::sregex_iterator(); ++it) {
            std::string n = it->str();
            n.erase(std::remove(n.begin(), n.end(), ','), n.end());
            p.numbers.push_back(std::stod(n));
        }
        if (!p.numbers.empty()) lines.push_back(std::move(p));
    }
    return lines;
}

// The printed lines of the bands (all when none are named) as
// "band n|n|...|", numbers with two decimals, a line each.
inline std::string bandNumbers(const RecordingOutput& out, std::initializer_list<int> bands = {}) {
    std::string got;
    for (const PrintedLine& p : printedLines(out)) {
        if (bands.size() && std::find(bands.begin(), bands.end(), p.band) == bands.end()) continue;
        got += std::to_string(p.band) + " ";
        for (double n : p.numbers) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.2f|", n);
            got += buf;
        }
        got += "\n";
    }
    return got;
}

}  // namespace kz::run::test
