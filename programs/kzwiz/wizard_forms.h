#pragma once
// Small helpers of the wizard's windows: controls by name, texts between
// the system's bytes and Qt, and the help topics of the steps.
#include <QDialog>
#include <QPixmap>
#include <QString>
#include <string>
#include <vector>

#include "platform/ui/text.h"

namespace kz::kzwiz {

template <typename T>
T* child(const QDialog* form, const std::string& name) {
    return form ? form->findChild<T*>(QString::fromStdString(name)) : nullptr;
}

inline QString qt(const std::string& ansi) { return ui::toQt(ansi); }
inline std::string ansi(const QString& text) { return ui::fromQt(text); }

// A caption as a label shows it: "&&" stands for one ampersand.
QString shownCaption(const std::string& text);

// The waste bin the steps' drop targets show.
QPixmap wasteBinPicture();

// Help topics of the windows.
int helpTopic(const std::string& formName);

// Makes the window wide enough for its caption to show whole in the title
// bar (the bar's buttons beside it).
void fitCaption(QDialog* form);

// The width a box needs to show the widest of the names whole (a name of
// more than ten characters counts with its first ten), in the box's font.
int nameBoxWidth(const QWidget* box, const std::vector<std::string>& names);

}  // namespace kz::kzwiz
