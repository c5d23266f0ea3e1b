#pragma once
// Every value a report shows - on a page, in an export, a chart, a query
// line or a dialog - becomes text here, by its field's type and picture
// words: numbers, dates, times, date-times, logical values and character
// and memo text, as plain text or as a page cell that carries the value's
// position, font and colour records. Also the pictures that stand for
// fields in the layout, and the longest text a date field can give.
#include <cstddef>
#include <cstdint>
#include <string>

#include "services/date_format.h"
#include "services/fixed_text.h"
#include "services/intl_settings.h"
#include "services/number_format.h"
#include "run/text_measure.h"

namespace kz::run {

// The forms of FormatFieldValue.
enum class ValueForm {
    Cell = 0,         // a page cell: position, font and colour records, then the text
    Text = 2,         // plain text
    TextToWidth = 3,  // plain text, character text held to the field width
};

// Room for a page cell: 20 bytes of records and 254 characters with every
// byte 27 doubled, or a number with its decorations.
inline constexpr std::size_t kValueCellMax = 600;
using ValueCell = FixedText<kValueCellMax>;
// The decorations that follow a number's text in a cell (")", "-", "%",
// a trailing currency text).
using ValueSuffix = FixedText<kNumberTrailMax>;
// A field's picture.
using FieldPicture = FixedText<kValueCellMax>;

// The longest character text a field shows.
inline constexpr std::uint32_t kMaxTextLength = 254;

struct Rgb {
    std::uint8_t red = 0, green = 0, blue = 0;
};

// What the formatter reads of a field and its object.
struct FieldFormat {
    std::uint32_t typeFlags = 0;  // kFfNumeric, kFfLogical, kFfDate, kFfMemo, kFfDateTime, kFfTime; none: character
    std::uint32_t width = 0;      // digit positions of a number, characters of a text
    std::uint8_t decimals = 0;
    std::uint32_t picture = 0;
    std::uint32_t picture2 = 0;
    // The second flag word: 0x01 the object's width is fixed in hundredths
    // of an inch, 0x04 in tenths of a millimetre; either makes it a
    // measured object, whose text is cut by the driver's measure.
    std::uint32_t widthFlags = 0;
    std::uint32_t fixedWidth = 0;
    // Size of the value buffer (character fields: width + 1; memo: 255).
    std::uint32_t valueSize = 0;
    int fontIndex = 0;
    std::uint32_t style = 0;  // 1 bold, 2 italic, 4 underline, 8 strike-out
    int pointSize = 120;      // tenths of a point
    Rgb colour;
    bool lineDrawFont = false;  // the font is the line-draw face
    // The value was read from a table field: its bytes are the table's
    // text, so a byte 183 is a character, not the kept blank.
    bool tableText = false;
};

inline constexpr std::uint32_t kWidthInInches = 0x01;
inline constexpr std::uint32_t kWidthInMillimetres = 0x04;

// A value buffer and its null state.
struct FieldValue {
    const std::uint8_t* bytes = nullptr;
    bool null = false;
};

// The report's copies of the regional settings and its texts of logical
// values.
struct FormatSettings {
    IntlSettings intl;
    std::string trueText = "T";
    std::string falseText = "F";
    unsigned char keptBlank = 183;  // the record model's kept-blank character
};

// The blank mark of a field's font: 250 in the line-draw face, else the
// kept-blank character.
inline unsigned char GetBlankChar(bool lineDrawFont, unsigned char keptBlank) { return lineDrawFont ? 250 : keptBlank; }

class ValueFormatter {
public:
    explicit ValueFormatter(const FormatSettings& settings, TextMeasure& measure = noTextMeasure())
        : settings_(settings), measure_(&measure) {}

    const FormatSettings& settings() const { return settings_; }
    void setSettings(const FormatSettings& settings) { settings_ = settings; }
    void setMeasure(TextMeasure& measure) { measure_ = &measure; }

    // FormatFieldValue: the text of a value by its field's format, written
    // into `out` (emptied first). In the cell form a column (>= 0) puts a
    // position record in front for left alignment, or opens a right-aligned
    // or centred run; the text then starts 20, 18 or 16 bytes in, after the
    // font and colour records. With a suffix buffer the cell's trailing
    // decorations go there and are not counted. Answers the byte length
    // written, 0 for an empty text (nothing is written then).
    int FormatFieldValue(const FieldFormat& field, const FieldValue& value, ValueCell& out, int column, ValueForm form,
                         ValueSuffix* suffix = nullptr) const;

    // BuildFieldPicture: the field's placeholder; with a suffix buffer a
    // number's trailing decorations go there. Times, and date-times that
    // show the time, take the picture's length as their width; a date-time
    // that shows neither part is set to show both. Answers the length.
    int BuildFieldPicture(FieldFormat& field, FieldPicture& out, ValueSuffix* suffix = nullptr) const;

    // MaxDateTextLength: the longest text a date, date-time or time field's
    // format gives, tried over a week of every month at a morning and an
    // evening time.
    int MaxDateTextLength(const FieldFormat& field) const;

private:
    struct Text;
    int formatCharacter(const FieldFormat& field, const FieldValue& value, Text& text, ValueForm form) const;
    int finishCell(const FieldFormat& field, std::string_view text, CellAlign align, ValueCell& out, int column,
                   ValueForm form) const;
    // A cell's font and colour records (the style as the driver shows it).
    std::string_view cellFontRecords(const FieldFormat& field, std::uint32_t style) const;

    FormatSettings settings_;
    TextMeasure* measure_;
    // The last cell's font and colour records: the cells of a report mostly
    // share them, so they are encoded once and copied.
    struct FontRecords {
        int font = -1;
        std::uint32_t style = 0;
        int pointSize = 0;
        Rgb colour;
        char bytes[16] = {};
        std::size_t size = 0;
    };
    mutable FontRecords fontRecords_;
};

}  // namespace kz::run
