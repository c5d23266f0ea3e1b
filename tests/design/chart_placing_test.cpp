// Insert > Chart: offered only with the chart dialogs installed; the
// outline released goes to them through the seam, a click outlines
// nothing, and Escape ends the placing without an outline.
#include <gtest/gtest.h>

#include "design/design_commands.h"
#include "tests/design/design_fixture.h"

namespace kz::design {
namespace {

struct ChartDialogs : DesignDialogs {
    bool offers(int id) const override { return id == kCmdInsertChart; }
    void run(int id, DesignSession& s) override {
        if (id == kCmdInsertChart) outlines.push_back(s.takeChartOutline());
    }
    std::vector<std::optional<Rect>> outlines;
};

TEST(ChartPlacing, TheOutlineReachesTheChartDialogsAndNothingElseChanges) {
    test::OpenSample sample;
    ASSERT_NO_FATAL_FAILURE(sample.open());
    DesignSession session(sample.doc);
    ASSERT_TRUE(session.open());
    DesignClipboard clipboard;
    EXPECT_FALSE(DesignCommands(session, clipboard).canAct(kCmdInsertChart));
    ChartDialogs dialogs;
    DesignCommands commands(session, clipboard, dialogs);
    ASSERT_TRUE(commands.canAct(kCmdInsertChart));
    const std::string before = sample.saved();

    commands.act(kCmdInsertChart);
    EXPECT_EQ(session.placing(), DesignSession::Placing::Chart);
    EXPECT_TRUE(session.placeOutline(300, 120, 40, 20));
    EXPECT_EQ(session.placing(), DesignSession::Placing::None);
    commands.placeOutlinedChart();
    ASSERT_EQ(dialogs.outlines.size(), 1u);
    // On the grid its top and bottom take the band lines' edges.
    const DesignLayout& layout = session.layout();
    EXPECT_EQ(dialogs.outlines[0],
              (Rect{40, layout.lineTop(layout.lineAtY(20)), 300, layout.lineBottom(layout.lineAtY(120))}));
    commands.placeOutlinedChart();  // taken: once only
    EXPECT_EQ(dialogs.outlines.size(), 1u);

    commands.act(kCmdInsertChart);
    EXPECT_FALSE(session.placeOutline(50, 50, 50, 50));  // a click
    commands.act(kCmdInsertChart);
    commands.act(kKeyEscape);
    EXPECT_EQ(session.placing(), DesignSession::Placing::None);
    commands.placeOutlinedChart();
    EXPECT_EQ(dialogs.outlines.size(), 1u);
    EXPECT_EQ(sample.saved(), before);
}

}  // namespace
}  // namespace kz::design
