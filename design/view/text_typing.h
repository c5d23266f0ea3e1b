#pragma once
// Typing text on the layout: the one-line editor the design view opens at
// the edit cursor when a printable key is pressed (or over a text object
// to change it), its keys (Enter and Tab store the text, Esc drops it, Up
// and Down store it and move the edit cursor, Shift+F3 types the
// clipboard's text), its growth with the text up to the view's edge, and
// the status prompt while it is open. What the text becomes is the
// session's (DesignSession::commitText).
#include <QLineEdit>
#include <QObject>

#include "design/design_session.h"
#include "design/view/layout_fonts.h"

namespace kz::design {

class DesignView;

// The editor control: hands its ending keys to the typing that owns it.
class TextEditor : public QLineEdit {
    Q_OBJECT
public:
    explicit TextEditor(QWidget* parent) : QLineEdit(parent) {}
Q_SIGNALS:
    // Enter or Tab (store), Esc (drop), Up or Down (store, then move).
    void finished(bool store, int thenKey);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;  // Tab is the editor's, not the focus chain's
};

class TextTyping : public QObject {
    Q_OBJECT
public:
    explicit TextTyping(DesignView& view);

    bool isOpen() const { return editor_ != nullptr; }
    // A key the view did not take: a printable character opens the editor
    // with it. False when it was no such key (or no editor could open).
    bool typeKey(const QString& text);
    // Shift+F3 on the layout: types a text (the clipboard's) as keys
    // would: its first character opens the editor, the rest follows, up to
    // the editor's 254 characters; a line break ends what is typed. False
    // when nothing could be typed.
    bool typeText(const QString& text);
    // The text object at the edit cursor (else the current object) edited
    // in place; false when it is no text object.
    bool editAtCursor();
    // A text object of the layout edited in place; false when it is none.
    bool edit(int objectIndex);
    // Stores the open editor's text (a click in the view, a resize, a
    // scroll); the editor stays open when the text could not be stored.
    bool commit();
    // Closes the editor without storing.
    void cancel();
    TextEditor* editor() const { return editor_; }

private:
    bool open(const DesignSession::TextEntry& entry, const LayoutFonts::Face& face);
    // The view scrolled so that the text can be typed: an edited text's
    // right end in sight, a new text at least an inch from the right edge.
    void scrollAhead(const DesignSession::TextEntry& entry);
    // ... and its band line in sight, a line lower when the editor would
    // reach below the window.
    void scrollLineAhead(const DesignSession::TextEntry& entry);
    void grow();
    void finish(bool store, int thenKey);
    int measure(std::string_view text) const;

    DesignView& view_;
    TextEditor* editor_ = nullptr;
    DesignSession::TextEntry entry_;
    const LayoutFonts::Face* face_ = nullptr;  // its widths as the run measures them
};

}  // namespace kz::design
