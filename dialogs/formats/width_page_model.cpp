/*
 * Edits the width of the selected fields, either in characters or as a measure in hundredths of an
 * inch or centimetre, and the comment of calculated and total fields. The width stays as typed
 * text: the unit buttons and the stepper parse and rewrite it, and widthValue() checks it before
 * apply() stores it. Both units rest on ten characters to the inch, so a measured field also gets
 * a width in characters. Comments of reference copies are read from and written to their source
 * entry.
 */
#include "dialogs/formats/width_page_model.h"

#include <cctype>
#include <cstdio>

#include "model/composite.h"

namespace kz::formats {

namespace {

constexpr std::uint32_t kWidthInInches = 0x01;
constexpr std::uint32_t kWidthInCentimetres = 0x04;
constexpr std::uint32_t kWidthMeasured = kWidthInInches | kWidthInCentimetres;

// An unsigned whole number, or nothing.
std::optional<long> readUnsigned(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    // Blank text is no number, and a trailing blank fails the digit test below.
    if (i == text.size()) return std::nullopt;
    long value = 0;
    for (; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
        value = value * 10 + (text[i] - '0');
        // Stopping here keeps long input from overflowing the value.
        if (value > 99999) return std::nullopt;
    }
    return value;
}

}  // namespace

// Rounds to the nearest character: 125 hundredths of an inch give (125 + 5) / 10 = 13, and 254
// hundredths of a centimetre give (2540 + 127) / 254 = 10.
long WidthPageModel::charactersOf(long hundredths) const {
    return inches_ ? (hundredths + 5) / 10 : (hundredths * 10 + 127) / 254;
}

// Three characters are 30 hundredths of an inch or (762 + 5) / 10 = 76 of a centimetre, which
// charactersOf() turns back into 3.
long WidthPageModel::hundredthsOf(long characters) const {
    return inches_ ? characters * 10 : (characters * 254 + 5) / 10;
}

void WidthPageModel::load(const PropertySelection& s) {
    inches_ = s.context.inches;
    decimal_ = s.context.intl.decimal;
    long reference = 0;
    bool common = true;
    int measured = 0, fields = 0;
    for (const PropertyTarget& t : s.objects) {
        if (!t.field) continue;
        const FieldEntry& e = *t.field;
        ++fields;
        long w = e.displayWidth;
        if (e.useFlags & kWidthMeasured) {
            ++measured;
            // A measure kept in the other system is shown in the report's.
            w = e.measuredWidth > 0 ? e.measuredWidth : e.displayWidth * 10L;
            // Without a stored measure, w was built from characters at ten hundredths of an inch
            // each, so it counts as inches whatever the flag says. For a centimetre report 100
            // becomes (25400 + 50) / 100 = 254.
            if (e.measuredWidth <= 0 || (e.useFlags & kWidthInInches)) {
                if (!inches_) w = (w * 254 + 50) / 100;
            } else if (inches_) {
                w = (w * 100 + 127) / 254;
            }
        }
        if (reference == 0)
            reference = w;
        else if (w != reference)
            common = false;
    }
    // 1 is characters, 0 a measure. A selection without fields counts as characters, and a mixed
    // one is edited as a measure until a unit is chosen.
    unitChoice_ = measured == 0 ? 1 : measured == fields ? 0 : kMixed;
    charactersMode_ = unitChoice_ == 1;
    text_ = !common || reference == 0 ? std::string()
            : unitChoice_ == 0        ? measureText(reference)
                                      : std::to_string(reference);
    untouch();
}

void WidthPageModel::setText(std::string text) {
    text_ = std::move(text);
    touch(kWidth);
}

// Reading stops at the first character that fits no number. With a point as the decimal mark, "2x"
// gives 200, ".5" gives 50 and "12.345" is cut to "12.34", giving 1234.
std::optional<long> WidthPageModel::readMeasure() const {
    // At most five characters, leading blanks skipped, two decimals.
    std::string t = text_.substr(0, 5);
    std::size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    long whole = 0, fraction = 0;
    int digits = 0, fractionDigits = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c == decimal_ && !point) {
            point = true;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            ++digits;
            if (!point) {
                whole = whole * 10 + (c - '0');
            } else if (fractionDigits < 2) {
                fraction = fraction * 10 + (c - '0');
                ++fractionDigits;
            }
        } else {
            break;
        }
    }
    if (digits == 0) return std::nullopt;
    // A single decimal is tenths, so the 5 of "1.5" counts as 50 hundredths.
    if (fractionDigits == 1) fraction *= 10;
    return whole * 100 + fraction;
}

std::string WidthPageModel::measureText(long hundredths) const {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%ld%c%02ld", hundredths / 100, decimal_, hundredths % 100);
    return buffer;
}

// The text is converted just when the mode really changes; choosing the same unit again must not
// rescale it. Text that is unreadable or zero stays as typed.
void WidthPageModel::chooseCharacters() {
    if (!charactersMode_)
        if (const auto m = readMeasure(); m && *m != 0) text_ = std::to_string(charactersOf(*m));
    charactersMode_ = true;
    unitChoice_ = 1;
    touch(kWidth);
}

void WidthPageModel::chooseMeasure() {
    if (charactersMode_)
        if (const auto c = readUnsigned(text_); c && *c != 0) text_ = measureText(hundredthsOf(*c));
    charactersMode_ = false;
    unitChoice_ = 0;
    touch(kWidth);
}

// One step is one character or a tenth of the unit. Unreadable text is left alone, and a step that
// would leave the accepted range does nothing: 0.10 does not go down to 0.
void WidthPageModel::step(int direction) {
    if (charactersMode_) {
        const auto c = readUnsigned(text_);
        if (!c) return;
        if (direction < 0 && *c > 1) setText(std::to_string(*c - 1));
        if (direction >= 0 && *c < kMaxCharacterWidth) setText(std::to_string(*c + 1));
        return;
    }
    const auto m = readMeasure();
    if (!m || *m == 0) return;
    const long next = *m + (direction < 0 ? -10 : 10);
    if (next > 0 && charactersOf(next) <= kMaxCharacterWidth) setText(measureText(next));
}

// Blank text gives 0, meaning that the fields keep their widths, while no value means the text is
// unacceptable. A measure is checked by its characters: 0.04 inch rounds to 0 and is refused.
std::optional<long> WidthPageModel::widthValue() const {
    if (text_.find_first_not_of(' ') == std::string::npos) return 0;
    if (charactersMode_) {
        const auto c = readUnsigned(text_);
        if (!c || *c < 1 || *c > kMaxCharacterWidth) return std::nullopt;
        return *c;
    }
    const auto m = readMeasure();
    if (!m) return std::nullopt;
    const long c = charactersOf(*m);
    if (c < 1 || c > kMaxCharacterWidth) return std::nullopt;
    return *m;
}

void WidthPageModel::apply(PropertySelection& s) const {
    const auto value = widthValue();
    if (!touched(kWidth) || !value || *value == 0) return;
    for (PropertyTarget& t : s.objects) {
        if (!t.field) continue;
        FieldEntry& e = *t.field;
        // Both unit bits go first, so that a field changed from inches to centimetres does not end
        // up with the two set.
        e.useFlags &= ~kWidthMeasured;
        if (charactersMode_) {
            e.displayWidth = static_cast<std::int32_t>(*value);
            e.measuredWidth = 0;
        } else {
            e.measuredWidth = static_cast<std::int32_t>(*value);
            e.useFlags |= inches_ ? kWidthInInches : kWidthInCentimetres;
            // The character width follows the measure: 250 hundredths of an inch store 25.
            e.displayWidth = static_cast<std::int32_t>(charactersOf(*value));
        }
        // Comes after the widths are stored, so that the refit sees the new ones.
        fitFieldToText(t, s.context);
    }
}

namespace {

// The entry that holds a field's comment: a reference copy's source.
FieldEntry* commentEntry(const PropertySelection& s, FieldEntry* e) {
    // Without a record model the source of a copy cannot be found, and callers skip the null.
    if (e && e->isDuplicate()) return s.context.model ? s.context.model->GetFieldEntry(e->sourceIndex) : nullptr;
    return e;
}

bool holdsOwnComment(const FieldEntry& e) { return (e.fieldFlags & kFfCalculation) || e.isTotal(); }

}  // namespace

void CommentPageModel::load(const PropertySelection& s) {
    text_.clear();
    int own = 0;
    for (const PropertyTarget& t : s.objects) {
        const FieldEntry* e = commentEntry(s, t.field);
        if (!e) continue;
        if (text_.empty() && !e->description.empty()) text_ = e->description.str();
        if (holdsOwnComment(*e)) ++own;
    }
    // One object without a comment of its own locks the page: two calculations and a text object
    // give 2 of 3. The first comment found is still shown.
    readOnly_ = own != s.count();
    untouch();
}

void CommentPageModel::setText(std::string text) {
    if (readOnly_) return;
    text_ = std::move(text);
    if (text_.size() > kMaxComment) text_.resize(kMaxComment);
    touch(1);
}

void CommentPageModel::apply(PropertySelection& s) const {
    if (!changed() || readOnly_) return;
    // Copies of one source lead to the same entry, which just receives the same text again.
    for (PropertyTarget& t : s.objects)
        if (FieldEntry* e = commentEntry(s, t.field); e && holdsOwnComment(*e)) e->description = text_;
}

}  // namespace kz::formats
