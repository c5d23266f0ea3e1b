/*
 * Replaces the report engine and the viewer's window in tests, so that a run can be driven without
 * either. A test fills the public fields first; the overrides answer from them, while actions such
 * as opening, sorting and output append one line each to a shared list, in the order they were
 * asked. Preview, print and export meet in one helper that writes down the request, sends page
 * events back to the run and returns the end the test chose. The frame takes the answers of both
 * its pickers from a single queue, so a test must list them in the order the run will ask.
 */
#pragma once
// A report service and a viewer window that record what the run asked of
// them and answer as a test sets them up, and a run helper that holds the
// run's values, status and messages over a private folder.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/dialogs/message_sink.h"
#include "tests/support/test_support.h"
#include "viewer/report_service.h"
#include "viewer/viewer_frame.h"

namespace kz::test {

class FakeReportService : public viewer::ReportService {
public:
    std::vector<std::string> calls;
    std::set<std::string> libraries;       // paths that open as report libraries
    std::set<std::string> compounds;       // paths that are report files
    std::set<std::string> libraryEntries;  // reports the libraries hold
    viewer::OpenResult openResult = viewer::OpenResult::Opened;
    std::vector<viewer::RunKeyField> fields;
    viewer::OutputEnd outputEnd = viewer::OutputEnd::Done;
    int pagesPerOutput = 0;  // page events each output step sends
    int parameters = 0;      // askParameterValues' answer
    viewer::MasterTableSettings master;
    std::string printerPort;
    std::vector<ControlEntry> entries;

    void record(std::string call) { calls.push_back(std::move(call)); }
    // Matches only at the start of a recorded line, since rfind with position 0 looks nowhere
    // else. A short prefix can match more than one kind of call: "print" is also found by "printer
    // LPT1 ...", so "print dest=" is needed to mean the output step.
    bool called(const std::string& prefix) const {
        return std::any_of(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    }

    // Paths are compared as plain text and no disk is touched, so the set must hold the exact
    // spelling the run passes in.
    bool isReportLibrary(const std::string& p) override { return libraries.count(p) != 0; }
    bool isCompoundFile(const std::string& p) override { return compounds.count(p) != 0; }
    viewer::OpenResult openLibraryReport(const std::string& lib, const std::string& name, viewer::RunValues&,
                                         std::string* error) override {
        // Recorded before the lookup, so a failed attempt shows too. Only the file name is kept,
        // which makes the line independent of the test's temporary folder.
        record("open library " + std::filesystem::path(lib).filename().string() + " " + name);
        // One set of names serves every library path. A name that is in it still gets openResult,
        // which may itself be a failure.
        if (!libraryEntries.count(name)) {
            if (error) *error = "No such report";
            return viewer::OpenResult::NotInLibrary;
        }
        return openResult;
    }
    viewer::OpenResult openReportFile(const std::string& path, viewer::RunValues&) override {
        record("open file " + std::filesystem::path(path).filename().string());
        // A report that cannot be read says so, as the document does.
        if (openResult == viewer::OpenResult::Failed) showMessage(kMsgError, "Error reading report");
        return openResult;
    }
    viewer::OpenResult openScriptReport(const std::string& script, const std::string& master,
                                        viewer::RunValues&) override {
        record("open script " + std::filesystem::path(script).filename().string() + " on " + master);
        return openResult;
    }
    // The names come from a set, so they are sorted and free of duplicates whatever order the test
    // added them in.
    std::vector<std::string> libraryReportNames(const std::string&) override {
        return {libraryEntries.begin(), libraryEntries.end()};
    }
    std::string reportName() override { return "REPORT"; }
    void closeReport() override { record("close"); }
    // Leaves no line among the calls; a test looks at entries, which holds the latest list only.
    void setRunEntries(const std::vector<ControlEntry>& e) override { entries = e; }
    std::vector<viewer::RunKeyField> runKeyFields() override { return fields; }
    void setSortLevel(int level, int field, bool descending) override {
        record("sort " + std::to_string(level) + " " + std::to_string(field) + (descending ? " desc" : " asc"));
    }
    void setGroupLevel(int level, int field) override {
        record("group " + std::to_string(level) + " " + std::to_string(field));
    }
    viewer::MasterTableSettings masterTableSettings() override { return master; }
    int askParameterValues() override { return parameters; }
    // Does not touch printerPort, so reportPrinterPort keeps answering what the test set.
    void setReportPrinter(const std::string& name, const std::string& port) override {
        record("printer " + name + " " + port);
    }
    std::string reportPrinterPort() override { return printerPort; }

    // Gives lines such as "print dest=1 file=out.pdf copies=2"; an empty file name or a zero copy
    // count leaves its part out.
    viewer::OutputEnd output(const std::string& what, const viewer::OutputRequest& r, viewer::PageEvents& events) {
        std::string call = what + " dest=" + std::to_string(r.destination);
        if (!r.outputFile.empty()) call += " file=" + std::filesystem::path(r.outputFile).filename().string();
        if (r.copies) call += " copies=" + std::to_string(r.copies);
        record(call);
        // Pages count from 1. When the run refuses one, the rest are not sent and the result is
        // Failed whatever outputEnd says: with three pages and page 2 refused, page 3 never
        // arrives.
        for (int p = 1; p <= pagesPerOutput; ++p)
            if (!events.pageOutput(p)) return viewer::OutputEnd::Failed;
        return outputEnd;
    }
    viewer::OutputEnd preview(const viewer::OutputRequest& r, viewer::PageEvents& e) override {
        return output("preview", r, e);
    }
    viewer::OutputEnd print(const viewer::OutputRequest& r, viewer::PageEvents& e) override {
        return output("print", r, e);
    }
    viewer::OutputEnd exportReport(int type, bool dialog, const viewer::OutputRequest& r,
                                   viewer::PageEvents& e) override {
        return output("export " + std::to_string(type) + (dialog ? " dialog" : ""), r, e);
    }
    // Sends no page events, unlike the outputs above, and goes straight to outputEnd.
    viewer::OutputEnd runExportEntry(const std::string& name, int mode, const std::string&) override {
        record("export entry " + name + " mode " + std::to_string(mode));
        return outputEnd;
    }
    void printTestPattern(const viewer::OutputRequest&) override { record("test pattern"); }
};

class FakeFrame : public viewer::ViewerFrame {
public:
    std::vector<std::string> titles;
    std::vector<std::optional<std::string>> picks;  // answers of the report pickers, in turn
    std::optional<viewer::PrinterChoice> printer;
    // Counts each question, also those asked when no answer was left.
    int picked = 0;

    void setTitle(const std::string& t) override { titles.push_back(t); }
    std::optional<std::string> pickReportFile(const std::string&) override { return next(); }
    std::optional<std::string> pickLibraryReport(const std::string&, const std::vector<std::string>&) override {
        return next();
    }
    std::optional<viewer::PrinterChoice> printerSetup() override { return printer; }

private:
    // An empty queue and a queued nullopt look the same to the run, but the queued one uses up its
    // place.
    std::optional<std::string> next() {
        ++picked;
        if (picks.empty()) return std::nullopt;
        // A copy, not a reference: the erase below would leave a reference to the wrong element or
        // to none.
        auto a = picks.front();
        picks.erase(picks.begin());
        return a;
    }
};

}  // namespace kz::test
