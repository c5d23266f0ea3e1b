#pragma once
// A length limit for multi-line edit boxes, which Qt offers only for
// single-line ones: what would pass the limit is not taken in, as a typed
// character at the limit is refused and a paste keeps only what fits.
class QPlainTextEdit;

namespace kz::ui {

void limitPlainText(QPlainTextEdit* edit, int maxChars);

}  // namespace kz::ui
