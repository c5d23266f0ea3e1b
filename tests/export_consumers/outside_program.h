#pragma once
// Runs an outside program that reads an export file, through the shell and
// with a time limit, and answers its exit status and what it wrote. The
// programs come with scripts/install-deps --tests: a missing one fails its test
// with one line naming the package.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace kz::test {

struct ProgramRun {
    int status = -1;     // the exit status; -1 when it could not be run
    std::string output;  // standard output and error
};

// `command` runs with its output captured; `seconds` limits it (timeout(1)
// sends TERM, then KILL ten seconds later).
inline ProgramRun runProgram(const std::string& command, int seconds) {
    ProgramRun r;
    std::string quoted;
    for (char c : command) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    const std::string cmd = "timeout -k 10 " + std::to_string(seconds) + " sh -c '" + quoted + "' 2>&1 </dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    const int st = pclose(p);
    r.status = st != -1 && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

inline bool hasProgram(const std::string& name) {
    return runProgram("command -v " + name + " >/dev/null", 10).status == 0;
}

}  // namespace kz::test

// First line of a test that runs `program`, which the Debian package
// `package` installs.
#define KZ_REQUIRE_PROGRAM(program, package)                                                                 \
    do {                                                                                                     \
        if (!::kz::test::hasProgram((program)))                                                              \
            GTEST_FAIL() << (program) << " is missing: scripts/install-deps --tests installs " << (package); \
    } while (0)
