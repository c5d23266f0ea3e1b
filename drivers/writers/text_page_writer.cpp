/*
 * Lays out a line as characters in line_ and sends it to the sink when it is closed. The calls run
 * openLine, copyCell for the cells, closeLine, then bandDone after the band. cursor_ carries the
 * column from cell to cell, so text without a position record continues where the last ended.
 * line_ stays ANSI and is converted to the OEM page only on the way out.
 */
#include "drivers/writers/text_page_writer.h"

#include <algorithm>

#include "platform/codepage/codepage.h"
#include "run/page_record.h"

namespace kz::exportw {

namespace {
constexpr int kLayoutDpi = 96;
constexpr int kLineHeight720 = 120;  // six lines to the inch
}  // namespace

TextPageWriter::TextPageWriter(OutputSink& out, TextPageOptions options) : out_(out), options_(options) {
    if (options_.charsPerInch <= 0) options_.charsPerInch = 10;
    if (options_.dosCharset) oemPage_ = codepage::defaultOemCodePage();
}

// Rounds to the nearest column: at 10 characters per inch, x = 100 gives (1000 + 48) / 96 = 10. A
// negative x gives column 0.
int TextPageWriter::columnOf(int x) const {
    return std::max(0, (x * options_.charsPerInch + kLayoutDpi / 2) / kLayoutDpi);
}

void TextPageWriter::openLine() {
    line_.clear();
    cursor_ = 0;
}

void TextPageWriter::place(int column, std::string_view text) {
    column = std::max(0, column);
    const std::size_t end = static_cast<std::size_t>(column) + text.size();
    if (line_.size() < end) line_.resize(end, ' ');
    // The blank is a character of the set written: in the DOS set the kept
    // blank becomes 250 there, and the ANSI letter 250 becomes another.
    const unsigned char* written = oemPage_ ? codepage::ansiToOemTable(oemPage_) : nullptr;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto code = static_cast<unsigned char>(c);
        const unsigned out = written ? written[code] : code;
        line_[static_cast<std::size_t>(column) + i] = out == static_cast<unsigned>(options_.blankChar) ? ' ' : c;
    }
    cursor_ = static_cast<int>(end);
}

bool TextPageWriter::copyCell(std::string_view data) {
    using run::PageItem;
    using run::PageOp;
    run::PageRecordReader reader(data);
    enum class Span { None, Right, Centred, CentreIn } span = Span::None;
    std::string held;
    int spanStart = 0, spanWidth = 0;
    while (auto item = reader.next()) {
        if (item->kind == PageItem::Kind::Text) {
            if (span == Span::None)
                place(cursor_, item->text);
            else
                held += item->text;
            continue;
        }
        const auto& r = item->record;
        switch (r.op) {
        case PageOp::Position: cursor_ = columnOf(r.args[0]); break;
        case PageOp::RightAligned:
            span = Span::Right;
            held.clear();
            break;
        case PageOp::Centred:
            span = Span::Centred;
            held.clear();
            break;
        case PageOp::RightEnd:
            // The position is where the run ends: 6 characters at column 40 start at 34. A run too
            // long for that starts at column 0, uncut.
            place(columnOf(r.args[0]) - static_cast<int>(held.size()), held);
            span = Span::None;
            break;
        case PageOp::CentreEnd:
            place(columnOf(r.args[0]) - static_cast<int>(held.size()) / 2, held);
            span = Span::None;
            break;
        case PageOp::CentreIn:
            // One argument opens the span and gives its width; the other form closes it. Start 5,
            // width 20 and 6 characters held give column 12.
            if (r.argc == 1) {
                span = Span::CentreIn;
                held.clear();
                spanStart = cursor_;
                spanWidth = columnOf(r.args[0]);
            } else {
                place(spanStart + std::max(0, (spanWidth - static_cast<int>(held.size())) / 2), held);
                span = Span::None;
            }
            break;
        default: break;  // fonts, colours and lowering do not show in text
        }
    }
    // A span the data left open still shows, at the cursor.
    if (span != Span::None) place(cursor_, held);
    return reader.error() == run::PageDataError::None;
}

void TextPageWriter::breakLine() { out_.write("\r\n"); }

void TextPageWriter::closeLine() {
    // Kept blanks are spaces by now, so they are trimmed here too.
    std::string_view text = line_;
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (options_.breakPerBand && pendingBreak_) out_.put(' ');  // the band's lines joined
    if (oemPage_) {
        out_.write(codepage::ansiToOem(oemPage_, text));
    } else {
        out_.write(text);
    }
    if (options_.breakPerBand) {
        pendingBreak_ = true;
    } else {
        breakLine();
    }
    line_.clear();
}

// The band's lines wrote no break of their own; a band without lines adds none.
void TextPageWriter::bandDone() {
    if (options_.breakPerBand && pendingBreak_) breakLine();
    pendingBreak_ = false;
}

void TextPageWriter::advance(int amount) {
    // Whole lines only: an amount of 300 gives 2 breaks and the remaining 60 are dropped.
    for (int n = amount / kLineHeight720; n > 0; --n) breakLine();
}

}  // namespace kz::exportw
