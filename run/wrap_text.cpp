/*
 * Hands the wrapping code one character at a time by position, with its font, style and size, from
 * plain text, text with format runs, or a memo cached in two chunks. In all three a NUL ends the
 * text just as its last character does. A false result may leave `out` partly written, so test the
 * result before using it.
 */
#include "run/wrap_text.h"

#include <algorithm>

namespace kz::run {

bool PlainWrapText::charAt(std::int32_t position, WrapChar& out) {
    if (position < 0 || static_cast<std::size_t>(position) >= text_.size()) return false;
    out.c = static_cast<unsigned char>(text_[static_cast<std::size_t>(position)]);
    if (out.c == 0) return false;
    out.style = style_;
    out.font = font_;
    out.size = size_;
    return true;
}

bool FormattedWrapText::charAt(std::int32_t position, WrapChar& out) {
    if (position < 0 || static_cast<std::size_t>(position) >= text_.size()) return false;
    out.c = static_cast<unsigned char>(text_[static_cast<std::size_t>(position)]);
    if (out.c == 0) return false;
    out.font = font_;
    out.style = style_;
    out.size = size_;
    // The last run that starts at or before the position.
    const auto after = std::upper_bound(runs_.begin(), runs_.end(), position,
                                        [](std::int32_t p, const TextFormatRun& r) { return p < r.start; });
    if (after == runs_.begin()) return true;
    // With runs starting at 0, 5 and 9, position 7 finds the run at 9 as `after`, so the run at 5
    // applies.
    const TextFormatRun& r = *(after - 1);
    if (r.font >= 0) out.font = r.font;
    if (r.style >= 0) out.style = static_cast<std::uint32_t>(r.style);
    if (r.size > 0) out.size = r.size;
    return true;
}

// Its chunks have length 0, so a memo read through it is empty, not failed.
MemoChunkReader& noMemoChunkReader() {
    static MemoChunkReader none;
    return none;
}

bool MemoWrapText::charAt(std::int32_t position, WrapChar& out) {
    if (failed_ || position < 0) return false;
    // Position 300 lies in the chunk starting at 254, at index 46.
    const std::int64_t start = position - position % kMemoChunkLength;
    Slot* slot = nullptr;
    for (Slot& s : slots_)
        if (s.start == start) slot = &s;
    if (!slot) {
        slot = &slots_[next_];
        // The slots are refilled in turn, so stepping back over a chunk boundary finds the earlier
        // chunk still held.
        next_ ^= 1;
        slot->start = start;
        slot->chunk.length = 0;
        slot->chunk.styled = false;
        const int n = reader_.readChunk(start, slot->chunk);
        if (n < 0) {
            // Failure is final: later calls return false without reading again.
            failed_ = true;
            slot->start = -1;
            return false;
        }
        slot->chunk.length = n > kMemoChunkLength ? kMemoChunkLength : n;
    }
    const int i = static_cast<int>(position - start);
    if (i >= slot->chunk.length) return false;
    const unsigned char c = static_cast<unsigned char>(slot->chunk.text[i]);
    if (c == 0) return false;
    if (slot->chunk.styled) {
        out = slot->chunk.format[i];
    } else {
        out.style = style_;
        out.font = font_;
        out.size = size_;
    }
    // Set last, because copying a format entry overwrites `c` too.
    out.c = c;
    return true;
}

}  // namespace kz::run
