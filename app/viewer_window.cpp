/*
 * Puts the main frame at the service of a report run. While a ViewerWindow lives, the frame is
 * marked as running and holds a pointer to its run code, which pumpMessages reads after handling
 * waiting events to learn of a cancel. The three choosers return an empty optional for a cancelled
 * dialog and for an unattended run alike, so a caller handles both in one way.
 */
#include "app/viewer_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputDialog>
#include <QScreen>
#include <QStringList>
#include <cstdio>

#include "app/main_frame.h"
#include "platform/dialogs/dialog_runner.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/strings/message_text.h"
#include "platform/ui/text.h"
#include "viewer/viewer_strings.h"

namespace kz {

namespace {

// A choice nobody can make: said on standard error, answered as cancelled.
bool nobodyToChoose(bool unattended, const char* what) {
    if (unattended) std::fprintf(stderr, "no screen to show the %s on; cancelled\n", what);
    return unattended;
}

}  // namespace

// The frame and the catalog are held by reference, so both must outlive this object.
ViewerWindow::ViewerWindow(CMainFrame& frame, viewer::PrinterCatalog& printers, bool unattended, bool sqlEdition)
    : frame_(frame), printers_(printers), unattended_(unattended), sqlEdition_(sqlEdition) {
    // Closing the window during the run only cancels the run.
    frame_.runActive = true;
    frame_.runCode = &runCode_;
}

// Takes the pointer back, since the frame would otherwise keep the address of a member that is
// gone.
ViewerWindow::~ViewerWindow() {
    frame_.runActive = false;
    frame_.runCode = nullptr;
}

void ViewerWindow::setTitle(const std::string& title) { frame_.setWindowTitle(ui::toQt(title)); }

void ViewerWindow::showMinimized() {
    frame_.setAttribute(Qt::WA_ShowWithoutActivating, true);
    // Changing a window flag hides a visible window in Qt, so the show comes last.
    frame_.setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    frame_.showMinimized();
}

void ViewerWindow::hide() { frame_.hide(); }

// The run code is read after the events are handled, so a close among them is reported by this
// same call.
bool ViewerWindow::pumpMessages() {
    QApplication::processEvents();
    return runCode_ == -3;
}

viewer::ScreenGeometry ViewerWindow::screen() {
    viewer::ScreenGeometry g;
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect area = s->availableGeometry();
        g.width = area.width();
        g.height = area.height();
        g.pixelsPerInch = static_cast<int>(s->logicalDotsPerInchY());
    }
    // Without a primary screen the geometry keeps its default values.
    return g;
}

std::optional<std::string> ViewerWindow::pickReportFile(const std::string& folder) {
    if (nobodyToChoose(unattended_, "report file dialog")) return std::nullopt;
    // The programs' one file dialog: its filter lists every pattern in both
    // letter cases, and a folder typed in it is opened.
    FileDialogRequest request;
    request.title = messageText(viewer::kStrOpenReport);
    request.filter = messageText(sqlEdition_ ? viewer::kStrSqlReportFilter : viewer::kStrReportFilter);
    request.initialDirectory = folder;
    return fileDialogs().ask(request).path;
}

std::optional<std::string> ViewerWindow::pickLibraryReport(const std::string& library,
                                                           const std::vector<std::string>& names) {
    // The empty list is tested first, so it cancels without the message on standard error.
    if (names.empty() || nobodyToChoose(unattended_, "library's report list")) return std::nullopt;
    QStringList items;
    for (const std::string& n : names) items << ui::toQt(n);
    bool ok = false;
    beginModal();
    const QString chosen = QInputDialog::getItem(&frame_, ui::toQt(messageText(viewer::kStrOpenReport)),
                                                 ui::toQt(library), items, 0, false, &ok);
    // Ends the modal state before the answer is tested, so a cancelled dialog is balanced too.
    endModal();
    if (!ok) return std::nullopt;
    return ui::fromQt(chosen);
}

std::optional<viewer::PrinterChoice> ViewerWindow::printerSetup() {
    const std::vector<viewer::PrinterInfo> list = printers_.printers();
    if (list.empty() || nobodyToChoose(unattended_, "printer set-up")) return std::nullopt;
    QStringList items;
    for (const auto& p : list) items << ui::toQt(p.name);
    bool ok = false;
    beginModal();
    const QString chosen = QInputDialog::getItem(&frame_, frame_.windowTitle(), QString(), items, 0, false, &ok);
    endModal();
    if (!ok) return std::nullopt;
    // The items were added in the list's order, so a row leads back to its printer: the third name
    // gives 2, and list[2] supplies name and port.
    const int index = static_cast<int>(items.indexOf(chosen));
    if (index < 0) return std::nullopt;
    return viewer::PrinterChoice{list[static_cast<std::size_t>(index)].name,
                                 list[static_cast<std::size_t>(index)].port};
}

}  // namespace kz
