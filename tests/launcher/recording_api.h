/*
 * Plays the run-time library for the launcher's tests without running a report. The recorded calls
 * go through record(), which appends the line and then makes pending_ the error scripted for that
 * call name. The launcher side finds that error through getErrorInfo until resetErrorInfo clears
 * it. chooseReport and setOutputFile leave the report's name and the output file behind, and
 * execRuntime uses both, so they have to come before the run. ScriptedClock supplies the times in
 * the same scripted way.
 */
#pragma once
// A run-time API library that records every call as one line of text
// (texts up to their NUL) and answers from a small script: the handle
// chooseReport gives, the saved filter, the run's outcome, and errors
// pending after given calls.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "launcher/launcher_clock.h"
#include "launcher/runtime_api.h"
#include "tests/support/test_support.h"

namespace kz::launcher::test {

// State belongs to the object and not to a handle: the last report chosen and the last output file
// set count for whichever handle is run next.
class RecordingApi : public RuntimeApi {
public:
    std::vector<std::string> calls;
    // A test sets 0 to play a report that cannot be chosen, and puts the reason into
    // errorAfter["chooseReport"].
    std::int32_t handle = 7;
    std::string savedFilter;
    std::string savedFilterError;  // set: getFilter fails with it (class R)
    // Decides just the return value of execRuntime, 1 or 0; the outcome letter is handed out
    // independently, so a test sets both when it wants them to agree.
    bool runs = true;
    char outcome = 'N';
    std::string runMessage;
    std::string returnedLibrary;  // when set, chooseReport gives it back
    bool writesOutput = false;    // the run writes "run output" to the output file set
    std::string outputFile;
    // Reports whose run fails with the outcome letter given (by report name).
    std::map<std::string, char> failing;
    // The key execRuntime looks up in failing; it is the report text as chooseReport received it,
    // up to its NUL.
    std::string chosen;
    // An error made pending by the call of that name: class and text.
    std::map<std::string, std::pair<char, std::string>> errorAfter;

    // Without a NUL find gives npos and the whole text stays; a padded "abc\0\0" is recorded as
    // "abc".
    static std::string cut(const std::string& s) { return s.substr(0, s.find('\0')); }
    void record(const std::string& name, const std::string& args) {
        calls.push_back(name + "(" + args + ")");
        // The entry stays in the map, so each later call of that name raises the error again,
        // replacing what was pending.
        if (auto it = errorAfter.find(name); it != errorAfter.end()) pending_ = it->second;
    }
    std::vector<std::string> callsNamed(const std::string& name) const {
        std::vector<std::string> out;
        // The opening bracket is part of the match, so that asking for setFilter does not also
        // return the setFilterUsage lines.
        for (const auto& c : calls)
            if (c.rfind(name + "(", 0) == 0) out.push_back(c);
        return out;
    }

    std::int16_t initRuntimeInstance() override { return 1; }
    // Neither this nor getErrorInfo is recorded, so polling for errors does not show up in calls.
    void resetErrorInfo(std::int32_t) override { pending_ = {0, ""}; }
    std::int16_t getErrorInfo(std::int32_t, std::string& text, char& cls) override {
        text = pending_.second;
        cls = pending_.first;
        // Class 0 means that nothing is pending. Reading does not clear the error.
        return pending_.first != 0 ? 1 : 0;
    }
    std::int32_t chooseReport(const std::string&, std::string& library, std::string& report, const std::string& user,
                              const std::string& password, std::string& dataSource) override {
        // The last field is the library buffer's full length, padding included, which cut() would
        // otherwise hide.
        record("chooseReport", cut(library) + "|" + cut(report) + "|" + cut(user) + "|" + cut(password) + "|" +
                                   cut(dataSource) + "|" + std::to_string(library.size()));
        // Replaced after the recording, so the line shows what the launcher passed in and not what
        // it got back.
        if (!returnedLibrary.empty()) library = returnedLibrary;
        chosen = cut(report);
        return handle;
    }
    std::int32_t endReport(std::int32_t h) override {
        record("endReport", std::to_string(h));
        return 1;
    }
    std::int32_t execRuntime(std::int32_t h, char& out, std::string& message) override {
        record("execRuntime", std::to_string(h));
        if (writesOutput && runs) kz::test::writeFile(outputFile, "run output");
        if (auto it = failing.find(chosen); it != failing.end()) {
            out = it->second;
            // The failing letter serves as outcome and as error class alike. It replaces an error
            // that record() has just made pending, and message is left as the caller had it.
            pending_ = {it->second, "failed in the viewer"};
            return 0;
        }
        out = outcome;
        message = runMessage;
        return runs ? 1 : 0;
    }
    void setDisplayStatus(std::int32_t, std::int16_t f) override { record("setDisplayStatus", std::to_string(f)); }
    void setDisplayErrors(std::int32_t, std::int16_t f) override { record("setDisplayErrors", std::to_string(f)); }
    // The usage arrives as a character code and is recorded as its letter, for example
    // setFilterUsage(S).
    void setFilterUsage(std::int32_t, std::int16_t l) override { record("setFilterUsage", std::string(1, char(l))); }
    void setScopeUsage(std::int32_t, std::int16_t l) override { record("setScopeUsage", std::string(1, char(l))); }
    void setOutputDest(std::int32_t, const std::string& d) override { record("setOutputDest", cut(d)); }
    void setFilter(std::int32_t, const std::string& f) override { record("setFilter", cut(f)); }
    void setMasterTableName(std::int32_t, const std::string& t) override { record("setMasterTableName", cut(t)); }
    void setPrinter(std::int32_t, const std::string& p) override { record("setPrinter", cut(p)); }
    void setOutputFile(std::int32_t, const std::string& p) override {
        outputFile = cut(p);
        record("setOutputFile", cut(p));
    }
    void setLowScope(std::int32_t, const std::string& b) override { record("setLowScope", cut(b)); }
    void setHighScope(std::int32_t, const std::string& b) override { record("setHighScope", cut(b)); }
    void setBeginPage(std::int32_t, std::int32_t p) override { record("setBeginPage", std::to_string(p)); }
    void setEndPage(std::int32_t, std::int32_t p) override { record("setEndPage", std::to_string(p)); }
    void setCopies(std::int32_t, std::int32_t c) override { record("setCopies", std::to_string(c)); }
    void setUserParam(std::int32_t, const std::string& n, const std::string& v) override {
        record("setUserParam", cut(n) + "=" + cut(v));
    }
    void setMasterIndexInfo(std::int32_t, const std::string& f, std::int16_t k, const std::string& t) override {
        record("setMasterIndexInfo", cut(f) + "|" + std::string(1, char(k)) + "|" + cut(t));
    }
    void setRelationInfo(std::int32_t, const std::string& f, const std::string& i, const std::string& t,
                         const std::string& a, std::int32_t n) override {
        record("setRelationInfo", cut(f) + "|" + cut(i) + "|" + cut(t) + "|" + cut(a) + "|" + std::to_string(n));
    }
    void setJoinInfo(std::int32_t, const std::string& t, const std::string& a, std::int32_t n) override {
        record("setJoinInfo", cut(t) + "|" + cut(a) + "|" + std::to_string(n));
    }
    std::int16_t getFilter(std::int32_t, std::string& f, int) override {
        record("getFilter", "");
        f = savedFilter;
        if (savedFilterError.empty()) return 1;
        f.clear();
        // Set after record(), so savedFilterError wins over an errorAfter entry for getFilter.
        pending_ = {'R', savedFilterError};
        return 0;
    }

protected:
    // Protected so that a derived library can raise errors of its own from the calls it overrides.
    std::pair<char, std::string> pending_{0, ""};
};

// A clock that gives the times it is handed, one per call, the last again.
class ScriptedClock : public LauncherClock {
public:
    std::vector<LocalTime> times;
    mutable std::size_t next = 0;
    // With two times the calls give the first, the second, then the second again. next keeps
    // counting past the end, so a test that hands over a new list sets it back to 0. An empty list
    // gives a default time.
    LocalTime now() const override { return times.empty() ? LocalTime{} : times[std::min(next++, times.size() - 1)]; }
};

}  // namespace kz::launcher::test
