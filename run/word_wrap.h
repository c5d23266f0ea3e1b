#pragma once
// Flowing fields (character fields with the flowing format, and memos)
// print over as many lines as their text needs. Each call gives the next
// line: the characters that fit the field's width, broken after a space or
// a hyphen, composed into line data with their position, alignment, colour
// and font records. Widths are counted in characters, or measured through
// the output driver when the field's width is a measure.
#include <cstddef>
#include <cstdint>

#include "run/text_measure.h"
#include "run/value_formatter.h"
#include "run/wrap_text.h"

namespace kz::run {

// Wrap state bits of a field object.
inline constexpr std::uint8_t kWrapContinues = 0x01;     // the text goes on on a following line
inline constexpr std::uint8_t kWrapFinished = 0x02;      // the text has ended
inline constexpr std::uint8_t kWrapPushedDown = 0x04;    // pushed down by a wrapped field above it
inline constexpr std::uint8_t kWrapEndedAtBreak = 0x10;  // the last line ended at a line break

// The most bytes a wrapped line's data takes.
inline constexpr std::size_t kMaxWrappedLineBytes = 488;
// The most characters a line holds.
inline constexpr int kMaxWrappedChars = 254;

// A flowing field as the wrap reads it, and its state between calls.
struct WrapField {
    std::uint32_t width = 0;  // characters
    bool memo = false;
    // Picture word: bits 8-11 align the wrapped lines (2 centred, 3 right).
    std::uint32_t picture = 0;
    // The second flag word and the fixed width: with kWidthInInches or
    // kWidthInMillimetres the width is a measure and characters are measured.
    std::uint32_t widthFlags = 0;
    std::uint32_t fixedWidth = 0;
    Rgb colour;
    bool lineDrawFont = false;  // an empty line's blank is 250
    bool tableText = false;     // a byte 183 is a character, not the kept blank
    // Where the lines go, in device pixels (with the column offset of
    // records across): the left edge, the right edge of right-aligned
    // lines, and the span centred lines are centred in.
    int left = 0;
    int right = 0;
    int centreWidth = 0;
    // State between calls: the read position in the text and the wrap bits.
    std::int32_t position = 0;
    std::uint8_t state = 0;
};

// The report's settings the wrap reads.
struct WrapSettings {
    bool semicolonBreaksLine = false;  // ';' begins a new line in character fields
    unsigned char keptBlank = 183;
};

// What the band output does when a field's text has ended: the objects
// below it in its band that it overlaps are pushed down by its lines.
class WrapHost {
public:
    virtual ~WrapHost() = default;
    // Answers how many objects were pushed down (each counted once).
    virtual int textEnded(const WrapField& /*field*/) { return 0; }
};
WrapHost& noWrapHost();

class WordWrap {
public:
    explicit WordWrap(TextMeasure& measure = noTextMeasure(), WrapSettings settings = WrapSettings(),
                      WrapHost& host = noWrapHost())
        : measure_(&measure), settings_(settings), host_(&host) {}

    // WrapNextLine: composes the next line of the field's text into out
    // (at most kMaxWrappedLineBytes of capacity are used) and moves the
    // field's position and state on. `continuation` leaves out the opening
    // and closing centring records. Answers the bytes written; 0 for a
    // blank line or once the text has ended; -1 when the text cannot be
    // read. pushed gets the objects pushed down when the text ended.
    int WrapNextLine(WrapField& field, WrapTextSource& text, char* out, std::size_t capacity, bool continuation = false,
                     int* pushed = nullptr) const;

    // Whether a field's lines are measured through the driver (else
    // counted in characters).
    bool measures(const WrapField& field) const;

private:
    struct Line;
    int ComposeWrappedLine(const WrapField& field, const Line& line, char* out, std::size_t capacity,
                           bool continuation) const;

    TextMeasure* measure_;
    WrapSettings settings_;
    WrapHost* host_;
};

}  // namespace kz::run
