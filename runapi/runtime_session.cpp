/*
 * Keeps the reports a program has open in a map by handle and turns requests on them into viewer
 * runs or user choices. Opening reads the report, stores its saved settings beside a new request
 * and gives out the handle; the request can then be changed through the pointer from find, and a
 * run turns both into control-key lines for the viewer. Failures are filed as a class letter and a
 * text with the report, or with the session when no report has the handle. Choices of a report, a
 * data source or a table go through the one chooser the session holds.
 */
#include "runapi/runtime_session.h"

#include <system_error>

#include "platform/files/path_names.h"
#include "runapi/sql_choices.h"

namespace kz::runapi {

// One shared object, built at the first call and kept until the program ends, so a session can
// hold its address as the default and chooser_ is never null. Its answers are NotShown, which open
// and pick turn into an 'S' error.
ReportChooser& noReportChooser() {
    static ReportChooser none;
    return none;
}

std::filesystem::path RuntimeSession::viewerPath() const { return programFolder_ / (sql_ ? "kqdrun" : "kzdrun"); }

bool RuntimeSession::init() {
    ownError_ = {};
    std::error_code ec;
    const std::filesystem::path viewer = viewerPath();
    // The error-code form makes a path that cannot be examined count as missing instead of
    // throwing. A relative program folder is refused too, even when the file is there.
    if (!viewer.is_absolute() || !std::filesystem::is_regular_file(viewer, ec)) {
        fail(0, 'R', "The viewer " + files::fromNativePath(viewer) + " is not there");
        return false;
    }
    return true;
}

bool RuntimeSession::end() {
    // Pointers from find end here. nextHandle_ keeps its value, so a later open does not give out
    // an old handle again.
    reports_.clear();
    return true;
}

RuntimeReport* RuntimeSession::find(std::int32_t handle) {
    auto it = reports_.find(handle);
    return it == reports_.end() ? nullptr : &it->second;
}

ErrorInfo& RuntimeSession::errorOf(std::int32_t handle) {
    // Handle 0 is never in the map, as handles start at 1, so it falls through to the session's
    // error. So does the handle of a closed report.
    if (RuntimeReport* r = find(handle)) return r->error;
    return ownError_;
}

void RuntimeSession::fail(std::int32_t handle, char errorClass, std::string text) {
    ErrorInfo& e = errorOf(handle);
    e.errorClass = errorClass;
    e.text = std::move(text);
}

std::int32_t RuntimeSession::open(const std::string& caller, std::string library, std::string report,
                                  const std::string& user, const std::string& password, const std::string& dataSource) {
    ownError_ = {};
    if (report.empty()) {
        const ReportChoice choice = chooser_->choose(sql_, caller);
        if (choice.kind == ReportChoice::Kind::Cancelled) {
            fail(0, 'C', "No report was chosen");
            return 0;
        }
        if (choice.kind == ReportChoice::Kind::Failed) {
            fail(0, 'L', choice.error);
            return 0;
        }
        if (choice.kind == ReportChoice::Kind::NotShown) {
            fail(0, 'S', "No report was named, and no report choice can be shown");
            return 0;
        }
        // Only Chosen gets this far. Its library replaces the one passed in, even when that was
        // not empty.
        library = choice.library;
        report = choice.report;
    }
    std::string why;
    auto content = readReportContent(library, report, &why);
    if (!content) {
        fail(0, 'L', why);
        return 0;
    }
    if (content->sqlEdition != sql_) {
        fail(0, 'L', report + (sql_ ? " is no report of the SQL edition" : " is a report of the SQL edition"));
        return 0;
    }
    RuntimeReport r;
    r.saved = savedSettingsOf(*content);
    r.request.sqlEdition = sql_;
    // The viewer is started in another folder: a report file goes to it by
    // its full path, a library by the full path of the file found, named
    // as every name inside is (the viewer reads its keys so).
    std::error_code ec;
    // Dot segments are folded, so /work/a/../b becomes /work/b. When the absolute path cannot be
    // had, ec is set and the name goes on as given.
    auto full = [&ec](const std::string& name) {
        const std::filesystem::path p = std::filesystem::absolute(files::resolvePath(name), ec);
        return ec ? name : files::fromNativePath(p.lexically_normal());
    };
    // With a library, report names an entry inside it and is no path, so it must stay as it is.
    if (library.empty())
        report = full(report);
    else
        library = full(library);
    r.request.library = std::move(library);
    r.request.report = std::move(report);
    r.request.user = user;
    r.request.password = password;
    if (sql_) r.request.dataSource = dataSource;
    // Taken only after the last check, so a refused open uses up no number.
    const std::int32_t handle = nextHandle_++;
    reports_.emplace(handle, std::move(r));
    return handle;
}

bool RuntimeSession::close(std::int32_t handle) {
    if (reports_.erase(handle) == 0) {
        fail(0, 'R', "No report is open with the handle " + std::to_string(handle));
        return false;
    }
    return true;
}

bool RuntimeSession::run(std::int32_t handle) {
    RuntimeReport* r = find(handle);
    if (!r) {
        fail(0, 'R', "No report is open with the handle " + std::to_string(handle));
        return false;
    }
    // Cleared first, so a run that is refused or cannot start does not show the status of the run
    // before.
    r->lastRun.reset();
    std::string why;
    auto lines = controlKeyLines(r->request, r->saved, &why);
    if (!lines) {
        fail(handle, 'J', why);
        return false;
    }
    auto status = runtimeapi::runViewer(viewerPath(), {}, *lines, &why);
    if (!status) {
        fail(handle, 'R', why);
        return false;
    }
    // Stored before the letter is judged, so the status of a failed run can be looked at too.
    r->lastRun = status;
    if (status->letter != 'N') {
        // Class 0 would read as no error pending, so a status without a letter is filed as 'R'.
        const char letter = status->letter == 0 ? 'R' : status->letter;
        fail(handle, letter, status->message.empty() ? "The report did not complete" : status->message);
        return false;
    }
    // The letter N alone is not enough: N with exit status 3 still fails the run.
    if (status->exitCode != 0) {
        fail(handle, 'R', "The viewer ended with exit status " + std::to_string(status->exitCode));
        return false;
    }
    return true;
}

namespace {

// A choice from a list: false with the error of the handle set.
bool pick(RuntimeSession& session, ReportChooser& chooser, std::int32_t handle, const std::string& title,
          const std::string& label, const std::vector<std::string>& items, std::string* chosen) {
    const ListChoice c = chooser.chooseItem(title, label, items);
    switch (c.kind) {
    case ReportChoice::Kind::Chosen: *chosen = c.item; return true;
    case ReportChoice::Kind::Cancelled: session.fail(handle, 'C', "Nothing was chosen"); return false;
    // NotShown and Failed both land here. The caller's string is written only for Chosen and
    // otherwise keeps its value.
    default: session.fail(handle, 'S', "No choice can be shown"); return false;
    }
}

}  // namespace

bool RuntimeSession::chooseDataSource(std::int32_t handle, std::string* dataSource) {
    // The handle is not checked and only says where an error goes: with an unknown one the choice
    // still works, and a failure lands in the session's error.
    const std::vector<std::string> names = dataSourceList();
    if (names.empty()) {
        fail(handle, 'L', "No data source is set up");
        return false;
    }
    return pick(*this, *chooser_, handle, "Data Sources", "&Data source:", names, dataSource);
}

bool RuntimeSession::chooseTable(std::int32_t handle, std::string& dataSource, std::string* table,
                                 std::string* database) {
    const RuntimeReport* r = find(handle);
    if (!r) {
        fail(0, 'R', "No report is open with the handle " + std::to_string(handle));
        return false;
    }
    // Written into the caller's own string, which therefore names the source used even when a
    // later step fails.
    if (dataSource.empty()) dataSource = r->saved.dataSource;
    std::string why;
    auto listing = tableList(dataSource, r->request.user, r->request.password, &why);
    if (!listing) {
        fail(handle, 'L', why);
        return false;
    }
    if (listing->tables.empty()) {
        fail(handle, 'L', "The data source " + dataSource + " has no tables");
        return false;
    }
    // The database is handed out only once a table was chosen; a cancelled choice leaves it
    // untouched.
    if (!pick(*this, *chooser_, handle, "Tables of " + dataSource, "&Table:", listing->tables, table)) return false;
    *database = listing->database;
    return true;
}

}  // namespace kz::runapi
