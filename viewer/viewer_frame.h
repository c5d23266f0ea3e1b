#pragma once
// The seam between the run control and the viewer's window: its title and
// state while reports run, the splash window, the waiting window messages,
// and the choices only a user can make (a report file, a report of a
// library, a printer). The do-nothing default has no window and answers
// every choice with nothing chosen.
#include <optional>
#include <string>
#include <vector>

namespace kz::viewer {

struct PrinterChoice {
    std::string name, port;
};

// The screen as the window keys are checked against it.
struct ScreenGeometry {
    int width = 1024, height = 768;  // of a maximised window
    int pixelsPerInch = 96;
    int frameWidth = 4, frameHeight = 4;  // a dialog frame's border
};

class ViewerFrame {
public:
    virtual ~ViewerFrame() = default;
    virtual void setTitle(const std::string& /*title*/) {}
    // Minimised without activation, its system menu without Minimize,
    // Maximize and Restore (while a report runs).
    virtual void showMinimized() {}
    virtual void hide() {}
    virtual void showSplash(bool /*show*/) {}
    // Handles the waiting window messages: true when the user asked to cancel.
    virtual bool pumpMessages() { return false; }
    virtual ScreenGeometry screen() { return {}; }
    // A report file picked in the open dialog (starting in the folder).
    virtual std::optional<std::string> pickReportFile(const std::string& /*folder*/) { return std::nullopt; }
    // A report picked among a library's reports.
    virtual std::optional<std::string> pickLibraryReport(const std::string& /*library*/,
                                                         const std::vector<std::string>& /*names*/) {
        return std::nullopt;
    }
    // The printer set-up dialog: the chosen printer, nothing when cancelled.
    virtual std::optional<PrinterChoice> printerSetup() { return std::nullopt; }
    // Whether a screen shows the run's questions to someone who can answer.
    virtual bool canAsk() { return false; }
};
ViewerFrame& noViewerFrame();

}  // namespace kz::viewer
