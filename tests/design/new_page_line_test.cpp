// An object moved, pasted or placed onto a new-page band line (where
// nothing prints) is said in one warning box; a change elsewhere says
// nothing.
#include <gtest/gtest.h>

#include "design/design_commands.h"
#include "design/mouse_tracker.h"
#include "platform/dialogs/message_sink.h"
#include "tests/design/design_fixture.h"

namespace kz::design {
namespace {

TEST(NewPageLine, AnObjectMovedPastedOrPlacedOntoOneIsWarnedOf) {
    test::OpenSample sample;
    ASSERT_NO_FATAL_FAILURE(sample.open());
    std::vector<std::string> warnings;
    const MessageHandler old = setMessageHandler([&](int type, std::string_view text) {
        if (type == kMsgWarning) warnings.emplace_back(text);
        return int{kIdOk};
    });
    DesignSession session(sample.doc);
    ASSERT_TRUE(session.open());
    DesignClipboard clipboard;
    DesignCommands commands(session, clipboard);
    MouseTracker tracker(session);
    int field = -1;
    for (int i = 0; i < session.layout().count() && field < 0; ++i)
        if (session.layout().object(i).run.kind == run::ObjectKind::Field) field = i;
    ASSERT_GE(field, 0);
    const int line = session.layout().object(field).run.line;
    ASSERT_TRUE(session.createBandLines(line + 1, session.layout().line(line).band, 1, true));
    const int newPage = line + 1;
    const auto middleOf = [&](int l) { return (session.layout().lineTop(l) + session.layout().lineBottom(l)) / 2; };
    const auto drag = [&](int x1, int y1, int x2, int y2) {
        tracker.press(x1, y1, false, false);
        tracker.move((x1 + x2) / 2, (y1 + y2) / 2);
        tracker.release(x2, y2);
    };
    const Rect r = session.layout().object(field).rect;
    const int x = (r.left + r.right) / 2;  // away from the edges, which size a selected field
    const std::vector<std::string> once = {"Object is positioned on new page line"};

    // Along its own line: nothing to say.
    drag(x, middleOf(line), x + 60, middleOf(line));
    ASSERT_EQ(session.undoKind(), UndoKind::Move);
    EXPECT_TRUE(warnings.empty());
    ASSERT_TRUE(session.undo());

    // Down onto the new-page line.
    drag(x, middleOf(line), x, middleOf(newPage));
    EXPECT_EQ(warnings, once);
    ASSERT_TRUE(session.undo());
    warnings.clear();

    // Copied and pasted there.
    session.deselectAll();
    session.select(field, true);
    commands.act(kCmdCopy);
    session.setCursor(newPage, 400);
    commands.act(kCmdPaste);
    EXPECT_EQ(warnings, once);
    ASSERT_TRUE(session.undo());
    warnings.clear();

    // A box outlined on it.
    commands.act(kCmdInsertBox);
    drag(500, session.layout().lineTop(newPage) + 1, 560, session.layout().lineBottom(newPage) - 1);
    EXPECT_EQ(sample.doc.boxes.size(), 1u);
    EXPECT_EQ(warnings, once);
    setMessageHandler(old);
}

}  // namespace
}  // namespace kz::design
