#pragma once
// How the viewer ends. A message of the run that ends the viewer, and a run
// status that can no longer be written, end it at once: they throw
// ViewerExit, which only the run loop catches, so that nothing after them
// runs (the objects on the way out are still released). The exit status
// tells the program that started the viewer how the run went.
#include <exception>

namespace kz::viewer {

enum class ExitStatus : int {
    Ok = 0,          // every report ran (or reports were picked interactively)
    StatusLost = 1,  // the status output or the conversation could not be opened or written
    RunError = 2,    // a run error ended the viewer, or a report failed
    Cancelled = 3,   // the user cancelled
};

// The exit status that ends the viewer for a message reported with a
// status letter: C cancelled, anything else a run error.
constexpr ExitStatus exitStatusForLetter(char letter) {
    return letter == 'C' ? ExitStatus::Cancelled : ExitStatus::RunError;
}

class ViewerExit : public std::exception {
public:
    explicit ViewerExit(ExitStatus status) : status_(status) {}
    ExitStatus status() const { return status_; }
    const char* what() const noexcept override { return "the viewer ends"; }

private:
    ExitStatus status_;
};

}  // namespace kz::viewer
