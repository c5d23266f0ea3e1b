#pragma once
// What every launcher dialog does with its template: loads the form by its
// name (the controls carry the names of the form's controls), centres it
// on the screen, finds a control by name, and shows the launcher's message
// boxes with their own captions.
#include <QDialog>
#include <QString>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dialogs/message_sink.h"
#include "platform/ui/text.h"

namespace kz::launcher {

// The form of the template, centred on the screen, without the
// context-help button; null when the template is missing.
std::unique_ptr<QDialog> loadLauncherForm(std::string_view name, QWidget* owner);

// CenterForm: the form in the middle of the screen, whatever the owner.
void centerForm(QWidget* form);

// A read-only box shown grey (the window's colour) and passed over by the
// Tab key; a click still selects its text.
void showReadOnly(QWidget* box);

// A control by name; a form without it is a broken template, which the
// tests of every form catch, so the caller may rely on it.
template <class T>
T* control(QWidget* form, const char* name) {
    return form->findChild<T*>(QString::fromLatin1(name));
}

// A message box of the launcher: type as kz::showMessage's, text and
// caption as given. The launcher offers no help from its boxes, so none
// has a Help button; iconType names the type whose icon is shown in place
// of the type's own (-1: its own).
int launcherBox(int type, std::string_view text, std::string_view caption, int iconType = -1);

inline QString qt(std::string_view text) { return ui::toQt(text); }

// What a chooser of the run-time library gave goes into the box; a chooser
// that gave no name (cancelled, or with nothing to offer) leaves the box as
// it was, so that a name typed or chosen before is not lost. "Clear"
// empties a box.
template <class Box>
void takeChosen(Box* box, const std::string& chosen) {
    if (!chosen.empty()) box->setText(qt(chosen));
}
inline std::string std8(const QString& text) { return ui::fromQt(text); }

}  // namespace kz::launcher
