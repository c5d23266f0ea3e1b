#pragma once
// Text at the edge of the widgets: the system's Windows-1252 bytes to and
// from Qt's Unicode strings.
#include <QString>
#include <string>
#include <string_view>

namespace kz::ui {

QString toQt(std::string_view ansi);
std::string fromQt(const QString& text);

}  // namespace kz::ui
