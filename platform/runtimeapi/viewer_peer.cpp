#include "platform/runtimeapi/viewer_peer.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/process/process.h"

namespace kz::runtimeapi {

namespace {

using Clock = std::chrono::steady_clock;
// How often a wait for the viewer's event looks whether the viewer ended.
constexpr std::chrono::milliseconds kPoll{20};

std::atomic<unsigned> conversationCounter{0};

}  // namespace

std::string ownConversationHs() { return "u" + std::to_string(::getuid()); }

// The letter keeps the user id's digits apart from the process id's: the
// names join /HS and /HI as they stand, and "u12" + "31-1" would meet
// "u123" + "1-1".
std::string nextConversationHi() {
    return "p" + std::to_string(::getpid()) + "-" + std::to_string(++conversationCounter);
}

std::unique_ptr<ViewerPeer> ViewerPeer::createOwn(unsigned version, std::string* error) {
    std::string why;
    for (int attempt = 0; attempt < kConversationNameAttempts; ++attempt) {
        // A name taken by someone else (objects left by a killed program,
        // or made on purpose) is passed over for the next one.
        if (auto peer = create(ownConversationHs(), nextConversationHi(), version, &why)) return peer;
    }
    if (error) *error = why;
    return nullptr;
}

std::unique_ptr<ViewerPeer> ViewerPeer::create(const std::string& hs, const std::string& hi, unsigned version,
                                               std::string* error) {
    auto names = conversationNames(hs, hi);
    if (!names) {
        if (error) *error = "invalid conversation name parts";
        return nullptr;
    }
    auto objects = ConversationObjects::create(*names, error);
    if (!objects) return nullptr;
    objects->page().setLineText(conversationVersionLine(version));
    return std::make_unique<ViewerPeer>(std::move(*objects), hs, hi);
}

ViewerPeer::~ViewerPeer() {
    if (!ended_) finish(true);
}

bool ViewerPeer::start(const std::filesystem::path& program, std::vector<std::string> args, std::string* error) {
    if (!program.is_absolute()) {
        if (error) *error = "the viewer is not named by an absolute path: " + program.string();
        return false;
    }
    args.push_back("/HS" + hs_);
    args.push_back("/HI" + hi_);
    auto pid = process::spawn(program, args, {}, error);
    if (!pid) return false;
    pid_ = *pid;
    ended_ = false;
    exitCode_ = -1;
    return true;
}

void ViewerPeer::sendLine(const std::string& text) {
    objects_.page().setLineText(text);
    objects_.setStart();
}

bool ViewerPeer::running() {
    if (ended_) return false;
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        ended_ = true;
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } else if (r < 0) {
        ended_ = true;
    }
    return !ended_;
}

std::optional<std::int32_t> ViewerPeer::nextStep(std::optional<std::chrono::milliseconds> timeout) {
    timedOut_ = false;
    const Clock::time_point until = Clock::now() + timeout.value_or(std::chrono::milliseconds(0));
    for (;;) {
        if (objects_.waitEvent(kPoll)) return objects_.page().step();
        if (!running()) return leftStep();
        if (timeout && Clock::now() >= until) {
            timedOut_ = true;
            return std::nullopt;
        }
    }
}

std::optional<std::int32_t> ViewerPeer::leftStep() {
    if (objects_.tryEvent()) return objects_.page().step();
    return std::nullopt;
}

int ViewerPeer::finish(bool endIt) {
    if (!ended_) {
        if (endIt) ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
        ended_ = true;
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return exitCode_;
}

std::optional<ViewerRunStatus> runViewer(const std::filesystem::path& viewer, const std::vector<std::string>& args,
                                         const std::vector<std::string>& keyLines, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<ViewerRunStatus> {
        if (error) *error = why;
        return std::nullopt;
    };
    std::string why;
    auto peer = ViewerPeer::createOwn(kConversationVersion, &why);
    if (!peer) return fail("the conversation with the viewer cannot be made: " + why);
    peer->release();
    if (!peer->start(viewer, args, &why)) return fail("the viewer cannot be started: " + why);

    ViewerRunStatus status;
    // The handshake: the viewer answers step 9 in time, or the run failed.
    auto step = peer->nextStep(kPeerAnswerWait);
    if (!step || *step != static_cast<std::int32_t>(ConversationStep::Accepted)) {
        const bool lost = peer->timedOut();
        const std::string said =
            step && *step == static_cast<std::int32_t>(ConversationStep::Message) ? ": " + peer->page().message() : "";
        peer->finish(true);
        return fail(lost ? "the viewer did not answer the handshake in time"
                         : "the viewer refused the conversation" + said);
    }
    // The control keys, one line per exchange, then the empty line.
    std::vector<std::string> lines = keyLines;
    lines.emplace_back();
    for (const std::string& line : lines) {
        peer->sendLine(line);
        step = peer->nextStep(kPeerAnswerWait);
        if (!step) {
            const bool lost = peer->timedOut();
            peer->finish(lost);
            return fail(lost ? "the viewer did not take the control keys in time"
                             : "the viewer ended while it read the control keys");
        }
        if (*step != static_cast<std::int32_t>(ConversationStep::Accepted)) break;
    }
    status.handshake = true;
    // The run status: every step the viewer writes until it ends. A step
    // that is not a key answer was read already by the loop above.
    bool pending = step && *step != static_cast<std::int32_t>(ConversationStep::Accepted) &&
                   *step != static_cast<std::int32_t>(ConversationStep::KeysEnd);
    for (;;) {
        if (!pending) {
            peer->release();
            step = peer->nextStep();
            if (!step) break;
        }
        pending = false;
        ConversationPage page = peer->page();
        status.ended = false;
        switch (static_cast<ConversationStep>(*step)) {
        case ConversationStep::Message:
            // The first message is the one that ended the run, as in the
            // status file; what follows it (an "Error reading report"
            // after the reason) only repeats that it failed.
            if (status.message.empty()) status.message = page.message();
            break;
        case ConversationStep::Letter: status.letter = page.letter(); break;
        case ConversationStep::Reports: status.reports = page.number(); break;
        case ConversationStep::Pages: status.pages = page.number(); break;
        case ConversationStep::RecordNumber: status.recordNumber = page.number(); break;
        case ConversationStep::End: status.ended = true; break;
        default: break;
        }
    }
    status.exitCode = peer->finish(false);
    return status;
}

}  // namespace kz::runtimeapi
