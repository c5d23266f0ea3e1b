// The preview's zoom and scroll arithmetic without a window.
#include <gtest/gtest.h>

#include "app/preview_zoom.h"

namespace kz {
namespace {

// A Letter page at 1200 dpi in a client 816 pixels wide and 600 high, 96 dpi.
PreviewZoom letter() {
    PreviewZoom z;
    z.setPage(10200, 13200, 1200, 1200);
    z.setScreen(96, 96);
    z.recalc(816, 600);
    z.resetOffsets();
    return z;
}

TEST(PreviewZoom, SizesPerLevel) {
    PreviewZoom z = letter();
    EXPECT_EQ(z.record(1).width, 816);
    EXPECT_EQ(z.record(1).height, 1056);
    EXPECT_EQ(z.record(2).width, 1632);
    EXPECT_EQ(z.record(2).height, 2112);
    // The whole page fits the client's height.
    EXPECT_EQ(z.record(0).height, 600);
    EXPECT_EQ(z.record(0).width, 463);
    // A printer with unequal resolutions keeps the page's proportions.
    PreviewZoom odd;
    odd.setPage(5100, 13200, 600, 1200);
    odd.recalc(816, 600);
    EXPECT_EQ(odd.record(1).height, 1056);
}

TEST(PreviewZoom, ScrollRangesAndSteps) {
    PreviewZoom z = letter();
    z.setLevel(0);
    EXPECT_EQ(z.vertical().min, 1);
    EXPECT_EQ(z.vertical().max, 100);
    z.scroll(true, ScrollCode::LineDown);  // nothing moves at the whole page
    EXPECT_EQ(z.vertical().pos, 1);

    z.setLevel(1);
    EXPECT_EQ(z.horizontal().min, -16);
    EXPECT_EQ(z.horizontal().max, 16);  // as wide as the client: only the margins
    EXPECT_EQ(z.vertical().min, -16);
    EXPECT_EQ(z.vertical().max, 1056 - 600 + 16);
    EXPECT_EQ(z.vertical().pos, -4);
    struct Step {
        ScrollCode code;
        int expected;
    };
    for (const Step s : {Step{ScrollCode::LineDown, 12}, Step{ScrollCode::PageDown, 204}, Step{ScrollCode::PageUp, 12},
                         Step{ScrollCode::LineUp, -4}, Step{ScrollCode::LineUp, -16}, Step{ScrollCode::Bottom, 472},
                         Step{ScrollCode::PageDown, 472}, Step{ScrollCode::Top, -16}}) {
        z.scroll(true, s.code);
        EXPECT_EQ(z.vertical().pos, s.expected);
    }
    // Twice the steps at level 2; a page lower than the client scrolls by its margin only.
    z.setLevel(2);
    EXPECT_EQ(z.vertical().pos, -16);
    z.scroll(true, ScrollCode::LineDown);
    EXPECT_EQ(z.vertical().pos, 16);
    PreviewZoom small = letter();
    small.recalc(816, 1200);
    EXPECT_EQ(small.vertical().max, 16);
    EXPECT_FALSE(small.zoomIn() && small.zoomIn());
    EXPECT_EQ(small.level(), 2);
}

}  // namespace
}  // namespace kz
