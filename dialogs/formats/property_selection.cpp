/*
 * Tells the property sheet what is selected and fits changed fields to their new format.
 * sheetKindOf and selectionFieldName give the sheet its kind and the name to show, and
 * formatContextOf collects from the document the settings that samples and fitting need. After a
 * page model has written a field's format, fitFieldToText builds the picture from it, measures
 * that text and resizes the field's layout block.
 */
#include "dialogs/formats/property_selection.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "dialogs/formats/format_codes.h"
#include "dialogs/formats/format_strings.h"
#include "document/kz_doc.h"
#include "document/report_formats.h"
#include "model/composite.h"
#include "platform/strings/string_table.h"
#include "run/value_formatter.h"
#include "services/calendar.h"

namespace kz::formats {

namespace {

constexpr const char* kLineDrawFace = "Darevez-AD";

// The tests run in order and the first bit found wins; a field with none of them is a character
// field.
SheetKind kindOfField(const FieldEntry& e) {
    if (e.fieldFlags & kFfNumeric) return SheetKind::Numeric;
    if (e.fieldFlags & kFfDate) return SheetKind::Date;
    if (e.fieldFlags & kFfDateTime) return SheetKind::DateTime;
    if (e.fieldFlags & kFfTime) return SheetKind::Time;
    return SheetKind::Character;
}

// The widest text a date or date-time field prints in its font: a week
// of every month at a morning and an evening hour meets every weekday and
// month name and both halves of the clock. Nothing when nothing measures.
std::optional<int> widestDateText(const run::ValueFormatter& formatter, const run::FieldFormat& f,
                                  const FormatContext& context, const doc::LayoutBlock& l) {
    // The time of day is handed over in microseconds, so 23.0 hours becomes 82,800,000,000.
    constexpr double kMicrosPerHour = 3600.0 * 1000000.0;
    std::optional<int> widest;
    std::uint8_t buffer[12];
    run::ValueCell cell;
    for (int month = 1; month <= 12; ++month)
        for (int day = 23; day <= 29; ++day)
            for (const double hour : {11.0, 23.0}) {
                const DayNumber d = dayFromYmd(2026, month, day);
                const double time = hour * kMicrosPerHour;
                // The raw value is a 4-byte day number followed by an 8-byte time. memcpy is used
                // because the double starts at offset 4, where a direct store could be misaligned.
                std::memcpy(buffer, &d, 4);
                std::memcpy(buffer + 4, &time, 8);
                if (formatter.FormatFieldValue(f, run::FieldValue{buffer, false}, cell, -1, run::ValueForm::Text) <= 0)
                    continue;
                const std::optional<int> w =
                    context.measure->width(cell.view(), l.font, static_cast<int>(l.hpoints), l.hatt & 0x0Fu);
                // A text that cannot be measured is passed over; if none can, the result stays
                // empty and the caller keeps its own width.
                if (w && (!widest || *w > *widest)) widest = w;
            }
    return widest;
}

}  // namespace

// The first object alone decides the kind, whatever follows it. With an empty selection kind is
// not written, so the answer must be tested first.
bool sheetKindOf(const PropertySelection& s, SheetKind& kind) {
    if (s.objects.empty()) return false;
    const PropertyTarget& first = s.objects.front();
    kind = first.field ? kindOfField(*first.field) : SheetKind::Text;
    return true;
}

bool isNumeric(const PropertyTarget& t) { return t.field && (t.field->fieldFlags & kFfNumeric); }

std::string selectionFieldName(const PropertySelection& s) {
    if (s.objects.size() > 1) return stringTableString(kStrMultipleFields);
    if (s.objects.empty() || !s.objects.front().field) return stringTableString(kStrTextFieldName);
    const FieldEntry& e = *s.objects.front().field;
    const CKzComposite* model = s.context.model;
    // A table field names its table, even in a report of one table, as the
    // field lists head it.
    if (model && model->tableCount > 0 && !(e.tableSlot & 0x80))
        if (const TableSlot* slot = model->Slot(e.tableSlot))
            return slot->alias + (s.context.sqlEdition ? "." : "->") + e.name;
    return e.name;
}

FormatContext formatContextOf(const CKzDoc& doc) {
    FormatContext c;
    c.intl = doc::intlWithFormats(doc.programIntl, doc.content.formats);
    c.keptBlank = static_cast<unsigned char>(doc.content.spaceDot);
    DateRecord today;
    todayDate(today);
    c.today = dayFromYmd(today.year, today.month, today.day);
    c.inches = doc.measuringSystem == 1;
    // A document without a usable screen resolution falls back to 96 pixels per inch, so that no
    // conversion works with zero.
    c.metrics.pixelsPerInchX = doc.content.screen.x > 0 ? doc.content.screen.x : 96;
    c.metrics.pixelsPerInchY = doc.content.screen.y > 0 ? doc.content.screen.y : 96;
    c.metrics.charsPerInch = doc.CharsPerInch();
    c.model = doc.RecordModel();
    c.sqlEdition = doc.edition == Edition::Sql;
    const auto& faces = doc.content.fontFaces;
    const auto it = std::find(faces.begin(), faces.end(), kLineDrawFace);
    // The position in the document's font list, or -1 when the face is not in it.
    c.lineDrawFont = it == faces.end() ? -1 : static_cast<int>(it - faces.begin());
    return c;
}

const TextMeasure& noTextMeasure() {
    // One shared object, created on the first call and kept until the program ends, so the
    // reference stays valid for callers.
    static const TextMeasure none;
    return none;
}

void fitFieldToText(PropertyTarget& t, const FormatContext& context) {
    if (!t.field || !t.layout) return;
    FieldEntry& e = *t.field;
    run::FieldFormat f;
    f.typeFlags = e.valueType();
    // A negative width is raised to 0 first; cast directly, -1 would become 4294967295.
    f.width = static_cast<std::uint32_t>(std::max(e.displayWidth, 0));
    f.decimals = e.decimals;
    f.picture = e.picture;
    f.picture2 = e.format2;
    run::FormatSettings settings;
    settings.intl = context.intl;
    settings.keptBlank = context.keptBlank;
    run::FieldPicture picture;
    // The length is held to 1 to 255 because hlen is a single byte: 256 would be stored as 0.
    const int length = std::clamp(run::ValueFormatter(settings).BuildFieldPicture(f, picture), 1, 255);
    t.layout->hlen = static_cast<std::uint8_t>(length);
    // A width fixed in the report's unit is the width; else the picture's.
    // Numbers, dates and times print digits where their picture holds
    // blanks and marks: they are measured so.
    std::string sample(picture.view());
    // Every character outside the listed marks becomes a 0, so a picture of 9,999.99 is measured
    // as 0,000.00.
    if (f.typeFlags & (kFfNumeric | kFfDate | kFfDateTime | kFfTime))
        for (char& c : sample)
            if (std::string_view(",.:/-+()$%").find(c) == std::string_view::npos) c = '0';
    const doc::LayoutBlock& l = *t.layout;
    // When the text cannot be measured, the width is estimated from the number of columns.
    int width = context.measure->width(sample, l.font, static_cast<int>(l.hpoints), l.hatt & 0x0Fu)
                    .value_or(columnsToPixels(context.metrics, length));
    // Month and weekday names print wider than the digits that stand for
    // them in the picture: the field takes the room its widest date needs.
    if (f.typeFlags & (kFfDate | kFfDateTime))
        width = std::max(width, widestDateText(run::ValueFormatter(settings), f, context, l).value_or(0));
    if ((e.useFlags & 0x05u) && e.measuredWidth > 0) {
        // Bit 0x01 marks a width already in hundredths of an inch; with only 0x04 it is converted
        // from hundredths of a centimetre. Adding 127, half of 254, rounds to the nearest: 500
        // gives 50127 / 254 = 197. The fixed width replaces the measured one, even when the text
        // is wider.
        const int hundredthsOfInch = (e.useFlags & 0x01u) ? e.measuredWidth : (e.measuredWidth * 100 + 127) / 254;
        width = fieldWidthPixels(context.metrics, hundredthsOfInch);
    }
    const Alignment a = readAlignment((e.fieldFlags & kFfNumeric)                          ? AlignKind::Numeric
                                      : (e.fieldFlags & (kFfDate | kFfDateTime | kFfTime)) ? AlignKind::DateLike
                                                                                           : AlignKind::Other,
                                      e.picture);
    // Wrapped text counts as left aligned whatever its position says; a position other than 0 or 2
    // is taken as centred.
    const Justify j = a.wrapped || a.position == 0 ? Justify::Left : a.position == 2 ? Justify::Right : Justify::Centre;
    const Span old{t.layout->left, t.layout->left + std::max(t.layout->width, 1)};
    // The old span, at least one pixel wide, is refitted by the justification, with the width of
    // 254 columns handed over as the limit.
    const Span s = fitSpanToWidth(old, width, j, columnsToPixels(context.metrics, 254));
    t.layout->left = s.start;
    // Keeps the stored width at one pixel or more, even if the span comes back empty.
    t.layout->width = std::max(s.end - s.start, 1);
}

}  // namespace kz::formats
