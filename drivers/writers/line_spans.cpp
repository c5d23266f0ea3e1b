/*
 * Turns one line's page records into spans for the page writers. The loop keeps three pieces of
 * state: the running style, the cursor set by the last position record, and at most one aligned
 * span still waiting for its end. Text goes into that waiting span, or else into the last left
 * span. Aligned spans enter the result once their end record supplies the anchor, so the result
 * keeps the order of the data.
 */
#include "drivers/writers/line_spans.h"

#include "run/page_record.h"

namespace kz::exportw {

std::string LineSpan::text() const {
    std::string s;
    for (const TextPiece& p : pieces) s += p.text;
    return s;
}

bool splitLineSpans(std::string_view data, int defaultFont, std::vector<LineSpan>& spans) {
    using run::PageItem;
    using run::PageOp;
    TextPiece style;
    style.font = defaultFont;
    LineSpan current;
    bool open = false;  // `current` holds an aligned span waiting for its end
    int cursor = -1;
    // A span that gathered no text is dropped here, so an aligned pair with nothing between leaves
    // no trace.
    auto push = [&](LineSpan&& s) {
        if (!s.pieces.empty()) spans.push_back(std::move(s));
    };
    auto closeOpen = [&] {
        if (open) {
            // An aligned span without its end stays where it started.
            current.align = SpanAlign::Left;
            current.x = cursor;
            push(std::move(current));
        }
        current = LineSpan{};
        open = false;
    };
    auto addText = [&](std::string_view text) {
        // New text starts a span of its own after an aligned span or a new position; otherwise it
        // runs on in the last left span. Using the cursor resets it to -1, so one position places
        // one span.
        if (!open && (spans.empty() || spans.back().align != SpanAlign::Left || cursor >= 0)) {
            LineSpan s;
            s.x = cursor;
            spans.push_back(std::move(s));
            cursor = -1;
        }
        LineSpan& target = open ? current : spans.back();
        if (!target.pieces.empty()) {
            TextPiece& last = target.pieces.back();
            // Equal style joins the pieces: "ab" and "cd" in one font, size and colour become
            // "abcd".
            if (last.font == style.font && last.style == style.style && last.size == style.size &&
                last.colour == style.colour && last.lower == style.lower) {
                last.text += text;
                return;
            }
        }
        TextPiece p = style;
        p.text = std::string(text);
        target.pieces.push_back(std::move(p));
    };
    run::PageRecordReader reader(data);
    while (auto item = reader.next()) {
        if (item->kind == PageItem::Kind::Text) {
            addText(item->text);
            continue;
        }
        const auto& r = item->record;
        switch (r.op) {
        case PageOp::Position:
            closeOpen();
            cursor = r.args[0];
            break;
        case PageOp::Font:
            style.font = r.args[0];
            style.style = static_cast<std::uint16_t>(r.args[1]);
            style.size = r.args[2];
            break;
        case PageOp::Colour:
            // Red goes to the low byte: 255, 128, 0 gives 0x000080FF.
            style.colour = static_cast<std::uint32_t>(r.args[0] & 0xFF) |
                           static_cast<std::uint32_t>(r.args[1] & 0xFF) << 8 |
                           static_cast<std::uint32_t>(r.args[2] & 0xFF) << 16;
            break;
        case PageOp::Lower: style.lower = r.args[0]; break;
        case PageOp::RightAligned:
        case PageOp::Centred:
            closeOpen();
            current.align = r.op == PageOp::RightAligned ? SpanAlign::Right : SpanAlign::Centre;
            open = true;
            break;
        case PageOp::RightEnd:
        case PageOp::CentreEnd:
            if (open) {
                current.x = r.args[0];
                push(std::move(current));
                current = LineSpan{};
                open = false;
            }
            break;
        case PageOp::CentreIn:
            // The same record opens and closes a box: one argument, the width, opens it, and any
            // other count closes it.
            if (r.argc == 1) {
                closeOpen();
                current.align = SpanAlign::CentreIn;
                current.width = r.args[0];
                current.x = cursor;
                cursor = -1;
                open = true;
            } else if (open) {
                push(std::move(current));
                current = LineSpan{};
                open = false;
            }
            break;
        default: break;
        }
    }
    // Data that stops inside an aligned span still yields the text gathered so far.
    closeOpen();
    return reader.error() == run::PageDataError::None;
}

}  // namespace kz::exportw
