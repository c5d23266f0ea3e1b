#pragma once
// The point-size box of the format bar: which sizes it lists for the
// selection, and how a typed or chosen size is read and checked. Sizes are
// in tenths of a point; plain C++.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kz {

// The smallest and largest size the box takes: 4 and 500 points.
constexpr int kMinSizeTenths = 40;
constexpr int kMaxSizeTenths = 5000;

// The box's entries: a face with fixed sizes lists those (whole points);
// a scalable face the usual sizes, then the sizes the report uses
// (reportSizes, tenths) and the current size, each once. Entries are right
// aligned by leading blanks, as the box shows them.
std::vector<std::string> sizeBoxEntries(const std::vector<int>& fixedSizes, const std::vector<int>& reportSizes,
                                        int currentTenths, char decimal = '.');

// The text of an entry for a size in tenths, a broken size with the
// report's decimal character.
std::string sizeEntryText(int tenths, char decimal = '.');

// A typed or chosen size in tenths: leading blanks skipped, at most one
// decimal after the decimal separator. Nothing when it is not a number.
std::optional<int> readSizeTenths(std::string_view text, char decimalSeparator);

// Whether the selection takes the size: within 4 to 500 points and, for a
// face with fixed sizes, one of them (mixed faces take any size).
bool sizeAccepted(int tenths, const std::vector<int>& fixedSizes);

}  // namespace kz
