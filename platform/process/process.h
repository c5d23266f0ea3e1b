#pragma once
// Starting other programs: always with an argument vector handed to the
// program as it is, never through a shell.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kz::process {

struct SpawnOptions {
    // Folder the program starts in; the caller's when none.
    std::optional<std::filesystem::path> workingDirectory;
    // NAME=VALUE entries added to (or replacing in) the inherited environment.
    std::vector<std::string> environment;
    // Standard input, output and error from or to files (truncated for
    // output); inherited when none.
    std::optional<std::filesystem::path> standardInput;
    std::optional<std::filesystem::path> standardOutput;
    std::optional<std::filesystem::path> standardError;
};

// Starts a program with the given arguments (argv[0] is the program's path).
// A program name without '/' is looked up in the absolute folders of PATH
// (never the current folder). Nothing, with the reason in *error, when it
// cannot be started.
std::optional<pid_t> spawn(const std::filesystem::path& program, const std::vector<std::string>& args,
                           const SpawnOptions& options = {}, std::string* error = nullptr);

struct ExitStatus {
    bool finished = false;  // false: still running when the time ran out
    int exitCode = -1;      // the exit code; -1 when ended by a signal
    int signal = 0;         // the signal that ended it, or 0
};

// Waits for a started program; without a time-out until it ends.
ExitStatus wait(pid_t pid, std::optional<std::chrono::milliseconds> timeout = std::nullopt);
// For a program nobody waits for (a viewer, a helper started and left
// running): its end is collected in the background so that no zombie
// process stays behind.
void detach(pid_t pid);
// Asks a started program to end (SIGTERM), or ends it (SIGKILL).
bool terminate(pid_t pid, bool force = false);

// Starts, waits and answers the exit status.
std::optional<ExitStatus> run(const std::filesystem::path& program, const std::vector<std::string>& args,
                              const SpawnOptions& options = {}, std::string* error = nullptr);

// The running program's own file (from /proc/self/exe).
std::filesystem::path programPath();
// The folder it lies in.
std::filesystem::path programFolder();
// A program named without '/' as found in PATH (absolute folders only).
std::optional<std::filesystem::path> findInPath(const std::string& name);

}  // namespace kz::process
