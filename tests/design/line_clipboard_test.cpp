// Band lines on the clipboard: cut or copied with the objects on them and
// pasted back as new lines (in the band and at the place the Paste
// dialog's seam gives), the Edit items' texts that follow the clipboard
// and the selection, and the prompts of Insert > Line and Box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design/design_commands.h"
#include "platform/dialogs/message_sink.h"
#include "tests/design/design_fixture.h"

namespace kz::design {
namespace {

// Runs the edit commands on a newly opened sample report and checks what they do to its band
// lines, objects and menu texts. A test selects lines or objects in the session, sends command ids
// through DesignCommands, and reads the result back from the session's layout, the document's
// records or the saved report. Commands, session and clipboard work on the same document, so what
// one step leaves selected or copied is the input of the next. The sample has to be opened before
// the session, and members are declared in that order because the session is built on the sample's
// document.
class LineClipboard : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(sample.open());
        ASSERT_TRUE(session.open());
        // The loop runs to the end, so this is the line of the last field in the layout's order.
        // With no field it stays -1, which the check below stops before it is used as an index.
        for (const DesignObject& o : session.layout().objects())
            if (o.run.kind == run::ObjectKind::Field) fieldLine = o.run.line;
        ASSERT_GE(fieldLine, 0);
    }
    int objectsOn(int line) const {
        int n = 0;
        for (const DesignObject& o : session.layout().objects()) n += o.run.line == line ? 1 : 0;
        return n;
    }

    test::OpenSample sample;
    DesignSession session{sample.doc};
    DesignClipboard clipboard;
    int fieldLine = -1;
};

// Cuts one line, pastes it at the top and undoes the paste, checking at each step the line count,
// the objects and the line's own settings.
TEST_F(LineClipboard, CutLinesPasteBackWithTheirObjectsAndUndo) {
    const int last = session.layout().lastLine();
    const int objects = objectsOn(fieldLine);
    const int condition = 0;
    // Both settings go straight into the record before the cut, so the pasted line can only have
    // them if the clipboard carried them.
    sample.doc.bandLines[static_cast<std::size_t>(fieldLine)].conditionField = condition;
    sample.doc.bandLines[static_cast<std::size_t>(fieldLine)].flags |= 0x08;  // prints when false
    session.selectLine(fieldLine, true);
    DesignCommands commands(session, clipboard);
    ASSERT_TRUE(commands.canAct(kCmdCut));
    commands.act(kCmdCut);
    EXPECT_EQ(clipboardLineCount(clipboard.records()), 1);
    EXPECT_EQ(session.layout().lastLine(), last - 1);
    EXPECT_EQ(commands.menuText(kCmdPaste), "&Paste Lines");
    // Taken after the cut and not before it: the single undo at the end takes back the paste
    // alone, so the line is still missing then.
    const std::string afterCut = sample.saved();

    // Pasted at the top: a line of the first line's band, its objects on it.
    session.setCursor(0, 0);
    const int topBand = session.layout().line(0).band;
    ASSERT_TRUE(commands.canAct(kCmdPaste));
    commands.act(kCmdPaste);
    EXPECT_EQ(session.layout().lastLine(), last);
    EXPECT_EQ(session.layout().line(0).band, topBand);
    EXPECT_EQ(objectsOn(0), objects);
    EXPECT_TRUE(session.isLineSelected(0));
    // The paste leaves its line selected, and the count equals the objects on that line, so
    // nothing else is still selected.
    EXPECT_EQ(session.selectedCount(), objects);
    // Slot 0 holds the pasted line only until the undo, so its settings are checked first.
    const doc::BandLine& pasted = sample.doc.bandLines[0];
    EXPECT_EQ(pasted.conditionField, condition);
    EXPECT_EQ(pasted.flags & 0x08, 0x08);
    ASSERT_TRUE(session.undo());
    EXPECT_EQ(sample.saved(), afterCut);
}

TEST_F(LineClipboard, ThePasteDialogChoosesTheBandAndPlace) {
    struct Dialogs : DesignDialogs {
        bool answer = true;
        // The place is filled in even when the answer is false, so a cancelled paste must be
        // recognised by the return value and not by the place.
        bool choosePastePlace(DesignSession& s, LinePastePlace& place) override {
            place.band = doc::kBandRecord;
            place.at = s.layout().lastLine() + 1;
            return answer;
        }
    } dialogs;
    DesignCommands commands(session, clipboard, dialogs);
    const int last = session.layout().lastLine();
    // Two lines copied apart keep their objects on their own lines.
    session.selectLine(0, true);
    session.selectLine(fieldLine, true);
    commands.act(kCmdCopy);
    EXPECT_EQ(clipboardLineCount(clipboard.records()), 2);
    EXPECT_EQ(session.layout().lastLine(), last);  // Copy leaves them
    dialogs.answer = false;
    commands.act(kCmdPaste);
    EXPECT_EQ(session.layout().lastLine(), last);  // cancelled
    dialogs.answer = true;
    commands.act(kCmdPaste);
    ASSERT_EQ(session.layout().lastLine(), last + 2);
    EXPECT_EQ(session.layout().line(last + 1).band, doc::kBandRecord);
    EXPECT_EQ(objectsOn(last + 1), objectsOn(0));
    EXPECT_EQ(objectsOn(last + 2), objectsOn(fieldLine));
    // A table that cannot take them refuses the paste with message 725,
    // before the dialog is asked and with nothing changed.
    sample.doc.lastBandLine = 254;
    std::vector<std::string> messages;
    const MessageHandler previous = setMessageHandler([&messages](int, std::string_view text) {
        messages.emplace_back(text);
        return int{kIdOk};
    });
    const std::string before = sample.saved();
    // Were the dialog asked first, this answer would cancel the paste without a message. The one
    // message expected below therefore shows that the room is checked before the dialog.
    dialogs.answer = false;
    // The full table does not disable the command; the refusal comes only when it is carried out.
    ASSERT_TRUE(commands.canAct(kCmdPaste));
    commands.act(kCmdPaste);
    setMessageHandler(previous);
    ASSERT_EQ(messages.size(), 1U);
    EXPECT_EQ(messages[0], "Too many lines. Maximum is 256");
    EXPECT_EQ(sample.saved(), before);
}

// Follows the texts through one session: nothing copied or selected, objects copied, one box
// selected, a mixed selection, and a clear that can be undone.
TEST_F(LineClipboard, EditTextsFollowWhatTheyWouldDo) {
    DesignCommands commands(session, clipboard);
    EXPECT_EQ(commands.menuText(kCmdPaste), "&Paste");
    EXPECT_EQ(commands.menuText(kCmdUndo), "&Undo");
    EXPECT_EQ(commands.menuText(kCmdClear), "Cle&ar");
    EXPECT_EQ(commands.menuText(kCmdCut), "");
    for (int i = 0; i < session.layout().count(); ++i)
        if (session.layout().object(i).run.kind == run::ObjectKind::Field) {
            session.select(i, true);
            break;
        }
    commands.act(kCmdCopy);
    EXPECT_EQ(commands.menuText(kCmdPaste), "&Paste Objects");
    // One box selected names it; a box and a line do not.
    commands.act(kCmdInsertBox);
    session.placeOutline(10, 2, 60, 30);
    commands.act(kCmdInsertLine);
    session.placeOutline(100, 2, 200, 2);
    // Empties the selection so that it holds just what the next loop adds.
    session.deselectAll();
    for (int i = 0; i < session.layout().count(); ++i)
        if (session.layout().object(i).run.kind == run::ObjectKind::Box) session.select(i, true);
    EXPECT_EQ(commands.menuText(kCmdClear), "Cle&ar Box");
    // The box stays selected while the line is added, which makes the selection mixed.
    for (int i = 0; i < session.layout().count(); ++i)
        if (session.layout().object(i).run.kind == run::ObjectKind::Line) session.select(i, true);
    EXPECT_EQ(commands.menuText(kCmdClear), "Cle&ar");
    commands.act(kCmdClear);
    EXPECT_EQ(commands.menuText(kCmdUndo), "&Undo Last Clear");
}

// The prompt object records each text it is given, so the list shows the order of the calls as
// well as their wording. Escape must make a call of its own between the two commands.
TEST_F(LineClipboard, PlacingShowsItsPromptUntilItEnds) {
    struct Prompt : StatusPrompt {
        std::vector<std::string> shown;
        void showPrompt(const std::string& text) override { shown.push_back(text); }
    } prompt;
    DesignCommands commands(session, clipboard);
    commands.prompt = &prompt;
    commands.act(kCmdInsertBox);
    commands.act(kKeyEscape);
    commands.act(kCmdInsertLine);
    EXPECT_EQ(prompt.shown, (std::vector<std::string>{"Draw box.  Release button when done.", "",
                                                      "Draw line.  Release button when done."}));
}

TEST_F(LineClipboard, AReferenceCopyIsSavedAndOpensAgain) {
    int f = -1;
    for (int i = 0; i < session.layout().count() && f < 0; ++i)
        if (session.layout().object(i).run.kind == run::ObjectKind::Field) f = i;
    // The name is kept instead of the index because reopening reads the fields anew.
    const std::string name = sample.model.fields[static_cast<std::size_t>(session.layout().object(f).run.field)]->name;
    session.select(f, true);
    const std::string clip = session.cutOrCopy(false);
    // Moves the cursor away from the copied field, so the paste makes a second placement
    // elsewhere.
    session.setCursor(session.layout().lastLine(), 300);
    ASSERT_TRUE(session.paste(clip));
    // Called for the file it writes, which the reopening below reads; the returned text is not
    // needed.
    sample.saved();
    ASSERT_NO_FATAL_FAILURE(sample.reopen());
    ASSERT_TRUE(session.open());
    int placements = 0;
    for (const DesignObject& o : session.layout().objects())
        if (o.run.kind == run::ObjectKind::Field &&
            sample.model.fields[static_cast<std::size_t>(o.run.field)]->name == name)
            ++placements;
    // The original and its copy must both lead to a field of this name, which relies on the sample
    // placing that field once.
    EXPECT_EQ(placements, 2);
}

}  // namespace
}  // namespace kz::design
