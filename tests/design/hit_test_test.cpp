// Hit testing at the edges of objects and their handles, on objects made
// by hand (layout pixels).
#include <gtest/gtest.h>

#include "design/hit_test.h"

namespace kz::design {
namespace {

// Builds objects with just the fields the hit tests need, then probes points on either side of
// each boundary, so that a change of one pixel in any tested margin fails. Rectangles are {left,
// top, right, bottom}. The first test asks whether a point hits an object, the second compares the
// enlarged rectangle itself.
DesignObject object(run::ObjectKind kind, Rect r, int pen = 1, int edges = 0x0F) {
    DesignObject o;
    o.run.kind = kind;
    o.run.penWidth = pen;
    o.run.edges = edges;
    o.rect = r;
    return o;
}

TEST(HitTest, EdgesOfEachKind) {
    const DesignObject text = object(run::ObjectKind::Text, {100, 20, 150, 35});
    // Same rectangle as the plain text, so a different answer at its right edge comes from the
    // alignment alone.
    DesignObject right = text;
    right.run.alignment = run::Alignment::Right;
    const DesignObject box = object(run::ObjectKind::Box, {100, 100, 200, 200}, 2);
    const DesignObject picture = object(run::ObjectKind::Picture, {300, 100, 340, 140});
    // A horizontal line 3 pixels thick whose row is 40 covers rows 38 to 40.
    const DesignObject thick = object(run::ObjectKind::Line, {10, 40, 90, 40}, 3, 0x80);
    // The text at 100 to 150 is hit from x 99 through 150: grown by one to 99 and 151, with the
    // right edge itself excluded. The thick line's "four above" and "five above" count from its
    // row 40, not from its top row 38, giving rows 36 and 35.
    struct Case {
        const char* what;
        const DesignObject& o;
        int x, y;
        bool hit;
    } cases[] = {
        {"text: left edge grown by one", text, 99, 20, true},
        {"text: two left of it", text, 98, 20, false},
        {"text: right edge outside", text, 151, 20, false},
        {"text: one before the right edge grown", text, 150, 20, true},
        {"text: not grown vertically", text, 120, 19, false},
        {"text: bottom row outside", text, 120, 35, false},
        {"right-aligned text: grown by three", right, 152, 25, true},
        {"right-aligned text: four past", right, 153, 25, false},
        {"box: on its frame", box, 104, 150, true},
        {"box: inside, away from the frame", box, 150, 150, false},
        {"box: one outside, within its hit area", box, 99, 150, true},
        {"box: two outside", box, 98, 150, false},
        {"picture: four around", picture, 296, 96, true},
        {"picture: five around", picture, 295, 120, false},
        {"thick line: on its top row", thick, 50, 38, true},
        {"thick line: four above", thick, 50, 36, true},
        {"thick line: five above", thick, 50, 35, false},
    };
    for (const Case& c : cases) EXPECT_EQ(hitObject(c.o, c.x, c.y), c.hit) << c.what;
}

// A sizable field grows by four at the left and right but by one at the top and bottom, while a
// box with the flag true grows by four on all sides and with it false by one.
TEST(HitTest, HandleAreas) {
    DesignObject field = object(run::ObjectKind::Field, {100, 20, 150, 35});
    field.sizable = true;
    EXPECT_EQ(inflateObjectRect(field, true), (Rect{96, 19, 154, 36}));
    field.sizable = false;  // a date field: its frame only
    EXPECT_EQ(inflateObjectRect(field, true), (Rect{99, 19, 151, 36}));
    const DesignObject box = object(run::ObjectKind::Box, {100, 100, 200, 200});
    EXPECT_EQ(inflateObjectRect(box, true), (Rect{96, 96, 204, 204}));
    EXPECT_EQ(inflateObjectRect(box, false), (Rect{99, 99, 201, 201}));
}

}  // namespace
}  // namespace kz::design
