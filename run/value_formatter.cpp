/*
 * Turns a field's raw value bytes into text and, for page cells, into encoded line data.
 * FormatFieldValue picks a branch by type flag; the number and date services or formatCharacter
 * build the text, and finishCell aligns and encodes it or copies it plain. BuildFieldPicture takes
 * the same branches without a value and may change the field's width and picture2.
 * MaxDateTextLength runs sample dates through FormatFieldValue. Cells share a cache of the last
 * font records, which const calls rewrite.
 */
#include "run/value_formatter.h"

#include <cstring>

#include "document/measure.h"
#include "model/field_entry.h"
#include "services/calendar.h"
#include "services/number_value.h"
#include "services/text_helpers.h"
#include "run/page_record.h"

namespace kz::run {

namespace {

// Memo is not in the mask, so a memo takes the character branch. The branches compare for
// equality, so two of these flags together also end up there.
constexpr std::uint32_t kTypeBranchMask = kFfNumeric | kFfLogical | kFfDate | kFfDateTime | kFfTime;

// Character picture word.
constexpr std::uint32_t kTextAlignMask = 0x00F0;
constexpr std::uint32_t kTextAlignLeft = 0x10;
constexpr std::uint32_t kTextAlignCentre = 0x20;
constexpr std::uint32_t kTextAlignRight = 0x30;
constexpr std::uint32_t kTextWrapped = 0x40;
constexpr std::uint32_t kTextWrapMarkMask = 0x0F00;

CellAlign dateAlignment(std::uint32_t picture) {
    switch (picture & kDateAlignMask) {
    case kDateAlignCentre: return CellAlign::Centre;
    case kDateAlignRight: return CellAlign::Right;
    default: return CellAlign::Left;
    }
}

CellAlign textAlignment(std::uint32_t picture) {
    switch (picture & kTextAlignMask) {
    case kTextAlignCentre: return CellAlign::Centre;
    case kTextAlignRight: return CellAlign::Right;
    default: return CellAlign::Left;
    }
}

template <typename T>
T readAt(const std::uint8_t* bytes, std::size_t offset) {
    T v;
    std::memcpy(&v, bytes + offset, sizeof v);
    return v;
}

std::size_t boundedLength(const std::uint8_t* bytes, std::size_t max) {
    const void* end = std::memchr(bytes, 0, max);
    return end ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - bytes) : max;
}

}  // namespace

// The text being built, before it becomes a cell.
struct ValueFormatter::Text {
    FixedText<kMaxTextLength + kNumberTextMax> text;
};

// An empty text leaves the cell empty, without position or font records. In the two plain text
// forms the column and the alignment play no part.
int ValueFormatter::finishCell(const FieldFormat& field, std::string_view text, CellAlign align, ValueCell& out,
                               int column, ValueForm form) const {
    out.clear();
    if (text.empty()) return 0;
    if (form != ValueForm::Cell) {
        out.append(text);
        return static_cast<int>(out.size());
    }
    LineWriter w(out.data(), ValueCell::kCapacity);
    if (column >= 0) {
        switch (align) {
        case CellAlign::Left: w.position(column); break;
        case CellAlign::Right: w.rightAligned(); break;
        case CellAlign::Centre: w.centred(); break;
        }
    }
    // The field's font as the driver can show it.
    std::uint32_t style = field.style;
    if (measure_->hasStyleAdjust()) measure_->adjustStyle(field.fontIndex, style);
    w.records(cellFontRecords(field, style));
    w.text(text);
    out.setSize(w.size());
    return static_cast<int>(out.size());
}

// The view points into the cache and holds only until a call with another font, style, size or
// colour.
std::string_view ValueFormatter::cellFontRecords(const FieldFormat& field, std::uint32_t style) const {
    FontRecords& r = fontRecords_;
    // An empty cache has size 0, so the first call has to encode.
    const bool same = r.size > 0 && r.font == field.fontIndex && r.style == style && r.pointSize == field.pointSize &&
                      r.colour.red == field.colour.red && r.colour.green == field.colour.green &&
                      r.colour.blue == field.colour.blue;
    if (!same) {
        LineWriter w(r.bytes, sizeof r.bytes);
        w.font(field.fontIndex, static_cast<int>(style), field.pointSize);
        w.colour(field.colour.red, field.colour.green, field.colour.blue);
        r.size = w.size();
        r.font = field.fontIndex, r.style = style, r.pointSize = field.pointSize, r.colour = field.colour;
    }
    return {r.bytes, r.size};
}

// The result is left in t; the returned 0 carries nothing, and FormatFieldValue reads the text
// instead.
int ValueFormatter::formatCharacter(const FieldFormat& field, const FieldValue& value, Text& t, ValueForm form) const {
    const bool logical = (field.typeFlags & kFfLogical) != 0;
    const bool memo = (field.typeFlags & kFfMemo) != 0;
    const bool measured = (field.widthFlags & (kWidthInInches | kWidthInMillimetres)) != 0;
    // Held text is limited by the width in characters. A measured field escapes this in the Cell
    // and Text forms and is cut below by the driver's widths instead, if the driver can measure.
    const bool held = form == ValueForm::TextToWidth || !measured;

    const std::uint8_t* src = nullptr;
    std::size_t srcLen = 0;
    if (logical) {
        // A logical without bytes takes the false text, which for a held null sets only the number
        // of stars: one for "F".
        const std::string& s = value.bytes && value.bytes[0] ? settings_.trueText : settings_.falseText;
        src = reinterpret_cast<const std::uint8_t*>(s.data());
        srcLen = s.size();
    } else if (value.bytes) {
        // A memo shows at most its first 254 characters.
        std::size_t max = field.valueSize ? field.valueSize : kMaxTextLength + 1;
        if (memo && max > kMaxTextLength) max = kMaxTextLength;
        src = value.bytes;
        srcLen = boundedLength(value.bytes, max);
    }

    std::size_t m;
    if (held) {
        // The last byte of valueSize is not counted: size 11 allows 10 characters, and a width of
        // 8 lowers that to 8. A null without bytes gets its star count from here too, none if
        // valueSize is 0.
        m = logical ? srcLen : (field.valueSize ? field.valueSize - 1 : srcLen);
        if (m > field.width) m = field.width;
    } else {
        m = srcLen;
    }
    if (m > kMaxTextLength) m = kMaxTextLength;

    if (value.null) {
        // A null that is not held starts as 254 stars, which the measuring below cuts to the
        // object's width.
        t.text.append(held ? m : kMaxTextLength, '*');
    } else {
        if (m > srcLen) m = srcLen;
        const unsigned char keptBlank = settings_.keptBlank;
        for (std::size_t i = 0; i < m; ++i) {
            unsigned char c = src[i];
            // The test against m keeps the look-ahead inside the counted text. "A", CR, LF, "B"
            // gives "A B"; a CR left last by the limit becomes a blank and is trimmed.
            if (c == '\r' && i + 1 < m && src[i + 1] == '\n') continue;  // a line end is one blank
            if (c == '\n' || c == '\r') c = ' ';
            // The kept blank of texts the report made is a blank; in a
            // table's text it is a character of its own.
            if (c == keptBlank && !field.tableText) c = ' ';
            t.text.append(static_cast<char>(c));
        }
        // Text of blanks alone becomes empty here, so finishCell answers 0 and writes no records
        // for it.
        std::size_t n = t.text.size();
        while (n && t.text[n - 1] == ' ') --n;
        t.text.truncate(n);
    }

    // A measured object keeps what fits its width in the driver's measure.
    if (measured && form != ValueForm::TextToWidth && measure_->measuresText()) {
        const std::uint32_t hundredths =
            (field.widthFlags & kWidthInInches)
                ? field.fixedWidth
                : doc::convertHorzMeasure(static_cast<std::uint16_t>(field.fixedWidth & 0xFFFF), 1, 2, 10, false);
        const long long available = measure_->widthToUnits(static_cast<int>(hundredths));
        std::uint32_t style = field.style;
        // The widths are taken with the adjusted style, the one finishCell puts in the cell's font
        // record, so the cut matches that font.
        measure_->adjustStyle(field.fontIndex, style);
        long long sum = 0;
        for (std::size_t i = 0; i < t.text.size(); ++i) {
            sum += measure_->charWidth(static_cast<unsigned char>(t.text[i]), field.fontIndex, static_cast<int>(style),
                                       field.pointSize);
            // A character that ends exactly at the limit stays. With 100 available and characters
            // 40 wide the sums run 40, 80, 120, so two are kept.
            if (sum > available) {
                t.text.truncate(i);
                break;
            }
        }
    }
    return 0;
}

int ValueFormatter::FormatFieldValue(const FieldFormat& field, const FieldValue& value, ValueCell& out, int column,
                                     ValueForm form, ValueSuffix* suffix) const {
    if (suffix) suffix->clear();
    // A missing buffer counts as null. A null value may still have bytes, and the branches below
    // then read them.
    const FieldValue v{value.bytes, value.null || value.bytes == nullptr};
    const std::uint32_t type = field.typeFlags & kTypeBranchMask;

    if (type == kFfNumeric) {
        NumberText number;
        const double d = v.bytes ? readAt<double>(v.bytes, 0) : 0.0;
        FormatNumberText(d, v.null, NumberFormat{field.picture, field.width, field.decimals}, settings_.intl, number,
                         exactIntegerOf(v.bytes, field.valueSize));
        int n = finishCell(field, number.text.view(), numberAlignment(field.picture), out, column, form);
        // An empty number text drops its trailing decorations too, and the suffix buffer stays
        // cleared.
        if (n == 0 || number.trailing.empty()) return n;
        if (form == ValueForm::Cell && suffix) {
            suffix->assign(number.trailing.view());
            return n;
        }
        if (form == ValueForm::Cell) {
            // Writing goes on behind the bytes finishCell left, again through LineWriter, so the
            // decorations are encoded like the number's text.
            LineWriter w(out.data(), ValueCell::kCapacity, out.size());
            w.text(number.trailing.view());
            out.setSize(w.size());
        } else {
            out.append(number.trailing.view());
        }
        return static_cast<int>(out.size());
    }

    if (type == kFfDate || type == kFfDateTime || type == kFfTime) {
        DateText t;
        // The buffer holds a 32-bit day at 0 and an unaligned double at 4. Both are read for all
        // three types, so even a plain date needs 12 readable bytes.
        const std::int32_t day = v.bytes ? readAt<std::int32_t>(v.bytes, 0) : 0;
        const double time = v.bytes ? readAt<double>(v.bytes, 4) : 0.0;
        if (type == kFfTime) {
            FormatTimePart(time, v.null, field.picture2, settings_.intl, t);
        } else {
            bool showDate = true, showTime = false;
            if (type == kFfDateTime) {
                const std::uint32_t parts = field.picture2 & (kShowDatePart | kShowTimePart);
                // A part is hidden only when the other one alone is flagged; with both flags or
                // neither, both parts show.
                showDate = parts != kShowTimePart;
                showTime = parts != kShowDatePart;
            }
            if (showDate) FormatDatePart(day, v.null, field.picture, settings_.intl, t);
            if (showTime) {
                DateText tt;
                FormatTimePart(time, v.null, field.picture2, settings_.intl, tt);
                if (!t.empty() && !tt.empty()) t.append(' ');
                t.append(tt.view());
            }
        }
        return finishCell(field, t.view(), dateAlignment(field.picture), out, column, form);
    }

    Text t;
    formatCharacter(field, v, t, form);
    return finishCell(field, t.text.view(), textAlignment(field.picture), out, column, form);
}

int ValueFormatter::BuildFieldPicture(FieldFormat& field, FieldPicture& out, ValueSuffix* suffix) const {
    out.clear();
    if (suffix) suffix->clear();
    const std::uint32_t type = field.typeFlags & kTypeBranchMask;
    const char blank = static_cast<char>(GetBlankChar(field.lineDrawFont, settings_.keptBlank));

    if (type == kFfNumeric) {
        NumberText number;
        NumberPicture(NumberFormat{field.picture, field.width, field.decimals}, settings_.intl, number);
        out.append(number.text.view());
        if (suffix)
            suffix->assign(number.trailing.view());
        else
            out.append(number.trailing.view());
        return static_cast<int>(out.size());
    }
    if (type == kFfDate || type == kFfDateTime || type == kFfTime) {
        DateText t;
        if (type == kFfDate) {
            BuildDatePicture(field.picture, settings_.intl, blank, t);
        } else if (type == kFfTime) {
            BuildTimePictureFor(field.picture2, settings_.intl, blank, t);
            field.width = static_cast<std::uint32_t>(t.size());
        } else {
            // Writes into the field what FormatFieldValue assumes when neither flag is set; the
            // change stays with the caller.
            if (!(field.picture2 & (kShowDatePart | kShowTimePart))) field.picture2 |= kShowDatePart | kShowTimePart;
            const bool showDate = field.picture2 & kShowDatePart;
            if (showDate) BuildDatePicture(field.picture, settings_.intl, blank, t);
            if (field.picture2 & kShowTimePart) {
                if (showDate) t.append(blank);
                BuildTimePictureFor(field.picture2, settings_.intl, blank, t);
                field.width = static_cast<std::uint32_t>(t.size());
            }
        }
        out.append(t.view());
        return static_cast<int>(out.size());
    }

    // Only the picture is limited to 254; field.width keeps its value. A left-aligned text of
    // width 5 gives "<xxxx".
    const std::uint32_t width = field.width > kMaxTextLength ? kMaxTextLength : field.width;
    const char fill = (field.typeFlags & kFfLogical) ? '?' : (field.typeFlags & kFfMemo) ? 'm' : 'x';
    out.append(width, fill);
    char wrapMark = '=';
    switch (field.picture & kTextWrapMarkMask) {
    case 0x100: wrapMark = static_cast<char>(guillemetChar(field.lineDrawFont, true)); break;
    case 0x300: wrapMark = static_cast<char>(guillemetChar(field.lineDrawFont, false)); break;
    default: break;
    }
    const std::uint32_t align = field.picture & kTextAlignMask;
    if (width > 1) {
        // The wrap mark serves for every alignment value other than left, centre and right, so
        // zero gets it too.
        out[0] = align == kTextAlignLeft     ? '<'
                 : align == kTextAlignCentre ? '^'
                 : align == kTextAlignRight  ? '>'
                                             : wrapMark;
    } else if (width == 1 && align == kTextWrapped) {
        // A single character shows either its type letter or a mark, and only wrapped text gives
        // up the letter.
        out[0] = wrapMark;
    }
    return static_cast<int>(out.size());
}

// Seven days of one week find the offset with the longest text, and that offset is then tried in
// the other eleven months. With one evening sample this makes 19 calls, not every combination of
// weekday and month.
int ValueFormatter::MaxDateTextLength(const FieldFormat& field) const {
    // Every sample counts as a value, whatever the field holds.
    constexpr double kMorning = (11 * 3600 + 11 * 60 + 11) * kMicrosPerSecond;
    constexpr double kEvening = (23 * 3600 + 11 * 60 + 11) * kMicrosPerSecond;
    std::uint8_t buffer[12];
    ValueCell cell;
    auto length = [&](DayNumber day, double time) {
        std::memcpy(buffer, &day, 4);
        std::memcpy(buffer + 4, &time, 8);
        return FormatFieldValue(field, FieldValue{buffer, false}, cell, -1, ValueForm::TextToWidth);
    };
    // A week of every month of 1996, each starting on a Thursday, so that
    // every weekday and month name is met.
    auto weekStart = [](int month) { return 144599 + 28 * (month - 1) + (month >= 8 ? 14 : 0); };
    int best = 0, bestOffset = 1;
    auto tryDay = [&](int offset, DayNumber day, double time) {
        const int n = length(day, time);
        if (n > best) {
            best = n;
            bestOffset = offset;
        }
    };
    tryDay(1, weekStart(1) + 1, kMorning);
    tryDay(1, weekStart(1) + 1, kEvening);
    for (int j = 2; j <= 7; ++j) tryDay(j, weekStart(1) + j, kMorning);
    // The month starts lie multiples of 7 days apart, so the offset found means the same weekday
    // in each. It is passed back as itself and cannot change in this loop.
    for (int month = 2; month <= 12; ++month) tryDay(bestOffset, weekStart(month) + bestOffset, kMorning);
    return best;
}

}  // namespace kz::run
