#pragma once
// The fonts a page-style export module measures with: the machine's when
// the program has its graphical application, else none (the exports'
// fixed model). Included by the modules only: they link Qt.
#include <QGuiApplication>

#include "platform/gdi/qt_font_provider.h"

namespace kz::exportw {

inline const fonts::FontProvider* moduleFontProvider() {
    if (!QGuiApplication::instance()) return nullptr;
    static const gdi::QtFontProvider provider;
    return &provider;
}

}  // namespace kz::exportw
