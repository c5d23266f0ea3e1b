#pragma once
// The viewer's message family. Nobody may be in front of a viewer run, so a
// message never waits on a box unless the run asks for error boxes
// (RI_DISPERR): the text always goes to the run status, and then the viewer
// ends, unless the reports are picked one by one (RI_REPPICK "?"). While the
// run loop is on, the family also takes the messages of the shared code
// (reading a report, the run): they go to the status the same way, and the
// viewer ends as soon as control is back in the run loop.
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"
#include "viewer/run_status.h"
#include "viewer/run_values.h"
#include "viewer/viewer_exit.h"

namespace kz::viewer {

class RunMessages : public StatusAlerts {
public:
    RunMessages(RunValues& run, RunStatus& status);
    ~RunMessages() override;
    RunMessages(const RunMessages&) = delete;
    RunMessages& operator=(const RunMessages&) = delete;

    // Takes the program's messages (the shared code's) until uninstalled.
    void install();
    void uninstall();

    // A message of the run (type 5 error, 0 warning): shown when the run
    // displays errors, written to the status, then the viewer ends (throws
    // ViewerExit) unless the pick letter is "?". The button pressed, or 0
    // when no box was shown.
    int show(int type, std::string_view text);
    int error(std::string_view text) { return show(kMsgError, text); }
    int errorId(unsigned id, std::initializer_list<MessageArg> args = {}) {
        return show(kMsgError, messageText(id, args));
    }
    int warningId(unsigned id, std::initializer_list<MessageArg> args = {}) {
        return show(kMsgWarning, messageText(id, args));
    }
    // A refusal that ends the viewer with exit status 1 whatever the run
    // says (the handshake): the text goes to the status only.
    [[noreturn]] void refuse(std::string_view text);
    // Ends the viewer when a message of the shared code asked for it.
    void checkPending();
    // Keeps an end that could not be thrown where it arose (inside the
    // output); checkPending takes it.
    void keepExit(ExitStatus status) {
        if (!pending_) pending_ = status;
    }

    // The box alone, over whatever shows the program's boxes.
    int box(int type, std::string_view text);
    bool installed() const { return installed_; }
    // The status file cannot be opened: the box shows whatever the run says.
    void cannotOpenStatus(const std::string& file) override;

private:
    int fromSharedCode(int type, std::string_view text);
    RunValues& run_;
    RunStatus& status_;
    bool installed_ = false;
    MessageHandler previous_;
    std::optional<ExitStatus> pending_;
};

// While it lives, the program's messages are boxes for the user alone: the
// checks a dialog of the run makes of what was typed neither reach the run
// status nor end the run.
class BoxesOnly {
public:
    explicit BoxesOnly(RunMessages& messages);
    ~BoxesOnly();
    BoxesOnly(const BoxesOnly&) = delete;
    BoxesOnly& operator=(const BoxesOnly&) = delete;

private:
    bool swapped_ = false;
    MessageHandler outer_;
};

}  // namespace kz::viewer
