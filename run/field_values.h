#pragma once
// The formatter's view of a record-model field entry: its format words and
// value buffer size, and which of its two values (current or saved) a
// buffer holds with that value's null state. A duplicate entry shows its
// own format with the values and states of the entry it refers to.
#include <cstdint>
#include <string>

#include "run/value_formatter.h"

namespace kz {
class CKzComposite;
struct FieldEntry;
}  // namespace kz

namespace kz::run {

// The entry whose values a duplicate shows (the entry itself otherwise).
const FieldEntry& valueSourceOf(const CKzComposite& model, const FieldEntry& entry);

// Whether the entry's value is a table's text (a data field, or a total or
// duplicate of one), in which a byte 183 is a character.
bool valueComesFromTable(const CKzComposite& model, const FieldEntry& entry);

// The entry's type, width, decimals, picture words, second flag word, value
// size, font number, style and point size. The object's colour, fixed width
// and line-draw font are the layout's: the caller sets them.
FieldFormat fieldFormatOf(const CKzComposite& model, const FieldEntry& entry);

// The picture a number, date, date-time or time prints to ("99,999.99":
// its point, marks, sign and currency text where they print; "dd/mm/yy",
// "h:mm:ss am": the parts of its layout); empty for other fields.
std::string fieldPicture(const CKzComposite& model, const FieldEntry& entry, const FormatSettings& settings);

// fieldShownWidth: the characters a field shows, 1 to 254, as the layout
// places it: for a number, date, date-time or time the length of its
// picture (a number's width counts digits only: the decimal point,
// thousands marks, sign and currency text of its style come on top; a
// date's text is as long as its layout's); for the others their display
// width.
int fieldShownWidth(const CKzComposite& model, const FieldEntry& entry, const FormatSettings& settings);

// GetValueState: the low three state bits (bit 0x01: null) of the current
// value when the buffer is the entry's current one (or null), else of the
// saved value.
std::uint8_t GetValueState(const CKzComposite& model, const FieldEntry& entry, const std::uint8_t* buffer);

// The value FormatFieldValue shows: the buffer given (null: the entry's
// current value) with its null state.
FieldValue fieldValueOf(const CKzComposite& model, const FieldEntry& entry, const std::uint8_t* buffer = nullptr);

}  // namespace kz::run
