/*
 * Holds the rarer writes of line data, the reader, and three helpers that are loops over that
 * reader. A record carries no length of its own: it follows from the opcode and, for CentreIn,
 * from whether a span is open, so reading has to begin at the start of a line's data. The reader
 * goes forward only, and after an error it stays at the bad record and gives nothing more.
 */
#include "run/page_record.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kz::run {

int pageOpArity(std::uint8_t opcode, bool closesCentreIn) {
    switch (static_cast<PageOp>(opcode)) {
    case PageOp::Position:
    case PageOp::RightEnd:
    case PageOp::Lower: return 1;
    case PageOp::Font:
    case PageOp::Colour: return 3;
    case PageOp::CentreIn: return closesCentreIn ? 0 : 1;
    case PageOp::RightAligned:
    case PageOp::Centred: return 0;
    case PageOp::CentreEnd: return 2;
    // Bytes between the opcodes, such as 2, 9 and 11, end up here too, and the reader stops at
    // them with UnknownOpcode.
    default: return -1;
    }
}

bool LineWriter::escapedText(std::string_view bytes) {
    // Reached from text() when the room would not hold every byte doubled, so the exact need is
    // counted: "abc" still fits in 5 free bytes, though text() asks for 6.
    std::size_t need = bytes.size();
    for (char c : bytes)
        if (static_cast<unsigned char>(c) == kEsc) ++need;
    // Cannot wrap below zero, as the constructor and each write keep size_ within cap_.
    if (cap_ - size_ < need) {
        overflowed_ = true;
        return false;
    }
    for (char c : bytes) {
        buf_[size_++] = c;
        if (static_cast<unsigned char>(c) == kEsc) buf_[size_++] = c;
    }
    return true;
}

bool LineWriter::character(unsigned char c) {
    const std::size_t need = c == kEsc ? 2 : 1;
    if (cap_ - size_ < need) {
        overflowed_ = true;
        return false;
    }
    buf_[size_++] = static_cast<char>(c);
    if (c == kEsc) buf_[size_++] = static_cast<char>(c);
    return true;
}

std::optional<PageItem> PageRecordReader::next() {
    // Every return hands back `out`, so the item is built in the caller's
    // place: built beside it and copied, its narrow stores were read back
    // as wide loads, which wait for the stores to land (a line is read
    // item by item several times while it is measured and drawn).
    std::optional<PageItem> out;
    if (error_ != PageDataError::None || pos_ >= data_.size()) return out;
    PageItem& item = out.emplace();
    item.offset = pos_;
    const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(data_[i]); };
    if (at(pos_) != kEsc) {
        // Without a further ESC, find gives npos and the minimum makes it the end of the data.
        const std::size_t end = std::min(data_.find(static_cast<char>(kEsc), pos_), data_.size());
        item.text = data_.substr(pos_, end - pos_);
        pos_ = end;
        return out;
    }
    if (pos_ + 1 >= data_.size()) {
        error_ = PageDataError::Truncated;
        out.reset();
        return out;
    }
    const std::uint8_t op = at(pos_ + 1);
    if (op == kEsc) {
        // A view of the second 27 alone yields the undoubled byte without copying; item texts live
        // only as long as the data.
        item.text = data_.substr(pos_ + 1, 1);
        pos_ += 2;
        return out;
    }
    const int argc = pageOpArity(op, centreInOpen_);
    if (argc < 0) {
        error_ = PageDataError::UnknownOpcode;
        out.reset();
        return out;
    }
    // Checked before an argument is read: a Font record needs 2 + 2 * 3 = 8 bytes.
    if (pos_ + 2 + 2 * static_cast<std::size_t>(argc) > data_.size()) {
        error_ = PageDataError::Truncated;
        out.reset();
        return out;
    }
    item.kind = PageItem::Kind::Record;
    item.record.op = static_cast<PageOp>(op);
    item.record.argc = argc;
    for (int i = 0; i < argc; ++i) {
        const std::size_t p = pos_ + 2 + 2 * static_cast<std::size_t>(i);
        // Low byte first, then the sign: FE FF reads as 0xFFFE, which is -2.
        item.record.args[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(at(p) | (at(p + 1) << 8)));
    }
    // Flipped only after a whole record, so the next CentreIn is read with the other argument
    // count.
    if (item.record.op == PageOp::CentreIn) centreInOpen_ = !centreInOpen_;
    pos_ += 2 + 2 * static_cast<std::size_t>(argc);
    return out;
}

PageDataError checkLineData(std::string_view data) {
    PageRecordReader r(data);
    while (r.next()) {}
    return r.error();
}

std::string lineDataText(std::string_view data) {
    std::string out;
    PageRecordReader r(data);
    // A malformed record ends the loop, and the text before it is still returned.
    while (auto item = r.next())
        if (item->kind == PageItem::Kind::Text) out += item->text;
    return out;
}

std::string describeLineData(std::string_view data) {
    std::string out;
    PageRecordReader r(data);
    while (auto item = r.next()) {
        if (item->kind == PageItem::Kind::Record) {
            out += '{';
            out += std::to_string(static_cast<int>(item->record.op));
            for (int i = 0; i < item->record.argc; ++i) {
                out += i ? ',' : ' ';
                out += std::to_string(item->record.args[i]);
            }
            out += '}';
            continue;
        }
        for (char c : item->text) {
            const auto u = static_cast<unsigned char>(c);
            // An opening brace or backslash in the text goes out as hex (\x7B, \x5C), so it cannot
            // pass for a record or an escape.
            if (u >= 32 && u < 127 && c != '{' && c != '\\') {
                out += c;
            } else {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", u);
                out += hex;
            }
        }
    }
    if (r.error() != PageDataError::None) {
        out += "{bad at ";
        // The reader has not moved past the bad record, so this is the offset of its ESC.
        out += std::to_string(r.offset());
        out += '}';
    }
    return out;
}

}  // namespace kz::run
