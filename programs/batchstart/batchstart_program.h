#pragma once
// The launcher program's two ways of running: with its window, or
// unattended ("batchstart <set> /RUN"): the set is opened and run without
// a window or a question, its messages go to standard error, and the exit
// status tells whether every report ran.
#include <string>
#include <vector>

namespace kz::batchstart {

// The one line written to standard error for a command line the launcher
// does not take.
inline constexpr const char* kUsage = "usage: batchstart [set-file [/RUN]]";

// Whether the launcher takes the arguments (after the program name):
// nothing, a set path, or a set path and "/RUN" (any case). A switch it
// does not know ("--help", "-x", "/?") is no set path.
bool isLauncherCommandLine(const std::vector<std::string>& args);

// Whether the arguments (after the program name) ask for an unattended
// run: a set path and "/RUN" (any case) alone.
bool isUnattended(const std::vector<std::string>& args);

// Runs the set unattended: 0 when every report ran; 1 when a report failed
// or was cancelled, or the set could not be opened or was empty; 2 when
// no run-time library could be started.
int runUnattended(const std::vector<std::string>& args);

// The program with its window; answers the exit status.
int runWithWindow(int argc, char** argv);

}  // namespace kz::batchstart
