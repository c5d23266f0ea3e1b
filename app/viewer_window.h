#pragma once
// The viewer's window as its run control sees it (viewer/viewer_frame.h):
// the main frame's title and state while reports run, waiting messages and
// the user's cancel, and the choices only a user can make (a report file,
// a report of a library, a printer).
#include <optional>
#include <string>
#include <vector>

#include "viewer/printer_catalog.h"
#include "viewer/viewer_frame.h"

namespace kz {

class CMainFrame;

class ViewerWindow : public viewer::ViewerFrame {
public:
    // unattended: nobody is there to answer (no screen): every choice is
    // answered at once with nothing chosen, as a cancelled dialog.
    // sqlEdition: the report files offered are the SQL edition's.
    ViewerWindow(CMainFrame& frame, viewer::PrinterCatalog& printers, bool unattended = false, bool sqlEdition = false);
    ~ViewerWindow() override;
    ViewerWindow(const ViewerWindow&) = delete;
    ViewerWindow& operator=(const ViewerWindow&) = delete;

    void setTitle(const std::string& title) override;
    void showMinimized() override;
    void hide() override;
    bool pumpMessages() override;
    viewer::ScreenGeometry screen() override;
    std::optional<std::string> pickReportFile(const std::string& folder) override;
    std::optional<std::string> pickLibraryReport(const std::string& library,
                                                 const std::vector<std::string>& names) override;
    std::optional<viewer::PrinterChoice> printerSetup() override;
    bool canAsk() override { return !unattended_; }

private:
    CMainFrame& frame_;
    viewer::PrinterCatalog& printers_;
    bool unattended_ = false;
    bool sqlEdition_ = false;
    int runCode_ = 0;  // -3 when the user closed the window during the run
};

}  // namespace kz
