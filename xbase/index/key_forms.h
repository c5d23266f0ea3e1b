#pragma once
// Keys between their value form (what callers pass and get back) and the
// byte form each index kind stores, chosen so that stored keys compare as
// bytes or numbers inside the file.
#include <cstdint>
#include <string>

#include "services/calendar.h"
#include "xbase/index/index_types.h"

namespace kz {

// The blank number (kBlankNumber, the most negative double) comes from the
// calendar services; the largest double is the open high end of a range.
inline constexpr double kLargestNumber = 1.7976931348623157e308;
// The program's day 0 (1 March 1600) as a julian day number.
inline constexpr double kJulianDayZero = 2305508.0;

// Turns a value-form key into the stored form in place (not used for NDX,
// WDX and MDX keys, which are stored in value form or through the decimal
// encoder). Numeric keys of the FoxPro and NSX kinds come in as the 8 bytes
// of a double and leave with the index's key length; `inexact` tells whether
// a value had to be truncated to fit a 4-byte key.
void keyFromValue(std::string& key, const IndexHandle& handle, bool& inexact);

// Turns a stored key into value form in place; false for an NTX number
// text that cannot be read back.
bool valueFromKey(std::string& key, const IndexHandle& handle);

// The 12-byte decimal key of numeric MDX tags. encodeBcdKey answers false
// (and twelve zero bytes) when the exponent does not fit.
bool encodeBcdKey(double value, std::uint8_t out[12]);
double decodeBcdKey(const std::uint8_t key[12]);
int compareBcdKeys(const std::uint8_t* a, const std::uint8_t* b);

}  // namespace kz
