#pragma once
// The run-time library's side of a conversation with the viewer it starts:
// it makes the page and the two events under names of its own user, writes
// the version line, starts the viewer with /HS and /HI, and then takes the
// viewer's steps one by one, setting the start event whenever the viewer
// may write again. runViewer() is the whole exchange a library run makes:
// the handshake, the control keys and the run status.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtimeapi/conversation_objects.h"

namespace kz::runtimeapi {

// How long the library waits for the viewer's answer to the handshake and
// to each control-key line. The viewer's own waits are shorter: it gives up
// first, and a viewer that answers nothing in this time is taken as lost.
constexpr std::chrono::milliseconds kPeerAnswerWait{30000};

// Name parts of this process's own conversations: /HS is "u" and the user
// id, /HI "p", the process id, "-" and a counter, so that no two
// conversations of a machine share a name and another user's viewer never
// opens them.
std::string ownConversationHs();
std::string nextConversationHi();
// How many names createOwn tries before it gives up.
constexpr int kConversationNameAttempts = 8;

class ViewerPeer {
public:
    // Makes the objects (never over existing ones) and writes the version
    // line. Nothing, with the reason in *error, when they cannot be made.
    static std::unique_ptr<ViewerPeer> create(const std::string& hs, const std::string& hi,
                                              unsigned version = kConversationVersion, std::string* error = nullptr);
    // The same under this process's own next name; a name already taken
    // is passed over for the next, kConversationNameAttempts times.
    static std::unique_ptr<ViewerPeer> createOwn(unsigned version = kConversationVersion, std::string* error = nullptr);
    ViewerPeer(ConversationObjects objects, std::string hs, std::string hi)
        : objects_(std::move(objects)), hs_(std::move(hs)), hi_(std::move(hi)) {}
    ViewerPeer(const ViewerPeer&) = delete;
    ViewerPeer& operator=(const ViewerPeer&) = delete;
    ~ViewerPeer();

    // Starts the program (an absolute path) with the arguments and then
    // /HS and /HI. False, with the reason, when it cannot be started.
    bool start(const std::filesystem::path& program, std::vector<std::string> args, std::string* error = nullptr);

    // The page is the viewer's to write (the start event).
    void release() { objects_.setStart(); }
    // Puts a text on the page (a control-key line; empty ends the keys)
    // and gives the page to the viewer.
    void sendLine(const std::string& text);
    // Waits for the viewer's next step while the viewer runs, at most the
    // time when one is given: the step number, or nothing once the viewer
    // ended (or the time ran out: timedOut() then says so).
    std::optional<std::int32_t> nextStep(std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    // A step the viewer set just before it ended.
    std::optional<std::int32_t> leftStep();
    bool timedOut() const { return timedOut_; }

    ConversationPage page() { return objects_.page(); }
    // The /HI text the viewer is started with.
    const std::string& hi() const { return hi_; }
    // Waits for the viewer to end (endIt: it is ended first, for a lost
    // conversation); its exit code, or 128 + the signal.
    int finish(bool endIt);
    bool running();
    int exitCode() const { return exitCode_; }

private:
    ConversationObjects objects_;
    std::string hs_, hi_;
    pid_t pid_ = -1;
    bool ended_ = true;
    bool timedOut_ = false;
    int exitCode_ = -1;
};

// What a run reported through the conversation: the last status letter and
// message, the reports run, the pages of the last report and the control
// record number.
struct ViewerRunStatus {
    bool handshake = false;  // the viewer took the version line and the keys
    bool ended = false;      // the viewer sent the end of the whole run
    char letter = 'N';
    std::string message;
    std::int32_t reports = 0;
    std::int32_t pages = 0;
    std::int32_t recordNumber = 0;
    int exitCode = -1;
};

// The whole exchange of a run: starts the viewer, makes the handshake (the
// viewer must answer it in time), sends the control-key lines and the
// empty line, then reads the run status until the viewer ends. Nothing,
// with the reason, when the conversation could not be held; the status
// otherwise, whatever the run gave.
std::optional<ViewerRunStatus> runViewer(const std::filesystem::path& viewer, const std::vector<std::string>& args,
                                         const std::vector<std::string>& keyLines, std::string* error = nullptr);

}  // namespace kz::runtimeapi
