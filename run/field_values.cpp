/*
 * Gives ValueFormatter its view of a record-model entry. The format is read from the entry itself,
 * while null states and the table-text test follow sourceIndex to the entry that owns the value.
 * Picture and shown width build on that format. Nothing is stored or changed here, so the calls
 * need no order.
 */
#include "run/field_values.h"

#include <algorithm>

#include "model/composite.h"
#include "model/field_entry.h"

namespace kz::run {

const FieldEntry& valueSourceOf(const CKzComposite& model, const FieldEntry& entry) {
    const FieldEntry* e = &entry;
    // The guard ends a ring of duplicates after 1000 steps; a missing source or an entry naming
    // itself stops the walk at the last entry reached, so a valid reference comes back in each
    // case.
    for (int guard = 0; e->isDuplicate() && guard < 1000; ++guard) {
        const FieldEntry* src = model.GetFieldEntry(e->sourceIndex);
        if (!src || src == e) break;
        e = src;
    }
    return *e;
}

bool valueComesFromTable(const CKzComposite& model, const FieldEntry& entry) {
    const FieldEntry* e = &valueSourceOf(model, entry);
    // A total of a text field (its minimum or maximum) holds that field's text.
    for (int guard = 0; e->isTotal() && guard < 1000; ++guard) {
        const FieldEntry* src = model.GetFieldEntry(e->sourceIndex);
        if (!src || src == e) break;
        // A total's source may itself be a duplicate, so it is resolved before the next isTotal
        // test.
        e = &valueSourceOf(model, *src);
    }
    return !(e->fieldFlags & (kFfUserDefined | kFfCalculation)) && !e->isTotal() && e->tableSlot < kMaxTables;
}

FieldFormat fieldFormatOf(const CKzComposite& model, const FieldEntry& entry) {
    FieldFormat f;
    f.typeFlags = entry.valueType();
    // A negative width would wrap to a huge unsigned number, so it goes in as 0.
    f.width = entry.displayWidth > 0 ? static_cast<std::uint32_t>(entry.displayWidth) : 0;
    f.decimals = entry.decimals;
    f.picture = entry.picture;
    f.picture2 = entry.format2;
    f.widthFlags = entry.useFlags;
    f.valueSize = model.GetFieldValueSize(entry);
    f.fontIndex = entry.fontNumber;
    f.style = entry.styleByte;
    if (entry.pointSize > 0) f.pointSize = entry.pointSize;
    f.tableText = valueComesFromTable(model, entry);
    return f;
}

namespace {
bool hasPicture(std::uint32_t type) { return type & (kFfNumeric | kFfDate | kFfDateTime | kFfTime); }
}  // namespace

std::string fieldPicture(const CKzComposite& model, const FieldEntry& entry, const FormatSettings& settings) {
    FieldFormat f = fieldFormatOf(model, entry);
    if (!hasPicture(f.typeFlags)) return {};
    FieldPicture picture;
    ValueFormatter(settings).BuildFieldPicture(f, picture);
    return std::string(picture.view());
}

int fieldShownWidth(const CKzComposite& model, const FieldEntry& entry, const FormatSettings& settings) {
    if (!hasPicture(fieldFormatOf(model, entry).typeFlags))
        return std::clamp(entry.displayWidth > 0 ? entry.displayWidth : entry.width, 1, 254);
    // A picture of "99,999.99" gives 9; an empty one still gives 1.
    return std::clamp(static_cast<int>(fieldPicture(model, entry, settings).size()), 1, 254);
}

std::uint8_t GetValueState(const CKzComposite& model, const FieldEntry& entry, const std::uint8_t* buffer) {
    const FieldEntry& source = valueSourceOf(model, entry);
    // Tested by address against this entry's value, not its source's: another non-null buffer,
    // even an equal copy, reads the saved state.
    const bool current = buffer == nullptr || buffer == entry.value;
    return static_cast<std::uint8_t>((current ? source.valueState : source.previousState) & 0x07);
}

FieldValue fieldValueOf(const CKzComposite& model, const FieldEntry& entry, const std::uint8_t* buffer) {
    const std::uint8_t* bytes = buffer ? buffer : entry.value;
    return FieldValue{bytes, (GetValueState(model, entry, bytes) & kVsBlank) != 0};
}

}  // namespace kz::run
