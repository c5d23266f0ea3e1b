#pragma once
// The state behind the run-time API of one edition: the reports a program
// holds open by handle, each with its saved settings, what its next run
// does differently, its pending error and its last run status; and the
// viewer that runs them, found in the program folder.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtimeapi/viewer_peer.h"
#include "runapi/run_request.h"
#include "runapi/saved_settings.h"

namespace kz::runapi {

struct ErrorInfo {
    char errorClass = 0;  // 0: none pending
    std::string text;
};

struct RuntimeReport {
    RunRequest request;
    SavedSettings saved;
    ErrorInfo error;
    std::size_t relationCursor = 0, fieldCursor = 0;
    std::optional<runtimeapi::ViewerRunStatus> lastRun;
};

// What a report choice gave.
struct ReportChoice {
    enum class Kind { Chosen, Cancelled, NotShown, Failed } kind = Kind::NotShown;
    std::string library, report;
    std::string error;  // Failed: why
};

// What a choice from a list gave (a data source, a table).
struct ListChoice {
    ReportChoice::Kind kind = ReportChoice::Kind::NotShown;
    std::string item;
};

// The user's choices: a report when the caller named none, one item of a
// list. The default shows nothing.
class ReportChooser {
public:
    virtual ~ReportChooser() = default;
    virtual ReportChoice choose(bool /*sqlEdition*/, const std::string& /*caller*/) { return {}; }
    virtual ListChoice chooseItem(const std::string& /*title*/, const std::string& /*label*/,
                                  const std::vector<std::string>& /*items*/) {
        return {};
    }
};
ReportChooser& noReportChooser();

class RuntimeSession {
public:
    RuntimeSession(bool sqlEdition, std::filesystem::path programFolder)
        : sql_(sqlEdition), programFolder_(std::move(programFolder)) {}

    bool sqlEdition() const { return sql_; }
    // The viewer of the edition in the program folder.
    std::filesystem::path viewerPath() const;
    void setChooser(ReportChooser* chooser) { chooser_ = chooser ? chooser : &noReportChooser(); }

    // Ready when the viewer is there (else the error of handle 0 says why).
    bool init();
    // Releases every report.
    bool end();

    // Opens the report by its names, or lets the user choose one when the
    // report name is empty: its handle, 0 with the error of handle 0 set.
    // SQL edition: a data source given is the one the runs read in place
    // of the report's.
    std::int32_t open(const std::string& caller, std::string library, std::string report, const std::string& user,
                      const std::string& password, const std::string& dataSource = {});
    bool close(std::int32_t handle);
    RuntimeReport* find(std::int32_t handle);

    // The error of a handle (0, or one no report holds: the session's own).
    ErrorInfo& errorOf(std::int32_t handle);
    void fail(std::int32_t handle, char errorClass, std::string text);

    // Runs the report in the viewer and waits for its end: true when the
    // report ran (status letter N); else its error is set.
    bool run(std::int32_t handle);

    // SQL edition: the user chooses one of the ODBC data sources; or a
    // table of a data source (empty: the report's), connected with the
    // report's logon, which gives its database too. False with the
    // report's error set ('C' cancelled, 'S' nothing shown, 'L' nothing to
    // choose from).
    bool chooseDataSource(std::int32_t handle, std::string* dataSource);
    bool chooseTable(std::int32_t handle, std::string& dataSource, std::string* table, std::string* database);

private:
    bool sql_;
    std::filesystem::path programFolder_;
    ReportChooser* chooser_ = &noReportChooser();
    std::map<std::int32_t, RuntimeReport> reports_;
    std::int32_t nextHandle_ = 1;
    ErrorInfo ownError_;
};

}  // namespace kz::runapi
