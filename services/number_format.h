#pragma once
// Numbers as report fields show them: the seven styles of the picture word
// (scientific, general, percent, fixed with or without leading zeros,
// currency, comma) with their negative forms, overflow asterisks, blank when
// zero, and the pictures that stand for such fields in the layout. Plain
// functions of the value, the field's format words and the regional
// settings; texts are Windows-1252 bytes built in fixed buffers, never
// through the process locale.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "services/fixed_text.h"
#include "services/intl_settings.h"

namespace kz {

// Numeric picture word.
inline constexpr std::uint32_t kNumStyleMask = 0x000F;
inline constexpr std::uint32_t kNumScientific = 1;         // "Exponential"
inline constexpr std::uint32_t kNumGeneral = 2;            // "General"
inline constexpr std::uint32_t kNumPercent = 4;            // "Percent"
inline constexpr std::uint32_t kNumFixed = 5;              // "Fixed"
inline constexpr std::uint32_t kNumCurrency = 6;           // "Currency"
inline constexpr std::uint32_t kNumComma = 7;              // "Comma"
inline constexpr std::uint32_t kNumLeadingZeros = 0x0100;  // fixed style only
inline constexpr std::uint32_t kNumBlankWhenZero = 0x0200;
inline constexpr std::uint32_t kNumAlignMask = 0xF000;
inline constexpr std::uint32_t kNumAlignLeft = 0x1000;
inline constexpr std::uint32_t kNumAlignCentre = 0x2000;

// The widest field: widths and decimals read from report files are held
// to it.
inline constexpr std::uint32_t kMaxFieldWidth = 254;

// Room for a number's text: 254 digit positions with thousands
// characters, or a general value's fixed text on its way to its width.
inline constexpr std::size_t kNumberTextMax = 520;
// Room for the decorations after the text: a currency text (at most 16
// characters with its blank), ")" or "-", "%".
inline constexpr std::size_t kNumberTrailMax = 24;

// Alignment of a value in its cell.
enum class CellAlign { Left, Right, Centre };

struct NumberFormat {
    std::uint32_t picture = kNumFixed;
    std::uint32_t width = 10;  // digit positions (integer digits and decimals)
    std::uint8_t decimals = 0;
};

// A formatted number: the text the cell shows, with the decorations that
// stand in front of the digits ('-', '(', a leading currency text), and
// the decorations that follow it (")", "-", "%", a trailing currency text)
// kept apart, so that a page cell can put them after a right-aligned run.
struct NumberText {
    FixedText<kNumberTextMax> text;
    FixedText<kNumberTrailMax> trailing;
    void clear() {
        text.clear();
        trailing.clear();
    }
    bool empty() const { return text.empty() && trailing.empty(); }
};

// The alignment the picture word gives a number: centre, left, else right.
CellAlign numberAlignment(std::uint32_t picture);

// FormatNumberText: the text of a number field's value. `null` is the
// value's null state; +infinity and NaN count as null too. The blank number
// gives an empty text, and so does a value that rounds to zero in a field
// that is blank when zero. Null and overflowing values show asterisks.
// `exact` is the value's exact integer where it has one (an integer column
// beyond 2^53): the fixed, comma, currency and general styles show its
// digits, which the double has lost.
void FormatNumberText(double value, bool null, const NumberFormat& format, const IntlSettings& intl, NumberText& out,
                      std::optional<std::int64_t> exact = std::nullopt);

// NumberPicture: the placeholder of a number field (9999.99, xE+xx,
// ($9,999.99)...), with the decorations after it kept apart as above
// (the percent sign always stays in the text).
void NumberPicture(const NumberFormat& format, const IntlSettings& intl, NumberText& out);

// InsertThousands: inserts the thousands character every three positions
// left of the decimal character (or the end): 1234567.89 gives
// 1,234,567.89, and an asterisk text is grouped the same way.
template <std::size_t N>
void InsertThousands(FixedText<N>& text, char decimal, char thousands) {
    if (thousands == '\0') return;
    std::size_t p = text.find(decimal);
    if (p == std::string_view::npos) p = text.size();
    for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(p) - 3; i >= 1; i -= 3)
        text.insert(static_cast<std::size_t>(i), 1, thousands);
}

// BuildDigitMask: width - decimals '9' characters, then, with decimals, the
// decimal character and that many '9' characters (9999.99).
template <std::size_t N>
void BuildDigitMask(std::uint32_t width, std::uint8_t decimals, char decimal, FixedText<N>& out) {
    if (width > kMaxFieldWidth) width = kMaxFieldWidth;
    const std::uint32_t d = decimals > width ? width : decimals;
    out.append(width - d, '9');
    if (d) {
        out.append(decimal);
        out.append(d, '9');
    }
}

}  // namespace kz
