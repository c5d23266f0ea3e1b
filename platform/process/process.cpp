/*
 * Starts child programs with posix_spawn, waits for them with or without a time limit, and signals
 * them. A started child must be collected by wait or handed to detach, or it stays as a zombie
 * after it ends; run joins start and wait in one call. Small helpers find a program on the search
 * path and the path of the running one.
 */
#include "platform/process/process.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace kz::process {
namespace {

void setError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// Splits a waitpid status: exit(3) sets exitCode to 3, a death by SIGKILL sets signal to 9 and
// leaves exitCode at its default.
ExitStatus decode(int status) {
    ExitStatus s;
    s.finished = true;
    if (WIFEXITED(status)) {
        s.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        s.signal = WTERMSIG(status);
    }
    return s;
}

// The environment for the child: the inherited one with the entries given
// added or replaced.
std::vector<std::string> childEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
    for (const auto& entry : extra) {
        std::size_t eq = entry.find('=');
        // An entry without a name or without "=" is skipped.
        if (eq == std::string::npos || eq == 0) continue;
        // The "=" belongs to the compared text, so "PATH=/x" replaces "PATH=..." but not
        // "PATHS=...".
        std::string_view name(entry.data(), eq + 1);
        bool replaced = false;
        for (auto& existing : env) {
            if (existing.compare(0, name.size(), name) == 0) {
                existing = entry;
                replaced = true;
                break;
            }
        }
        if (!replaced) env.push_back(entry);
    }
    return env;
}

}  // namespace

std::optional<std::filesystem::path> findInPath(const std::string& name) {
    // A name with a slash is a path already and is not searched for.
    if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!dirs.empty()) {
        std::size_t colon = dirs.find(':');
        // With no colon left, substr takes the whole rest and the next line empties dirs, which
        // ends the loop.
        std::string_view dir = dirs.substr(0, colon);
        dirs = colon == std::string_view::npos ? std::string_view{} : dirs.substr(colon + 1);
        if (dir.empty() || dir.front() != '/') continue;  // an empty or relative entry would search the current folder
        std::filesystem::path candidate = std::filesystem::path(dir) / name;
        // Folders usually carry the execute bit as well, so access alone would accept them.
        if (::access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate)) return candidate;
    }
    return std::nullopt;
}

std::optional<pid_t> spawn(const std::filesystem::path& program, const std::vector<std::string>& args,
                           const SpawnOptions& options, std::string* error) {
    std::filesystem::path exe = program;
    if (program.string().find('/') == std::string::npos) {
        auto found = findInPath(program.string());
        if (!found) {
            setError(error, "program not found: " + program.string());
            return std::nullopt;
        }
        exe = *found;
    }

    std::vector<std::string> argStore;
    argStore.push_back(exe.string());
    argStore.insert(argStore.end(), args.begin(), args.end());
    // The pointers lead into argStore, which must not change until posix_spawn has returned; envp
    // depends on envStore in the same way.
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStore = childEnvironment(options.environment);
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Holds the first error: once it is not 0, the later actions and the start itself are skipped,
    // and the clean-up still runs.
    int rc = 0;
    // The actions run in the order added, so a relative redirection path is taken from the new
    // working folder.
    if (options.workingDirectory)
        rc = rc ? rc : posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory->c_str());
    if (options.standardInput)
        rc = rc ? rc : posix_spawn_file_actions_addopen(&actions, 0, options.standardInput->c_str(), O_RDONLY, 0);
    if (options.standardOutput)
        rc = rc ? rc
                : posix_spawn_file_actions_addopen(&actions, 1, options.standardOutput->c_str(),
                                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (options.standardError)
        rc = rc ? rc
                : posix_spawn_file_actions_addopen(&actions, 2, options.standardError->c_str(),
                                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child starts with default signal handling and an open mask.
    sigset_t all, none;
    // Ignored signals and the blocked mask would otherwise pass to the new program.
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    if (rc == 0) rc = posix_spawn(&pid, exe.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        // posix_spawn returns its error code directly, so rc is used and not errno.
        setError(error, "cannot start " + exe.string() + ": " + std::strerror(rc));
        return std::nullopt;
    }
    return pid;
}

// Without a timeout this blocks until the child ends. With one, it returns a default ExitStatus
// when time runs out; the child then still runs and is still to be collected.
ExitStatus wait(pid_t pid, std::optional<std::chrono::milliseconds> timeout) {
    int status = 0;
    if (!timeout) {
        for (;;) {
            pid_t r = ::waitpid(pid, &status, 0);
            if (r == pid) return decode(status);
            // An interrupted call is repeated; any other error, such as a pid that is not our
            // child, would repeat forever, so it ends the wait.
            if (r < 0 && errno != EINTR) return ExitStatus{true, -1, 0};
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + *timeout;
#ifdef SYS_pidfd_open
    // A pidfd becomes readable when the child ends, so poll wakes at once; where the kernel gives
    // none, the loop sleeps in short steps.
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    int pidfd = -1;
#endif
    for (;;) {
        // Checked before the deadline, so even a timeout of 0 collects a child that has already
        // ended.
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            if (pidfd >= 0) ::close(pidfd);
            return decode(status);
        }
        if (r < 0 && errno != EINTR) {
            if (pidfd >= 0) ::close(pidfd);
            return ExitStatus{true, -1, 0};
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        if (pidfd >= 0) {
            // One poll lasts at most a second: with 2500 ms left the rounds wait up to 1000, 1000
            // and 500 ms.
            struct pollfd p = {pidfd, POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        } else {
            std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
        }
    }
    if (pidfd >= 0) ::close(pidfd);
    return ExitStatus{};
}

// A thread of its own collects the child whenever it ends. A pid of 0 or -1 would make waitpid
// take other children, hence the check.
void detach(pid_t pid) {
    if (pid <= 0) return;
    std::thread([pid] {
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
}

// kill reads 0 and negative numbers as process groups, so only a positive pid is signalled. The
// child must still be collected afterwards.
bool terminate(pid_t pid, bool force) { return pid > 0 && ::kill(pid, force ? SIGKILL : SIGTERM) == 0; }

// No value means the program never started; how it ended is in the status.
std::optional<ExitStatus> run(const std::filesystem::path& program, const std::vector<std::string>& args,
                              const SpawnOptions& options, std::string* error) {
    auto pid = spawn(program, args, options, error);
    if (!pid) return std::nullopt;
    return wait(*pid);
}

// Follows the kernel's link to the running program; an empty path when it cannot be read, which
// makes programFolder empty too.
std::filesystem::path programPath() {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : p;
}

std::filesystem::path programFolder() { return programPath().parent_path(); }

}  // namespace kz::process
