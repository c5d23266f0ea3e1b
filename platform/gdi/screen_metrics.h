#pragma once
// The screen's logical resolution and colour depth, read at start-up. Tests
// fix the resolution so that measures do not depend on the machine.
namespace kz::gdi {

struct ScreenMetrics {
    int pixelsPerInchX = 96;
    int pixelsPerInchY = 96;
    int colourDepth = 24;                            // bits per pixel
    bool colour() const { return colourDepth > 1; }  // more than two colours
};

// The primary screen's values (96 and 24 without a screen), or the fixed
// ones when set.
ScreenMetrics screenMetrics();
// Fixes the resolution (0 returns to the screen's own).
void setFixedScreenDpi(int dpi);

}  // namespace kz::gdi
