#include "wizard/script_writer.h"

#include <algorithm>
#include <cmath>

#include "platform/files/file_ops.h"
#include "wizard/label_lines.h"
#include "wizard/samples.h"
#include "wizard/wizard_numbers.h"

namespace kz::wiz {

namespace {

constexpr std::size_t kMaxScriptLine = 298;  // the designer reads no longer line
const std::string kTitlePlaceholder = "Enter a Title Here";
constexpr char kSpaceDot = static_cast<char>(183);

class Lines {
public:
    void add(std::string line) { text_ += line + "\r\n"; }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// A text between double quotes: the format has no escape, so a quote in
// the text becomes an apostrophe, and the text is cut so that the whole
// line stays readable (lead and tail are the line's other parts).
std::string quotedLine(const std::string& lead, const std::string& text, const std::string& tail) {
    std::string t = text;
    for (char& c : t)
        if (c == '"') c = '\'';
    const std::size_t fixed = lead.size() + 2 + tail.size();
    if (fixed + t.size() > kMaxScriptLine) t.resize(kMaxScriptLine > fixed ? kMaxScriptLine - fixed : 0);
    return lead + "\"" + t + "\"" + tail;
}

bool leftAligned(const std::string& digit) { return digit == "0" || digit == "3"; }

const FieldDef* fieldOf(const WizardState& state, const std::string& name) {
    const int row = FieldIndexOf(state, name);
    return row < 0 ? nullptr : &state.fields[static_cast<std::size_t>(row)];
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

void writeTitleBand(const WizardState& state, const ColumnReportChoices& c, Lines& out) {
    out.add("[Title]");
    if (!c.tableText.empty()) out.add(quotedLine("TextField=", c.tableText, ", F, 0.00, 0"));
    if (!c.titleText.empty() && c.titleText != kTitlePlaceholder) {
        const float centre = state.pageWidthInches / 2.0f;
        out.add(quotedLine("TextField=", c.titleText, ", F, " + inchesText(centre) + ", 1, B"));
    }
    if (!c.dateText.empty())
        out.add("CalcDate=wizDate, F, " + inchesText(state.pageWidthInches) + ", 2, , 23, \"date()\"");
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
// total caption.
void writeTotals(const WizardState& state, const ColumnLayout& layout,
                 const std::array<std::string, kColumnSlots>& captions, const std::string& name,
                 const std::string& tail, Lines& out) {
    float running = 0;
    for (int i = 0; i < kColumnSlots; ++i) {
        const ColumnLayoutSlot& slot = layout[static_cast<std::size_t>(i)];
        if (slot.digit.empty()) continue;
        const float position = ColumnItemPosition(state, running, slot.digit, slot.width);
        const std::string& caption = captions[static_cast<std::size_t>(i)];
        const std::string kind = TotalKindDigit(caption);
        const std::string& source = state.columnNumericField[static_cast<std::size_t>(i)];
        // A total needs its kind and its numeric field; the designer refuses
        // the line without them.
        if (!caption.empty() && !kind.empty() && !source.empty())
            out.add("CalcNum=" + name + std::to_string(i) + ", F, " + inchesText(position) + ", 2, , , , 0, " + kind +
                    ", " + source + tail);
        running = AdvanceColumn(state, running, slot.width);
    }
}

void writeColumnBands(const WizardState& state, const ColumnReportChoices& c, Lines& out) {
    out.add("; BAND LINE DEFINITION SECTION");
    if (c.title) writeTitleBand(state, c, out);
    const ColumnLayout layout = ComputeColumnLayout(state, c);
    const bool grouped = !c.groupField.empty();
    if (grouped) {
        out.add("[GroupHeader1]");
        out.add("[GroupHeader1]");
        writeGroupLine(state, c.groupField, out);
    }
    if (c.pageHeader) {
        out.add(grouped ? "[GroupHeader1]" : "[PageHeader]");
        float running = 0;
        for (int i = 0; i < kColumnSlots; ++i) {
            const ColumnLayoutSlot& slot = layout[static_cast<std::size_t>(i)];
            if (slot.digit.empty()) continue;
            const float position = ColumnItemPosition(state, running, slot.digit, slot.width);
            const std::string& heading = c.headings[static_cast<std::size_t>(i)];
            if (!heading.empty()) {
                const std::string text = heading.substr(0, static_cast<std::size_t>(std::max(slot.width - 1, 0)));
                const std::string digit = slot.digit == "3" ? "0" : slot.digit;
                out.add(quotedLine("TextField=", text, ", F," + inchesText(position) + ", " + digit + ", U"));
            }
            running = AdvanceColumn(state, running, slot.width);
        }
    }
    if (c.record) {
        out.add("[Record]");
        float running = 0;
        for (int i = 0; i < kColumnSlots; ++i) {
            const ColumnLayoutSlot& slot = layout[static_cast<std::size_t>(i)];
            if (slot.digit.empty()) continue;
            const float position = ColumnItemPosition(state, running, slot.digit, slot.width);
            if (const FieldDef* f = fieldOf(state, c.fields[static_cast<std::size_t>(i)])) {
                const std::string size = leftAligned(slot.digit) ? std::to_string(slot.width)
                                         : slot.digit == "2"     ? f->size
                                                                 : std::string();
                out.add(recordLine(*f, inchesText(position), slot.digit, size));
            }
            running = AdvanceColumn(state, running, slot.width);
        }
    }
    if (c.pageFooter) {
        out.add("[PageFooter]");
        out.add("[PageFooter]");
        const auto before = static_cast<float>(static_cast<double>(state.pageWidthInches) / 2 - 0.5);
        const auto after = static_cast<float>(static_cast<double>(state.pageWidthInches) / 2 + 0.5);
        out.add("TextField=\"Page \", F, " + inchesText(before) + ", 1, B");
        out.add("CalcNum=wizPage, T, " + inchesText(after) + ", 2, B, 3, 0, 0, \"PageNo()\"");
    }
    if (grouped && c.groupFooter) {
        out.add("[GroupFooter1]");
        writeTotals(state, layout, c.groupFooterCaptions, "wizGpTot", ", 1, A, T", out);
    }
    if (c.summary) {
        out.add("[Summary]");
        writeTotals(state, layout, c.summaryCaptions, "wizGrTot", ", G, A, T", out);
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
            if (s + 1 < items.maxItems && items.kind[li][si + 1] == "F" && started)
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
    const auto comma = f->size.find(',');
    if (f->type == kTypeNumeric && comma != std::string::npos)
        return static_cast<int>(leadingNumber(f->size.substr(0, comma)) + leadingNumber(f->size.substr(comma + 1))) + 2;
    return static_cast<int>(leadingNumber(f->size)) + 2;
}

ColumnLayout ComputeColumnLayout(const WizardState& state, const ColumnReportChoices& c) {
    ColumnLayout layout{};
    for (int i = 0; i < kColumnSlots; ++i) {
        auto& slot = layout[static_cast<std::size_t>(i)];
        const std::string& heading = c.headings[static_cast<std::size_t>(i)];
        const std::string& field = c.fields[static_cast<std::size_t>(i)];
        if (!heading.empty()) slot.width = static_cast<int>(heading.size()) + 1;
        const int w = FieldColumnWidth(state, field);
        if (w > slot.width) slot.width = w;
        if (slot.width != 0) slot.digit = FieldAlignCode(state, field);
    }
    int total = 0, flexible = 0;
    for (const auto& slot : layout) {
        total += slot.width;
        if (leftAligned(slot.digit)) flexible += slot.width;
    }
    if (flexible == 0) return layout;
    long room = roundHalfEven(static_cast<double>(state.lineChars - static_cast<float>(total - flexible)));
    if (room < 10) room = 10;
    const auto q = static_cast<float>(static_cast<double>(flexible) / total);
    for (auto& slot : layout) {
        if (!leftAligned(slot.digit)) continue;
        auto b = static_cast<long>(
            std::floor(static_cast<double>(q) * ((static_cast<double>(slot.width) * room) / flexible)));
        if (b < 3) b = 3;
        if (slot.width > b) slot.width = static_cast<int>(b);
    }
    return layout;
}

float ColumnItemPosition(const WizardState& state, float running, const std::string& digit, int width) {
    const double cpi = state.charsPerInch;
    if (leftAligned(digit)) return running > 0 ? static_cast<float>(static_cast<double>(running) + 0.1) : 0.0f;
    if (digit == "1") return static_cast<float>((width / (2 * cpi) + running) + 0.1);
    if (digit == "2") return static_cast<float>((width / cpi + running) + 0.1);
    return 0.0f;
}

float AdvanceColumn(const WizardState& state, float running, int width) {
    return static_cast<float>((width / static_cast<double>(state.charsPerInch) + running) + 0.1);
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

bool WriteScriptFile(WizardState& state, const std::string& text, std::string* error) {
    if (!files::writeFileAtomic(state.scriptPath, text, error)) return false;
    state.scriptComplete = true;
    return true;
}

}  // namespace kz::wiz
