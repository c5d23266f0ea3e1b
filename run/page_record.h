#pragma once
// Line data: what the line composer hands to the page and the output
// driver. A line is characters and page records; a page record is the byte
// 27 (ESC), an opcode and its 16-bit little-endian arguments. A byte 27
// inside the text is written twice, so no text - a field value, a memo, a
// wrapped line, a text object - can ever read as a record. Every writer
// here doubles it and the reader refuses data that breaks the form.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace kz::run {

inline constexpr std::uint8_t kEsc = 27;

// Opcodes of page records.
enum class PageOp : std::uint8_t {
    Position = 1,      // x: the following text starts at x
    Font = 3,          // font number, style bits, point size
    CentreIn = 4,      // width when it opens a span, nothing when it closes it
    RightAligned = 5,  // the following text is right-aligned up to RightEnd
    Centred = 6,       // the following text is centred up to CentreEnd
    CentreEnd = 7,     // x, 0: the centre of the span
    RightEnd = 8,      // x: the right edge of the right-aligned text
    Lower = 10,        // dy: lowers the following text
    Colour = 12,       // red, green, blue
};

// The number of arguments an opcode carries; -1 for a byte that is no
// opcode. CentreIn has one when it opens its span and none when it closes it.
int pageOpArity(std::uint8_t opcode, bool closesCentreIn = false);

// One decoded page record.
struct PageRecord {
    PageOp op = PageOp::Position;
    int argc = 0;
    std::int16_t args[3] = {0, 0, 0};
};

// Appends page records and text to a byte buffer of fixed capacity. A write
// that does not fit whole writes nothing and marks the writer overflowed;
// arguments outside 16 bits are held to its range. Each record is written
// with all of its opcode's arguments, so that its length follows from the
// opcode alone.
class LineWriter {
public:
    LineWriter(char* buffer, std::size_t capacity, std::size_t used = 0)
        : buf_(buffer), cap_(capacity), size_(used < capacity ? used : capacity) {}

    bool position(int x) { return record(PageOp::Position, 1, x); }
    bool font(int fontNumber, int style, int pointSize) {
        return record(PageOp::Font, 3, fontNumber, style, pointSize);
    }
    bool centreIn(int width) { return record(PageOp::CentreIn, 1, width); }
    bool centreInEnd() { return record(PageOp::CentreIn, 0); }
    bool rightAligned() { return record(PageOp::RightAligned, 0); }
    bool centred() { return record(PageOp::Centred, 0); }
    bool centreEnd(int x) { return record(PageOp::CentreEnd, 2, x, 0); }
    bool rightEnd(int x) { return record(PageOp::RightEnd, 1, x); }
    bool lower(int dy) { return record(PageOp::Lower, 1, dy); }
    bool colour(int red, int green, int blue) { return record(PageOp::Colour, 3, red, green, blue); }
    // Text: every byte 27 goes in twice. All or nothing.
    bool text(std::string_view bytes) {
        // Room for every byte doubled: one pass, no count first.
        if (cap_ - size_ < 2 * bytes.size()) return escapedText(bytes);
        char* p = buf_ + size_;
        for (char c : bytes) {
            *p++ = c;
            if (static_cast<unsigned char>(c) == kEsc) *p++ = c;
        }
        size_ = static_cast<std::size_t>(p - buf_);
        return true;
    }
    // One text character (27 doubled).
    bool character(unsigned char c);
    // Records another writer made, as they stand. All or nothing.
    bool records(std::string_view encoded) {
        if (cap_ - size_ < encoded.size()) {
            overflowed_ = true;
            return false;
        }
        std::memcpy(buf_ + size_, encoded.data(), encoded.size());
        size_ += encoded.size();
        return true;
    }

    std::size_t size() const { return size_; }
    std::size_t capacity() const { return cap_; }
    bool overflowed() const { return overflowed_; }
    const char* data() const { return buf_; }

private:
    // Inline: a cell writes three or four records, and with the opcode's
    // argument count known at the call the writes fold to a few stores.
    bool record(PageOp op, int argc, int a = 0, int b = 0, int c = 0) {
        const std::size_t need = 2 + 2 * static_cast<std::size_t>(argc);
        if (cap_ - size_ < need) {
            overflowed_ = true;
            return false;
        }
        char* p = buf_ + size_;
        p[0] = static_cast<char>(kEsc);
        p[1] = static_cast<char>(op);
        if (argc > 0) put16(p + 2, a);
        if (argc > 1) put16(p + 4, b);
        if (argc > 2) put16(p + 6, c);
        size_ += need;
        return true;
    }
    // A 16-bit little-endian argument, held to its range.
    static void put16(char* p, int v) {
        const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(v < -32768  ? -32768
                                                                            : v > 32767 ? 32767
                                                                                        : v));
        p[0] = static_cast<char>(u & 0xFF);
        p[1] = static_cast<char>(u >> 8);
    }
    bool escapedText(std::string_view bytes);
    char* buf_;
    std::size_t cap_;
    std::size_t size_;
    bool overflowed_ = false;
};

// What is wrong with line data that does not read.
enum class PageDataError {
    None,
    UnknownOpcode,  // ESC followed by a byte that is no opcode
    Truncated,      // ESC at the end, or a record cut short
};

// One item of line data: a run of text (an escaped 27 reads as a run of
// its own holding one byte 27), or a record.
struct PageItem {
    enum class Kind { Text, Record } kind = Kind::Text;
    std::string_view text;
    PageRecord record;
    std::size_t offset = 0;  // where the item starts in the data
};

// Reads line data item by item.
class PageRecordReader {
public:
    explicit PageRecordReader(std::string_view data) : data_(data) {}
    // The next item; nothing at the end or at the first malformed record
    // (error() tells which).
    std::optional<PageItem> next();
    PageDataError error() const { return error_; }
    std::size_t offset() const { return pos_; }

private:
    std::string_view data_;
    std::size_t pos_ = 0;
    bool centreInOpen_ = false;
    PageDataError error_ = PageDataError::None;
};

// Whether the data reads to its end.
PageDataError checkLineData(std::string_view data);
// The text of line data with its records taken out and 27 undoubled.
std::string lineDataText(std::string_view data);
// A readable form for logs and tests: records as {op a,b,c}, text as it
// stands with bytes outside 32..126 as \xNN; a malformed tail as {bad ...}.
std::string describeLineData(std::string_view data);

}  // namespace kz::run
