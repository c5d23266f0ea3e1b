#pragma once
// Steps the entries take through the dialogs that come up on the way to
// the one they picture: waiting for a dialog of a template, pressing its
// buttons, picturing it and cancelling what is up.
#include <functional>

class QDialog;

namespace kz {

class ScreenContext;

// Acts on the dialog of the template once it is the modal window up.
void whenDialogUp(const char* name, std::function<void(QDialog*)> act);

// Clicks the dialog's push button of that id, when it has one.
void pressButton(QDialog* d, int id);

// Cancels every dialog up, the topmost first.
void cancelEveryDialog();

// Pictures the dialog of the template once it is up over the others, then
// cancels every dialog up.
void pictureWhenUp(ScreenContext& c, const char* name);

}  // namespace kz
