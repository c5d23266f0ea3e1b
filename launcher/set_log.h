#pragma once
// A set's log file: lines appended after each run, trimmed to its last
// bytes when it grows too long, and shown in the log viewer program.
#include <string>
#include <string_view>
#include <vector>

namespace kz::launcher {

// EditLog: appends one line ended by CR LF to the log (made when missing);
// false with the reason in *error.
bool appendLogLine(const std::string& logPath, std::string_view line, std::string* error = nullptr);

// PurgeTextFile: when the file has reached limit bytes, keeps its last keep
// bytes from the first whole line on (each line ended by CR LF), replacing
// the file safely. ask is asked first with the question text and may say
// no. Answers whether the file was purged; a failure leaves the file whole
// and its reason in *error.
struct PurgeQuestion {
    virtual ~PurgeQuestion() = default;
    // "Purge <path> from <size> to <keep> bytes?"; true for Yes.
    virtual bool confirm(const std::string& question) { return true; }
};
bool PurgeTextFile(const std::string& path, long limit, long keep, PurgeQuestion* ask, std::string* error = nullptr);

// The program that shows a log, as the "Log Viewer" setting names it and
// the path: the setting's first word is the program, its other words and
// the path its arguments. "Notepad", the setting's default, stands for the
// desktop's own viewer (xdg-open) when no program of that name is found.
struct LogViewerCommand {
    std::string program;
    std::vector<std::string> args;
};
LogViewerCommand logViewerCommand(const std::string& viewerSetting, const std::string& logPath);

}  // namespace kz::launcher
