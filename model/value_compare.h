#pragma once
// The one order of data values: the query evaluator, the record sort and
// every other comparer of field values ask these routines. Numbers compare
// under the number tolerance, blanks sort first, a date constant may be a
// pattern (this year, any month...), texts compare through the collation
// hooks with the space-dot character taken as a blank and trailing blanks
// ignored. Each answer is negative, 0 or positive, like a classic three-way
// compare.
#include <cstdint>
#include <span>

#include "model/model_state.h"
#include "services/calendar.h"

namespace kz {

struct FieldEntry;

// The date words from here up (read unsigned) are date patterns: the top
// bit, the year in bits 16-30, the month in bits 8-15, the day in bits 0-7.
inline constexpr std::uint32_t kFirstDatePattern = 0x800001FEu;
inline constexpr std::uint32_t kPatternThisYear = 0x7FFF;
inline constexpr std::uint32_t kPatternAnyYear = 0x7FFE;
inline constexpr std::uint32_t kPatternThisPart = 0xFF;  // this month, today's day
inline constexpr std::uint32_t kPatternAnyPart = 0xFE;

// A date pattern word from its parts (year a calendar year or one of the
// year marks; month and day a number or one of the part marks).
std::int32_t makeDatePattern(std::uint32_t year, std::uint32_t month, std::uint32_t day);
inline bool isDatePattern(std::int32_t word) { return static_cast<std::uint32_t>(word) >= kFirstDatePattern; }

// CompareNumbers: exactly -1, 0 or 1. A blank number counts as 0.0. With a
// positive tolerance, numbers fewer than that many units in the last place
// apart are equal; with a negative one, numbers whose relative difference
// is below the relative tolerance are (a floating-point fault in that test
// makes them unequal); otherwise only equal numbers are.
int CompareNumbers(const ComparisonRules& rules, double a, double b);

// CompareValues: the general compare of two values of one field type (the
// type bits of a field entry). Numbers are 8-byte doubles, logicals one
// byte, dates a 32-bit day, date-times and times a day and an 8-byte time
// (12 bytes); any other type is a NUL-terminated text of any length. Only
// the second value may be a date pattern. `today` is asked only by patterns
// that name the current year, month or day.
int CompareValues(const ComparisonRules& rules, const void* a, const void* b, std::uint32_t typeBits);
int CompareValues(const ComparisonRules& rules, const void* a, const void* b, std::uint32_t typeBits,
                  const DateRecord& today);

// The date pattern compare alone: day against the pattern's parts that are
// not "any", year before month before day.
int CompareDatePattern(DayNumber day, std::int32_t pattern, const DateRecord& today);

// CompareWithQueryValue: the field's current value against a constant item
// of stored query code (its lead byte first; a date-time constant is a day
// and a time, a time constant a time).
int CompareWithQueryValue(const ComparisonRules& rules, const FieldEntry& field, std::span<const std::uint8_t> item);

// Compares two texts as CompareValues does (space dots as blanks, trailing
// blanks cut, then the collation hook with the rules' case and identical
// settings).
int CompareTexts(const ComparisonRules& rules, const char* a, const char* b);

}  // namespace kz
