// One band line becomes line data: each object's position (left, right or
// centred run), font and colour records when they change, and its text - a
// field's formatted value, a text object's text, or the next row of a
// flowing field. Graphic objects are only made due; the band output draws
// them once the line is on the page.
#include <algorithm>
#include <vector>

#include "model/field_entry.h"
#include "run/page_record.h"
#include "run/pass/report_run.h"

namespace kz::run {
namespace {

constexpr unsigned char kKeptBlank = 183;

bool isFlowing(const RunObject& o, const RunFields& fields) {
    if (o.kind == ObjectKind::Text) return false;
    if (o.kind != ObjectKind::Field) return false;
    return (fields.at(o.field).format.picture & 0x00F0) == 0x40;
}

// Appends page records through a writer over a small buffer.
template <typename F>
void records(std::string& out, F&& write) {
    char buf[64];
    LineWriter w(buf, sizeof buf);
    write(w);
    out.append(w.data(), w.size());
}

}  // namespace

void ReportRun::VerticalOffsetRecord(const RunObject& o, std::string& out) const {
    // In a line of fixed height an object keeps its place above the line's
    // bottom; a flowing field's later rows go one row height further down.
    const RunLine& l = layout_.lines[static_cast<std::size_t>(o.line)];
    if (l.heightUnit == 0) return;
    const int dy = l.bottom + o.descent - o.bottom - o.row * (o.bottom - o.top);
    if (dy < 0) return;
    records(out, [&](LineWriter& w) { w.lower(dy); });
}

bool ReportRun::WrapRowFits(const RunObject& o) const {
    const RunLine& l = layout_.lines[static_cast<std::size_t>(o.line)];
    const int rowHeight = o.bottom - o.top;
    return rowHeight > 0 && l.bottom + o.descent - o.bottom - (o.row + 1) * rowHeight >= 0;
}

bool ReportRun::composeField(RunObject& o, int band, bool joined, std::string& out, bool& continues) {
    RunField& f = fields_.at(o.field);
    FieldFormat format = f.format;
    format.fontIndex = o.font;
    format.style = o.style;
    format.pointSize = o.pointSize;
    format.colour = o.colour;
    const auto& buffer = GetBandValue(o.field, band);
    // A number without a value (a division by zero, a blank input) prints
    // as nothing, as the exports show it; other values without one print
    // as their null form.
    const bool blank = ((showsSaved(band) ? f.savedState : f.state) & 0x01) != 0;
    FieldValue value{buffer.data(), blank && !(format.typeFlags & kFfNumeric)};

    if ((format.picture & 0x00F0) == 0x40 && !value.null) {
        if (o.wrap.state & kWrapContinues) ++o.row;
        if (!(o.wrap.state & kWrapContinues)) {
            o.row = 0;
            o.wrap = WrapField();
            o.wrap.width = format.width;
            o.wrap.memo = (format.typeFlags & kFfMemo) != 0;
            o.wrap.widthFlags = format.widthFlags;
            o.wrap.fixedWidth = format.fixedWidth;
            o.wrap.lineDrawFont = format.lineDrawFont;
            o.wrap.tableText = format.tableText;
            o.wrap.picture = format.picture;
            o.wrap.colour = o.colour;
            o.wrap.left = leftOf(o);
            o.wrap.right = rightOf(o);
            o.wrap.centreWidth = o.right - o.left + 1;
        }
        std::string_view text(reinterpret_cast<const char*>(buffer.data()),
                              std::find(buffer.begin(), buffer.end(), 0) - buffer.begin());
        // A memo's format codes change the font, style or size of its text.
        const std::vector<TextFormatRun> runs = RunFields::formatRunsOf(buffer);
        PlainWrapText plain(text, o.font, o.style, o.pointSize);
        FormattedWrapText formatted(text, runs, o.font, o.style, o.pointSize);
        WrapTextSource& source = runs.empty() ? static_cast<WrapTextSource&>(plain) : formatted;
        VerticalOffsetRecord(o, out);
        char row[kMaxWrappedLineBytes + 16];
        int n = wrap_.WrapNextLine(o.wrap, source, row, sizeof row, (o.wrap.state & kWrapContinues) != 0);
        if (n < 0) {
            runState_ = kFailed;
            return false;
        }
        out.append(row, static_cast<std::size_t>(n));
        continues = (o.wrap.state & kWrapContinues) && !(o.wrap.state & kWrapFinished);
        // A row that filled its width up to the blanks that pad the value
        // ends the text: no empty row follows to hold back what lies below.
        if (continues && o.wrap.position >= 0 && static_cast<std::size_t>(o.wrap.position) <= text.size()) {
            const std::string_view rest = text.substr(static_cast<std::size_t>(o.wrap.position));
            const bool blank = std::all_of(rest.begin(), rest.end(), [&](char ch) {
                return ch == ' ' || (!o.wrap.tableText && static_cast<unsigned char>(ch) == kKeptBlank);
            });
            if (blank) {
                o.wrap.state |= kWrapFinished;
                continues = false;
            }
        }
        return true;
    }
    ValueCell cell;
    ValueSuffix suffix;
    int n = formatter_.FormatFieldValue(format, value, cell, joined ? -1 : leftOf(o), ValueForm::Cell, &suffix);
    out.append(cell.data(), static_cast<std::size_t>(n));
    pendingSuffix_.assign(suffix.data(), suffix.size());
    return true;
}

int ReportRun::CountPrintingLines(int to, int from) const {
    int n = 0;
    for (int i = std::max(0, from); i < to && i < kLineEntries; ++i)
        if (layout_.lines[static_cast<std::size_t>(i)].flags & kLinePrints) ++n;
    return n;
}

bool ReportRun::WaitsBelowFlow(RunObject& o, int a, int b) {
    const auto textOrField = [](const RunObject& x) { return !isGraphic(x.kind); };
    for (int i = a; i < b; ++i) {
        const RunObject& q = layout_.objects[static_cast<std::size_t>(i)];
        if (&q == &o || !(q.state & (kObjFlowing | kObjHandled | kObjBelowFlow))) continue;
        // Text still flowing, or held below flowing text, above the object;
        // on the same line only a text or field standing higher holds it.
        const bool above = q.line < o.line || (q.line == o.line && textOrField(q) && textOrField(o) && q.top < o.top &&
                                               (q.state & (kObjFlowing | kObjBelowFlow)));
        if (!above || q.right < o.left || q.left >= o.right) continue;
        // Once that text ends the object keeps its distance below it: the
        // printing lines between them.
        o.waitLines = std::max(0, CountPrintingLines(o.line, q.line) - 1);
        o.state |= kObjBelowFlow;
        return true;
    }
    if (o.waitLines > 0) {
        --o.waitLines;
        return true;
    }
    return false;
}

int ReportRun::ComposeBandLine(int line, int band, int firstLine, std::string& out, int& height) {
    out.clear();
    height = 0;
    measure_.startLine();
    columnOffset_ = pageColumnOffset(band);
    // The objects of the band's lines up to this one, in layout order: those
    // of earlier lines that still flow on or wait below flowing text, then
    // this line's own.
    const int a = layout_.objectsOn(firstLine).first;
    const int b = line >= firstLine ? layout_.objectsOn(line).second : a;
    int result = 1;
    int cells = 0;
    int graphics = 0;
    // The alignment run open on the line: 5 right, 6 centred.
    int runKind = 0, runPos = 0, runWidth = 0;
    int lastFont = -1, lastSize = -1, lastColour = -1;
    std::int64_t lastStyle = -1;
    int prevBaseline = 0;
    bool prevWrapped = false;
    pendingSuffix_.clear();
    std::string suffix;

    auto closeRun = [&] {
        if (runKind == 5) records(out, [&](LineWriter& w) { w.rightEnd(runPos); });
        if (runKind == 6) records(out, [&](LineWriter& w) { w.centreEnd(runPos + runWidth / 2); });
        runKind = 0;
    };

    for (int i = a; i < b; ++i) {
        RunObject& o = layout_.objects[static_cast<std::size_t>(i)];
        if (o.state & (kObjFinished | kObjHandled)) continue;
        const bool graphic = isGraphic(o.kind);
        // Lines and boxes keep the lines they span; everything else under
        // flowing text in its columns waits for the text to end.
        const bool spanning = o.kind == ObjectKind::Line || o.kind == ObjectKind::Box;
        if (!(o.state & kObjFlowing) && !spanning && WaitsBelowFlow(o, a, b)) continue;
        o.state &= static_cast<std::uint8_t>(~kObjBelowFlow);
        const bool flowing = isFlowing(o, fields_);
        const int baseline = o.bottom - o.descent;
        const bool fixedLine = layout_.lines[static_cast<std::size_t>(o.line)].heightUnit != 0;
        const bool joined = !sample_ && !o.placed && cells > 0 && !prevWrapped && !graphic && !flowing &&
                            (!fixedLine || baseline == prevBaseline);
        if (!joined) {
            closeRun();
            if (cells > 0 && !suffix.empty()) out += suffix;
            suffix.clear();
        }
        if (result == 1) result = 0;
        // The object's bytes go straight onto the line: they are what lies
        // beyond start.
        const std::size_t start = out.size();
        bool printed = false;
        if (graphic) {
            o.state |= kObjHandled;
            if (!visible()) continue;
            o.state |= kObjWaiting;
            ++graphics;
            continue;
        }
        if (o.kind == ObjectKind::Field && !sample_) {
            // A group field whose group prints repeated values once.
            const int level = GroupLevelOfField(o.field);
            const bool once = level >= 0 && (layout_.groups[static_cast<std::size_t>(level)].flags & kGroupOnce) != 0;
            if (once && o.valuePrinted) {
                o.state |= kObjHandled;
                continue;
            }
            bool more = false;
            if (!flowing) VerticalOffsetRecord(o, out);
            const std::size_t cellStart = out.size();
            if (!composeField(o, band, joined, out, more)) return -1;
            // In a line of fixed height a wrapped field's rows go one under
            // another within the line, as many as it holds; the rest of the
            // text is cut.
            while (more && flowing && fixedLine) {
                if (!WrapRowFits(o)) {
                    more = false;
                    break;
                }
                if (!composeField(o, band, joined, out, more)) return -1;
            }
            const bool produced = out.size() > cellStart;
            if (once && produced) o.valuePrinted = true;
            if (more)
                o.state |= kObjFlowing;
            else
                o.state = static_cast<std::uint8_t>((o.state & ~kObjFlowing) | kObjHandled);
            printed = produced;
            if (!joined && !flowing) {
                const char* chunk = out.data() + cellStart;
                const std::size_t length = out.size() - cellStart;
                if (length >= 2 && chunk[0] == kEsc && chunk[1] == 5) {
                    runKind = 5, runPos = rightOf(o);
                } else if (length >= 2 && chunk[0] == kEsc && chunk[1] == 6) {
                    runKind = 6, runPos = leftOf(o), runWidth = o.right - o.left + 1;
                } else if (length == 0) {
                    records(out, [&](LineWriter& w) {
                        w.position(leftOf(o));
                        w.font(o.font, 0, o.pointSize);
                    });
                }
            } else if (joined && runKind == 5) {
                runPos = rightOf(o);
            } else if (joined && runKind == 6) {
                runWidth = rightOf(o) - runPos + 1;
            }
            suffix = pendingSuffix_;
            lastFont = flowing ? -1 : o.font;
            lastSize = flowing ? -1 : o.pointSize;
            lastColour = flowing ? -1 : o.colourIndex;
            lastStyle = -1;
        } else {
            o.state |= kObjHandled;
            VerticalOffsetRecord(o, out);
            if (!joined) {
                switch (o.alignment) {
                case Alignment::Left: records(out, [&](LineWriter& w) { w.position(leftOf(o)); }); break;
                case Alignment::Centre:
                    records(out, [&](LineWriter& w) { w.centred(); });
                    runKind = 6, runPos = leftOf(o), runWidth = o.right - o.left + 1;
                    break;
                case Alignment::Right:
                    records(out, [&](LineWriter& w) { w.rightAligned(); });
                    runKind = 5, runPos = rightOf(o);
                    break;
                case Alignment::Flowing: break;
                }
            } else if (runKind == 5) {
                runPos = rightOf(o);
            } else if (runKind == 6) {
                runWidth = rightOf(o) - runPos + 1;
            }
            if (o.font != lastFont || static_cast<std::int64_t>(o.style) != lastStyle || o.pointSize != lastSize) {
                // The style the driver can show in the object's font.
                std::uint32_t style = o.style;
                measure_.adjustStyle(o.font, style);
                records(out, [&](LineWriter& w) { w.font(o.font, static_cast<int>(style), o.pointSize); });
                lastFont = o.font, lastStyle = o.style, lastSize = o.pointSize;
            }
            if (o.colourIndex != lastColour) {
                records(out, [&](LineWriter& w) { w.colour(o.colour.red, o.colour.green, o.colour.blue); });
                lastColour = o.colourIndex;
            }
            char buf[600];
            LineWriter w(buf, sizeof buf);
            // A text object's own text, or a field's sample in the sample run.
            const std::string sampleText = o.kind == ObjectKind::Field ? SampleFieldText(o) : std::string();
            const std::string_view shown = o.kind == ObjectKind::Field ? std::string_view(sampleText) : o.text;
            w.text(shown);
            out.append(w.data(), w.size());
            std::string_view t = shown;
            while (!t.empty() && static_cast<unsigned char>(t.back()) == kKeptBlank) t.remove_suffix(1);
            printed = !t.empty() && t.find_first_not_of(' ') != std::string_view::npos;
            if ((o.style & 0x0C) || sample_) printed = !shown.empty();
        }
        if (out.size() > start) {
            ++cells;
            height = std::max(height, GetLineFixedHeight(layout_, o.line, 0));
        }
        if (printed || result == 2) result = 2;
        prevBaseline = baseline;
        prevWrapped = flowing;
    }
    closeRun();
    if (cells > 0 && !suffix.empty()) out += suffix;
    if (graphics > 0 && (cells == 0 || result == 0)) result = 2;
    return result;
}

}  // namespace kz::run
