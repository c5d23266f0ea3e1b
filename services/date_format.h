#pragma once
// Dates, times and date-times as report fields show them: the eighteen date
// layouts of the picture word, times by explicit flags or by the regional
// settings, unknown and blank values, and the pictures that stand for such
// fields in the layout. Plain functions; texts are Windows-1252 bytes in
// fixed buffers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "services/calendar.h"
#include "services/fixed_text.h"
#include "services/intl_settings.h"

namespace kz {

// Date picture word (dates and date-times).
inline constexpr std::uint32_t kDateLayoutMask = 0xF00F;
inline constexpr std::uint32_t kDateFourDigitYear = 0x00F0;  // any of these bits
inline constexpr std::uint32_t kDateLong = 0x9000;           // the regional long date picture
inline constexpr std::uint32_t kDateShort = 0xA000;          // the regional short date picture
// Alignment of dates, date-times and times: 0x200 centre, 0x300 right.
inline constexpr std::uint32_t kDateAlignMask = 0x0F00;
inline constexpr std::uint32_t kDateAlignCentre = 0x0200;
inline constexpr std::uint32_t kDateAlignRight = 0x0300;

// Second picture word (times and date-times). The low bits are the time
// flags of intl_settings.h: kTimeSeconds, kTime24Hour, kTimeLeadingZero.
inline constexpr std::uint32_t kShowDatePart = 0x0010;
inline constexpr std::uint32_t kShowTimePart = 0x0020;
inline constexpr std::uint32_t kTimeBySettings = 0x8000;
inline constexpr std::uint32_t kTimeFlagsMask = 0x0007;

// Day numbers at and above this (as unsigned), up to the blank date's
// neighbours, are date patterns and show as unknown dates.
inline constexpr std::uint32_t kFirstPatternWord = 0x800001FE;

// A date, time or date-time text (as long as a character field can be).
inline constexpr std::size_t kDateTextMax = 254;
using DateText = FixedText<kDateTextMax>;

// ComposeDate: appends month, day and year texts in the order and with the
// separators of a date layout code (05-Jan-1999, January 5, 1999,
// 01/05/1999 ...); a code outside the eighteen appends nothing.
void ComposeDate(std::string_view month, std::string_view day, std::string_view year, std::uint32_t layout,
                 DateText& out);

// FormatDatePart: appends the date text of a day number by the date picture
// word: the blank date gives nothing; a null date, kInvalidDate and date
// patterns give asterisks in the layout's shape. Layouts outside the
// eighteen show as the short date picture.
void FormatDatePart(DayNumber day, bool null, std::uint32_t picture, const IntlSettings& intl, DateText& out);

// FormatTimeWithFlags: appends "h:mm[:ss][ am|pm]" by the flags
// (kTimeSeconds, kTime24Hour, kTimeLeadingZero); a null time shows "**"
// (or "*" without the leading zero) for the hour and "**" for the rest.
void FormatTimeWithFlags(bool null, int hour, int minute, int second, std::uint32_t flags, DateText& out);

// FormatTime: the same by the regional time settings: their flags, their
// separator and their am and pm texts (preceded by a blank when asked).
void FormatTime(bool null, int hour, int minute, int second, const IntlSettings& intl, bool blankBeforeAmPm,
                DateText& out);

// FormatTimePart: appends the text of a time value (microseconds since
// midnight) by the second picture word: with kTimeBySettings the regional
// form, else the word's flags. +infinity and NaN count as null; the blank
// number gives nothing.
void FormatTimePart(double time, bool null, std::uint32_t picture2, const IntlSettings& intl, DateText& out);

// AppendPictureChar: appends a picture character; a blank goes in as the
// blank mark of the field's font.
void AppendPictureChar(DateText& out, char c, char blankMark);

// BuildTimePicture: "hh:mm:ss am" and the like by explicit flags.
void BuildTimePicture(std::uint32_t flags, char blankMark, DateText& out);
// BuildTimePictureFromSettings: the same by the regional time settings;
// with the 24-hour clock it ends after the minutes or seconds.
void BuildTimePictureFromSettings(const IntlSettings& intl, char blankMark, DateText& out);
// BuildWindowsDatePicture: the regional long (kDateLong) or short date
// picture in lower case, without its quote characters.
void BuildWindowsDatePicture(std::uint32_t layout, const IntlSettings& intl, char blankMark, DateText& out);
// The picture of a date field ("mm/dd/yy", "mmmmmmmmm dd, yyyy" with its
// alignment mark first, or the regional picture).
void BuildDatePicture(std::uint32_t picture, const IntlSettings& intl, char blankMark, DateText& out);
// The picture of a time by the second picture word.
void BuildTimePictureFor(std::uint32_t picture2, const IntlSettings& intl, char blankMark, DateText& out);

}  // namespace kz
