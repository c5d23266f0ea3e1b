#pragma once
// Window services of the program: centring over the main frame, the work
// area for placing windows, the Alt key, the wait cursor and F1 in dialogs.
#include <QSize>

class QWidget;
class QDialog;

namespace kz::ui {

// Moves the window so that it is centred over the frame (no resize; a
// window larger than the frame starts left of or above it).
void centerOnFrame(QWidget* window, QWidget* frame);
// Whether boxes and dialogs stand in the middle of the screen (the viewers,
// whose main window is hidden or minimised during a run) rather than over
// their owner.
void setCentredOnScreen(bool on);
bool dialogsCentredOnScreen();
// Moves the window to the middle of its screen, on the viewers' grid.
void placeCentredOnScreen(QWidget* window);
// Moves the window (made smaller when it is larger) into the work area of
// its screen, so that no part of it is off the screen.
void keepOnScreen(QWidget* window);
// The size available for placing windows: the screen less its panels.
QSize workAreaSize();
// Whether Alt is down at this moment.
bool isAltKeyDown();
// Shows the wait cursor over the whole program while kz::setWaitCursor is on.
void installWaitCursor();
// F1 (without Ctrl) in the dialog presses its Help button (id 300).
void installHelpKey(QDialog* dialog);

}  // namespace kz::ui
