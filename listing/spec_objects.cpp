// The object lists of FIELD INFORMATION: embedded objects, pictures,
// lines and boxes, charts; and the name column each of them shows on its
// band line.
#include <algorithm>
#include <cmath>

#include "chart/chart_record.h"
#include "chart/kz_chart.h"
#include "document/kz_doc.h"
#include "listing/spec_common.h"
#include "listing/spec_objects.h"
#include "model/composite.h"
#include "services/file_locations.h"

namespace kz::listing {

namespace {

// Lines and boxes share the BoxObject record. This bit gives a line's direction, while the low
// four bits of the same field are the box edges read in boxRow.
bool isVertical(const doc::BoxObject& b) { return (b.borders & 0x40u) != 0; }

// Layout pixels in hundredths of the report's measure.
int pixelsToHundredths(const ListingInput& in, int pixels) {
    // A missing or negative resolution falls back to 96 dots per inch, which also prevents a
    // division by zero. At 96, 192 pixels are 2 inches: 200 in an inch report, 508 (5.08 cm) in a
    // metric one.
    const int dpi = in.doc.screenDpiX > 0 ? in.doc.screenDpiX : 96;
    const double inches = static_cast<double>(pixels) / dpi;
    return static_cast<int>(std::lround(metricReport(in.doc) ? inches * 254.0 : inches * 100.0));
}

std::optional<chart::ChartEntry> readChart(const doc::ChartObject& c) {
    chart::ChartEntry e;
    if (chart::readChartRecord(c.record, e).error != chart::ChartReadError::None) return std::nullopt;
    return e;
}

const char* scalingWord(int mode) {
    switch (mode) {
    case 0: return "Zoom";
    case 1: return "Crop";
    case 2: return "Stretch";
    default: return "";
    }
}

// A row of the embedded object or picture list: the name, then width,
// height (the unit on the first row only) and scaling.
void sizedRow(SpecWriter& w, const ListingInput& in, const std::string& name, int width, int height, int mode,
              bool first) {
    w.newLine();
    w.padBlanks(8);
    // The indent is already written, so 8 is taken off again to get the column where the row
    // began.
    const std::size_t rowStart = w.column() - 8;
    w.labelledText(std::nullopt, name, 10, false, 10, true);
    // The size columns start 26 places after the indent, matching the 24 dashes and two blanks of
    // the heading's rule. A name of 26 characters or more leaves no room, so the sizes move to a
    // fresh line, padded to the same column.
    if (name.size() < 26) {
        w.padBlanks(26 - static_cast<int>(w.column() - rowStart - 8));
    } else {
        w.newLine();
        w.padBlanks(8);
        w.padBlanks(26);
    }
    const char* unit = unitWord(in.doc);
    // Both formats are equally wide: the rows without a unit replace " Cm  " or " In  " by five
    // blanks, so the columns stay aligned.
    if (first)
        w.print("%5.2f %s  %5.2f %s  %-7s", width / 100.0, unit, height / 100.0, unit, scalingWord(mode));
    else
        w.print("%5.2f     %5.2f     %-7s", width / 100.0, height / 100.0, scalingWord(mode));
}

// The thickness as the Line and Box dialogs list it (1 to 5) from the pen
// width in pixels (1, 2, 4, 6 or 8).
int thicknessNumber(const doc::BoxObject& b) { return std::max(b.thickStyle & 0x0F, 1) / 2 + 1; }

// Fills exactly 10 columns for a value below 100, whatever is left out: 7 for the number and 3 for
// the unit. A hidden zero becomes blanks, and a null unit does too, so later columns do not shift.
void sizeColumn(SpecWriter& w, int hundredths, bool showZero, const char* unit) {
    if (hundredths != 0 || showZero) {
        w.padBlanks(2);
        w.print("%5.2f", hundredths / 100.0);
    } else {
        w.padBlanks(7);
    }
    if (unit)
        w.print("%3s", unit);
    else
        w.padBlanks(3);
}

void lineRow(SpecWriter& w, const ListingInput& in, const doc::BoxObject& b, int n, bool first) {
    w.newLine();
    w.padBlanks(8);
    w.print("%s%-2d", "Line", n);
    // A line has only a length, so the other dimension is set to 0 and sizeColumn leaves it blank.
    // A negative height of a vertical line counts as 0.
    const int width = isVertical(b) ? 0 : pixelsToHundredths(in, b.width);
    const int height = isVertical(b) ? pixelsToHundredths(in, std::max(b.height, 0)) : 0;
    sizeColumn(w, width, false, first ? unitWord(in.doc) : nullptr);
    sizeColumn(w, height, false, first ? unitWord(in.doc) : nullptr);
    w.padBlanks(4);
    // A stored pen width of 6 prints as 6 / 2 + 1 = 4; a width of 0 is raised to 1 first and
    // prints as 1.
    w.print("%d", thicknessNumber(b));
    w.padBlanks(4);
    // The column is five wide, so longer names are cut: "Maroon" prints as "Maroo".
    w.print("%-5.5s", colourName(b.borderColor).c_str());
}

// Translates the stored shading code into the number printed under Pattern. The two orders differ
// (255 gives 1, 0 gives 6), so the table cannot become a formula; 0 marks an unknown code, which
// boxRow leaves blank.
int patternNumber(int code) {
    switch (code) {
    case 255: return 1;
    case 0: return 6;
    case 1: return 7;
    case 2: return 5;
    case 3: return 2;
    case 4: return 3;
    case 5: return 4;
    default: return 0;
    }
}

void boxRow(SpecWriter& w, const ListingInput& in, const doc::BoxObject& b, int n, bool unit) {
    w.newLine();
    w.padBlanks(8);
    // "Box" with three places is as wide as "Line" with two, so both kinds of row fit the
    // six-character Object column.
    w.print("%s%-3d", "Box", n);
    // Unlike a line, a box shows a zero size as 0.00, since both of its dimensions count.
    sizeColumn(w, pixelsToHundredths(in, b.width), true, unit ? unitWord(in.doc) : nullptr);
    sizeColumn(w, pixelsToHundredths(in, std::max(b.height, 0)), true, unit ? unitWord(in.doc) : nullptr);
    w.padBlanks(4);
    w.print("%d", thicknessNumber(b));
    w.padBlanks(4);
    w.print("%-5.5s", colourName(b.borderColor).c_str());
    w.padBlanks(2);
    w.print("%-5.5s", colourName(b.shadeFg).c_str());
    w.padBlanks(2);
    w.print("%-5.5s", b.shadeBg == 255 ? "None" : colourName(b.shadeBg).c_str());
    w.padBlanks(2);
    std::string sides;
    // The mask drops the line direction bit and other high bits. The letters follow the order top,
    // right, bottom, left, so edges 5 (4 + 1) give "TL"; at most three letters occur, as all four
    // print "All".
    const int edges = b.borders & 0x0F;
    if (edges == 0x0F) {
        sides = "All";
    } else if (edges == 0) {
        sides = "None";
    } else {
        if (edges & 4) sides += "T";
        if (edges & 2) sides += "R";
        if (edges & 8) sides += "B";
        if (edges & 1) sides += "L";
    }
    w.print("%-4s", sides.c_str());
    w.padBlanks(5);
    if (const int p = patternNumber(b.shading); p > 0) w.print("%d", p);
}

// Several type codes share one word; chartBlock adds 2D or 3D separately by asking isThreeDGraph.
const char* chartTypeWord(int type) {
    switch (type) {
    case 1:
    case 2: return "Pie";
    case 3:
    case 4: return "Bar";
    case 6:
    case 13: return "Line";
    case 8:
    case 14: return "Area";
    case 9: return "Scatter";
    case 11: return "OHLC";
    case 12: return "Bubble";
    default: return "Unknown type";
    }
}

const char* chartStyleWord(int style, int type) {
    switch (style) {
    case 1: return "Simple";
    case 2: return "Stacked";
    case 3: return "Stacked percentage";
    case 4: return "Stacked floating";
    case 5: return "Absolute";
    case 6: return "High-Low-Close";
    case 7: return "Open-High-Low-Close";
    case 8: return "Candlestick";
    case 9: return "High-Low";
    // A style outside 1 to 9 repeats the type's word, so a scatter chart with style 0 begins
    // "Scatter (Scatter,".
    default: return chartTypeWord(type);
    }
}

const char* paletteName(int palette) {
    static constexpr const char* kNames[] = {
        "16-Color",        "Shades of gray", "Pastels",        "Shades of RGBCMY",  "Rainbow",         "Shades of red",
        "Shades of green", "Shades of blue", "Shades of cyan", "Shades of magenta", "Shades of yellow"};
    // The bound must follow the table: 11 names, indexes 0 to 10. chartBlock repeats the same
    // range test before printing, so both change together when a palette is added.
    return palette >= 0 && palette <= 10 ? kNames[palette] : "";
}

// Used for the main sort and again for the sub-category sort, each with its own direction and
// duplicate flag.
void orderLine(SpecWriter& w, bool ascending, bool combine) {
    w.newLine();
    w.padBlanks(10);
    w.print("(%s, %s = %s)", ascending ? "Ascending" : "Descending", "Combine dups", yesNo(combine));
}

void chartBlock(SpecWriter& w, const ListingInput& in, const doc::ChartObject& object, int n) {
    const auto entry = readChart(object);
    w.newLine();
    w.newLine();
    w.padBlanks(8);
    w.print("%s%-3d", "Chart", n);
    // A chart that cannot be decoded keeps its heading and number, so the numbering still agrees
    // with the band lines.
    if (!entry) return;
    // The reference points into entry, which must therefore live until the end of the function.
    const chart::CKzChart& c = *entry->chart;
    const bool bar = c.chartType == chart::kGraphBar || c.chartType == chart::kGraphBar3D;
    std::string bars;
    // The comma belongs to the bar text, so for other chart types the whole part vanishes,
    // punctuation included.
    if (bar) bars = std::string("Bars = ") + (c.horizontalBars ? "Horizontal" : "Vertical") + ",";
    const char* grid = c.horizontalGrid && c.verticalGrid ? "Both"
                       : c.horizontalGrid                 ? "Horizontal"
                       : c.verticalGrid                   ? "Vertical"
                                                          : "None";
    w.print("%s (%s, %s %s, %s = %s)", chartTypeWord(c.chartType), chartStyleWord(c.chartStyle, c.chartType),
            bars.c_str(), chart::isThreeDGraph(c.chartType) ? "3D" : "2D", "Grid lines", grid);

    w.newLine();
    w.padBlanks(8);
    w.putString("Value Fields:");
    for (const chart::ChartList& s : c.series) {
        w.newLine();
        w.padBlanks(10);
        w.print("%-20.20s", qualifiedName(in.model, s.valueField).c_str());
    }
    // Each series adds its own value field above, but label, sort and sub-category are read from
    // the first series alone. Without a series the names stay empty and the order line says
    // Ascending.
    const chart::ChartList* first = c.series.empty() ? nullptr : &c.series.front();
    w.newLine();
    w.padBlanks(8);
    w.print("Label Field:%-20.20s", first ? qualifiedName(in.model, first->labelField).c_str() : "");
    w.newLine();
    w.padBlanks(8);
    w.print("Sort Field:%s", first ? qualifiedName(in.model, first->sortField).c_str() : "");
    orderLine(w, !first || first->sortAscending != 0, c.combineDuplicates != 0);
    if (first && first->hasSubCategory()) {
        w.newLine();
        w.padBlanks(8);
        w.print("Sub-category Value Field:%s", qualifiedName(in.model, first->subValueField).c_str());
        w.newLine();
        w.padBlanks(8);
        w.print("Sub-category Label Field:%s", qualifiedName(in.model, first->subLabelField).c_str());
        w.newLine();
        w.padBlanks(8);
        w.print("Sub-category Sort Field:%s", qualifiedName(in.model, first->subSortField).c_str());
        orderLine(w, first->subSortAscending != 0, c.subCombineDuplicates != 0);
    }

    const auto titled = [&](const char* label, const std::string& value) {
        w.newLine();
        w.padBlanks(8);
        w.print("%s: %s", label, value.c_str());
    };
    titled("Chart Title", c.chartTitle);
    titled("X-axis Title", c.categoryTitle);
    w.newLine();
    w.padBlanks(8);
    // Zero has to be tested first, since it also lacks bit 4 and would otherwise read as
    // "Top-to-bottom". Of the other values, those with bit 4 run upwards and the rest downwards.
    const char* direction = c.valueTitleDirection == 0         ? "Left-to-right"
                            : (c.valueTitleDirection & 4) != 0 ? "Bottom-to-top"
                                                               : "Top-to-bottom";
    w.print("%s: %s (%s)", "Y-axis Title", c.valueTitle.c_str(), direction);
    titled("Legend", yesNo(c.legend != 0));
    titled("Label points", yesNo(c.labelPoints != 0));

    w.newLine();
    w.padBlanks(8);
    w.putString("Size:");
    w.padBlanks(1);
    // The frame's pixels, as printed: its right edge is its own.
    w.print("%5.2f", pixelsToHundredths(in, entry->frame.right - entry->frame.left + 1) / 100.0);
    w.padBlanks(1);
    // The height is the entry's own value, not the frame's bottom minus top, and a negative one
    // prints as 0.00.
    w.print("x %5.2f", pixelsToHundredths(in, std::max(entry->height, 0)) / 100.0);
    w.print("%3s", unitWord(in.doc));
    titled("Anchor", c.anchor ? "Bottom" : "Top");
    w.newLine();
    w.padBlanks(8);
    // Bounds are printed for mode 1 only; another nonzero mode still says "User-defined" but shows
    // no numbers.
    if (c.rangeMode == 0)
        w.print("%s: %s", "Range", "Automatic");
    else if (c.rangeMode == 1)
        w.print("%s: %s, %f - %f", "Range", "User-defined", c.rangeMin, c.rangeMax);
    else
        w.print("%s: %s", "Range", "User-defined");
    titled("Font", c.baseFont);
    w.newLine();
    w.padBlanks(8);
    // With a palette outside the table the line has already been started and stays blank after its
    // indent.
    if (c.palette >= 0 && c.palette <= 10) w.print("%s: %s", "Palette", paletteName(c.palette));
}

}  // namespace

// Charts keep their band line and left edge inside their own record.
void placeCharts(const ListingInput&, std::vector<ListedObject>& objects) {
    for (ListedObject& o : objects) {
        if (o.kind != ObjectKind::Chart || !o.chart) continue;
        if (const auto e = readChart(*o.chart)) {
            o.line = e->bandLine;
            o.left = e->frame.left;
        } else {
            o.line = 0;
        }
    }
}

std::string embeddedTypeName(const doc::EmbeddedObject& o) {
    // The user type is the first length-prefixed text after the 28-byte
    // header of the item's "\1CompObj" stream.
    const kz::storage::Element* s = o.storage.find("\1CompObj");
    // 32 bytes are the header plus the four length bytes, so reading d[28] to d[31] below stays
    // inside the data.
    if (!s || s->data.size() < 32) return {};
    const auto& d = s->data;
    // The length is stored low byte first. The top byte is widened to unsigned before its shift,
    // because shifting it as an int could overflow the sign bit.
    const std::uint32_t length = d[28] | (d[29] << 8) | (d[30] << 16) | (static_cast<std::uint32_t>(d[31]) << 24);
    // Comparing with size() - 32 avoids adding to the length, which could wrap for a huge value. A
    // 40-byte stream thus allows a text of at most 8 bytes.
    if (length == 0 || length > d.size() - 32) return {};
    std::string name(reinterpret_cast<const char*>(d.data()) + 32, length);
    // The text is cut at its first NUL, so a terminator counted in the length does not end up in
    // the printed name.
    if (const auto nul = name.find('\0'); nul != std::string::npos) name.resize(nul);
    return name;
}

// Prints the name and also files the object in the matching list, which writeObjectLists prints
// later. The lists keep pointers to the objects, so these must neither move nor be destroyed in
// between.
void writeObjectName(SpecWriter& w, const ListingInput& in, const ListedObject& o, ObjectLists& lists) {
    w.padBlanks(9);
    switch (o.kind) {
    case ObjectKind::Embedded: {
        std::string name = embeddedTypeName(*o.embedded);
        // 18 characters and two dots fill the 20-column field exactly.
        if (name.size() > 20) name = name.substr(0, 18) + "..";
        w.print("%-20.20s", name.c_str());
        lists.embedded.push_back(&o);
        break;
    }
    case ObjectKind::Picture: {
        std::string name = displayNameOf(o.picture->path);
        // Pictures keep 17 characters before the dots, giving 19; the format pads the last column.
        // The list further down prints the full path instead.
        if (name.size() > 20) name = name.substr(0, 17) + "..";
        w.print("%-20.20s", name.c_str());
        lists.pictures.push_back(&o);
        break;
    }
    case ObjectKind::Line:
        // The object is added before printing, so the new list size is its number, counted from 1.
        // writeObjectLists counts the same lists in the same order and arrives at the same
        // numbers.
        lists.lines.push_back(&o);
        w.print("%s%-16d", "Line", static_cast<int>(lists.lines.size()));
        break;
    case ObjectKind::Box:
        lists.boxes.push_back(&o);
        w.print("%s%-17d", "Box", static_cast<int>(lists.boxes.size()));
        break;
    case ObjectKind::Chart:
        lists.charts.push_back(&o);
        w.print("%s%-17d", "Chart", static_cast<int>(lists.charts.size()));
        break;
    default: break;
    }
    w.padBlanks(1);
    (void)in;
}

// Expects the lists that writeObjectName filled. Each group is left out when empty, and the unit
// stands only on the first row under a heading.
void writeObjectLists(SpecWriter& w, const ListingInput& in, const ObjectLists& lists) {
    const auto heading = [&](const char* title, const char* columns, const char* rule) {
        w.newLine();
        w.newLine();
        w.padBlanks(8);
        w.putString(title);
        w.newLine();
        w.padBlanks(8);
        w.putString(columns);
        w.newLine();
        w.padBlanks(8);
        w.putString(rule);
    };
    if (!lists.embedded.empty()) {
        heading("OLE OBJECT FIELDS", "Type                       Width     Height   Scaling",
                "------------------------  --------  --------  -------");
        bool first = true;
        for (const ListedObject* o : lists.embedded) {
            const doc::EmbeddedItemRecord& r = *o->embedded->record;
            sizedRow(w, in, embeddedTypeName(*o->embedded), r.widthHundredths, r.heightHundredths, r.displayMode,
                     first);
            first = false;
        }
    }
    if (!lists.pictures.empty()) {
        heading("PICTURE FIELDS", "File                       Width     Height   Scaling",
                "------------------------  --------  --------  -------");
        bool first = true;
        for (const ListedObject* o : lists.pictures) {
            const doc::PictureObject& p = *o->picture;
            // Only the low 16 bits of the stored sizes and the low byte of the option are used;
            // higher bits are masked off before they reach the row.
            sizedRow(w, in, p.path, static_cast<int>(p.xinch & 0xFFFF), static_cast<int>(p.yinch & 0xFFFF),
                     p.option & 0xFF, first);
            first = false;
        }
    }
    // Lines and boxes share one heading, so it appears when either list has an entry.
    if (!lists.lines.empty() || !lists.boxes.empty()) {
        heading("LINE AND BOX FIELDS", "Object   Width     Height   Thick  Color  Fore   Back   Show  Pattern",
                "------  --------  --------  -----  -----  -----  -----  ----  -------");
        int n = 0;
        for (const ListedObject* o : lists.lines) {
            ++n;
            lineRow(w, in, *o->box, n, n == 1);
        }
        // Boxes are numbered from 1 again, as on the band lines.
        n = 0;
        for (const ListedObject* o : lists.boxes) {
            ++n;
            // The first box shows the unit only when no line row above has already done so.
            boxRow(w, in, *o->box, n, n == 1 && lists.lines.empty());
        }
    }
    if (!lists.charts.empty()) {
        w.newLine();
        w.newLine();
        w.padBlanks(8);
        w.putString("CHART FIELDS");
        int n = 0;
        for (const ListedObject* o : lists.charts) chartBlock(w, in, *o->chart, ++n);
    }
}

}  // namespace kz::listing
