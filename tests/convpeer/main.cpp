// convpeer: the run-time library's side of a viewer conversation. It makes
// the page and the two events, writes the version line, starts the viewer
// with /HS and /HI, sends control-key lines, reads every step the viewer
// writes and logs it with the milliseconds since it started:
//
//   convpeer [options] -- <viewer> [arguments...]
//     --hs TEXT, --hi TEXT   the two name parts (default "peer" and the process id)
//     --version N            the version line's number (default 1)
//     --no-start             write the version line but never set the start event
//     --keys FILE            control-key lines to send after the handshake
//     --stall-after N        stop setting the start event after N status steps
//     --log FILE             where the log goes (default: standard output)
//
// Log lines: "<ms> step <n> [payload]" and last "<ms> exit <code>". The
// exit code is the viewer's, or 125 when the peer itself failed.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtimeapi/viewer_peer.h"

namespace {

using namespace kz::runtimeapi;
using Clock = std::chrono::steady_clock;

struct Options {
    std::string hs = "peer", hi = std::to_string(::getpid());
    unsigned version = kConversationVersion;
    bool start = true;
    std::optional<std::string> keys;
    long stallAfter = -1;
    std::string log;
    std::vector<std::string> program;
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--") {
            for (++i; i < argc; ++i) o.program.emplace_back(argv[i]);
            break;
        } else if (a == "--hs") {
            if (!value(o.hs)) return false;
        } else if (a == "--hi") {
            if (!value(o.hi)) return false;
        } else if (a == "--version") {
            if (!value(v)) return false;
            o.version = static_cast<unsigned>(std::stoul(v));
        } else if (a == "--no-start") {
            o.start = false;
        } else if (a == "--keys") {
            if (!value(v)) return false;
            o.keys = v;
        } else if (a == "--stall-after") {
            if (!value(v)) return false;
            o.stallAfter = std::stol(v);
        } else if (a == "--log") {
            if (!value(o.log)) return false;
        } else {
            return false;
        }
    }
    return !o.program.empty();
}

// Logs a step with the milliseconds since the peer started.
void logStep(ViewerPeer& peer, std::FILE* log, Clock::time_point begin) {
    ConversationPage page = peer.page();
    const std::int32_t step = page.step();
    const long ms =
        static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count());
    std::fprintf(log, "%ld step %d", ms, step);
    switch (static_cast<ConversationStep>(step)) {
    case ConversationStep::Message: std::fprintf(log, " %s", page.message().c_str()); break;
    case ConversationStep::Letter: std::fprintf(log, " %c", page.letter()); break;
    case ConversationStep::Reports:
    case ConversationStep::Pages:
    case ConversationStep::RecordNumber: std::fprintf(log, " %d", page.number()); break;
    default: break;
    }
    std::fputc('\n', log);
    std::fflush(log);
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!parse(argc, argv, opt)) {
        std::fprintf(stderr,
                     "usage: convpeer [--hs T] [--hi T] [--version N] [--no-start] [--keys FILE] "
                     "[--stall-after N] [--log FILE] -- viewer [arguments]\n");
        return 125;
    }
    auto names = conversationNames(opt.hs, opt.hi);
    if (!names) {
        std::fprintf(stderr, "convpeer: invalid /HS or /HI text\n");
        return 125;
    }
    std::string error;
    auto peer = ViewerPeer::create(opt.hs, opt.hi, opt.version, &error);
    if (!peer) {
        std::fprintf(stderr, "convpeer: %s\n", error.c_str());
        return 125;
    }
    std::FILE* log = opt.log.empty() ? stdout : std::fopen(opt.log.c_str(), "w");
    if (!log) return 125;
    std::vector<std::string> keyLines;
    if (opt.keys) {
        std::ifstream in(*opt.keys);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) keyLines.push_back(line);
        }
    }

    const Clock::time_point begin = Clock::now();
    if (opt.start) peer->release();
    // The viewer's arguments; the peer adds the two name parts.
    if (!peer->start(opt.program[0], std::vector<std::string>(opt.program.begin() + 1, opt.program.end()), &error)) {
        std::fprintf(stderr, "convpeer: %s\n", error.c_str());
        return 125;
    }
    long steps = 0;
    bool running = peer->nextStep().has_value();
    if (running) {
        logStep(*peer, log, begin);
        // The control keys, one line per exchange, then the empty line. A
        // viewer that refuses a line answers with its message steps instead.
        const bool accepted = peer->page().step() == static_cast<std::int32_t>(ConversationStep::Accepted);
        if (opt.keys && accepted) {
            keyLines.push_back("");
            for (const std::string& line : keyLines) {
                peer->sendLine(line);
                if (!(running = peer->nextStep().has_value())) break;
                logStep(*peer, log, begin);
                const std::int32_t step = peer->page().step();
                if (step != static_cast<std::int32_t>(ConversationStep::Accepted)) {
                    if (step != static_cast<std::int32_t>(ConversationStep::KeysEnd)) ++steps;
                    break;
                }
            }
        }
    }
    while (running) {
        if (opt.stallAfter < 0 || steps < opt.stallAfter) peer->release();
        if (!(running = peer->nextStep().has_value())) break;
        logStep(*peer, log, begin);
        ++steps;
    }
    // A step the viewer set just before it ended.
    while (peer->leftStep()) logStep(*peer, log, begin);
    const int code = peer->finish(false);
    const long ms =
        static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count());
    std::fprintf(log, "%ld exit %d\n", ms, code);
    if (log != stdout) std::fclose(log);
    return code;
}
