/*
 * Orders two stored values of one field type, given as raw bytes, and answers with a sign.
 * CompareValues picks the branch from the type bits: numbers go to CompareNumbers, texts to
 * CompareTexts, and a second date that is a pattern to CompareDatePattern, with the time deciding
 * after the day for date-times. CompareWithQueryValue first brings a query constant into the same
 * byte layout and then takes that path. The rules argument carries the tolerances and text
 * settings down.
 */
#include "model/value_compare.h"

#include <cfenv>
#include <cmath>
#include <cstring>
#include <string>

#include "model/field_entry.h"
#include "model/query_code.h"
#include "services/collation.h"
#include "services/space_dot.h"

namespace kz {

namespace {

// Values may sit at unaligned addresses (the time of a date-time is at offset 4), so the bytes are
// copied out instead of read through a cast pointer.
template <typename T>
T load(const void* p, std::size_t offset = 0) {
    T v;
    std::memcpy(&v, static_cast<const std::uint8_t*>(p) + offset, sizeof v);
    return v;
}

int sign(std::int64_t d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

// The text as it compares: space dots become blanks and trailing blanks go.
// Texts that need neither are used in place; others are copied into `work`
// (as long as they are: no fixed buffer to overrun).
const char* comparable(const char* text, unsigned char spaceDot, std::string& work) {
    const std::size_t n = std::strlen(text);
    const std::size_t keep = spacedot::trimmedLength(std::string_view(text, n), spaceDot);
    // The answer points into `text` or into `work`, so it holds only while both stay unchanged.
    if (keep == n && (spaceDot == 0 || !std::memchr(text, spaceDot, n))) return text;
    work.assign(text, keep);
    spacedot::replaceSpaceDots(work, spaceDot);
    return work.c_str();
}

bool blankTime(double t) { return isBlankNumber(t); }

}  // namespace

std::int32_t makeDatePattern(std::uint32_t year, std::uint32_t month, std::uint32_t day) {
    // Years are stored less 1600, except the two year marks: 2024-03-15 becomes year 424, month 3,
    // day 15, the word 0x81A8030F. CompareDatePattern adds the 1600 back.
    if (year != kPatternThisYear && year != kPatternAnyYear && year >= 1600) year -= 1600;
    return static_cast<std::int32_t>(0x80000000u | ((year & 0x7FFF) << 16) | ((month & 0xFF) << 8) | (day & 0xFF));
}

int CompareNumbers(const ComparisonRules& rules, double a, double b) {
    if (isBlankNumber(a)) a = 0.0;
    if (isBlankNumber(b)) b = 0.0;
    const double d = a - b;
    // This also settles 0.0 against -0.0, whose bit patterns lie far apart.
    if (d == 0.0) return 0;
    if (rules.floatTolerance > 0) {
        // Units in the last place, read from the bit patterns as signed
        // integers; the difference is taken wide so that it cannot wrap
        // (numbers of opposite signs are always far apart).
        const __int128 diff = static_cast<__int128>(load<std::int64_t>(&a)) - load<std::int64_t>(&b);
        const __int128 mag = diff < 0 ? -diff : diff;
        // The limit is strict: a tolerance of 1 still tells neighbouring doubles apart, 2 makes
        // them equal.
        if (mag < rules.floatTolerance) return 0;
    } else if (rules.floatTolerance < 0) {
        // A fault (overflow of the division) is read from the floating-point
        // flags: the numbers are then unequal.
        std::feclearexcept(FE_ALL_EXCEPT);
        // The larger magnitude divides: 100 against 101 gives 1/101, about 0.0099, equal under a
        // relative tolerance of 0.01.
        const double r = std::fabs(d) / std::fmax(std::fabs(a), std::fabs(b));
        const bool fault = std::fetestexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO) != 0 || !std::isfinite(r);
        if (!fault && r < rules.floatRelTolerance) return 0;
    }
    return d < 0.0 ? -1 : 1;
}

int CompareDatePattern(DayNumber day, std::int32_t pattern, const DateRecord& today) {
    const auto p = static_cast<std::uint32_t>(pattern);
    std::int32_t year = static_cast<std::int32_t>((p >> 16) & 0x7FFF);
    std::int32_t month = static_cast<std::int32_t>((p >> 8) & 0xFF);
    std::int32_t dd = static_cast<std::int32_t>(p & 0xFF);
    // Bits of the parts to skip: 4 the year, 2 the month, 1 the day.
    int any = 0;
    if (year == static_cast<std::int32_t>(kPatternThisYear))
        year = today.year;
    else if (year == static_cast<std::int32_t>(kPatternAnyYear))
        any |= 4;
    if (!(any & 4) && year < 1600) year += 1600;
    if (month == static_cast<std::int32_t>(kPatternThisPart))
        month = today.month;
    else if (month == static_cast<std::int32_t>(kPatternAnyPart))
        any |= 2;
    if (dd == static_cast<std::int32_t>(kPatternThisPart))
        dd = today.day;
    else if (dd == static_cast<std::int32_t>(kPatternAnyPart))
        any |= 1;

    DateRecord d;
    dayNumberToDate(day, d);
    const std::int32_t parts1[3] = {d.year, d.month, d.day};
    const std::int32_t parts2[3] = {year, month, dd};
    const int anyBit[3] = {4, 2, 1};
    for (int i = 0; i < 3; ++i) {
        // With any year, March, 15 as the pattern, 2020-03-20 skips the year, ties on the month
        // and answers 1 on the day.
        if (any & anyBit[i]) continue;
        if (parts1[i] != parts2[i]) return parts1[i] > parts2[i] ? 1 : -1;
    }
    return 0;
}

int CompareTexts(const ComparisonRules& rules, const char* a, const char* b) {
    // Both prepared texts are in use at once, so each side needs its own buffer; thread_local
    // keeps their capacity between calls without sharing them across threads.
    thread_local std::string work1, work2;
    const auto spaceDot = static_cast<unsigned char>(rules.spaceDotChar);
    const char* ca = comparable(a, spaceDot, work1);
    const char* cb = comparable(b, spaceDot, work2);
    return textCompare(ca, cb, rules.identicalComparisons != 0, rules.caseCombined != 0);
}

int CompareValues(const ComparisonRules& rules, const void* a, const void* b, std::uint32_t typeBits) {
    DateRecord today;
    const std::uint32_t t = typeBits & kFfTypeMask;
    // Today is read only when the second value is a pattern naming it.
    if ((t == kFfDate || t == kFfDateTime) && isDatePattern(load<std::int32_t>(b))) todayDate(today);
    return CompareValues(rules, a, b, typeBits, today);
}

int CompareValues(const ComparisonRules& rules, const void* a, const void* b, std::uint32_t typeBits,
                  const DateRecord& today) {
    const std::uint32_t t = typeBits & kFfTypeMask;
    if (t == kFfNumeric) return CompareNumbers(rules, load<double>(a), load<double>(b));
    // A byte difference, so bytes other than 0 and 1 can give answers beyond -1 and 1; test only
    // the sign.
    if (t == kFfLogical) return static_cast<int>(load<std::uint8_t>(a)) - static_cast<int>(load<std::uint8_t>(b));
    if (t == kFfDate || t == kFfDateTime || t == kFfTime) {
        // A time has the 12-byte layout too, but its day word takes no part in the result.
        const std::int32_t day1 = load<std::int32_t>(a);
        const std::int32_t day2 = load<std::int32_t>(b);
        const bool hasTime = t != kFfDate;
        const double time1 = hasTime ? load<double>(a, 4) : 0.0;
        const double time2 = hasTime ? load<double>(b, 4) : 0.0;
        std::int64_t diff = 0;
        bool blank1, blank2;
        if (t == kFfTime) {
            blank1 = blankTime(time1);
            blank2 = blankTime(time2);
        } else {
            // Taken in 64 bits, since the difference of two 32-bit days can wrap.
            diff = static_cast<std::int64_t>(day1) - day2;
            // A date-time is blank only when both its day and its time are; a blank day with a
            // time set is compared by its day number.
            blank1 = day1 == kBlankDate && (t == kFfDate || blankTime(time1));
            blank2 = day2 == kBlankDate && (t == kFfDate || blankTime(time2));
        }
        // Blanks are settled before patterns: a blank date against a pattern of all "any" parts
        // gives -1, where CompareDatePattern alone would give 0.
        if (blank1) return blank2 ? 0 : -1;
        if (blank2) return 1;
        if (t != kFfTime && isDatePattern(day2)) {
            const int c = CompareDatePattern(day1, day2, today);
            if (c != 0 || t == kFfDate) return c;
            return CompareNumbers(rules, time1, time2);
        }
        if (diff != 0) return sign(diff);
        return t == kFfDate ? 0 : CompareNumbers(rules, time1, time2);
    }
    return CompareTexts(rules, static_cast<const char*>(a), static_cast<const char*>(b));
}

int CompareWithQueryValue(const ComparisonRules& rules, const FieldEntry& field, std::span<const std::uint8_t> item) {
    // An empty item or a field without a value answers 0, which the caller cannot tell from
    // equality.
    if (item.empty() || !field.value) return 0;
    // A date-time or time constant is widened to the 12-byte value form.
    std::uint8_t wide[12] = {};
    const void* constant = item.data() + 1;
    if (item[0] == kQueryDateTime && item.size() >= 13) {
        std::memcpy(wide, item.data() + 1, 12);
        constant = wide;
    } else if (item[0] == kQueryTime && item.size() >= 9) {
        // The time goes to offset 4, where CompareValues reads it; the day word stays 0.
        std::memcpy(wide + 4, item.data() + 1, 8);
        constant = wide;
    }
    // The field's type, not the item's lead byte, decides how the constant's bytes are read.
    return CompareValues(rules, field.value, constant, field.valueType());
}

}  // namespace kz
