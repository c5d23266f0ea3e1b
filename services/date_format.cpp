/*
 * Turns day numbers and time values into the text report fields show, and builds the pictures that
 * stand for the same fields. Dates are steered by the layout code masked out of the picture word:
 * the two regional layouts follow the user's own date pictures, the rest go through ComposeDate,
 * which only orders and separates parts its callers have prepared. Times meet in appendTime, fed
 * either by explicit flags or by the regional settings. The functions append to the caller's
 * DateText without clearing it, so a date and a time can be put one after the other, and they keep
 * nothing between calls.
 */
#include "services/date_format.h"

#include <cmath>

#include "platform/codepage/codepage.h"
#include "platform/strings/string_table.h"
#include "services/date_text.h"
#include "services/value_strings.h"

namespace kz {

namespace {

// An id the string table does not have reads as an empty text, so such a part drops out and its
// separators stay.
std::string_view text(unsigned id) { return stringTableText(id).value_or(std::string_view()); }

// The decimal digits of v ("%d"), written from the end of buf (which holds
// any int): answers where they start. Every date and time on a page goes
// through here, so without the C library's formatting.
char* decimalDigits(int v, char* end) {
    // The negation is done on the unsigned value, because negating the smallest int as a signed
    // number would overflow.
    unsigned u = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
    char* p = end;
    // The loop body runs at least once, so 0 gives the digit "0" and not an empty text.
    do {
        *--p = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (v < 0) *--p = '-';
    // No terminating zero is written; callers take the length from the distance to the end of
    // their buffer.
    return p;
}

// Small numbers as "%02d" or "%d" (or "%2d" with a blank), bounded.
void appendNumber(DateText& out, int v, int width, char pad = '0') {
    char buf[16];
    const char* start = decimalDigits(v, buf + sizeof buf);
    const auto n = static_cast<int>(buf + sizeof buf - start);
    // The width is a minimum: 5 at width 2 becomes "05", while 123 at width 2 keeps all three
    // digits.
    if (n < width) out.append(static_cast<std::size_t>(width - n), pad);
    out.append(std::string_view(start, static_cast<std::size_t>(n)));
}

// v as "%0<width>d" (width at most 4) into buf (16 bytes): the text.
std::string_view zeroPadded(int v, int width, char* buf) {
    char digits[16];
    const char* end = digits + sizeof digits;
    const char* start = decimalDigits(v, digits + sizeof digits);
    std::size_t o = 0;
    // The sign counts in the width and goes before the zeros, as printf has it.
    if (*start == '-') {
        buf[o++] = *start++;
        --width;
    }
    // With width 4, the value 5 has one digit and gets three zeros, "0005"; -5 has its sign
    // written and the width lowered to 3, so two zeros follow, "-005".
    for (auto n = static_cast<int>(end - start); n < width && o < 5; ++n) buf[o++] = '0';
    while (start < end) buf[o++] = *start++;
    // The view points into the caller's buffer, which must outlive it; two numbers needed together
    // need two buffers.
    return {buf, o};
}

// The mask 0xF00F lets through combinations that have no layout, such as 0, 2 or 0x1006. Callers
// test the masked code here first and fall back to the short date; a new layout must be added here
// and in ComposeDate.
bool isTableLayout(std::uint32_t layout) {
    switch (layout) {
    case 1:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 0x1000:
    case 0x2000:
    case 0x3000:
    case 0x4000:
    case 0x5000:
    case 0x6000:
    case 0x7000:
    case 0x8000:
    case kDateLong:
    case kDateShort: return true;
    default: return false;
    }
}

bool isNamedLayout(std::uint32_t layout) { return layout >= 6 && layout <= 10; }
// The upper bound leaves out the two regional codes 0x9000 and 0xA000. Codes 1, 4 and 5 are
// neither named nor numeric and take the abbreviated month.
bool isNumericLayout(std::uint32_t layout) { return layout >= 0x1000 && layout <= 0x8000 && (layout & 0x0FFF) == 0; }

// Expects the hour on the 24-hour clock whatever the flags say; the conversion to 12 hours happens
// here. For a null time the three numbers are not looked at.
void appendTime(bool null, int hour, int minute, int second, std::uint32_t flags, char separator, std::string_view am,
                std::string_view pm, bool blankBeforeAmPm, DateText& out) {
    const bool seconds = flags & kTimeSeconds;
    const bool clock24 = flags & kTime24Hour;
    const bool zero = flags & kTimeLeadingZero;
    if (null) {
        out.append(zero ? "**" : "*");
        out.append(separator);
        out.append("**");
        if (seconds) {
            out.append(separator);
            out.append("**");
        }
    } else {
        int h = hour;
        if (!clock24) {
            // 24:00:00 (a sum of exactly a day kept on its day) is the
            // midnight that ends the day: 12 am, as 0:00 is.
            if (h == 0 || h == 24)
                h = 12;
            else if (h > 12)
                h -= 12;
        }
        // Without the leading zero a blank fills the hour to two places: 13:05 on the 12-hour
        // clock gives " 1:05 pm".
        appendNumber(out, h, 2, zero ? '0' : ' ');
        out.append(separator);
        appendNumber(out, minute, 2);
        if (seconds) {
            out.append(separator);
            appendNumber(out, second, 2);
        }
    }
    if (!clock24) {
        if (blankBeforeAmPm) out.append(' ');
        // The choice goes by the original hour, not by h, which has already lost the half of the
        // day. A null time takes the am text.
        out.append(null || hour < 12 || hour == 24 ? am : pm);
    }
}

void appendWindowsDate(std::uint32_t layout, const DateRecord* date, const IntlSettings& intl, DateText& out) {
    const std::string& picture = layout == kDateLong ? intl.longDate : intl.shortDate;
    // Month 255 is the sign for formatDateWithPicture to write asterisks in place of the date's
    // parts.
    const int month = date ? date->month : 255, day = date ? date->day : 0, year = date ? date->year : 0;
    // Room for the longest text the picture can give (a name or a
    // four-digit year per picture character), on the stack for the
    // pictures the settings hold.
    const std::size_t room = picture.size() * 32 + 64;
    // Pictures of up to 30 characters fit here (30 * 32 + 64 = 1024); a longer one takes the
    // overload that returns a string.
    char buf[1024];
    if (room <= sizeof buf)
        out.append(std::string_view(buf, formatDateWithPicture(month, day, year, picture, buf, room)));
    else
        out.append(formatDateWithPicture(month, day, year, picture));
}

}  // namespace

void ComposeDate(std::string_view month, std::string_view day, std::string_view year, std::uint32_t layout,
                 DateText& out) {
    // Layouts with two parts pass an empty second separator and third part, which append nothing.
    auto put = [&](std::string_view a, std::string_view sep1, std::string_view b, std::string_view sep2,
                   std::string_view c) {
        out.append(a);
        out.append(sep1);
        out.append(b);
        out.append(sep2);
        out.append(c);
    };
    switch (layout) {
    case 1: put(day, "-", month, "-", year); break;
    case 4: put(day, "-", month, "", ""); break;
    case 5: put(month, "-", year, "", ""); break;
    case 6: put(month, " ", day, ", ", year); break;
    case 7: put(day, " ", month, " ", year); break;
    case 8: put(month, " ", year, "", ""); break;
    case 9: put(month, " ", day, "", ""); break;
    case 10: put(day, " ", month, "", ""); break;
    case 0x1000: put(month, "/", day, "/", year); break;
    case 0x2000: put(day, "/", month, "/", year); break;
    case 0x3000: put(day, ".", month, ".", year); break;
    case 0x4000: put(year, "-", month, "-", day); break;
    case 0x5000: put(month, "/", day, "", ""); break;
    case 0x6000: put(day, "/", month, "", ""); break;
    case 0x7000: put(day, ".", month, "", ""); break;
    case 0x8000: put(month, "-", day, "", ""); break;
    // The regional codes kDateLong and kDateShort land here too and give nothing, so callers must
    // deal with them before calling.
    default: break;
    }
}

void FormatDatePart(DayNumber day, bool null, std::uint32_t picture, const IntlSettings& intl, DateText& out) {
    std::uint32_t layout = picture & kDateLayoutMask;
    // A layout code no report can ask for shows the user's short date
    // rather than nothing.
    if (!isTableLayout(layout)) layout = kDateShort;
    const bool fourDigits = (picture & kDateFourDigitYear) != 0;
    const auto word = static_cast<std::uint32_t>(day);
    // The null test stands before the blank test below, so a null date gives asterisks whatever
    // day number comes with it. Seen as unsigned, negative day numbers from the first pattern word
    // up to -1 are caught by the one comparison.
    if (null || day == kInvalidDate || word >= kFirstPatternWord) {
        if (layout == kDateLong || layout == kDateShort)
            appendWindowsDate(layout, nullptr, intl, out);
        else
            ComposeDate("**", "**", fourDigits ? "****" : "**", layout, out);
        return;
    }
    // Must come before dateOfDay, since the blank date stands for no calendar day.
    if (day == kBlankDate) return;
    const DateRecord d = dateOfDay(day);
    if (layout == kDateLong || layout == kDateShort) {
        appendWindowsDate(layout, &d, intl, out);
        return;
    }
    // Day and month as numbers or names by the layout: "d" and "mmmm" for
    // the named layouts, "dd" and "mm" for the numeric ones, else "dd" and
    // "mmm".
    char dayText[16], monthNumber[16], yearText[16];
    // The 5th is "5" in the named layouts and "05" in the others.
    const std::string_view dayView = zeroPadded(d.day, isNamedLayout(layout) ? 1 : 2, dayText);
    std::string_view month;
    if (isNamedLayout(layout)) {
        month = text(kStrMonthNameBase + d.month);
    } else if (isNumericLayout(layout)) {
        month = zeroPadded(d.month, 2, monthNumber);
    } else {
        month = text(kStrMonthAbbrevBase + d.month);
    }
    // With two digits 2005 leaves 5, which is padded to "05"; with four digits the year 999
    // becomes "0999".
    const std::string_view yearView = zeroPadded(fourDigits ? d.year : d.year % 100, fourDigits ? 4 : 2, yearText);
    ComposeDate(month, dayView, yearView, layout, out);
}

void FormatTimeWithFlags(bool null, int hour, int minute, int second, std::uint32_t flags, DateText& out) {
    appendTime(null, hour, minute, second, flags, ':', "am", "pm", true, out);
}

void FormatTime(bool null, int hour, int minute, int second, const IntlSettings& intl, bool blankBeforeAmPm,
                DateText& out) {
    appendTime(null, hour, minute, second, intl.timePic, intl.timeSeparator, intl.am, intl.pm, blankBeforeAmPm, out);
}

void FormatTimePart(double time, bool null, std::uint32_t picture2, const IntlSettings& intl, DateText& out) {
    // Null wins over blank: a null time goes on to the asterisks even when its number is the blank
    // one.
    if (!null && isBlankNumber(time)) return;
    // Catches both infinities and NaN, including the infinity parseTime answers for a text it
    // cannot read, before splitTimeValue would have to split them.
    if (!std::isfinite(time)) null = true;
    TimeRecord t;
    if (!null) splitTimeValue(time, t);
    if (picture2 & kTimeBySettings)
        FormatTime(null, t.hour, t.minute, t.second, intl, true, out);
    else
        FormatTimeWithFlags(null, t.hour, t.minute, t.second, picture2 & kTimeFlagsMask, out);
}

void AppendPictureChar(DateText& out, char c, char blankMark) { out.append(c == ' ' ? blankMark : c); }

void BuildTimePicture(std::uint32_t flags, char blankMark, DateText& out) {
    out.append(text((flags & kTimeLeadingZero) ? kStrPicHours2 : kStrPicHours1));
    out.append(':');
    out.append(text(kStrPicMinutes));
    if (flags & kTimeSeconds) {
        out.append(':');
        out.append(text(kStrPicSeconds));
    }
    if (!(flags & kTime24Hour)) {
        AppendPictureChar(out, ' ', blankMark);
        out.append(text(kStrPicAm));
    }
}

void BuildTimePictureFromSettings(const IntlSettings& intl, char blankMark, DateText& out) {
    out.append(text((intl.timePic & kTimeLeadingZero) ? kStrPicHours2 : kStrPicHours1));
    AppendPictureChar(out, intl.timeSeparator, blankMark);
    out.append(text(kStrPicMinutes));
    if (intl.timePic & kTimeSeconds) {
        AppendPictureChar(out, intl.timeSeparator, blankMark);
        out.append(text(kStrPicSeconds));
    }
    // The 24-hour clock shows no am or pm text, so its picture has none.
    if (intl.timePic & kTime24Hour) return;
    out.append(' ');
    // Copied character by character so that a blank inside the user's am text becomes the blank
    // mark as well.
    for (char c : intl.am) AppendPictureChar(out, c, blankMark);
}

void BuildWindowsDatePicture(std::uint32_t layout, const IntlSettings& intl, char blankMark, DateText& out) {
    const std::string& picture = layout == kDateLong ? intl.longDate : intl.shortDate;
    for (char c : codepage::lower(picture)) {
        // Only the quote characters go; the text between them stays, in lower case: d 'de' MMMM
        // becomes d de mmmm.
        if (c == '"' || c == '\'') continue;
        AppendPictureChar(out, c, blankMark);
    }
}

void BuildDatePicture(std::uint32_t picture, const IntlSettings& intl, char blankMark, DateText& out) {
    std::uint32_t layout = picture & kDateLayoutMask;
    // The same fallback as in FormatDatePart, so that the picture of an odd layout code matches
    // the text shown for it.
    if (!isTableLayout(layout)) layout = kDateShort;
    if (layout == kDateLong || layout == kDateShort) {
        BuildWindowsDatePicture(layout, intl, blankMark, out);
        return;
    }
    if (isNamedLayout(layout)) {
        // The buffer may already hold text, so the alignment mark has to go where this picture
        // starts and not at position 0.
        const std::size_t start = out.size();
        ComposeDate(text(kStrPicMonthName), text(kStrPicDay2), text(kStrPicYear4), layout, out);
        if (out.size() > start) {
            const std::uint32_t align = picture & kDateAlignMask;
            // The mark replaces the picture's first character instead of being inserted, which
            // keeps the picture's length. Alignment bits other than centre and right count as
            // left.
            out[start] = align == kDateAlignRight ? '>' : align == kDateAlignCentre ? '^' : '<';
        }
        return;
    }
    const bool fourDigits = (picture & kDateFourDigitYear) != 0;
    ComposeDate(text(isNumericLayout(layout) ? kStrPicMonth2 : kStrPicMonth3), text(kStrPicDay2),
                text(fourDigits ? kStrPicYear4 : kStrPicYear2), layout, out);
}

void BuildTimePictureFor(std::uint32_t picture2, const IntlSettings& intl, char blankMark, DateText& out) {
    // The bit that decides here is the one FormatTimePart tests, so picture and text follow the
    // same source of flags.
    if (picture2 & kTimeBySettings)
        BuildTimePictureFromSettings(intl, blankMark, out);
    else
        BuildTimePicture(picture2 & kTimeFlagsMask, blankMark, out);
}

}  // namespace kz
