/*
 * Holds the digits, style and zero options of the selected numeric fields while the page is open.
 * load takes them from the first numeric field and notes where the others differ, the setters and
 * spin steps change them and mark what was changed, and apply writes the one resulting format into
 * every numeric field. Typed numbers are kept even when invalid, so check has to be asked before
 * the page is left.
 */
#include "dialogs/formats/numeric_page_model.h"

#include <algorithm>

#include "model/composite.h"
#include "run/value_formatter.h"

namespace kz::formats {

void NumericPageModel::load(const PropertySelection& s) {
    const PropertyTarget* first = nullptr;
    bool zerosDiffer = false, hiddenDiffer = false, formatsDiffer = false;
    for (const PropertyTarget& t : s.objects) {
        if (!isNumeric(t)) continue;
        if (!first) {
            first = &t;
            continue;
        }
        const FieldEntry& a = *first->field;
        const FieldEntry& b = *t.field;
        // XOR leaves a bit set only where two pictures disagree, so the mask tests a single
        // option. Comparing each field with the first is enough to find any difference.
        zerosDiffer = zerosDiffer || ((a.picture ^ b.picture) & kLeadingZerosBit);
        hiddenDiffer = hiddenDiffer || ((a.picture ^ b.picture) & kHideZeroBit);
        // Everything but the alignment nibble is the numeric format.
        formatsDiffer = formatsDiffer || a.displayWidth != b.displayWidth || a.decimals != b.decimals ||
                        ((a.picture ^ b.picture) & ~0xF000u);
    }
    // Marks from an earlier load are dropped even when no numeric field is found.
    untouch();
    if (!first) return;
    const FieldEntry& e = *first->field;
    decimals_ = e.decimals;
    // displayWidth counts all digits: a width of 8 with 2 decimals gives 6 integer digits.
    integers_ = e.displayWidth - e.decimals;
    style_ = numericStyleIndex(e.picture);
    // leadingZerosAvailable reads decimals_ and style_, so both must be set before this line.
    leadingZeros_ = zerosDiffer ? kMixed : (leadingZerosAvailable() && (e.picture & kLeadingZerosBit)) ? 1 : 0;
    showZero_ = hiddenDiffer ? kMixed : (e.picture & kHideZeroBit) ? 0 : 1;
    // Comes after untouch, which would wipe the mark; with it, changed() is true from the start
    // and apply does not return early.
    if (formatsDiffer) touch(kDiffering);
}

// Also turns a mixed state into off, since anything but 0 is reset. Each setter that can end the
// Fixed, no decimals case calls it.
void NumericPageModel::dropLeadingZerosWhenUnavailable() {
    if (!leadingZerosAvailable() && leadingZeros_ != 0) {
        leadingZeros_ = 0;
        touch(kLeadingZeros);
    }
}

// The value is stored unchecked, even the -1 of a box without a number; check then reports the
// pair as invalid.
void NumericPageModel::setIntegers(long value) {
    integers_ = value;
    touch(kIntegers);
    if (style_ < 0) setStyle(kFixedStyle);
}

void NumericPageModel::setDecimals(long value) {
    decimals_ = value;
    touch(kDecimals);
    // A field whose picture matches no style has style_ -1, with which sample stays empty and
    // apply writes nothing. Typing digits therefore settles on Fixed.
    if (style_ < 0) setStyle(kFixedStyle);
    dropLeadingZerosWhenUnavailable();
}

void NumericPageModel::setStyle(int position) {
    if (position < 0 || position >= static_cast<int>(kNumericStyleCodes.size())) return;
    style_ = position;
    touch(kStyle);
    dropLeadingZerosWhenUnavailable();
}

void NumericPageModel::clickShowZero() {
    // A mixed box goes to 1 on the first click and then alternates: 2, 1, 0, 1.
    showZero_ = showZero_ == 1 ? 0 : 1;
    touch(kShowZero);
}

void NumericPageModel::clickLeadingZeros() {
    if (!leadingZerosAvailable()) return;
    leadingZeros_ = leadingZeros_ == 1 ? 0 : 1;
    touch(kLeadingZeros);
}

bool NumericPageModel::stepIntegers(int direction) {
    const long next = integers_ + (direction < 0 ? -1 : 1);
    // The pair is tested before anything is stored, so a refused step leaves the value and the
    // change marks alone.
    if (!numericEntriesValid(next, decimals_)) return false;
    setIntegers(next);
    return true;
}

bool NumericPageModel::stepDecimals(int direction) {
    const long next = decimals_ + (direction < 0 ? -1 : 1);
    if (!numericEntriesValid(integers_, next)) return false;
    setDecimals(next);
    return true;
}

NumericPageModel::Entry NumericPageModel::check() const {
    // Tested ahead of the general rule so that this case gets its own answer; otherwise it would
    // come out as plain Invalid.
    if (decimals_ > static_cast<long>(kMaxDecimals)) return Entry::TooManyDecimals;
    return numericEntriesValid(integers_, decimals_) ? Entry::Valid : Entry::Invalid;
}

std::string NumericPageModel::sample(const FormatContext& context) const {
    if (check() != Entry::Valid || style_ < 0) return {};
    return numericSample(integers_, decimals_, style_, context);
}

void NumericPageModel::apply(PropertySelection& s) const {
    // Also guards the style table below from an index of -1.
    if (!changed() || style_ < 0) return;
    // A mixed zero option clears its bit in every field.
    const std::uint32_t style = kNumericStyleCodes[static_cast<std::size_t>(style_)];
    const bool leading = leadingZeros_ == 1;
    const bool hidden = showZero_ == 0;
    // A damaged file's digits are held to what the page allows.
    const long decimals = std::clamp(decimals_, 0L, static_cast<long>(kMaxDecimals));
    // Decimals are clamped first because they set the room left for integers. With limits of 15
    // decimals and 20 digits, 18 integers and 5 decimals become 15 and 5; 0 and 0 become 1 and 0.
    const long integers = std::clamp(integers_, decimals == 0 ? 1L : 0L, static_cast<long>(kMaxDigits) - decimals);
    for (PropertyTarget& t : s.objects) {
        if (!isNumeric(t)) continue;
        FieldEntry& e = *t.field;
        e.decimals = static_cast<std::uint8_t>(decimals);
        e.displayWidth = static_cast<std::int32_t>(integers + decimals);
        // Only the alignment nibble survives from the old picture, so each field keeps its own
        // alignment while all other bits are replaced, the zero options included.
        std::uint32_t picture = (e.picture & 0xF000u) | style;
        if (leading && style == kNumericStyleCodes[kFixedStyle] && decimals == 0) picture |= kLeadingZerosBit;
        if (hidden) picture |= kHideZeroBit;
        e.picture = picture;
        // Totals that count or compare this field's values see its zeros
        // differently now: the sort and groups they feed are checked again.
        if (hidden && !e.isDuplicate() && s.context.model) {
            CKzComposite& model = *s.context.model;
            const std::int32_t index = model.GetFieldIndex(&e);
            for (const auto& f : model.fields)
                if (f->isTotal() && !f->isDuplicate() && f->sourceIndex == index && f->totalKind != 1)
                    (void)model.IsFieldInUse(*f);
        }
        // Must follow the writes above: the fit reads the new width, decimals and picture from the
        // field.
        fitFieldToText(t, s.context);
    }
}

std::string numericSample(long integers, long decimals, int stylePosition, const FormatContext& context) {
    // Refusing bad input here keeps a negative sum out of the unsigned width and a bad position
    // out of the style table.
    if (!numericEntriesValid(integers, decimals) || stylePosition < 0 ||
        stylePosition >= static_cast<int>(kNumericStyleCodes.size()))
        return {};
    run::FieldFormat f;
    f.typeFlags = kFfNumeric;
    f.width = static_cast<std::uint32_t>(integers + decimals);
    f.decimals = static_cast<std::uint8_t>(decimals);
    f.picture = kNumericStyleCodes[static_cast<std::size_t>(stylePosition)];
    run::FormatSettings settings;
    settings.intl = context.intl;
    run::FieldPicture picture;
    run::ValueSuffix suffix;
    run::ValueFormatter(settings).BuildFieldPicture(f, picture, &suffix);
    return std::string(picture.view()) + std::string(suffix.view());
}

}  // namespace kz::formats
