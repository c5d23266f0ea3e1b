#include "wizard/script_writer.h"

#include <algorithm>
#include <cmath>

#include "document/report_script.h"
#include "document/sum_digits.h"
#include "platform/files/file_ops.h"
#include "wizard/item_geometry.h"
#include "wizard/label_lines.h"
#include "wizard/samples.h"
#include "wizard/wizard_numbers.h"

namespace kz::wiz {

namespace {

constexpr int kDateColumns = 8;         // the designer's width of a date item
constexpr std::size_t kDateChars = 10;  // the most a short date prints: 12/31/2026
const std::string kTitlePlaceholder = "Enter a Title Here";
constexpr char kSpaceDot = static_cast<char>(183);

class Lines {
public:
    void add(std::string line) { text_ += line + "\r\n"; }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// A text as the designer makes an item of it: a longer one is cut, never
// dropped.
std::string scriptText(const std::string& text) {
    return text.substr(0, std::min(text.size(), doc::kMaxScriptTextChars));
}

// A text between double quotes: the format has no escape, so a quote in
// the text becomes an apostrophe, and the text is cut so that the whole
// line stays readable (lead and tail are the line's other parts).
std::string quotedLine(const std::string& lead, const std::string& text, const std::string& tail) {
    std::string t = scriptText(text);
    for (char& c : t)
        if (c == '"') c = '\'';
    const std::size_t fixed = lead.size() + 2 + tail.size();
    if (fixed + t.size() > doc::kMaxScriptLineChars)
        t.resize(doc::kMaxScriptLineChars > fixed ? doc::kMaxScriptLineChars - fixed : 0);
    return lead + "\"" + t + "\"" + tail;
}

bool leftAligned(const std::string& digit) { return digit == "0" || digit == "3"; }

// A field's width and decimals from its size ("20", "8,2"), kept to what a
// field can be: at most 254 wide, its decimals at most its width. The size
// comes from the input file, where any number may stand.
struct FieldSize {
    int width = 0, decimals = 0;
};
FieldSize fieldSizeOf(const std::string& size) {
    constexpr double kMostWidth = 254;
    const auto comma = size.find(',');
    FieldSize f;
    f.width = static_cast<int>(std::clamp(leadingNumber(size.substr(0, comma)), 0.0, kMostWidth));
    if (comma != std::string::npos)
        f.decimals =
            static_cast<int>(std::clamp(leadingNumber(size.substr(comma + 1)), 0.0, static_cast<double>(f.width)));
    return f;
}

const FieldDef* fieldOf(const WizardState& state, const std::string& name) {
    const int row = FieldIndexOf(state, name);
    return row < 0 ? nullptr : &state.fields[static_cast<std::size_t>(row)];
}

// The captions of a column's totals that the report prints: the summary's
// and, in a grouped report, the group footer's.
std::vector<std::string> printedTotalKinds(const ColumnReportChoices& c, std::size_t slot) {
    std::vector<std::string> kinds;
    const bool groupFooter = !c.groupField.empty() && c.groupFooter;
    for (const auto& [shown, caption] :
         {std::pair{c.summary, &c.summaryCaptions[slot]}, std::pair{groupFooter, &c.groupFooterCaptions[slot]}})
        if (std::string kind = TotalKindDigit(*caption); shown && !kind.empty()) kinds.push_back(std::move(kind));
    return kinds;
}

// A numeric column's digits and decimals: its field's, widened to its
// widest total so that the field and its totals share both edges. A sum
// has room for a sum over every record of the table, as the instant
// report's sums have, within the designer's 20 characters of a number.
FieldSize numericColumnSize(const WizardState& state, const ColumnReportChoices& c, std::size_t slot,
                            const FieldDef& f) {
    constexpr int kMostNumberChars = 20;
    const FieldSize field = fieldSizeOf(f.size);
    FieldSize column = field;
    for (const std::string& kind : printedTotalKinds(c, slot)) {
        column.width = std::max(column.width, TotalDigits(field.width, field.decimals, kind));
        if (kind == "1")
            column.width = std::max(column.width, std::min(field.width + doc::SumExtraDigits(state.tableRecords),
                                                           kMostNumberChars - field.decimals));
    }
    return column;
}

void writeReportSection(const WizardState& state, Lines& out) {
    out.add("");
    out.add("; REPORT SECTION");
    out.add("[Report]");
    out.add("MasterTable=" + state.masterDir + state.masterFileName);
    out.add("");
}

void writeActionSection(Lines& out, const std::string& command) {
    out.add("; ACTION SECTION");
    out.add("[Actions]");
    out.add("Menu=" + command);
    out.add("");
}

ItemGeometry geometryOf(const WizardState& state) { return {state.screenDpi, state.charsPerInch}; }

int pageWidthPixels(const WizardState& state, const ItemGeometry& g) {
    return g.inches(static_cast<double>(state.pageWidthInches));
}

// The left edge, in hundredths, of a text centred on a pixel, kept on the
// page.
int centredTextLeft(const ItemGeometry& g, int centre, std::size_t characters) {
    return g.nearestHundredths(std::max(centre - g.textWidth(characters) / 2, 0));
}
std::string centredTextAt(const ItemGeometry& g, int centre, std::size_t characters) {
    return hundredthsText(centredTextLeft(g, centre, characters));
}

// A field of that many columns whose right edge is at or before the pixel.
std::string fieldEndingBy(const ItemGeometry& g, int right, int columns) {
    return tenthsText(g.tenthsAtOrBefore(right - g.fieldWidth(columns)));
}

// The title broken at blanks into lines of at most `most` characters (a
// word longer than a line is cut); blanks at a break are dropped.
std::vector<std::string> brokenAtBlanks(const std::string& text, std::size_t most) {
    std::vector<std::string> lines;
    std::size_t at = text.find_first_not_of(' ');
    while (at != std::string::npos) {
        std::size_t end = std::min(at + most, text.size());
        if (end < text.size() && text[end] != ' ') {
            const std::size_t blank = text.rfind(' ', end);
            if (blank != std::string::npos && blank > at) end = blank;
        }
        const std::size_t last = text.find_last_not_of(' ', end - 1);
        lines.push_back(text.substr(at, last + 1 - at));
        at = text.find_first_not_of(' ', end);
    }
    return lines;
}

// The table's name at the left margin and the date ending at the right one
// share the band's first line; the title stands centred on the page between
// them when it fits there with a tenth of an inch to spare on either side,
// else on lines of its own below them, broken at blanks to the page's
// width. An empty line ends the band.
void writeTitleBand(const WizardState& state, const ColumnReportChoices& c, Lines& out) {
    const ItemGeometry g = geometryOf(state);
    const int page = pageWidthPixels(state, g), gap = g.inches(0.1);
    const std::string title = c.titleText == kTitlePlaceholder ? std::string() : scriptText(c.titleText);
    int from = 0, to = page;  // the room between the table's name and the date
    out.add("[Title]");
    if (!c.tableText.empty()) {
        out.add(quotedLine("TextField=", c.tableText, ", F, 0.00, 0"));
        from = g.textWidth(scriptText(c.tableText).size()) + gap;
    }
    std::string date;
    if (!c.dateText.empty()) {
        date = "CalcDate=wizDate, F, " + fieldEndingBy(g, page, kDateColumns) + ", 2, , 23, \"date()\"";
        to = page - g.textWidth(kDateChars) - gap;
    }
    auto titleLine = [&](const std::string& text) {
        return quotedLine("TextField=", text, ", F, " + centredTextAt(g, page / 2, text.size()) + ", 1, B");
    };
    const int width = g.textWidth(title.size());
    const int left = g.textLeft(centredTextLeft(g, page / 2, title.size()));
    const bool firstLine = !title.empty() && left >= from && left + width <= to;
    if (firstLine) out.add(titleLine(title));
    if (!date.empty()) out.add(date);
    if (!title.empty() && !firstLine) {
        std::size_t most = 1;
        while (g.textWidth(most + 1) <= page && most < title.size()) ++most;
        // A title alone keeps the first line; after the table's name or the
        // date it starts a line of its own.
        bool lineEmpty = c.tableText.empty() && date.empty();
        for (const std::string& piece : brokenAtBlanks(title, most)) {
            if (!lineEmpty) out.add("[Title]");
            out.add(titleLine(piece));
            lineEmpty = false;
        }
    }
    out.add("[Title]");
}

void writeGroupLine(const WizardState& state, const std::string& group, Lines& out) {
    const FieldDef* f = fieldOf(state, group);
    if (!f) return;
    std::string tail;
    switch (f->type) {
    case kTypeDate: tail = ", F, 0.0, 0, BI, 23"; break;
    case kTypeDateTime: tail = ", F, 0.0, 0, BI, 23, 8"; break;
    case kTypeTime: tail = ", F, 0.0, 0, BI, 8"; break;
    default: tail = ", F, 0.0, 0, BI, " + f->size; break;
    }
    out.add(FieldKindWord(f->type) + "Field=" + group + tail);
}

std::string recordLine(const FieldDef& f, const std::string& position, const std::string& digit,
                       const std::string& size) {
    const std::string head = "Field=" + f.name + ", F," + position + ", " + digit + ", , ";
    switch (f.type) {
    case kTypeNumeric: return "Num" + head + size;
    case kTypeDate: return "Date" + head + "23";
    case kTypeDateTime: return "DateTime" + head + "23, 8";
    case kTypeTime: return "Time" + head + "8";
    default: return "Char" + head + size;
    }
}

// The totals of one band: a group-footer or summary item per column with a
// total caption, standing where the column's field stands and as wide.
void writeTotals(const WizardState& state, const std::vector<ColumnPlace>& places,
                 const std::array<std::string, kColumnSlots>& captions, const std::string& name,
                 const std::string& tail, Lines& out) {
    for (const ColumnPlace& place : places) {
        const auto i = static_cast<std::size_t>(place.slot);
        const std::string& caption = captions[i];
        const std::string kind = TotalKindDigit(caption);
        const std::string& source = state.columnNumericField[i];
        // A total needs its kind and its numeric field; the designer refuses
        // the line without them.
        if (caption.empty() || kind.empty() || source.empty()) continue;
        out.add("CalcNum=" + name + std::to_string(place.slot) + ", F, " + tenthsText(place.fieldTenths) + ", 2, , " +
                std::to_string(place.digits) + ", " + std::to_string(place.decimals) + ", 0, " + kind + ", " + source +
                tail);
    }
}

void writeColumnBands(const WizardState& state, const ColumnReportChoices& c, Lines& out) {
    out.add("; BAND LINE DEFINITION SECTION");
    if (c.title) writeTitleBand(state, c, out);
    const ColumnLayout layout = ComputeColumnLayout(state, c);
    const std::vector<ColumnPlace> places = PlaceColumns(state, c, layout);
    const bool grouped = !c.groupField.empty();
    if (grouped) {
        out.add("[GroupHeader1]");
        out.add("[GroupHeader1]");
        writeGroupLine(state, c.groupField, out);
    }
    if (c.pageHeader) {
        out.add(grouped ? "[GroupHeader1]" : "[PageHeader]");
        for (const ColumnPlace& place : places) {
            if (place.heading.empty()) continue;
            const std::string digit = place.digit == "3" ? "0" : place.digit;
            out.add(quotedLine("TextField=", place.heading,
                               ", F," + hundredthsText(place.headingHundredths) + ", " + digit + ", U"));
        }
    }
    if (c.record) {
        out.add("[Record]");
        for (const ColumnPlace& place : places)
            if (const FieldDef* f = fieldOf(state, c.fields[static_cast<std::size_t>(place.slot)]))
                out.add(recordLine(*f, tenthsText(place.fieldTenths), place.digit, place.size));
    }
    if (c.pageFooter) {
        out.add("[PageFooter]");
        out.add("[PageFooter]");
        // "Page " centred half an inch left of the middle, the number ending
        // half an inch right of it.
        const ItemGeometry g = geometryOf(state);
        const int middle = pageWidthPixels(state, g) / 2, half = g.inches(0.5);
        out.add("TextField=\"Page \", F, " + centredTextAt(g, middle - half, 5) + ", 1, B");
        out.add("CalcNum=wizPage, T, " + fieldEndingBy(g, middle + half, 3) + ", 2, B, 3, 0, 0, \"PageNo()\"");
    }
    if (grouped && c.groupFooter) {
        out.add("[GroupFooter1]");
        writeTotals(state, places, c.groupFooterCaptions, "wizGpTot", ", 1, A, T", out);
    }
    if (c.summary) {
        out.add("[Summary]");
        writeTotals(state, places, c.summaryCaptions, "wizGrTot", ", G, A, T", out);
    }
    out.add("");
}

void writeSortSection(const std::vector<std::string>& sort, Lines& out) {
    if (sort.empty()) return;
    out.add("; SORT SECTION");
    out.add("[Sort]");
    for (std::size_t n = 0; n < sort.size(); ++n) out.add("SortField" + std::to_string(n + 1) + "=" + sort[n]);
}

// A label measure as typed, its first comma a point; more than two
// decimals (the spin buttons step by eighths) rounded to two, which is
// what the designer reads.
std::string measureText(const std::string& typed) {
    std::string t = replaceFirst(typed, ',', ".");
    const auto point = t.find('.');
    if (point == std::string::npos || t.size() - point - 1 <= 2) return t;
    const double v = leadingNumber(t);
    return fixedText(static_cast<double>(roundHalfEven(v * 100)) / 100, 2, ".");
}

void writeRecordFormatSection(const LabelReportChoices& c, Lines& out) {
    out.add("; RECORD FORMAT SECTION");
    out.add("[RecordFormat]");
    if (c.stock.find_first_not_of(' ') != std::string::npos) {
        out.add("AveryLabel=" + c.stock);
    } else {
        out.add("RecordsAcross=" + c.across);
        out.add("RecordWidth=" + measureText(c.width));
        out.add("RecordHeight=" + measureText(c.height));
    }
    out.add("");
}

void writeLabelBands(const WizardState& state, Lines& out) {
    const LabelItems& items = state.label;
    out.add("; BAND LINE DEFINITION SECTION");
    for (int l = 0; l < items.lineCount; ++l) {
        const auto li = static_cast<std::size_t>(l);
        bool started = false;
        auto start = [&] {
            if (!started) out.add("[Record]");
            started = true;
        };
        for (int s = 0; s < items.maxItems; ++s) {
            const auto si = static_cast<std::size_t>(s);
            const std::string& kind = items.kind[li][si];
            if (kind == "T") {
                start();
                out.add(quotedLine("TextField=", UndoubleAmpersands(items.text[li][si]), ", T, +.1, 0"));
            } else if (kind == "F") {
                const FieldDef* f = fieldOf(state, items.text[li][si]);
                if (f) {
                    start();
                    const std::string tail = f->type == kTypeDate       ? ", T, +.1, 0, , 23"
                                             : f->type == kTypeDateTime ? ", T, +.1, 0, , 23, 8"
                                                                        : ", T, +.1, 0";
                    out.add(FieldKindWord(f->type) + "Field=" + f->name + tail);
                }
            }
            // A blank follows an item as the preview shows it: before a
            // field, and between two texts.
            const std::string next = s + 1 < items.maxItems ? items.kind[li][si + 1] : std::string();
            if (started && (next == "F" || (next == "T" && kind == "T")))
                out.add(std::string("TextField=\"") + kSpaceDot + "\", T, +.1, 0");
        }
    }
    out.add("");
}

}  // namespace

int FieldColumnWidth(const WizardState& state, const std::string& name) {
    if (name.empty()) return 0;
    const FieldDef* f = fieldOf(state, name);
    if (!f) return 0;
    const FieldSize size = fieldSizeOf(f->size);
    return size.width + (f->type == kTypeNumeric ? size.decimals : 0) + 2;
}

ColumnLayout ComputeColumnLayout(const WizardState& state, const ColumnReportChoices& c) {
    ColumnLayout layout{};
    for (std::size_t i = 0; i < layout.size(); ++i) {
        auto& slot = layout[i];
        if (!c.headings[i].empty()) slot.width = static_cast<int>(c.headings[i].size()) + 1;
        int w = FieldColumnWidth(state, c.fields[i]);
        // A numeric column is as wide as it prints: its widest total's
        // digits and decimals.
        if (const FieldDef* f = fieldOf(state, c.fields[i]); f && f->type == kTypeNumeric) {
            const FieldSize size = numericColumnSize(state, c, i, *f);
            w = std::max(size.width + size.decimals, 1);
        }
        if (w > slot.width) slot.width = w;
        if (slot.width != 0) slot.digit = FieldAlignCode(state, c.fields[i]);
    }
    int total = 0, flexible = 0, gaps = 0;
    bool first = true;
    for (const auto& slot : layout) {
        if (slot.digit.empty()) continue;
        total += slot.width;
        if (leftAligned(slot.digit)) flexible += slot.width;
        // A tenth of an inch before every column but a first left-aligned
        // one, which starts at the margin (as the columns are placed).
        if (!first || !leftAligned(slot.digit)) ++gaps;
        first = false;
    }
    // The line holds the columns and the gaps between them, each column as
    // wide as the designer makes its characters.
    const ItemGeometry g = geometryOf(state);
    const int free = pageWidthPixels(state, g) - gaps * g.inches(0.1);
    const auto fits = static_cast<long>(std::floor(
        std::min(static_cast<double>(state.lineChars), static_cast<double>(std::max(free, 0)) / g.fieldWidth(1))));
    // Columns that fit keep their widths: headings and values print whole.
    if (flexible == 0 || total <= fits) return layout;
    // Otherwise the left-aligned columns give up what the line lacks and no
    // more, each in proportion to its width, none below 3 characters;
    // numeric, date and time columns keep theirs, and no column grows.
    const long room = std::max(fits - (total - flexible), 0L);
    std::vector<std::pair<double, std::size_t>> share;  // what rounding took, slot
    long given = 0;
    std::array<int, kColumnSlots> wanted{};
    for (std::size_t i = 0; i < layout.size(); ++i) {
        auto& slot = layout[i];
        if (!leftAligned(slot.digit)) continue;
        wanted[i] = slot.width;
        const double exact = static_cast<double>(slot.width) * static_cast<double>(room) / flexible;
        const int b = std::clamp(static_cast<int>(std::floor(exact)), std::min(3, slot.width), slot.width);
        share.emplace_back(exact - std::floor(exact), i);
        slot.width = b;
        given += b;
    }
    // What rounding down left over goes a character at a time to the
    // columns it took most from; what the 3-character floor took beyond the
    // room comes back from the widest columns.
    std::stable_sort(share.begin(), share.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (bool grew = true; given < room && grew;) {
        grew = false;
        for (const auto& [part, i] : share) {
            if (given >= room) break;
            if (layout[i].width >= wanted[i]) continue;
            ++layout[i].width;
            ++given;
            grew = true;
        }
    }
    while (given > room) {
        ColumnLayoutSlot* widest = nullptr;
        for (const auto& [part, i] : share)
            if (layout[i].width > 3 && (!widest || layout[i].width > widest->width)) widest = &layout[i];
        if (!widest) break;
        --widest->width;
        --given;
    }
    return layout;
}

std::vector<ColumnPlace> PlaceColumns(const WizardState& state, const ColumnReportChoices& c,
                                      const ColumnLayout& layout) {
    const ItemGeometry g = geometryOf(state);
    const int page = pageWidthPixels(state, g);
    const int tenth = g.inches(0.1);
    std::vector<ColumnPlace> places;
    int running = 0;  // pixels: the end of the column before
    for (int i = 0; i < kColumnSlots; ++i) {
        const auto si = static_cast<std::size_t>(i);
        const ColumnLayoutSlot& slot = layout[si];
        if (slot.digit.empty()) continue;
        ColumnPlace place;
        place.slot = i;
        place.digit = slot.digit;
        // A heading cut by its column keeps as many characters as the
        // column's values print.
        const std::string& caption = c.headings[si];
        const bool whole = static_cast<int>(caption.size()) + 1 <= slot.width;
        place.heading =
            scriptText(whole ? caption : caption.substr(0, static_cast<std::size_t>(std::max(slot.width, 0))));
        // The column's room: a tenth of an inch after the one before (the
        // first left-aligned column starts at the margin).
        const int start = leftAligned(slot.digit) && running == 0 ? 0 : running + tenth;
        const int room = g.fieldWidth(slot.width);
        running = start + room;
        // The field's own width, and its totals' (as wide, so that they
        // share its edges).
        int columns = slot.width;
        const FieldDef* f = fieldOf(state, c.fields[si]);
        if (f && f->type == kTypeNumeric) {
            const FieldSize size = numericColumnSize(state, c, si, *f);
            place.digits = size.width;
            place.decimals = size.decimals;
            place.size = std::to_string(place.digits) + "," + std::to_string(place.decimals);
            columns = place.digits + place.decimals;
        } else if (f && (f->type == kTypeDate || f->type == kTypeDateTime)) {
            columns = kDateColumns;
        } else if (f && f->type == kTypeTime) {
            columns = std::max(fieldSizeOf(f->size).width, 1);
        } else if (f) {
            place.size = std::to_string(slot.width);
        }
        place.columns = columns;
        const int width = g.fieldWidth(columns);
        // The field by its alignment within the room, on the tenths the
        // designer keeps, and never past the right margin.
        const int wanted = slot.digit == "2"   ? start + room - width
                           : slot.digit == "1" ? start + (room - width) / 2
                                               : start;
        place.fieldTenths = g.nearestTenths(std::max(wanted, 0));
        while (place.fieldTenths > 0 && g.fieldLeft(place.fieldTenths) + width > page) --place.fieldTenths;
        const int left = g.fieldLeft(place.fieldTenths);
        // The heading ends, is centred or starts where the field does.
        const int heading = g.textWidth(place.heading.size());
        const int at = slot.digit == "2"   ? left + width - heading
                       : slot.digit == "1" ? left + (width - heading) / 2
                                           : left;
        place.headingHundredths = g.nearestHundredths(std::max(at, 0));
        places.push_back(place);
    }
    return places;
}

int TotalDigits(int digits, int decimals, const std::string& kind) {
    // The designer's own width of a total of the field: its digits before
    // the point, one more, and for a sum one more again, while the total
    // stays within 20 characters.
    int width = decimals > 0 && kind != "0" ? digits - 1 : digits;
    if (width + decimals < 20) ++width;
    if (kind == "1" && width + decimals < 20) ++width;
    return width;
}

std::string TotalKindDigit(const std::string& caption) {
    for (const char* prefix : {"", "Grp ", "Grnd "}) {
        const std::string p(prefix);
        if (caption == p + "Sum") return "1";
        if (caption == p + "Avg") return "2";
        if (caption == p + "Min") return "3";
        if (caption == p + "Max") return "4";
    }
    return {};
}

std::string ColumnScript(const WizardState& state, const ColumnReportChoices& choices) {
    Lines out;
    for (const std::string& line : state.headerComments) out.add(line);
    writeReportSection(state, out);
    if (choices.preview) writeActionSection(out, "FilePrintPreview");
    writeColumnBands(state, choices, out);
    writeSortSection(choices.sortFields, out);
    return out.text();
}

std::string LabelScript(const WizardState& state, const LabelReportChoices& choices) {
    Lines out;
    for (const std::string& line : state.headerComments) out.add(line);
    writeReportSection(state, out);
    if (choices.preview) writeActionSection(out, "FilePrintPreview");
    writeRecordFormatSection(choices, out);
    writeLabelBands(state, out);
    writeSortSection(choices.sortFields, out);
    return out.text();
}

bool WriteUnfinishedScript(const WizardState& state) {
    if (state.scriptPath.empty()) return false;
    Lines out;
    for (const std::string& line : state.headerComments) out.add(line);
    return files::writeFileAtomic(state.scriptPath, out.text(), nullptr);
}

bool WriteScriptFile(WizardState& state, const std::string& text, std::string* error) {
    if (!files::writeFileAtomic(state.scriptPath, text, error)) return false;
    state.scriptComplete = true;
    return true;
}

}  // namespace kz::wiz
