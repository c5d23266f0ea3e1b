#pragma once
// Whole programs measured against each other: a child timed from its fork
// to its end, its CPU (user + system, its waited-for children's included)
// and peak resident size read from wait4; ours and a peer alternated pair
// by pair (A B A B), each pair's line printed as it ends, then the medians
// with min and max of each side and the ratios.
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kz::bench {

// One run of a program: CPU (user + system) and wall seconds, peak resident MB.
struct ChildSample {
    double cpu = 0, wall = 0, peakMb = 0;
};

inline double monotonicSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The sample of a child started at start (monotonicSeconds()) whose usage
// wait4 has just given.
inline ChildSample childSample(double start, const rusage& usage) {
    ChildSample s;
    s.wall = monotonicSeconds() - start;
    s.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    s.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return s;
}

// Waits for the child: its sample, or nullopt when it did not end with 0.
inline std::optional<ChildSample> waitChild(pid_t pid, double start) {
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return childSample(start, usage);
}

// Runs cmd through the shell, which the command replaces (exec); nullopt
// when it failed.
inline std::optional<ChildSample> runChild(const std::string& cmd) {
    const double start = monotonicSeconds();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return waitChild(pid, start);
}

// "  <what> median <m><unit>  min <a>  max <b>", what padded to width;
// nothing for no values.
inline void printSpread(const char* what, std::vector<double> v, const char* unit, int width) {
    if (v.empty()) return;
    std::sort(v.begin(), v.end());
    std::printf("  %-*s median %8.3f%s  min %8.3f  max %8.3f\n", width, what, v[v.size() / 2], unit, v.front(),
                v.back());
}

using ChildRun = std::function<std::optional<ChildSample>()>;

// The samples of alternated runs.
struct PairSamples {
    std::vector<ChildSample> ours, peer;
};

// Runs ours and then the peer (none: ours alone), pairs times, printing each
// pair's line; on a failure prints "<name>: <who> failed" (oursName or "the
// peer") and answers false.
inline bool runPairs(const std::string& name, int pairs, const ChildRun& ours, const char* oursName,
                     const ChildRun& peer, PairSamples& out) {
    for (int i = 0; i < pairs; ++i) {
        const auto a = ours();
        if (!a) {
            std::printf("%s: %s failed\n", name.c_str(), oursName);
            return false;
        }
        out.ours.push_back(*a);
        if (!peer) {
            std::printf("%s %d: ours cpu %.3f s wall %.3f s peak %.1f MB\n", name.c_str(), i + 1, a->cpu, a->wall,
                        a->peakMb);
            std::fflush(stdout);
            continue;
        }
        const auto b = peer();
        if (!b) {
            std::printf("%s: the peer failed\n", name.c_str());
            return false;
        }
        out.peer.push_back(*b);
        std::printf(
            "%s %d: ours cpu %.3f s wall %.3f s peak %.1f MB | peer cpu %.3f s wall %.3f s peak %.1f MB | "
            "peer/ours cpu %.2f wall %.2f\n",
            name.c_str(), i + 1, a->cpu, a->wall, a->peakMb, b->cpu, b->wall, b->peakMb, b->cpu / a->cpu,
            b->wall / a->wall);
        std::fflush(stdout);
    }
    return true;
}

// The medians with min and max of each side's CPU, wall and peak, and of
// the peer over ours (CPU and wall), labels padded to width.
inline void printPairSpreads(const PairSamples& s, int width) {
    auto column = [](const std::vector<ChildSample>& v, double ChildSample::*m) {
        std::vector<double> out;
        for (const ChildSample& x : v) out.push_back(x.*m);
        return out;
    };
    auto ratio = [&](double ChildSample::*m) {
        std::vector<double> out;
        for (std::size_t i = 0; i < s.peer.size(); ++i) out.push_back(s.peer[i].*m / s.ours[i].*m);
        return out;
    };
    printSpread("ours cpu", column(s.ours, &ChildSample::cpu), " s", width);
    printSpread("ours wall", column(s.ours, &ChildSample::wall), " s", width);
    printSpread("ours peak", column(s.ours, &ChildSample::peakMb), " MB", width);
    printSpread("peer cpu", column(s.peer, &ChildSample::cpu), " s", width);
    printSpread("peer wall", column(s.peer, &ChildSample::wall), " s", width);
    printSpread("peer peak", column(s.peer, &ChildSample::peakMb), " MB", width);
    printSpread("peer/ours cpu", ratio(&ChildSample::cpu), "  ", width);
    printSpread("peer/ours wall", ratio(&ChildSample::wall), "  ", width);
}

// A bench's arguments: a number is how many pairs to run (3 without one),
// any other word a case to run (all of `cases` without one).
struct PairArguments {
    int pairs = 3;
    std::vector<std::string> wanted;
};

inline PairArguments readPairArguments(int argc, char** argv, std::vector<std::string> cases) {
    PairArguments a;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (!word.empty() && std::isdigit(static_cast<unsigned char>(word[0])))
            a.pairs = std::max(1, std::atoi(word.c_str()));
        else
            a.wanted.push_back(word);
    }
    if (a.wanted.empty()) a.wanted = std::move(cases);
    return a;
}

}  // namespace kz::bench
