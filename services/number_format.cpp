#include "services/number_format.h"

#include <cmath>
#include <cstring>

#include "services/calendar.h"
#include "services/double_text.h"
#include "services/number_value.h"

namespace kz {

namespace {

using Text = FixedText<kNumberTextMax>;

// Scientific texts and general values are printed only inside this range;
// 0 is always inside.
bool inScientificRange(double v) {
    const double a = std::fabs(v);
    return v == 0.0 || (a < 1e100 && a > 1e-100);
}

void setFixed(Text& t, double v, int decimals) { t.setSize(printFixed(v, decimals, t.data(), Text::kCapacity + 1)); }

// The fixed text of an exact integer's magnitude: its digits, then the
// point and `decimals` zeros.
void setFixedWhole(Text& t, std::int64_t v, int decimals) {
    std::uint64_t magnitude = v < 0 ? static_cast<std::uint64_t>(-(v + 1)) + 1 : static_cast<std::uint64_t>(v);
    char digits[24];
    std::size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    t.clear();
    while (n) t.append(digits[--n]);
    if (decimals > 0) {
        t.append('.');
        t.append(static_cast<std::size_t>(decimals), '0');
    }
}

// Whether an exact integer shows digits its double does not have.
bool beyondDouble(const std::optional<std::int64_t>& exact) {
    return exact && std::fabs(static_cast<double>(*exact)) >= kLargestExactDouble;
}

void setScientific(Text& t, double v, int decimals) {
    t.setSize(printScientific(v, decimals, t.data(), Text::kCapacity + 1));
}

bool hasDigitOneToNine(const Text& t) {
    for (std::size_t i = 0; i < t.size(); ++i)
        if (t[i] >= '1' && t[i] <= '9') return true;
    return false;
}

// The general style's fixed text: as many decimals as fifteen significant
// digits allow, trailing zeros dropped, then fewer decimals when that is
// too wide. Answers whether the integer part alone is wider than the field.
bool generalText(Text& t, double v, std::uint32_t width) {
    setFixed(t, v, 15);
    std::size_t intLen = t.find('.');
    if (intLen == std::string_view::npos) intLen = t.size();
    if (t[0] == '-') --intLen;
    int decimals = 15 - static_cast<int>(intLen);
    if (decimals < 0) decimals = 0;
    for (int pass = 0; pass < 2; ++pass) {
        setFixed(t, v, decimals);
        const std::size_t sign = t[0] == '-' ? 1 : 0;
        std::size_t zeros = 0;
        while (sign + zeros < t.size() && t[sign + zeros] == '0') ++zeros;
        if (zeros && sign + zeros < t.size() && t[sign + zeros] == '.') --zeros;  // one zero before the point
        if (zeros && sign + zeros == t.size()) --zeros;                           // and "0" itself
        t.erase(sign, zeros);
        if (t.find('.') != std::string_view::npos) {
            std::size_t n = t.size();
            while (n && t[n - 1] == '0') --n;
            if (n && t[n - 1] == '.') --n;
            t.truncate(n);
        }
        if (t.view() == "-0") t.assign("0");
        if (t.size() <= width) return false;
        std::size_t intPart = t.find('.');
        if (intPart == std::string_view::npos) intPart = t.size();
        if (intPart > width) return true;
        decimals = static_cast<int>(width) - static_cast<int>(intPart) - 1;
        if (decimals < 0) decimals = 0;
    }
    return false;
}

// The negative forms of the comma and currency styles other than the two
// the currency style places around its currency text (2 and 6).
void negativeForm(Text& t, FixedText<kNumberTrailMax>& trail, int n) {
    switch (n) {
    case 0:
    case 4:
        t.insert(0, 1, '(');
        trail.append(')');
        break;
    case 3:
    case 6:
    case 7: trail.append('-'); break;
    default: t.insert(0, 1, '-'); break;
    }
}

// The digits (or asterisks) of a comma or currency value get their
// thousands characters, sign and currency text.
void finishGrouped(Text& t, FixedText<kNumberTrailMax>& trail, bool currency, bool negative, const IntlSettings& intl) {
    InsertThousands(t, intl.decimal, intl.thousands);
    const int n = intl.negCurrency;
    if (!currency) {
        if (negative) negativeForm(t, trail, n);
        return;
    }
    // Form 2 puts the sign before a leading currency text goes in front of
    // it; form 6 puts it before a trailing currency text.
    if (negative && n == 2) t.insert(0, 1, '-');
    if (negative && n == 6) trail.append('-');
    if (intl.currencyPrefix)
        t.insert(0, intl.currency);
    else
        trail.append(intl.currency);
    if (negative && n != 2 && n != 6) negativeForm(t, trail, n);
}

std::uint32_t styleOf(std::uint32_t picture) {
    const std::uint32_t s = picture & kNumStyleMask;
    switch (s) {
    case kNumScientific:
    case kNumGeneral:
    case kNumPercent:
    case kNumFixed:
    case kNumCurrency:
    case kNumComma: return s;
    default: return kNumFixed;  // style words without a form of their own show as fixed
    }
}

}  // namespace

CellAlign numberAlignment(std::uint32_t picture) {
    switch (picture & kNumAlignMask) {
    case kNumAlignCentre: return CellAlign::Centre;
    case kNumAlignLeft: return CellAlign::Left;
    default: return CellAlign::Right;
    }
}

void FormatNumberText(double value, bool null, const NumberFormat& format, const IntlSettings& intl, NumberText& out,
                      std::optional<std::int64_t> exact) {
    out.clear();
    Text& t = out.text;
    if (!null && isBlankNumber(value)) return;
    if (!std::isfinite(value)) null = true;

    // Widths and decimals come from report files: held to what a field can
    // show, so that they can neither overrun a buffer nor ask for a
    // precision printf was never given.
    const std::uint32_t width = format.width > kMaxFieldWidth ? kMaxFieldWidth : format.width;
    // A scientific text is never held to the width, so only its precision
    // is bounded.
    const std::uint32_t style = styleOf(format.picture);
    const std::uint32_t limit = style == kNumScientific ? kMaxFieldWidth : width;
    const bool decimalsExceed = format.decimals > limit;
    const std::uint32_t decimals = decimalsExceed ? limit : format.decimals;
    const bool leadingZeros = style == kNumFixed && (format.picture & kNumLeadingZeros);

    bool negative = !null && value < 0.0;
    if (style == kNumPercent && !null) value *= 100.0;

    bool tooLarge = false, overflowing = false;
    // Where the fixed text has its point, when known without a search: the
    // fixed forms print a positive value with exactly `decimals` digits
    // after the point, and no sign.
    bool pointKnown = false;
    std::size_t knownPoint = std::string_view::npos;
    if (style == kNumScientific) {
        if (!null && inScientificRange(value)) {
            setScientific(t, value, static_cast<int>(decimals));
        } else {
            null = true;
            t.append(5 + (decimals ? decimals + 1 : 0), '*');
        }
    } else if (style == kNumGeneral) {
        tooLarge = null || !inScientificRange(value);
        if (!tooLarge && beyondDouble(exact)) {
            // A whole number: its digits, with its sign, as wide as they are.
            setFixedWhole(t, *exact, 0);
            if (*exact < 0) t.insert(0, 1, '-');
            overflowing = t.size() > width;
        } else if (!tooLarge) {
            overflowing = generalText(t, value, width);
        }
    } else if (!null) {
        value = std::fabs(value);
        if (value > 1e40 || !std::isfinite(value)) {
            null = true;
        } else {
            if (style != kNumPercent && beyondDouble(exact))
                setFixedWhole(t, *exact, static_cast<int>(decimals));
            else
                setFixed(t, value, static_cast<int>(decimals));
            if (!hasDigitOneToNine(t)) negative = false;  // no sign on a value that rounds to zero
            if (decimals == width) {
                std::size_t zeros = 0;
                while (zeros < t.size() && t[zeros] == '0') ++zeros;
                t.erase(0, zeros);
            }
            pointKnown = true;
            if (decimals > 0 && t.size() > decimals) knownPoint = t.size() - decimals - 1;
        }
    }

    if (!null && !tooLarge) {
        const std::size_t point = pointKnown ? knownPoint : t.find('.');
        const std::size_t nonDigits =
            (point != std::string_view::npos ? 1 : 0) + (!pointKnown && t.find('-') != std::string_view::npos);
        if (point != std::string_view::npos) t[point] = intl.decimal;
        if (style != kNumScientific && !overflowing && t.size() > width + nonDigits) overflowing = true;
    }

    if (style != kNumScientific && (null || tooLarge || overflowing)) {
        t.clear();
        if (style == kNumGeneral && !tooLarge && width >= (negative ? 6u : 5u)) {
            const int precision = static_cast<int>(width) - 6 - (negative ? 1 : 0);
            setScientific(t, value, precision < 0 ? 0 : precision);
            const std::size_t point = t.find('.');
            if (point != std::string_view::npos) t[point] = intl.decimal;
        } else if (style == kNumGeneral || decimalsExceed) {
            t.append(width, '*');
        } else {
            t.append(width - decimals, '*');
            if (decimals) {
                t.append(intl.decimal);
                t.append(decimals, '*');
            }
        }
    }

    if (format.picture & kNumBlankWhenZero) {
        if (t.find('*') == std::string_view::npos && !hasDigitOneToNine(t)) {
            out.clear();
            return;
        }
    }

    switch (style) {
    case kNumScientific:
    case kNumGeneral: break;
    case kNumComma:
    case kNumCurrency: finishGrouped(t, out.trailing, style == kNumCurrency, negative, intl); break;
    default:  // percent, fixed, and fixed with leading zeros
        if (leadingZeros) {
            const std::size_t want = width + (t.find(intl.decimal) != std::string_view::npos ? 1 : 0);
            if (t.size() < want) t.insert(0, want - t.size(), '0');
        }
        if (negative) t.insert(0, 1, '-');
        if (style == kNumPercent) out.trailing.append('%');
        break;
    }
}

void NumberPicture(const NumberFormat& format, const IntlSettings& intl, NumberText& out) {
    out.clear();
    Text& t = out.text;
    const std::uint32_t width = format.width > kMaxFieldWidth ? kMaxFieldWidth : format.width;
    const std::uint32_t decimals = format.decimals > width ? width : format.decimals;
    const std::uint32_t style = styleOf(format.picture);
    switch (style) {
    case kNumScientific:
        t.append('x');
        if (decimals) {
            t.append(intl.decimal);
            t.append(decimals, 'x');
        }
        t.append("E+xx");
        break;
    case kNumGeneral: t.append(width, '9'); break;
    case kNumComma:
    case kNumCurrency:
        BuildDigitMask(width, static_cast<std::uint8_t>(decimals), intl.decimal, t);
        finishGrouped(t, out.trailing, style == kNumCurrency, true, intl);
        break;
    default:
        BuildDigitMask(width, static_cast<std::uint8_t>(decimals), intl.decimal, t);
        if (style == kNumPercent) {
            t.append('%');
        } else if (format.picture & kNumLeadingZeros) {
            for (std::size_t i = 0; i < t.size(); ++i)
                if (t[i] == '9') t[i] = '0';
        }
        break;
    }
}

}  // namespace kz
