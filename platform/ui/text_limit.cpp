#include "platform/ui/text_limit.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <memory>

namespace kz::ui {

void limitPlainText(QPlainTextEdit* edit, int maxChars) {
    if (!edit) return;
    QTextDocument* doc = edit->document();
    auto cutting = std::make_shared<bool>(false);
    QObject::connect(doc, &QTextDocument::contentsChange, edit, [edit, doc, maxChars, cutting](int at, int, int added) {
        // The cut below changes the document again: that change is ours.
        if (*cutting) return;
        // characterCount counts the closing paragraph mark as well.
        const int length = doc->characterCount() - 1;
        const int excess = length - maxChars;
        if (excess <= 0 || added <= 0) return;
        // Only what this change brought in is taken back, from its end: the
        // text that was there stays whole.
        const int end = std::min(at + added, length);
        const int start = std::max(end - excess, std::max(at, 0));
        *cutting = true;
        QTextCursor c(doc);
        c.setPosition(start);
        c.setPosition(end, QTextCursor::KeepAnchor);
        c.joinPreviousEditBlock();
        c.removeSelectedText();
        c.endEditBlock();
        *cutting = false;
        edit->setTextCursor(c);
    });
}

}  // namespace kz::ui
