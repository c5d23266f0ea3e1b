// Typing text on the layout: the session's side (a new text at the edit
// cursor, cut at the layout's width, changed, emptied away, kept in the
// editor when nothing of it fits) and the view's (keys typed into the
// in-place editor, Enter, Esc, Up, F2 on a text object), saved and opened
// again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "design/view/design_view.h"
#include "design/view/text_typing.h"
#include "tests/design/design_fixture.h"

namespace kz::design {
namespace {

constexpr char kKeptBlank = static_cast<char>(183);

// Ten pixels a character, whatever the character.
int tenEach(std::string_view text) { return static_cast<int>(text.size()) * 10; }

class TextEntrySession : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(sample.open());
        ASSERT_TRUE(session.open());
    }
    // The text objects whose text is this.
    int textsOf(const std::string& text) const {
        int n = 0;
        for (const doc::TextObject& t : sample.doc.textObjects) n += t.text == text ? 1 : 0;
        return n;
    }
    test::OpenSample sample;
    DesignSession session{sample.doc};
};

TEST_F(TextEntrySession, ANewTextGoesAtTheCursorLeftAlignedWithKeptBlanks) {
    const int line = session.layout().lastLine();
    session.setCursor(line, 100);
    DesignSession::TextEntry entry;
    ASSERT_TRUE(session.beginNewText(' ', entry));
    EXPECT_EQ(entry.text, std::string(1, kKeptBlank));
    ASSERT_TRUE(session.beginNewText('A', entry));
    const std::size_t before = sample.doc.textObjects.size();
    ASSERT_EQ(session.commitText(entry, "Amount due", tenEach), Outcome::Done);
    ASSERT_EQ(sample.doc.textObjects.size(), before + 1);
    const doc::TextObject& t = sample.doc.textObjects.back();
    EXPECT_EQ(t.text, std::string("Amount") + kKeptBlank + "due");
    EXPECT_EQ(t.layout.line, line);
    EXPECT_EQ(t.layout.left, session.cursor().x);
    EXPECT_EQ(t.layout.width, 100);
    EXPECT_EQ(t.layout.hatt, 0x10);   // left, no style
    EXPECT_EQ(t.layout.hpoints, 0u);  // the report's default size
    EXPECT_EQ(t.layout.colorInd, 0);
    EXPECT_TRUE(sample.doc.modified);
    ASSERT_GE(session.current(), 0);
    // The layout shows the kept blank as a blank, as it prints.
    EXPECT_EQ(session.layout().object(session.current()).run.text, "Amount due");

    // Saved and opened again, it is still there.
    (void)sample.saved();
    ASSERT_NO_FATAL_FAILURE(sample.reopen());
    EXPECT_EQ(textsOf(t.text), 1);
}

TEST_F(TextEntrySession, ATextWiderThanTheReportIsCutAtItsWidth) {
    const int width = session.reportWidth();
    session.setCursor(0, 0);
    DesignSession::TextEntry entry;
    ASSERT_TRUE(session.beginNewText('x', entry));
    entry.rect.left = width - 35;  // room for three characters
    ASSERT_EQ(session.commitText(entry, "abcdefgh", tenEach), Outcome::Done);
    EXPECT_EQ(sample.doc.textObjects.back().text, "abc");

    // Nothing of it fits: it is not stored, and the editor keeps it.
    const std::size_t count = sample.doc.textObjects.size();
    entry.rect.left = width - 5;
    EXPECT_EQ(session.commitText(entry, "abc", tenEach), Outcome::Failed);
    EXPECT_EQ(sample.doc.textObjects.size(), count);
    EXPECT_EQ(session.commitText(entry, "", tenEach), Outcome::Declined);
}

TEST_F(TextEntrySession, AnEditedTextChangesAndAnEmptiedOneGoes) {
    int index = -1;
    for (int i = 0; i < session.layout().count(); ++i)
        if (session.layout().object(i).ref.source == Source::Text) index = i;
    ASSERT_GE(index, 0);
    const ObjectRef ref = session.layout().object(index).ref;
    const std::size_t count = sample.doc.textObjects.size();
    DesignSession::TextEntry entry;
    ASSERT_TRUE(session.beginTextEdit(index, entry));
    EXPECT_EQ(entry.text, sample.doc.textObjects[static_cast<std::size_t>(ref.index)].text);
    ASSERT_EQ(session.commitText(entry, "Changed", tenEach), Outcome::Done);
    EXPECT_EQ(sample.doc.textObjects[static_cast<std::size_t>(ref.index)].text, "Changed");
    EXPECT_EQ(sample.doc.textObjects.size(), count);

    ASSERT_TRUE(session.beginTextEdit(session.layout().find(ref), entry));
    ASSERT_EQ(session.commitText(entry, "", tenEach), Outcome::Done);
    EXPECT_EQ(sample.doc.textObjects.size(), count - 1);
    EXPECT_EQ(textsOf("Changed"), 0);
    // A field is not edited in place.
    for (int i = 0; i < session.layout().count(); ++i)
        if (session.layout().object(i).ref.source == Source::Field) {
            EXPECT_FALSE(session.beginTextEdit(i, entry));
        }
}

struct TypingView : ::testing::Test {
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(sample.open());
        view = std::make_unique<DesignView>(sample.doc);
        view->resize(900, 500);
        view->show();
        view->setFocus();
        ASSERT_TRUE(view->session().isOpen());
    }
    test::OpenSample sample;
    std::unique_ptr<DesignView> view;
};

TEST_F(TypingView, TypedKeysBecomeATextEnterKeepsItEscDropsIt) {
    DesignSession& s = view->session();
    const int line = s.layout().lastLine();
    s.setCursor(line, s.layout().columnWidth() * 4);
    const std::size_t count = sample.doc.textObjects.size();
    QTest::keyClicks(view.get(), "N");
    ASSERT_TRUE(view->typing().isOpen());
    QLineEdit* editor = view->typing().editor();
    const int narrow = editor->width();
    QTest::keyClicks(editor, "ote well");
    EXPECT_GT(editor->width(), narrow);  // it grows with its text
    EXPECT_EQ(editor->text(), QString::fromLatin1("Note\xB7well"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(view->typing().isOpen());
    ASSERT_EQ(sample.doc.textObjects.size(), count + 1);
    EXPECT_EQ(sample.doc.textObjects.back().text, std::string("Note") + kKeptBlank + "well");
    EXPECT_EQ(sample.doc.textObjects.back().layout.line, line);

    // Esc drops what was typed.
    const std::string before = sample.saved();
    QTest::keyClicks(view.get(), "Z");
    ASSERT_TRUE(view->typing().isOpen());
    QTest::keyClick(view->typing().editor(), Qt::Key_Escape);
    EXPECT_FALSE(view->typing().isOpen());
    EXPECT_EQ(sample.saved(), before);

    // Up stores the text and moves the edit cursor up a line.
    QTest::keyClicks(view.get(), "U");
    ASSERT_TRUE(view->typing().isOpen());
    QTest::keyClicks(view->typing().editor(), "p");
    QTest::keyClick(view->typing().editor(), Qt::Key_Up);
    EXPECT_EQ(sample.doc.textObjects.back().text, "Up");
    EXPECT_EQ(s.cursor().line, line - 1);
}

TEST_F(TypingView, F2EditsTheTextAtTheCursorInPlace) {
    DesignSession& s = view->session();
    int index = -1;
    for (int i = 0; i < s.layout().count(); ++i)
        if (s.layout().object(i).ref.source == Source::Text) index = i;
    ASSERT_GE(index, 0);
    const ObjectRef ref = s.layout().object(index).ref;
    s.toggleObjectAt(s.layout().object(index).rect.left + 1, s.layout().object(index).rect.top + 1, true);
    QTest::keyClick(view.get(), Qt::Key_F2);
    ASSERT_TRUE(view->typing().isOpen());
    QLineEdit* editor = view->typing().editor();
    editor->selectAll();
    QTest::keyClicks(editor, "Total");
    // A click in the view stores it.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(5, view->viewport()->height() - 5));
    EXPECT_FALSE(view->typing().isOpen());
    EXPECT_EQ(sample.doc.textObjects[static_cast<std::size_t>(ref.index)].text, "Total");
}

// A text in the line-draw face keeps its blanks as the face's own mark
// (250) and its box drawing as code page 437: F2 shows both as they were
// typed and drawn, a typed blank is stored as that mark, and what is not
// changed comes back byte for byte.
TEST_F(TypingView, F2OnALineDrawTextShowsItAsTypedAndStoresTheFacesBytes) {
    DesignSession& s = view->session();
    auto& faces = sample.doc.content.fontFaces;
    faces.push_back("Darevez-AD");
    int index = -1;
    for (int i = 0; i < s.layout().count(); ++i)
        if (s.layout().object(i).ref.source == Source::Text) index = i;
    ASSERT_GE(index, 0);
    const ObjectRef ref = s.layout().object(index).ref;
    doc::TextObject& t = sample.doc.textObjects[static_cast<std::size_t>(ref.index)];
    t.layout.font = static_cast<std::uint8_t>(faces.size() - 1);
    const std::string drawn =
        "\xC4"
        "City\xFA"
        "total";  // a box line, then "City total"
    t.text = drawn;
    s.rebuild();
    index = s.layout().find(ref);
    const auto editAgain = [&] {
        const Rect r = s.layout().object(index).rect;
        s.deselectAll();
        s.toggleObjectAt(r.left + 1, r.top + 1, true);
        QTest::keyClick(view.get(), Qt::Key_F2);
    };
    editAgain();
    ASSERT_TRUE(view->typing().isOpen());
    EXPECT_EQ(view->typing().editor()->text().toStdU32String(), U"\u2500City\u00B7total");
    QTest::keyClick(view->typing().editor(), Qt::Key_Return);
    EXPECT_EQ(sample.doc.textObjects[static_cast<std::size_t>(ref.index)].text, drawn);

    editAgain();
    ASSERT_TRUE(view->typing().isOpen());
    QTest::keyClicks(view->typing().editor(), " 2");
    QTest::keyClick(view->typing().editor(), Qt::Key_Return);
    EXPECT_EQ(sample.doc.textObjects[static_cast<std::size_t>(ref.index)].text, drawn +
                                                                                    "\xFA"
                                                                                    "2");
}

}  // namespace
}  // namespace kz::design
