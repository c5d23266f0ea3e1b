#pragma once
// The codes behind the format pages and the parameter picture dialogs: the
// numeric styles in list order, the date layouts and time codes with their
// lookups, the numeric entry rule, and where each kind of object keeps its
// alignment. Plain functions over the stored words.
#include <array>
#include <cstdint>
#include <string>

namespace kz::formats {

// Numeric styles as the style list shows them: Fixed, Scientific,
// Currency, Comma, General, Percent.
inline constexpr std::array<std::uint32_t, 6> kNumericStyleCodes = {5, 1, 6, 7, 2, 4};
inline constexpr int kFixedStyle = 0;
inline constexpr int kScientificStyle = 1;
// The list position of a stored style; a code not in the list shows as Fixed.
int numericStyleIndex(std::uint32_t picture);
// The style names in list order.
std::string numericStyleName(int position);

// The numeric picture word's bits.
inline constexpr std::uint32_t kLeadingZerosBit = 0x100;
inline constexpr std::uint32_t kHideZeroBit = 0x200;
inline constexpr std::uint32_t kMaxDigits = 20;
inline constexpr std::uint32_t kMaxDecimals = 15;

// Integers and decimals as the numeric page and dialog accept them.
bool numericEntriesValid(long integers, long decimals);
// The integer digits a style allows in the parameter dialog (Scientific:
// exactly one).
struct DigitRange {
    int low = 0, high = 20;
};
DigitRange numericDigitRange(int stylePosition);

// Date layouts in list order (the picture word's bits 0-3 and 12-15 with
// bit 4 for a four-digit year).
inline constexpr std::array<std::uint32_t, 24> kDateCodes = {
    0x0001, 0x0011, 0x0004, 0x0005, 0x0015, 0x0016, 0x0017, 0x0018, 0x0009, 0x000A, 0x1000, 0x1010,
    0x2000, 0x2010, 0x3000, 0x3010, 0x4000, 0x4010, 0x5000, 0x6000, 0x7000, 0x8000, 0x9000, 0xA000};
// The text a date layout is listed by.
std::string dateCodeName(int position);
// The list position of a stored date code (alignment bits 8-11 ignored);
// a code not in the list shows position 0.
int dateCodeIndex(std::uint32_t picture);

// Time codes in list order; the last is the regional setting.
inline constexpr std::array<std::uint32_t, 9> kTimeCodes = {2, 6, 3, 7, 0, 4, 1, 5, 0x8000};
inline constexpr int kRegionalTimePosition = 8;
inline constexpr std::uint32_t kTimeCodeMask = 0x8007;
// The text a time code is listed by ("hh:mm:ss am", "Regional Setting").
std::string timeCodeName(int position);
// The list position of a stored time code (mask 0x8007); a code among none
// of the first eight shows the regional setting.
int timeCodeIndex(std::uint32_t picture2);

// Where an object keeps its alignment. Positions are 0 left, 1 centre,
// 2 right; a wrapped character field's positions are 0 left, 1 right,
// 2 justified.
enum class AlignKind { Numeric, DateLike, Other, Text };
struct Alignment {
    int position = 0;
    bool wrapped = false;
};
Alignment readAlignment(AlignKind kind, std::uint32_t word);
// The word with the alignment stored; for Text the word is the text's
// alignment byte (high nibble). Numeric pictures lose their bits above 15.
std::uint32_t storeAlignment(AlignKind kind, std::uint32_t word, int position, bool wrapped);

}  // namespace kz::formats
