#include "design/view/text_typing.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "design/view/design_view.h"
#include "design/view/layout_painter.h"
#include "platform/gdi/face_font.h"
#include "platform/strings/message_text.h"
#include "services/space_dot.h"

namespace kz::design {

namespace {

constexpr unsigned kStrEditTextPrompt = 192;
constexpr int kMaxLength = 254;
const QChar kKeptBlank(spacedot::kDefaultSpaceDot);

}  // namespace

void TextEditor::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab: Q_EMIT finished(true, 0); return;
    case Qt::Key_Escape: Q_EMIT finished(false, 0); return;
    case Qt::Key_Up:
    case Qt::Key_Down: Q_EMIT finished(true, event->key()); return;
    case Qt::Key_F3:
        // Shift+F3 types the clipboard's text; F3 alone does nothing.
        if (event->modifiers() & Qt::ShiftModifier) insert(QApplication::clipboard()->text().replace(' ', kKeptBlank));
        return;
    case Qt::Key_Space:
        if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            insert(QString(kKeptBlank));
            return;
        }
        break;
    default: break;
    }
    QLineEdit::keyPressEvent(event);
}

bool TextEditor::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QLineEdit::event(event);
}

TextTyping::TextTyping(DesignView& view) : QObject(&view), view_(view) {}

int TextTyping::measure(std::string_view text) const {
    std::string plain(text);
    // The line-draw face's own blank mark is measured as it is; there
    // the kept blank's byte draws a box.
    if (face_ && !face_->lineDraw) spacedot::replaceSpaceDots(plain);
    return face_ ? static_cast<int>(std::ceil(LayoutFonts::width(*face_, plain))) : 0;
}

bool TextTyping::typeKey(const QString& text) {
    if (editor_ || text.size() != 1 || !text[0].isPrint() || text[0].unicode() > 0xFF) return false;
    DesignSession& s = view_.session();
    DesignSession::TextEntry entry;
    if (!s.beginNewText(static_cast<char>(text[0].unicode()), entry)) return false;
    // A new text is drawn in the report's default font.
    DesignObject sample;
    sample.run.font = 0;
    sample.run.pointSize = 120;  // the run's default size
    LayoutPainter painter(s, s.document(), view_.commands().options);
    return open(entry, painter.faceOf(sample));
}

bool TextTyping::typeText(const QString& text) {
    QString line = text;
    const qsizetype end = line.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (end >= 0) line.truncate(end);
    if (line.isEmpty()) return false;
    if (!editor_) {
        if (!typeKey(line.left(1))) return false;
        line.remove(0, 1);
    }
    editor_->insert(line.replace(' ', kKeptBlank));
    return true;
}

bool TextTyping::editAtCursor() {
    DesignSession& s = view_.session();
    const int index = s.objectAtCursor();
    return edit(index >= 0 ? index : s.current());
}

bool TextTyping::edit(int index) {
    if (editor_) return false;
    DesignSession& s = view_.session();
    DesignSession::TextEntry entry;
    if (!s.beginTextEdit(index, entry)) return false;
    LayoutPainter painter(s, s.document(), view_.commands().options);
    return open(entry, painter.faceOf(s.layout().object(index)));
}

bool TextTyping::open(const DesignSession::TextEntry& entry, const LayoutFonts::Face& face) {
    // Before the editor is made: a scroll stores an open editor's text.
    scrollAhead(entry);
    scrollLineAhead(entry);
    entry_ = entry;
    face_ = &face;
    QFont shownFont = face.font;
    shownFont.setPixelSize(std::max(1, face.font.pixelSize()));
    const int height = QFontMetrics(shownFont).height() + 4;
    if (height >= view_.viewport()->height()) {
        QApplication::beep();  // a text taller than the window cannot be edited
        return false;
    }
    editor_ = new TextEditor(view_.viewport());
    editor_->setObjectName("textEditor");
    editor_->setFont(shownFont);
    editor_->setMaxLength(kMaxLength);
    editor_->setFrame(true);
    // The text as it was typed: the kept blanks, also the line-draw
    // face's, are the dots a typed blank gives.
    editor_->setText(gdi::editedText(entry.text, face.lineDraw));
    editor_->setCursorPosition(editor_->text().size());
    const QPoint at = view_.toViewport(entry.rect.left, entry.rect.bottom + 1);
    editor_->move(std::max(at.x() - 4, 0), std::max(at.y() - height + 2, 1));
    editor_->resize(10, height);
    connect(editor_, &QLineEdit::textChanged, this, [this] { grow(); });
    connect(editor_, &TextEditor::finished, this, [this](bool store, int thenKey) { finish(store, thenKey); });
    grow();
    editor_->show();
    editor_->setFocus();
    view_.commands().busy = true;
    // The bars read the view again (the format bar's font boxes wait while
    // the text is typed), then the prompt says how the typing ends.
    Q_EMIT view_.selectionChanged();
    view_.commands().prompt->showPrompt(messageText(kStrEditTextPrompt));
    return true;
}

void TextTyping::scrollAhead(const DesignSession::TextEntry& entry) {
    QScrollBar* h = view_.horizontalScrollBar();
    const int width = view_.viewport()->width();
    if (entry.object) {
        // A text edited in place shows its right end.
        const int right = entry.rect.right;
        if (right - h->value() >= width) h->setValue(right - width + 1);
        if (entry.rect.left < h->value()) h->setValue(entry.rect.left);
        return;
    }
    // A new text starts at least an inch from the right edge.
    const int x = entry.rect.left;
    const int inch = view_.viewport()->logicalDpiX();
    if (x < h->value() || x - h->value() > width - inch) h->setValue(x);
}

void TextTyping::scrollLineAhead(const DesignSession::TextEntry& entry) {
    // The band line in sight; an editor that would still reach below the
    // window takes the view down one text line (a sixth of an inch).
    QScrollBar* v = view_.verticalScrollBar();
    const auto& layout = view_.session().layout();
    const int height = view_.viewport()->height();
    const int top = layout.lineTop(entry.line);
    const int bottom = layout.lineBottom(entry.line);
    if (top < v->value() && !(bottom - top >= height && bottom < v->value() + height))
        v->setValue(top);
    else if (bottom >= v->value() + height)
        v->setValue(bottom - height + 1);
    const int editorBottom = entry.rect.bottom + 1;
    if (editorBottom - v->value() > height) v->setValue(v->value() + view_.viewport()->logicalDpiY() / 6);
}

void TextTyping::grow() {
    if (!editor_) return;
    // Two "M" wider than the text, never past the view's right edge.
    const QFontMetrics m(editor_->font());
    const int wanted = m.horizontalAdvance(editor_->text()) + m.horizontalAdvance(QStringLiteral("MM")) + 8;
    const int room = view_.viewport()->width() - editor_->x() - 1;
    editor_->resize(std::max(std::min(wanted, room), 8), editor_->height());
}

bool TextTyping::commit() {
    if (!editor_) return true;
    finish(true, 0);
    return editor_ == nullptr;
}

void TextTyping::cancel() {
    if (editor_) finish(false, 0);
}

void TextTyping::finish(bool store, int thenKey) {
    if (!editor_) return;
    DesignSession& s = view_.session();
    if (store) {
        const std::string bytes = gdi::editedBytes(editor_->text(), face_ && face_->lineDraw);
        const Outcome o = s.commitText(entry_, bytes, [this](std::string_view t) { return measure(t); });
        if (o == Outcome::Failed) {
            // The text stays in the editor to be changed or dropped.
            QApplication::beep();
            return;
        }
    }
    TextEditor* closing = editor_;
    editor_ = nullptr;
    closing->hide();
    closing->deleteLater();
    view_.commands().busy = false;
    view_.commands().prompt->showPrompt({});
    // The prompt pane describes the current object again (the text just
    // typed or changed, none after a new text was dropped), and the format
    // bar's font boxes act again.
    Q_EMIT view_.selectionChanged();
    view_.setFocus();
    if (thenKey == Qt::Key_Up) view_.runCommand(kKeyUp);
    if (thenKey == Qt::Key_Down) view_.runCommand(kKeyDown);
    view_.viewport()->update();
}

}  // namespace kz::design
