#pragma once
// The numeric parameter picture dialog's model: unlike the page, it cannot
// hold invalid entries. Every change is clamped into the style's digit
// range (Scientific: one integer digit), decimals 0 to 15, at least one and
// at most 20 digits; Leading Zeros only for Fixed without decimals.
#include <cstdint>

namespace kz {
struct FieldEntry;
}

namespace kz::formats {

class NumericParamModel {
public:
    explicit NumericParamModel(const FieldEntry& entry);
    long integers() const { return integers_; }
    long decimals() const { return decimals_; }
    int style() const { return style_; }
    bool leadingZeros() const { return leadingZeros_; }
    bool leadingZerosAvailable() const;
    // Each answers whether the entries were clamped (the boxes are then
    // written back).
    bool setIntegers(long value);
    bool setDecimals(long value);
    bool setStyle(int position);
    void setLeadingZeros(bool on);
    // A spin step (direction below 0 lowers): refused, leaving both
    // entries as they are, when it would take the integers out of the
    // style's range, the decimals out of 0 to 15, or the digits in all to
    // none or past 20. True when taken.
    bool stepIntegers(int direction);
    bool stepDecimals(int direction);
    // OK: the entry's digits and picture (its alignment kept).
    void store(FieldEntry& entry) const;

private:
    bool clamp();
    bool stepTo(long integers, long decimals);
    long integers_ = 1, decimals_ = 0;
    int style_ = 0;
    bool leadingZeros_ = false;
};

// The character parameter's width as typed: a number from 1 to 254, or
// nothing (the width is 8 bits wide where it is kept).
bool parameterWidthValid(long width);

}  // namespace kz::formats
