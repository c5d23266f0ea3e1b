/*
 * Reads the primary screen's resolution and depth, with a fixed resolution laid over them when one
 * is set.
 */
#include "platform/gdi/screen_metrics.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace kz::gdi {

namespace {
int g_fixedDpi = 0;
}

void setFixedScreenDpi(int dpi) { g_fixedDpi = dpi; }

ScreenMetrics screenMetrics() {
    ScreenMetrics m;
    // Without a QGuiApplication there is no screen to ask, and the defaults stay.
    QScreen* screen =
        qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
    if (screen) {
        m.pixelsPerInchX = static_cast<int>(std::lround(screen->logicalDotsPerInchX()));
        m.pixelsPerInchY = static_cast<int>(std::lround(screen->logicalDotsPerInchY()));
        m.colourDepth = screen->depth();
    }
    // Applied last, so it also overrides a real screen; the depth is kept.
    if (g_fixedDpi > 0) m.pixelsPerInchX = m.pixelsPerInchY = g_fixedDpi;
    return m;
}

}  // namespace kz::gdi
