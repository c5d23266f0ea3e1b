// Where the wizard's windows stand: the designer's rectangle as the input
// file gives it, and a window centred over it and kept on the screen.
#include <gtest/gtest.h>

#include "wizard/designer_window.h"

namespace kz::wiz {
namespace {

TEST(WizardDesignerWindow, TheRectangleInPixelsBecomesTwips) {
    struct Case {
        const char* value;
        std::int32_t left, top, width, height;
    } const cases[] = {
        {"100,50,600,400", 1500, 750, 9000, 6000},
        {" -8, -30 , 1296,1050", -120, -450, 19440, 15750},  // a maximised frame's border off the screen
        {"", 0, 0, 0, 0},
        {"100,50,600", 0, 0, 0, 0},
        {"100,50,0,400", 0, 0, 0, 0},
        {"100,50,600,400,7", 0, 0, 0, 0},
        {"100,50,600,99999999999", 0, 0, 0, 0},
        {"1e3,50,600,400", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        WizardState s;
        s.designerLeft = 1;            // a rectangle refused leaves none behind
        ReadDesignerRect(s, c.value);  // 96 pixels an inch: 15 twips a pixel
        EXPECT_EQ(s.designerLeft, c.left) << c.value;
        EXPECT_EQ(s.designerTop, c.top) << c.value;
        EXPECT_EQ(s.designerWidth, c.width) << c.value;
        EXPECT_EQ(s.designerHeight, c.height) << c.value;
    }
}

TEST(WizardDesignerWindow, CentredOverTheDesignerAndKeptOnTheScreen) {
    WizardState s;
    s.designerLeft = 1500, s.designerTop = 750, s.designerWidth = 9000, s.designerHeight = 6000;
    const std::int32_t screenW = 15360, screenH = 11520;
    struct Case {
        const char* what;
        std::int32_t width, height, left, top;
    } const cases[] = {
        {"smaller than the designer", 6000, 3600, 3000, 1950},
        {"larger than the designer", 13000, 7200, 0, 150},     // left of the screen: starts at 0
        {"larger than the screen", 16000, 12000, -640, -480},  // moved back to end at the screen's edges
    };
    for (const Case& c : cases) {
        const WindowPlace p = CenterOnDesigner(s, c.width, c.height, screenW, screenH);
        EXPECT_EQ(p.left, c.left) << c.what;
        EXPECT_EQ(p.top, c.top) << c.what;
    }
    // Past the right and bottom edges: moved back.
    s.designerLeft = 12000, s.designerTop = 9000;
    const WindowPlace edge = CenterOnDesigner(s, 6000, 3600, screenW, screenH);
    EXPECT_EQ(edge.left, screenW - 6000);
    EXPECT_EQ(edge.top, screenH - 3600);
    // No designer window known: the screen's centre.
    const WindowPlace screen = CenterOnDesigner(WizardState{}, 6000, 3600, screenW, screenH);
    EXPECT_EQ(screen.left, (screenW - 6000) / 2);
    EXPECT_EQ(screen.top, (screenH - 3600) / 2);
}

}  // namespace
}  // namespace kz::wiz
