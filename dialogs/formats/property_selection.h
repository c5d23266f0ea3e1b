#pragma once
// What the property sheet edits: the selected fields and text objects in
// layout order, each with the stored words its pages read and write (the
// field entry's format words, the placed object's layout block, the text
// object's text), and what the pages need of the report to show samples and
// fit objects to their new text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/report_data.h"
#include "services/calendar.h"
#include "services/intl_settings.h"
#include "services/units.h"

namespace kz {
class CKzComposite;
class CKzDoc;
struct FieldEntry;
}  // namespace kz

namespace kz::formats {

// The sheet a selection opens, by its first object.
enum class SheetKind { Text, Numeric, Date, DateTime, Time, Character };

struct PropertyTarget {
    FieldEntry* field = nullptr;         // a field: its entry (a reference copy keeps its own formats)
    doc::TextObject* text = nullptr;     // a text object
    doc::LayoutBlock* layout = nullptr;  // the placed object's layout block (fields and texts)
    int textIndex = -1;                  // the text object's place in the document's list
};

// The width of a text in one of the report's fonts (face index in the
// report's face list, size in tenths of a point, style bits), in layout
// pixels. The default measures nothing: objects are then fitted by
// character columns.
class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    virtual std::optional<int> width(std::string_view /*text*/, std::uint8_t /*face*/, int /*size*/,
                                     std::uint32_t /*style*/) const {
        return std::nullopt;
    }
};
const TextMeasure& noTextMeasure();

// The report's settings the pages use.
struct FormatContext {
    IntlSettings intl;
    unsigned char keptBlank = 183;
    DayNumber today = kDay2000;
    bool inches = true;  // the report measures in inches (else centimetres)
    UnitMetrics metrics;
    // The record model (comments of reference copies, totals that hide zeros,
    // the table alias of the name); null in a report without one.
    CKzComposite* model = nullptr;
    // The SQL designer names a table field "TABLE.NAME", the Xbase one
    // "ALIAS->NAME".
    bool sqlEdition = false;
    // The line-draw face's index in the report's face list, -1 when absent.
    int lineDrawFont = -1;
    // Fields are fitted to their picture in their font.
    const TextMeasure* measure = &noTextMeasure();
};

struct PropertySelection {
    std::vector<PropertyTarget> objects;
    FormatContext context;
    // Text objects that an emptied text removes (indexes in the document's
    // list), filled by the text page's write-back for the caller to delete.
    std::vector<int> textsToDelete;
    int count() const { return static_cast<int>(objects.size()); }
};

// The sheet of a selection; false when the selection is empty.
bool sheetKindOf(const PropertySelection& s, SheetKind& kind);
// The name every page shows: "Multiple Fields Selected", "ALIAS->NAME"
// ("TABLE.NAME" in the SQL designer), the field's name, or "Text Field".
std::string selectionFieldName(const PropertySelection& s);
// Whether a target is a field of the sheet's value class (the pages skip
// objects that are not).
bool isNumeric(const PropertyTarget& t);

// The report's settings for the pages: its regional formats over the
// program's, its kept-blank mark, today's local date and its measure.
FormatContext formatContextOf(const CKzDoc& doc);

// Refits a placed field to its new format or font: its shown length is the
// picture's, and its width the picture's in the field's font (the anchor
// kept by its alignment).
void fitFieldToText(PropertyTarget& t, const FormatContext& context);

}  // namespace kz::formats
