#pragma once
// The viewer's side of the conversation with the run-time library that
// started it (/HI and /HS): the version handshake, the control keys line
// by line, and the run status step by step. The shared objects are opened
// for each exchange and closed after it. The library sets the start event
// whenever the viewer may write; the viewer writes one step and sets its
// own event. A step whose start event does not come in time is never
// written over a step the library has not read: the conversation is lost.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtimeapi/conversation_names.h"
#include "services/control_file.h"

namespace kz::viewer {

// The waits of the conversation, on the monotonic clock.
constexpr std::chrono::milliseconds kHandshakeWait{10000};
constexpr std::chrono::milliseconds kKeyLineWait{10000};
constexpr std::chrono::milliseconds kStatusStepWait{5000};

enum class Handshake {
    Accepted,
    Missing,       // the objects cannot be opened (or are not this user's)
    NoStart,       // the library never set the start event
    WrongVersion,  // the page held another version line
};

// One status report in steps: the message and letter (steps 3 and 2) when
// there is a message, the counters (4, 5, 6), and the end step 7 after a
// message.
struct StatusSteps {
    bool withMessage = false;
    std::string message;
    char letter = 'N';
    int reports = 0;
    int pages = 0;
    int recordNumber = 0;
};

class ViewerConversation {
public:
    explicit ViewerConversation(runtimeapi::ConversationNames names) : names_(std::move(names)) {}

    // The handshake: waits for the start event, checks the version line,
    // answers step 9. pageText gets the line found when it was wrong.
    Handshake handshake(std::string* pageText);

    // The control keys, one name=value line per exchange, up to the empty
    // line. Nothing, with the control-file reader's status (1 no memory,
    // 3 a name twice, 4 no entries, 5 a bad line or a line that never
    // came), when the list cannot be taken. keepSemicolons: a ';' is part
    // of the value (comments only at the start of a line).
    std::optional<std::vector<ControlEntry>> readKeys(bool keepSemicolons, int* status);
    // The lines taken before readKeys refused the list (all of them for a
    // name given twice): whether errors are shown holds for the refusal.
    const std::vector<ControlEntry>& keysDespiteFailure() const { return refused_; }

    // One status report; false when the conversation is lost (the objects
    // cannot be opened, or a start event did not come in time).
    bool sendStatus(const StatusSteps& steps);
    // The end of the whole run: step 7.
    bool sendEnd();

    const runtimeapi::ConversationNames& names() const { return names_; }

private:
    runtimeapi::ConversationNames names_;
    // The viewer took a start event and has not answered it yet (a key
    // line it refused, a handshake it refused): its next step needs no
    // other start event.
    bool pageHeld_ = false;
    std::vector<ControlEntry> refused_;
};

}  // namespace kz::viewer
