/*
 * Holds the band-line dialogs' rules as functions on the document and plain structs, without
 * widgets. Checks answer 0 or the number of the message to show. Heights are whole numbers in
 * small steps, tenths of a point in unit 1 and hundredths of an inch or centimetre in unit 2, and
 * become text for editing. bandLinePropsOf copies the lines' values into a BandLineProps, the step
 * and unit functions change that copy, and applyBandLineProps checks it before writing it back to
 * the selected lines.
 */
#include "dialogs/layout/band_line_models.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "document/kz_doc.h"
#include "model/composite.h"
#include "platform/strings/message_text.h"
#include "run/layout/run_layout.h"
#include "services/text_helpers.h"

namespace kz::layout {

namespace {

constexpr unsigned kStrTooManyLines = 725, kStrInvalidLineCount = 733, kStrNoNewPageLines = 734;
constexpr unsigned kStrInvalidLineHeight = 629, kStrSelectFieldName = 631;
constexpr unsigned kStrMultiple = 189, kStrMixed = 190;
constexpr std::uint8_t kLineSelected = 0x04;

// lastBandLine is itself a line, hence the <=. The range is tested before the table is indexed, so
// callers may pass a cursor outside it.
bool inUse(const CKzDoc& doc, int line) {
    return line >= 0 && line <= doc.lastBandLine &&
           doc.bandLines[static_cast<std::size_t>(line)].band != doc::kBandFree;
}

std::string bandNameOf(const CKzDoc& doc, int code) {
    std::optional<std::string> group;
    // Codes 20 to 27 and 70 to 77 belong to group levels 0 to 7, so 73 is level 3. Such a band is
    // named with its group's field; without a model or field entry, bandName is given no group.
    const int level = code >= 20 && code <= 27 ? code - 20 : code >= 70 && code <= 77 ? code - 70 : -1;
    if (level >= 0 && doc.RecordModel())
        if (const FieldEntry* e = doc.RecordModel()->GetFieldEntry(doc.groups[static_cast<std::size_t>(level)].field))
            group = e->name;
    return bandName(code, group);
}

bool isSelected(const CKzDoc& doc, int line) {
    return inUse(doc, line) && (doc.bandLines[static_cast<std::size_t>(line)].flags & kLineSelected) != 0;
}

// The cursor line's band (the last line's when the cursor is below it).
std::uint8_t cursorBand(const CKzDoc& doc, int cursorLine) {
    const int line = std::min(cursorLine, doc.lastBandLine);
    // A line number below 0 or a free line gives the record band, so there is a band to propose in
    // either case.
    const std::uint8_t band =
        line >= 0 ? doc.bandLines[static_cast<std::size_t>(line)].band : std::uint8_t{doc::kBandFree};
    return band == doc::kBandFree ? std::uint8_t{doc::kBandRecord} : band;
}

}  // namespace

// The order is that of kBandListCodes, which lets createLinesStart and bandOfChoice use a list
// position as an index into the codes.
std::vector<std::string> bandListNames(const CKzDoc& doc) {
    std::vector<std::string> names;
    for (std::uint8_t code : kBandListCodes) names.push_back(bandNameOf(doc, code));
    return names;
}

// A cursor below the last line can't offer Above or Below, yet the last line's band is still
// proposed. A band missing from the list gives item 0.
CreateLinesChoice createLinesStart(const CKzDoc& doc, int cursorLine) {
    CreateLinesChoice c;
    c.besideOffered = inUse(doc, cursorLine);
    c.placement = c.besideOffered ? LinePlacement::Above : LinePlacement::SelectBand;
    const std::uint8_t band = cursorBand(doc, cursorLine);
    const auto* at = std::find(kBandListCodes.begin(), kBandListCodes.end(), band);
    c.bandItem = at == kBandListCodes.end() ? 0 : static_cast<int>(at - kBandListCodes.begin());
    return c;
}

// Spaces are skipped wherever they stand, so "1 2" reads as 12; other characters, no digits at
// all, or zero are invalid. count is written only on success.
unsigned checkLineCount(std::string_view text, const CKzDoc& doc, int* count) {
    long value = 0;
    bool digits = false;
    for (char ch : text) {
        if (ch == ' ') continue;
        if (ch < '0' || ch > '9') return kStrInvalidLineCount;
        digits = true;
        // The cap keeps a long row of digits from overflowing and is still far above what the
        // table can take.
        value = std::min(value * 10 + (ch - '0'), 100000L);
    }
    if (!digits || value == 0) return kStrInvalidLineCount;
    // The last line's number may not pass 255: with lastBandLine at 250, 5 more lines fit and 6
    // are refused.
    if (value > 255 - doc.lastBandLine) return kStrTooManyLines;
    if (count) *count = static_cast<int>(value);
    return 0;
}

std::uint8_t bandOfChoice(const CKzDoc& doc, const CreateLinesChoice& choice, int cursorLine) {
    // The clamp keeps the index in range, so -1 from a list without a current item gives the first
    // band.
    if (choice.placement == LinePlacement::SelectBand)
        return kBandListCodes[static_cast<std::size_t>(std::clamp(choice.bandItem, 0, 20))];
    return cursorBand(doc, cursorLine);
}

unsigned checkNewPageBand(const CKzDoc& doc, std::uint8_t band, bool newPage) {
    return newPage && doc.IsPageLevelBand(band) ? kStrNoNewPageLines : 0;
}

std::optional<int> placeOfChoice(const CKzDoc& doc, const CreateLinesChoice& choice, int cursorLine) {
    switch (choice.placement) {
    case LinePlacement::Above: return cursorLine;
    case LinePlacement::Below: return cursorLine + 1;
    case LinePlacement::SelectBand: break;
    }
    int at = 0;
    if (!doc.FindBandLinePos(bandOfChoice(doc, choice, cursorLine), &at, true)) return std::nullopt;
    return at;
}

// ---- Band Line Properties --------------------------------------------------

std::string formatLineHeight(int unit, int value) {
    // In unit 1 a value of 125 gives "12.5"; in unit 2, 5 gives "0.05", where the padding keeps it
    // apart from "0.5". abs keeps the sign from appearing again after the point.
    char text[32];
    if (unit == 1)
        std::snprintf(text, sizeof text, "%d.%d", value / 10, std::abs(value % 10));
    else
        std::snprintf(text, sizeof text, "%d.%02d", value / 100, std::abs(value % 100));
    return text;
}

// Reads a height into its unit's steps, with a point or a comma as the decimal sign and spaces
// ignored. Surplus decimals are dropped, not rounded: "1.259" in unit 2 gives 125. A leading minus
// is read as such, which lets applyBandLineProps refuse the negative height.
std::optional<int> parseLineHeight(int unit, std::string_view text) {
    const int decimals = unit == 1 ? 1 : 2;
    long whole = 0, fraction = 0;
    int fractionDigits = 0;
    bool point = false, digits = false, negative = false;
    for (char ch : text) {
        if (ch == ' ') continue;
        if (ch == '-' && !digits && !point && !negative) {
            negative = true;
        } else if ((ch == '.' || ch == ',') && !point) {
            point = true;
        } else if (ch >= '0' && ch <= '9') {
            digits = true;
            if (!point) {
                // The cap keeps the scaled result, at most about 100 million, within an int.
                whole = std::min(whole * 10 + (ch - '0'), 1000000L);
            } else if (fractionDigits < decimals) {
                fraction = fraction * 10 + (ch - '0');
                ++fractionDigits;
            }
        } else {
            return std::nullopt;
        }
    }
    if (!digits) return std::nullopt;
    // Missing decimals count as zeros: "1.5" in unit 2 turns fraction 5 into 50 and gives 150.
    for (; fractionDigits < decimals; ++fractionDigits) fraction *= 10;
    const long scale = decimals == 1 ? 10 : 100;
    const long value = whole * scale + fraction;
    return static_cast<int>(negative ? -value : value);
}

int defaultFreeformHeight(int unit, bool metric, int tallestTenths) {
    // Without a known text size the start is 12.0 points, 0.41 cm or 0.17 inch. Otherwise the text
    // size is converted at 720 tenths of a point to the inch, with 360 added for rounding: 120
    // gives 17 hundredths of an inch.
    if (tallestTenths <= 0) return unit == 1 ? 120 : metric ? 41 : 17;
    if (unit == 1) return tallestTenths;
    // Tenths of a point to hundredths of an inch or centimetre, rounded.
    return metric ? (tallestTenths * 254 + 360) / 720 : (tallestTenths * 100 + 360) / 720;
}

BandLineProps bandLinePropsOf(const CKzDoc& doc, int cursorLine) {
    BandLineProps p;
    p.metric = doc.measuringSystem != 1;
    for (int i = 0; i <= doc.lastBandLine; ++i)
        if (isSelected(doc, i)) p.lines.push_back(i);
    // No selection counts as single: the dialog then shows the cursor line's values, but lines
    // stays empty and applyBandLineProps changes no line.
    p.single = p.lines.size() < 2;
    p.lineText = p.single ? std::to_string(cursorLine + 1) : messageText(kStrMultiple);
    // Values come from the first selected line, while the band's name below comes from the cursor
    // line unless the bands differ. The table must hold a line, since std::clamp needs
    // lastBandLine to be at least 0.
    const int first = p.lines.empty() ? std::clamp(cursorLine, 0, doc.lastBandLine) : p.lines.front();
    const doc::BandLine& line = doc.bandLines[static_cast<std::size_t>(first)];
    bool mixed = false;
    for (int i : p.lines) mixed = mixed || doc.bandLines[static_cast<std::size_t>(i)].band != line.band;
    const int bandLine = std::clamp(cursorLine, 0, doc.lastBandLine);
    p.bandText =
        mixed ? messageText(kStrMixed) : bandNameOf(doc, doc.bandLines[static_cast<std::size_t>(bandLine)].band);
    p.newPage = (line.flags & run::kLineNewPage) != 0;
    p.unit = line.heightUnit;
    if (p.unit != 0) p.heightText = formatLineHeight(p.unit, line.fixedHeight & 0xFFFF);
    p.conditionField = line.conditionField;
    p.printWhenFalse = (line.flags & run::kLineInvert) != 0;
    const CKzComposite* model = doc.RecordModel();
    p.scanTables = model && !model->HasNoSiblingTables();
    p.scanTable = p.scanTables ? line.scanTable.value_or(0) : 0;
    return p;
}

namespace {

// One report line in a height unit's steps (tenths of a point, hundredths
// of an inch or of a centimetre).
double reportLine(int unit, bool metric, int linesPerInch) {
    // Steps to the inch: at 6 lines per inch a report line is 120 tenths of a point, 42.33
    // hundredths of a centimetre or 16.67 of an inch.
    const double inch = unit == 1 ? 720.0 : metric ? 254.0 : 100.0;
    return inch / linesPerInch;
}

// A height in whole report lines (at least one).
int onReportLines(int unit, bool metric, int linesPerInch, int value) {
    // Without snapping the value passes unchanged. At 6 lines per inch, 40 hundredths of an inch
    // are 2.4 lines, so 2 lines, or 33. The line height stays fractional until the end, so
    // rounding doesn't add up over many lines.
    if (linesPerInch <= 0) return value;
    const double line = reportLine(unit, metric, linesPerInch);
    const long lines = std::max(std::lround(value / line), 1L);
    return static_cast<int>(std::lround(static_cast<double>(lines) * line));
}

}  // namespace

bool stepLineHeight(BandLineProps& props, int direction) {
    if (props.unit == 0) return false;
    const std::optional<int> value = parseLineHeight(props.unit, props.heightText);
    if (!value) return false;
    const bool points = props.unit == 1;
    // 99.99 at most; in points, 99.99 inches' worth.
    const int highest = points ? 9999 * 720 / 100 : 9999;
    // A plain step is 10: one point, or a tenth of an inch or centimetre. Stepping down from 5
    // stops at 0.
    int next = std::clamp(*value + (direction > 0 ? 10 : -10), 0, highest);
    if (points && props.snapLinesPerInch > 0) {
        // On whole report lines: a line further each step.
        const double line = reportLine(1, props.metric, props.snapLinesPerInch);
        const double at = *value / line;
        // Finds the next whole line strictly above or below: at 120 per line, 130 goes up to 240
        // and down to 120, and 240 goes up to 360. The 1e-9 absorbs division error, so a height
        // already on a line isn't taken for one just beside it.
        const long near = direction > 0 ? static_cast<long>(std::floor(at + 1e-9)) + 1
                                        : static_cast<long>(std::ceil(at - 1e-9)) - 1;
        // Rounds the limit down to whole lines: 71992 at 120 per line allows 599.
        const long lines = std::clamp(near, 0L, static_cast<long>(highest / line));
        next = static_cast<int>(std::lround(static_cast<double>(lines) * line));
    }
    if (next == *value) return false;
    props.heightText = formatLineHeight(props.unit, next);
    return true;
}

void switchHeightUnit(BandLineProps& props, int unit, int tallestTenths) {
    if (unit == 0) {
        props.unit = 0;
        props.heightText.clear();
        return;
    }
    // Returning here leaves the typed text as it is, even if it can't be read.
    if (unit == props.unit) return;
    int value = 0;
    if (props.unit == 0) {
        value = defaultFreeformHeight(unit, props.metric, tallestTenths);
    } else {
        // Converts through inches, with unreadable text counting as 0: "12.5" points is 125 / 720
        // = 0.1736 inch and becomes "0.17". Rounding makes this lossy, and going back gives
        // "12.2". props.unit must still hold the old unit here, so it is changed after the
        // conversion.
        const int old = parseLineHeight(props.unit, props.heightText).value_or(0);
        const double inches = props.unit == 1 ? old / 720.0 : props.metric ? old / 254.0 : old / 100.0;
        const double v = unit == 1 ? inches * 720.0 : props.metric ? inches * 254.0 : inches * 100.0;
        value = static_cast<int>(std::lround(v));
    }
    // Applies to the proposed height as well as a converted one; with snapping on, even 0 becomes
    // one line.
    value = onReportLines(unit, props.metric, props.snapLinesPerInch, value);
    props.unit = unit;
    props.heightText = formatLineHeight(unit, value);
}

// The checks come before the first write, so a message number means the document is unchanged. A
// height of 0 is accepted and a negative one refused.
unsigned applyBandLineProps(CKzDoc& doc, const BandLineProps& props) {
    int height = 0;
    if (props.unit != 0) {
        const std::optional<int> h = parseLineHeight(props.unit, props.heightText);
        if (!h || *h < 0) return kStrInvalidLineHeight;
        height = *h;
    }
    if (props.conditionField == kHeadingChosen) return kStrSelectFieldName;
    if (props.single && !props.lines.empty() &&
        checkNewPageBand(doc, doc.bandLines[static_cast<std::size_t>(props.lines.front())].band, props.newPage) != 0)
        return kStrNoNewPageLines;
    for (int i : props.lines) {
        doc::BandLine& line = doc.bandLines[static_cast<std::size_t>(i)];
        line.conditionField = props.conditionField;
        // The invert flag matters with a condition; a line set to no condition keeps the flag it
        // had.
        if (props.conditionField >= 0)
            line.flags = static_cast<std::uint8_t>(props.printWhenFalse ? line.flags | run::kLineInvert
                                                                        : line.flags & ~run::kLineInvert);
        if (props.scanTable > 0)
            line.scanTable = static_cast<std::uint8_t>(props.scanTable);
        else
            line.scanTable.reset();
        line.heightUnit = static_cast<std::uint8_t>(props.unit);
        // For an automatic line this is 0, which clears an earlier fixed height.
        line.fixedHeight = height;
        line.height = 0;  // measured again from the fixed height
    }
    // The flag is written for a single line because the dialog's box says nothing about several.
    if (props.single && !props.lines.empty()) {
        doc::BandLine& line = doc.bandLines[static_cast<std::size_t>(props.lines.front())];
        line.flags =
            static_cast<std::uint8_t>(props.newPage ? line.flags | run::kLineNewPage : line.flags & ~run::kLineNewPage);
    }
    // Set by every accepted call, even if the values are the same as before.
    doc.modified = true;
    return 0;
}

// ---- Band Line Justify ---------------------------------------------------

int justifyWidth(const CKzDoc& doc, int line, const UnitMetrics& metrics) {
    // The setting is one less than the number of records across, so above 0 means at least two.
    // Record lines then justify within one record's width, other lines within the full line width.
    const bool across = doc.settings[kRsRecordsAcrossMinus1] > 0;
    if (across && inUse(doc, line) && doc.bandLines[static_cast<std::size_t>(line)].band == doc::kBandRecord) {
        const long width = doc.settings[kRsRecordWidth];
        const long dpi = metrics.pixelsPerInchX > 0 ? metrics.pixelsPerInchX : 96;
        // The width is in hundredths of an inch or of a centimetre, so it is divided by 100 or
        // 254, with half of that added for rounding: 350 at 96 pixels per inch gives 336.
        return static_cast<int>(doc.measuringSystem == 1 ? (width * dpi + 50) / 100 : (width * dpi + 127) / 254);
    }
    return columnsToPixels(metrics, std::max(doc.lineColumns, 0));
}

}  // namespace kz::layout
