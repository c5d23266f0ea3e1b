// The message helpers: box types, answers, formatting and the frame rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialogs/wait_cursor.h"
#include "platform/dialogs/message_helpers.h"
#include "platform/dialogs/message_sink.h"

namespace {

// One call of the message handler. The caption is read while the handler runs, so it is the one in
// force for that box.
struct Box {
    int type;
    std::string text, caption;
};

class MessageHelpers : public ::testing::Test {
protected:
    std::vector<Box> boxes;
    std::vector<bool> cursor;
    void SetUp() override {
        // Each box is answered with 6, so a helper returning 6 passes the answer on, while 0 means
        // it showed nothing or keeps the answer to itself.
        kz::setMessageHandler([this](int type, std::string_view text) {
            boxes.push_back({type, std::string(text), std::string(kz::messageCaption())});
            return 6;
        });
        kz::setWaitCursorHandler([this](bool on) { cursor.push_back(on); });
        kz::setFrameWindowPresent(true);
    }
    // Both handlers hold this fixture's address and must be gone before it is destroyed. The
    // cursor handler is cleared first, so switching the cursor off here records nothing.
    void TearDown() override {
        kz::setMessageHandler(nullptr);
        kz::setWaitCursorHandler(nullptr);
        kz::setWaitCursor(false);
        kz::setFrameWindowPresent(false);
    }
};

TEST_F(MessageHelpers, TypesAndAnswers) {
    EXPECT_EQ(kz::errorMessage("a 100% plain text"), 0);
    EXPECT_EQ(kz::errorBox("b"), 6);
    EXPECT_EQ(kz::warningBox("c"), 6);
    EXPECT_EQ(kz::frameErrorBox("d"), 0);
    // The argument goes in unchanged: "A, " followed by " in use" leaves two spaces.
    EXPECT_EQ(kz::frameWarningBoxFmt("Drive %s in use", {std::string_view("A, ")}), 6);
    // An assertion, because the lines below index into the list.
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_EQ(boxes[0].type, 5);
    EXPECT_EQ(boxes[0].text, "a 100% plain text");  // plain texts are never formats
    EXPECT_EQ(boxes[2].type, 0);
    EXPECT_EQ(boxes[4].text, "Drive A,  in use");
}

TEST_F(MessageHelpers, WaitCursorGoesOffBeforeErrorBoxes) {
    kz::setWaitCursor(true);
    kz::errorMessage("no cursor change");
    EXPECT_TRUE(kz::waitCursorOn());
    kz::errorBox("cursor off");
    EXPECT_FALSE(kz::waitCursorOn());
    // Two changes in all: errorMessage caused none.
    EXPECT_EQ(cursor, (std::vector<bool>{true, false}));
}

TEST_F(MessageHelpers, FrameHelpersWithoutAFrameShowNothing) {
    kz::setFrameWindowPresent(false);
    EXPECT_EQ(kz::frameErrorBox("x"), 0);
    EXPECT_EQ(kz::frameWarningBox("x"), 0);
    EXPECT_EQ(kz::fatalErrorBox(3), 0);
    EXPECT_TRUE(boxes.empty());
    // errorBox does not depend on the frame window.
    EXPECT_EQ(kz::errorBox("shown all the same"), 6);
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(MessageHelpers, FatalErrorsAndTheSystemBox) {
    kz::fatalErrorBox(42);
    // The first number is padded to four hex digits, and the second keeps its low 16 bits: 0x20003
    // gives 0003.
    kz::fatalErrorBox2(0x1A, 0x20003);
    kz::systemMessageBox("Cannot display dialog box. Check available memory.");
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "Fatal error. Save your report, and exit the program (42)");
    EXPECT_EQ(boxes[1].text, "Fatal error. Save your report, and exit the program 001a (0003)");
    EXPECT_EQ(boxes[2].caption, "K&Z for Windows");
    // The 600 characters are cut to 523. The temporary string outlives the call, so the view stays
    // valid.
    EXPECT_EQ(kz::errorMessageFmt("%s", {std::string_view(std::string(600, 'x'))}), 0);
    EXPECT_EQ(boxes.back().text.size(), 523u);
}

}  // namespace
