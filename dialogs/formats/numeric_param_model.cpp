/*
 * Edits the digits, style and leading zeros of one numeric parameter field. Each typed change is
 * stored and then passed through clamp, which repairs the pair and reports whether it had to; spin
 * steps go through stepTo, which refuses instead of repairing. store can therefore write the
 * members without checking the digits again.
 */
#include "dialogs/formats/numeric_param_model.h"

#include <algorithm>

#include "dialogs/formats/format_codes.h"
#include "model/field_entry.h"

namespace kz::formats {

NumericParamModel::NumericParamModel(const FieldEntry& entry) {
    decimals_ = entry.decimals;
    integers_ = entry.displayWidth - entry.decimals;
    style_ = numericStyleIndex(entry.picture);
    leadingZeros_ = (entry.picture & kLeadingZerosBit) != 0;
    // An entry read with digits outside the rules is corrected at once, before the dialog shows
    // it.
    clamp();
}

bool NumericParamModel::leadingZerosAvailable() const { return style_ == kFixedStyle && decimals_ == 0; }

// Order matters: each number is first held to its own range, then the pair to the total. A pair
// without digits gets one integer digit; past the total the decimals give way, so 12 integers and
// 15 decimals become 12 and 8 under a limit of 20. Dropping the leading zeros is not part of the
// answer.
bool NumericParamModel::clamp() {
    const long oldIntegers = integers_, oldDecimals = decimals_;
    const DigitRange range = numericDigitRange(style_);
    integers_ = std::clamp(integers_, static_cast<long>(range.low), static_cast<long>(range.high));
    decimals_ = std::clamp(decimals_, 0L, static_cast<long>(kMaxDecimals));
    if (integers_ + decimals_ <= 0) integers_ = 1;
    if (integers_ + decimals_ > static_cast<long>(kMaxDigits)) decimals_ = static_cast<long>(kMaxDigits) - integers_;
    if (!leadingZerosAvailable()) leadingZeros_ = false;
    return integers_ != oldIntegers || decimals_ != oldDecimals;
}

bool NumericParamModel::setIntegers(long value) {
    integers_ = value;
    return clamp();
}

bool NumericParamModel::setDecimals(long value) {
    decimals_ = value;
    return clamp();
}

bool NumericParamModel::setStyle(int position) {
    // A position outside the list keeps the old style. A new style may narrow the integers: 5
    // digits become 1 under Scientific.
    if (position >= 0 && position < static_cast<int>(kNumericStyleCodes.size())) style_ = position;
    return clamp();
}

bool NumericParamModel::stepTo(long integers, long decimals) {
    const DigitRange range = numericDigitRange(style_);
    if (integers < range.low || integers > range.high || decimals < 0 ||
        decimals > static_cast<long>(kMaxDecimals) || integers + decimals <= 0 ||
        integers + decimals > static_cast<long>(kMaxDigits))
        return false;
    integers_ = integers;
    decimals_ = decimals;
    // The digits already fit, so this only drops the leading zeros when a step from 0 to 1 decimal
    // makes them unavailable.
    clamp();
    return true;
}

bool NumericParamModel::stepIntegers(int direction) {
    return stepTo(integers_ + (direction < 0 ? -1 : 1), decimals_);
}

bool NumericParamModel::stepDecimals(int direction) {
    return stepTo(integers_, decimals_ + (direction < 0 ? -1 : 1));
}

void NumericParamModel::setLeadingZeros(bool on) { leadingZeros_ = on && leadingZerosAvailable(); }

void NumericParamModel::store(FieldEntry& entry) const {
    entry.decimals = static_cast<std::uint8_t>(decimals_);
    entry.displayWidth = static_cast<std::int32_t>(integers_ + decimals_);
    // Keeps the alignment nibble and replaces every other bit of the picture.
    entry.picture = (entry.picture & 0xF000u) | kNumericStyleCodes[static_cast<std::size_t>(style_)] |
                    (leadingZeros_ ? kLeadingZerosBit : 0u);
}

bool parameterWidthValid(long width) { return width >= 1 && width <= 254; }

}  // namespace kz::formats
