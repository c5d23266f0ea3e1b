// FIELD INFORMATION: one line per object on each band line, the fonts
// used, the object lists, the calculated, parameter and total fields with
// their formulas, and the line information.
#include <algorithm>
#include <cctype>

#include "document/kz_doc.h"
#include "document/model_load.h"
#include "listing/spec_common.h"
#include "listing/spec_objects.h"
#include "model/composite.h"
#include "services/date_format.h"
#include "services/text_helpers.h"
#include "sql/sql_tables.h"

namespace kz::listing {

namespace {

constexpr std::size_t kMaxFonts = 100;
constexpr std::uint32_t kParameterFlag = 0x10;  // third flag word (optionFlags) of a parameter field

// Numbers the distinct font and size pairs in the order the object rows first use them. The number
// in a row is the pair's position plus one, so the list must keep its order until fontList has
// printed it.
struct FontList {
    std::vector<std::pair<int, int>> pairs;
    int numberOf(int font, int size) {
        const auto it = std::find(pairs.begin(), pairs.end(), std::pair{font, size});
        if (it != pairs.end()) return static_cast<int>(it - pairs.begin()) + 1;
        // Once the list is full a new pair gets 0 and is not stored: its rows show font 0 and
        // fontList has no entry for it.
        if (pairs.size() >= kMaxFonts) return 0;
        pairs.emplace_back(font, size);
        return static_cast<int>(pairs.size());
    }
};

// A value type in the field list's short word or the calculation list's
// long one.
const char* typeWord(std::uint32_t flags, bool longWord) {
    struct Words {
        std::uint32_t flag;
        const char* shortWord;
        const char* longWord;
    };
    static constexpr Words kWords[] = {{kFfNumeric, "Num", "Numeric"}, {kFfDate, "Date", "Date"},
                                       {kFfLogical, "Log", "Logical"}, {kFfDateTime, "DateTime", "DateTime"},
                                       {kFfTime, "Time", "Time"},      {kFfMemo, "Memo", "Memo"}};
    // The first matching row decides when several flags are set; with none set the field counts as
    // character.
    for (const Words& w : kWords)
        if (flags & w.flag) return longWord ? w.longWord : w.shortWord;
    return longWord ? "Character" : "Char";
}

std::string timePicture(const ListingInput& in, std::uint32_t format2) {
    DateText out;
    BuildTimePictureFor(format2, in.doc.programIntl, ' ', out);
    return std::string(out.view());
}

std::string dateWord(const ListingInput& in, std::uint32_t picture) {
    const std::uint32_t layout = picture & kDateLayoutMask;
    DateText out;
    // These two layouts take their picture from programIntl; the four-digit-year flag is not
    // passed on for them.
    if (layout == kDateLong || layout == kDateShort) {
        BuildWindowsDatePicture(layout, in.doc.programIntl, ' ', out);
    } else {
        // Layouts from 0x1000 to 0x8000 whose low twelve bits are zero show the month as digits,
        // the others as letters: 0x3000 gives "mm", 0x1100 "mmm".
        const bool numericMonth = layout >= 0x1000 && layout <= 0x8000 && (layout & 0x0FFF) == 0;
        ComposeDate(numericMonth ? "mm" : "mmm", "dd", (picture & kDateFourDigitYear) ? "yyyy" : "yy", layout, out);
    }
    return std::string(out.view());
}

// The format column of a field (its picture in words).
std::string formatWord(const ListingInput& in, const FieldEntry& e) {
    const std::uint32_t f = e.fieldFlags;
    std::string word;
    // The low four bits of the picture choose the word for a number; character and logical fields
    // further down use the next four bits.
    if (f & kFfNumeric) {
        switch (e.picture & 0x0F) {
        case 1: return "Exponential";
        case 2: return "General";
        case 4: return "Percent";
        case 5: return "Fixed";
        case 6: return "Currency";
        case 7: return "Comma";
        default: return "??";
        }
    }
    if (f & (kFfDate | kFfDateTime)) {
        word = dateWord(in, e.picture);
        if (f & kFfDateTime) word += " " + timePicture(in, e.format2);
    } else if (f & kFfTime) {
        word = timePicture(in, e.format2);
    } else {
        // A character or logical field by its justification; none set
        // reads as the default, left.
        switch (e.picture & 0xF0) {
        case 0x00:
        case 0x10: return "Left";
        case 0x20: return "Center";
        case 0x30: return "Right";
        case 0x40: return "Wrapped";
        default: return "??";
        }
    }
    // Date and time pictures alone reach this loop, the other words having been returned above.
    // The casts to unsigned char matter for a hard blank above 127, which as a signed char would
    // be negative and match nothing. A calculated field's picture is put in capitals, so
    // "mm/dd/yy" becomes "MM/DD/YY".
    for (char& c : word) {
        if (static_cast<unsigned char>(c) == (in.doc.Content().spaceDot & 0xFFu)) c = ' ';
        if (f & kFfCalculation) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return word;
}

// Each path fills nine positions, so that the next column lines up: "%3d Chr" and two blanks, or a
// five-character measure, a blank, the unit and one blank. A field no longer in the model shows a
// width of 0.
void widthColumn(SpecWriter& w, const ListingInput& in, const ListedObject& o) {
    if (o.kind == ObjectKind::Text) {
        w.print("%3d %s", o.textWidth, "Chr");
        w.padBlanks(2);
        return;
    }
    const FieldEntry* e = in.model.GetFieldEntry(o.field);
    if (!e) {
        w.print("%3d %s", 0, "Chr");
        w.padBlanks(2);
        return;
    }
    // A measured width applies to fields that are neither numbers, dates nor times. Its unit comes
    // from the field's own flag, not from the report's measure.
    if (!(e->fieldFlags & (kFfNumeric | kFfDate | kFfDateTime | kFfTime)) && e->measuredWidth > 0) {
        const std::string v = formatImplied(static_cast<std::uint32_t>(e->measuredWidth), 2, 2);
        w.print("%5.5s %s", v.c_str(), (e->useFlags & 0x04) ? "Cm" : "In");
        w.padBlanks(1);
        return;
    }
    w.print("%3d %s", e->displayWidth, "Chr");
    w.padBlanks(2);
}

// The first 20 characters of a text, hard blanks shown as blanks; a
// longer text ends in "...".
std::string shownText(std::string text, char spaceDot) {
    for (char& c : text)
        if (c == spaceDot) c = ' ';
    // 17 characters and the three dots fill the 20 of the column; a text of exactly 20 is left
    // whole.
    if (text.size() > 20) text = text.substr(0, 17) + "...";
    return text;
}

const char* justificationWord(const ListedObject& o) {
    // The anchor is in the upper four bits of hatt; collectObjects takes the style from the lower
    // four. o.text is read unchecked, so this is for text objects alone.
    const unsigned anchor = (o.text->layout.hatt >> 4) & 0x0Fu;
    switch (anchor) {
    case 0:
    case 1: return "Left";
    case 2: return "Center";
    case 3: return "Right";
    default: return "??";
    }
}

void objectLine(SpecWriter& w, const ListingInput& in, const ListedObject& o, FontList& fonts, ObjectLists& lists,
                const std::string& band, int line) {
    w.newLine();
    w.padBlanks(3);
    w.print("%-6.6s", band.c_str());
    w.padBlanks(1);
    w.print("%3d", line + 1);
    w.padBlanks(1);
    // Positions are in screen pixels: 144 at 96 dots per inch prints as 1.50 inches or 3.81
    // centimetres. Without a known resolution 96 is assumed.
    const int dpi = in.doc.screenDpiX > 0 ? in.doc.screenDpiX : 96;
    const double inches = static_cast<double>(o.left) / dpi;
    w.print("%5.2f", metricReport(in.doc) ? inches * 2.54 : inches);
    w.padBlanks(1);
    // Lines, boxes, pictures and the like have no width, type or font columns, so their row ends
    // with the name.
    if (o.kind != ObjectKind::Text && o.kind != ObjectKind::Field) {
        writeObjectName(w, in, o, lists);
        return;
    }
    widthColumn(w, in, o);
    const FieldEntry* e = o.kind == ObjectKind::Field ? in.model.GetFieldEntry(o.field) : nullptr;
    if (o.kind == ObjectKind::Field) {
        w.print("%-20.20s", qualifiedName(in.model, o.field).c_str());
    } else {
        w.print("%-20.20s", shownText(o.text->text, w.spaceDot()).c_str());
    }
    w.padBlanks(1);
    // The first letter alone is printed, so Date and DateTime both show D, and a Time field shows
    // T like a text.
    w.print("%c", o.kind == ObjectKind::Text ? 'T' : typeWord(e ? e->fieldFlags : 0, false)[0]);
    w.padBlanks(1);
    const std::string format = o.kind == ObjectKind::Text ? justificationWord(o) : e ? formatWord(in, *e) : "??";
    w.print("%-11.11s", format.c_str());
    w.padBlanks(1);
    w.print("%3d", fonts.numberOf(o.font, o.pointSize));
    w.padBlanks(1);
    // The letters come in the order B, U, I, S, not in that of the bits: style 7 gives "BUI".
    std::string att;
    if (o.style & 1) att += "B";
    if (o.style & 4) att += "U";
    if (o.style & 2) att += "I";
    if (o.style & 8) att += "S";
    w.print("%-4s", att.empty() ? " " : att.c_str());
    w.padBlanks(1);
    w.putString(o.trim ? "Y" : "N");
    w.padBlanks(1);
    w.print("%-5.5s", colourName(o.colour).c_str());
}

void fontList(SpecWriter& w, const ListingInput& in, const FontList& fonts) {
    w.newLine();
    w.newLine();
    w.padBlanks(8);
    w.putString("       Font Names");
    w.newLine();
    w.padBlanks(8);
    w.putString("------------------------");
    const auto& faces = in.doc.Content().fontFaces;
    for (std::size_t n = 0; n < fonts.pairs.size(); ++n) {
        // Sizes are in tenths of a point, so 105 prints as 10.5. A font number outside an existing
        // table gets an empty name.
        const auto [font, size] = fonts.pairs[n];
        // A report without a font table prints in the run's default face.
        const std::string face = font >= 0 && static_cast<std::size_t>(font) < faces.size()
                                     ? faces[static_cast<std::size_t>(font)]
                                     : std::string(faces.empty() ? "Arial" : "");
        w.newLine();
        w.padBlanks(8);
        w.print("%d %-20s %4.1f", static_cast<int>(n + 1), face.c_str(), size / 10.0);
    }
}

// ---- calculation list ---------------------------------------------------------

bool isParameter(const FieldEntry& e) { return (e.optionFlags & kParameterFlag) != 0; }

std::string trimRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

// Takes out tabs and CR LF pairs and puts nothing in their place, so "a +" and "b" on two lines
// become "a +b". A CR or LF standing alone is kept.
std::string withoutBreaks(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\t') continue;
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            ++i;
            continue;
        }
        out.push_back(s[i]);
    }
    return trimRight(out);
}

FieldRef refOf(const CKzComposite& model, int index) {
    FieldRef r;
    if (const FieldEntry* e = model.GetFieldEntry(index)) {
        r.name = e->name;
        // The slot number is checked before it is used; one of kMaxTables or more leaves the table
        // name unset.
        if (const TableSlot* t = e->tableSlot < kMaxTables ? model.Slot(e->tableSlot) : nullptr) r.table = t->alias;
        r.calculated = (e->fieldFlags & kFfCalculation) != 0;
    }
    return r;
}

std::string totalText(const ListingInput& in, const FieldEntry& e) {
    TotalDescription t;
    t.kind = e.totalKind;
    t.field = refOf(in.model, e.sourceIndex);
    t.resetLevel = e.totalLevel;
    t.printLevel = e.evalLevel;
    // Levels 0 to 7 index the groups. Any other level, or a group without a field, gives no
    // reference, and the array is not touched.
    const auto groupRef = [&](int level) -> std::optional<FieldRef> {
        if (level < 0 || level > 7) return std::nullopt;
        const int field = in.doc.groups[static_cast<std::size_t>(level)].field;
        if (field < 0) return std::nullopt;
        return refOf(in.model, field);
    };
    t.resetGroupField = groupRef(e.totalLevel);
    t.printGroupField = groupRef(e.evalLevel);
    t.preProcessed = (e.kindFlags & kKfPreTotal) != 0;
    t.conditional = !e.totalCondText.empty();
    // Counts the open tables, because describeTotal is told whether there is more than one.
    int open = 0;
    for (int i = 0; i < kMaxTables; ++i) open += in.model.Slot(i) ? 1 : 0;
    return describeTotal(t, open > 1, in.edition == Edition::Sql);
}

void calculationEntry(SpecWriter& w, const ListingInput& in, const FieldEntry& e) {
    w.newLine();
    w.padBlanks(5);
    w.print("%-10.10s(", e.name.c_str());
    w.print("%-20.20s", qualifiedName(in.model, in.model.GetFieldIndex(&e)).c_str());
    w.putString(") ");
    w.padBlanks(1);
    const char* type = typeWord(e.fieldFlags, true);
    const int typeWidth = w.print("%s", type);
    // Fills the type up to 15 positions: "Numeric" is followed by 8 blanks.
    w.padBlanks(15 - typeWidth);
    const bool total = e.isTotal();
    // The order of the tests decides the word: a total is named first, and a parameter that is
    // calculated from a total is listed as such, not as "Parameter".
    if (total)
        w.putString((e.fieldFlags & kFfTotalDerived) ? "Total from Total" : "Total");
    else if ((e.fieldFlags & kFfTotalDerived) && (e.fieldFlags & kFfCalculation))
        w.putString("Calculated from Total");
    else if (isParameter(e))
        w.putString("Parameter");
    else
        w.putString("Calculated");
    if (total) {
        w.labelledText(std::string_view("Total: "), totalText(in, e), 8, true, 8, false);
        if (!e.totalCondText.empty()) {
            w.labelledText(std::string_view("Condition: "), trimRight(e.totalCondText), 8, true, 8, false);
            // The condition has text but no code to run, which the listing says below it.
            if (e.totalCondCode.empty()) {
                w.newLine();
                w.padBlanks(8);
                w.putString("(Cannot be evaluated)");
            }
        }
    } else {
        w.labelledText(std::string_view("Formula: "), withoutBreaks(e.exprText), 8, true, 8, false);
        // The SQL edition: what the data source works out in its place.
        if (const sql::SqlTables* tables = sql::SqlTables::of(in.model)) {
            const std::string translation = trimRight(tables->CalculationSqlAsWritten(e));
            if (!translation.empty()) w.labelledText(std::string_view("Translation: "), translation, 8, true, 8, false);
        }
        if (e.code.empty()) {
            w.newLine();
            w.padBlanks(8);
            w.putString("(Cannot be evaluated)");
        }
    }
    if (!e.description.empty()) {
        // A copy, so that changing hard blanks to blanks leaves the field's own description alone.
        std::string comment(e.description.view());
        for (char& c : comment)
            if (c == w.spaceDot()) c = ' ';
        w.labelledText(std::string_view("Comment: "), comment, 0, true, 8, true);
    }
}

// Picks the calculated fields and totals, counts them in one pass and lists them by name. The
// counts come first in the output, so the entries are written after the pass is complete.
void calculationList(SpecWriter& w, const ListingInput& in) {
    std::vector<const FieldEntry*> taken;
    int calculated = 0, parameters = 0, totals = 0;
    for (const auto& e : in.model.fields) {
        if (e->isDuplicate()) continue;
        // A parameter gets in through its calculated flag; the parameter flag alone is not enough.
        if (!(e->fieldFlags & kFfCalculation) && !e->isTotal()) continue;
        taken.push_back(e.get());
        if (e->isTotal())
            ++totals;
        else if (isParameter(*e))
            ++parameters;
        else
            ++calculated;
    }
    w.padBlanks(5);
    w.print("%d Calculated, %d Parameter, and %d Total Fields", calculated, parameters, totals);
    w.newLine();
    // Stable, so fields of the same name stay in the model's order.
    std::stable_sort(taken.begin(), taken.end(),
                     [](const FieldEntry* a, const FieldEntry* b) { return a->name < b->name; });
    for (const FieldEntry* e : taken) calculationEntry(w, in, *e);
}

}  // namespace

// Puts the objects of all kinds into one list that the caller sorts by place. The entries point
// into the document's own lists, so those must not change while the result is in use. Objects at
// the same place later keep the order of the loops here: fields, texts, boxes, pictures, embedded
// objects, charts.
std::vector<ListedObject> collectObjects(const ListingInput& in) {
    const CKzDoc& doc = in.doc;
    std::vector<ListedObject> out;
    for (const auto& [key, placed] : doc::currentEntryLayouts(doc, in.model)) {
        if (placed.field.flags & 0x8000u) continue;  // not used by the layout
        // The layouts are keyed by the entry's address, while the rest of the listing works with
        // field numbers; an entry not found in the model is left out.
        int index = -1;
        for (std::size_t i = 0; i < in.model.fields.size(); ++i)
            if (in.model.fields[i].get() == key) index = static_cast<int>(i);
        if (index < 0) continue;
        ListedObject o;
        o.kind = ObjectKind::Field;
        o.field = index;
        o.line = placed.layout.line;
        o.left = placed.layout.left;
        o.font = placed.layout.font;
        // A size of zero keeps the default of ListedObject.
        if (placed.layout.hpoints > 0) o.pointSize = static_cast<int>(placed.layout.hpoints);
        o.style = placed.layout.hatt & 0x0Fu;
        o.colour = placed.layout.colorInd;
        out.push_back(o);
    }
    // The same fallback as in objectLine, so that a column turned into pixels here comes out right
    // there: column 10 at 12 characters per inch is pixel 80 of 96 per inch, printed as 0.83.
    const int dpi = doc.screenDpiX > 0 ? doc.screenDpiX : 96;
    for (const doc::TextObject& t : doc.textObjects) {
        ListedObject o;
        o.kind = ObjectKind::Text;
        o.text = &t;
        o.line = t.layout.line;
        // A text placed by a report definition has only its anchor column.
        o.left = (t.layout.left == 0 && t.layout.width == 0) ? t.hrow * dpi / doc.CharsPerInch() : t.layout.left;
        o.font = t.layout.font;
        if (t.layout.hpoints > 0) o.pointSize = static_cast<int>(t.layout.hpoints);
        o.style = t.layout.hatt & 0x0Fu;
        o.colour = t.layout.colorInd;
        o.trim = (t.txflags & 0x02) == 0;
        // Without a stored length the text's own is taken, in bytes.
        o.textWidth = t.layout.hlen > 0 ? t.layout.hlen : static_cast<int>(t.text.size());
        out.push_back(o);
    }
    for (const doc::BoxObject& b : doc.boxes) {
        ListedObject o;
        // Either mark is enough to make a box record a line.
        o.kind = ((b.flags & 0x40u) != 0 || (b.borders & 0x80u) != 0) ? ObjectKind::Line : ObjectKind::Box;
        o.box = &b;
        o.line = b.line;
        o.left = b.left;
        out.push_back(o);
    }
    for (const doc::PictureObject& p : doc.pictures) {
        ListedObject o;
        o.kind = ObjectKind::Picture;
        o.picture = &p;
        o.line = p.line;
        o.left = p.left;
        out.push_back(o);
    }
    for (const doc::EmbeddedObject& e : doc.embedded) {
        // Line and left edge come from the record, so an object without one cannot be placed.
        if (!e.record) continue;
        ListedObject o;
        o.kind = ObjectKind::Embedded;
        o.embedded = &e;
        o.line = e.record->line;
        o.left = e.record->left;
        out.push_back(o);
    }
    for (const doc::ChartObject& c : doc.charts) {
        ListedObject o;
        o.kind = ObjectKind::Chart;
        o.chart = &c;
        // The line and left edge are the chart record's own (read with it).
        o.line = -1;
        out.push_back(o);
    }
    return out;
}

void writeFieldInformation(SpecWriter& w, const ListingInput& in) {
    std::vector<ListedObject> objects = collectObjects(in);
    // Must come before the sort: charts arrive with line -1 and would otherwise sort ahead of the
    // first line.
    placeCharts(in, objects);
    std::stable_sort(objects.begin(), objects.end(), [](const ListedObject& a, const ListedObject& b) {
        return a.line != b.line ? a.line < b.line : a.left < b.left;
    });
    w.sectionTitle("FIELD INFORMATION");
    w.newLine();
    w.padBlanks(3);
    w.print(" Band Line Pos:%s Width          Field       Type  Format   Font Att Trm Clr", unitWord(in.doc));
    w.newLine();
    w.padBlanks(3);
    w.putString("------ --- ----- -------- -------------------- - ----------- --- ---- - -----");
    FontList fonts;
    ObjectLists lists;
    if (objects.empty()) {
        w.newLine();
        w.padBlanks(8);
        w.putString("None");
    } else {
        // Ends at the first free band line or at either limit. An object whose line is not reached
        // gets no row.
        for (int i = 0; i < doc::kMaxBandLinesInUse && static_cast<std::size_t>(i) < in.doc.bandLines.size(); ++i) {
            const doc::BandLine& line = in.doc.bandLines[static_cast<std::size_t>(i)];
            if (line.band == doc::kBandFree) break;
            const std::string band = bandNameOf(in, line.band);
            const bool any =
                std::any_of(objects.begin(), objects.end(), [i](const ListedObject& o) { return o.line == i; });
            // A new-page line gets its row even when objects stand on it, and their rows follow;
            // an unmarked line gets a row of its own when it is empty.
            if ((line.flags & 0x01) || !any) {
                w.newLine();
                w.padBlanks(3);
                w.print("%-6.6s", band.c_str());
                w.padBlanks(1);
                w.print("%3d", i + 1);
                w.padBlanks(1);
                w.putString((line.flags & 0x01) ? "---------------- New-Page-Line --------------------"
                                                : "------------------- Blank Line --------------------");
            }
            for (const ListedObject& o : objects)
                if (o.line == i) objectLine(w, in, o, fonts, lists, band, i);
        }
    }
    // After the object rows, since those fill fonts and lists.
    fontList(w, in, fonts);
    writeObjectLists(w, in, lists);
    w.newLine();
    w.newLine();
    calculationList(w, in);
    writeLineInformation(w, in);
}

}  // namespace kz::listing
