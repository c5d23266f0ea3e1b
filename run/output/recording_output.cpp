/*
 * Plays a page driver without drawing, so that the calls of a run can be checked afterwards. Each
 * ordinal method goes through enter(), which counts the call and may supply a forced answer, then
 * updates a small model of page, line and vertical position, and logs the call with its result.
 * Calls made out of order are noted as breaches and still carried out. The model's state is shared
 * by all methods: startPage sets the position, advance and closeLine move it, and spaceLeft and
 * position report it.
 */
#include "run/output/recording_output.h"

#include <algorithm>
#include <cstdio>

#include "run/page_record.h"

namespace kz::run {
namespace {

// Formats in two passes: the first only measures, the second writes. For "ordinal %d" with 5 the
// first pass gives 9, the string gets 9 characters, and the second pass may use 10 because the
// terminator lands on the string's own. A formatting error in the first pass gives an empty
// string.
std::string fmt(const char* format, auto... args) {
    int n = std::snprintf(nullptr, 0, format, args...);
    std::string s(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    std::snprintf(s.data(), s.size() + 1, format, args...);
    return s;
}

}  // namespace

std::string RecordingOutput::logText() const {
    std::string text;
    for (const std::string& l : log_) text += l + "\n";
    return text;
}

// Looks up without inserting, so asking about an ordinal that was never called gives 0 and leaves
// the counts as they were.
int RecordingOutput::calls(Ordinal o) const {
    auto it = calls_.find(o);
    return it == calls_.end() ? 0 : it->second;
}

// Comes first in the ordinal methods, apart from a page check in some of them. Returns the forced
// answer for this call, or nothing when the model should answer. EndOutput is exempt from the
// check for calls after the end because it may come twice.
std::optional<int> RecordingOutput::enter(Ordinal o) {
    if (!ordinals_.has(o)) breach(fmt("ordinal %d called though missing", static_cast<int>(o)));
    if (ended_ && o != Ordinal::EndOutput) breach(fmt("ordinal %d after the end of the output", static_cast<int>(o)));
    // Counted from 1 and before the forced answers are searched, so a forced call number of 1
    // means the first call.
    int n = ++calls_[o];
    auto it = forced_.find(o);
    if (it == forced_.end()) return std::nullopt;
    // The first match wins, and call number 0 matches every call. With call 2 listed before call
    // 0, the second call gets its own answer and the others the general one; in the reverse order
    // the entry for call 2 is never reached.
    for (const Forced& f : it->second)
        if (f.call == n || f.call == 0) return f.result;
    return std::nullopt;
}

// An empty filter logs everything. The filter affects the log only: counts, breaches and the model
// go on as usual.
void RecordingOutput::record(Ordinal o, const std::string& text) {
    if (logOnly_.empty() || logOnly_.has(o)) log_.push_back(text);
}

// Only collects the text and does not stop the caller, so one run can show several breaches.
void RecordingOutput::breach(const std::string& what) { breaches_.push_back(what); }

void RecordingOutput::needPage(const char* call) {
    if (!pageOpen_) breach(std::string(call) + " outside a page");
}

// Unless forced, only the low four bits of the style survive: 19 becomes 3. The old value is saved
// first because the argument is overwritten and the log shows both.
void RecordingOutput::adjustStyle(int font, std::uint32_t& style) {
    auto f = enter(Ordinal::AdjustStyle);
    std::uint32_t before = style;
    style = f ? static_cast<std::uint32_t>(*f) : (style & 0x0F);
    record(Ordinal::AdjustStyle, fmt("1 adjustStyle font=%d style=%u -> %u", font, before, style));
}

int RecordingOutput::lineHeight(int font, int style, int pointSize, bool notMapped) {
    auto f = enter(Ordinal::LineHeight);
    int r = f ? *f : modelHeight(pointSize);
    record(Ordinal::LineHeight,
           fmt("2 lineHeight font=%d style=%d size=%d notMapped=%d -> %d", font, style, pointSize, notMapped, r));
    return r;
}

int RecordingOutput::charWidth(int ch, int font, int style, int pointSize) {
    auto f = enter(Ordinal::CharWidth);
    int r = f ? *f : modelCharWidth(pointSize);
    record(Ordinal::CharWidth, fmt("3 charWidth ch=%d font=%d style=%d size=%d -> %d", ch, font, style, pointSize, r));
    return r;
}

// Converts to 1/720 inch in whole numbers: 250 gives 1800, while 1 gives 7 because the fraction is
// cut.
int RecordingOutput::widthToUnits(int h) {
    auto f = enter(Ordinal::WidthToUnits);
    int r = f ? *f : h * 720 / 100;
    record(Ordinal::WidthToUnits, fmt("4 widthToUnits %d -> %d", h, r));
    return r;
}

// A forced failure leaves the line closed and the height unchanged, so a closeLine that follows it
// is noted as a breach.
bool RecordingOutput::openLine(int height, bool visible) {
    auto f = enter(Ordinal::OpenLine);
    needPage("openLine");
    if (lineOpen_) breach("openLine with a line open");
    bool ok = f ? *f != 0 : true;
    if (ok) {
        lineOpen_ = true;
        lineHeight_ = height;
    }
    record(Ordinal::OpenLine, fmt("5 openLine y=%d height=%d visible=%d -> %d", y_, height, visible, ok));
    return ok;
}

// The position moves here and not in openLine, because the descent is known only now. From 720, a
// height of 200 and a descent of 40 lead to 960. The line is closed and the position moved even
// when the forced answer is a failure.
bool RecordingOutput::closeLine(int descent, bool visible) {
    auto f = enter(Ordinal::CloseLine);
    if (!lineOpen_) breach("closeLine without an open line");
    bool ok = f ? *f != 0 : true;
    if (lineOpen_) y_ += lineHeight_ + descent;
    lineOpen_ = false;
    record(Ordinal::CloseLine, fmt("6 closeLine descent=%d visible=%d -> %d", descent, visible, ok));
    return ok;
}

// The natural answer is the number of the page just ended, starting at 1. A forced negative answer
// leaves the page open and uncounted; a forced 0 still ends it.
int RecordingOutput::endPage(bool visible) {
    auto f = enter(Ordinal::EndPage);
    needPage("endPage");
    if (lineOpen_) breach("endPage with a line open");
    int r = f ? *f : pagesEnded_ + 1;
    if (r >= 0) {
        pageOpen_ = false;
        ++pagesEnded_;
    }
    record(Ordinal::EndPage, fmt("7 endPage visible=%d -> %d", visible, r));
    return r;
}

std::optional<LineMetrics> RecordingOutput::measureLine(LineData data, bool notMapped) {
    auto f = enter(Ordinal::MeasureLine);
    std::optional<LineMetrics> m;
    if (f) {
        // A forced answer packs both values into one number, the height in the low 16 bits and the
        // descent in the next 16. So 2621640, which is 40 * 65536 + 200, gives height 200 and
        // descent 40, and 0 means not measurable.
        if (*f != 0) m = LineMetrics{*f & 0xFFFF, (*f >> 16) & 0xFFFF};
    } else {
        int size = 0;
        PageRecordReader reader(data);
        bool text = false;
        while (auto item = reader.next()) {
            // The largest font size in the data decides the line's height, wherever in the line it
            // appears. If no size is found, 120 is used, which is 12 points.
            if (item->kind == PageItem::Kind::Record && item->record.op == PageOp::Font)
                size = std::max(size, static_cast<int>(item->record.args[2]));
            else if (item->kind == PageItem::Kind::Text)
                text = true;
        }
        // Tested after the loop because the reader has to go through the data before its error
        // says anything about the whole.
        if (reader.error() != PageDataError::None) breach("measureLine: malformed line data");
        if (size == 0 && text) size = 120;
        if (size == 0) size = 120;
        // The descent is taken out of the height because closeLine adds the two again; together
        // they make exactly modelHeight.
        m = LineMetrics{modelHeight(size) - modelDescent(size), modelDescent(size)};
    }
    record(Ordinal::MeasureLine, fmt("8 measureLine notMapped=%d [", notMapped) + describeLineData(data) +
                                     (m ? fmt("] -> %d,%d", m->height, m->descent) : std::string("] -> none")));
    return m;
}

bool RecordingOutput::startJob(KzJobStart& job) {
    auto f = enter(Ordinal::StartJob);
    bool ok = f ? *f != 0 : true;
    record(Ordinal::StartJob, fmt("9 startJob name=%s -> %d", job.outputName, ok));
    return ok;
}

// Never negative by itself: with page length 7920, bottom margin 720 and position 7300 the
// difference is -100 and the answer 0. A forced answer is not limited this way.
int RecordingOutput::spaceLeft(int bottomMargin) {
    auto f = enter(Ordinal::SpaceLeft);
    int r = f ? *f : std::max(0, pageLength_ - bottomMargin - y_);
    record(Ordinal::SpaceLeft, fmt("10 spaceLeft bottom=%d -> %d", bottomMargin, r));
    return r;
}

// The answer depends on the status alone. An open page is a breach only at the first end with
// status 0, since a dropped output may stop in the middle of a page.
bool RecordingOutput::endOutput(int status) {
    // Read before the flag is set below, or the first call would be logged as a repeat.
    bool second = ended_;
    enter(Ordinal::EndOutput);
    if (!second && pageOpen_ && status == 0) breach("endOutput with a page open");
    ended_ = true;
    record(Ordinal::EndOutput, fmt("11 endOutput status=%d%s", status, second ? " (again, nothing done)" : ""));
    return status == 0;
}

// Starting a page that is already open is allowed: it succeeds, but the top margin is ignored and
// the position stays, which the log line mentions.
bool RecordingOutput::startPage(int topMargin, bool visible) {
    auto f = enter(Ordinal::StartPage);
    if (lineOpen_) breach("startPage with a line open");
    bool ok = f ? *f != 0 : true;
    bool kept = pageOpen_;
    if (ok && !pageOpen_) {
        pageOpen_ = true;
        top_ = topMargin;
        y_ = topMargin;
    }
    record(Ordinal::StartPage, fmt("12 startPage top=%d visible=%d%s -> %d", topMargin, visible,
                                   kept ? " (page open: position kept)" : "", ok));
    return ok;
}

// A negative amount moves up. A forced failure leaves the position where it was.
bool RecordingOutput::advance(int amount, bool visible) {
    auto f = enter(Ordinal::Advance);
    needPage("advance");
    if (lineOpen_) breach("advance with a line open");
    bool ok = f ? *f != 0 : true;
    if (ok) y_ += amount;
    record(Ordinal::Advance, fmt("13 advance %d visible=%d -> %d", amount, visible, ok));
    return ok;
}

// Malformed data is noted as a breach but does not make the call fail; only a forced 0 does.
bool RecordingOutput::copyCell(LineData data) {
    auto f = enter(Ordinal::CopyCell);
    if (!lineOpen_) breach("copyCell outside a line");
    if (checkLineData(data) != PageDataError::None) breach("copyCell: malformed line data");
    bool ok = f ? *f != 0 : true;
    record(Ordinal::CopyCell, "14 copyCell [" + describeLineData(data) + fmt("] -> %d", ok));
    return ok;
}

// Common path for calls that change nothing in the model: the natural answer stands unless one is
// forced. The caller passes the log text without its result, which is added here once it is known.
bool RecordingOutput::lineCall(Ordinal o, bool natural, const std::string& text) {
    auto f = enter(o);
    bool ok = f ? *f != 0 : natural;
    record(o, text + fmt(" -> %d", ok));
    return ok;
}

bool RecordingOutput::showPage() { return lineCall(Ordinal::ShowPage, true, "15 showPage"); }
bool RecordingOutput::realizePalette(int image) {
    return lineCall(Ordinal::RealizePalette, true, fmt("17 realizePalette image=%d", image));
}
bool RecordingOutput::bandDone(int band, bool visible) {
    needPage("bandDone");
    return lineCall(Ordinal::BandDone, true, fmt("18 bandDone band=%d visible=%d", band, visible));
}

std::string RecordingOutput::boxText(const KzLineBoxRecord& r) const {
    return fmt("x=%d..%d y=%d..%d pen=%d edges=0x%x colour=%06x", r.x1, r.x2, r.y1, r.y2, r.penWidth, r.edges,
               r.lineColour);
}

bool RecordingOutput::box(const KzLineBoxRecord& r) {
    needPage("box");
    return lineCall(Ordinal::Box, true, "19 box " + boxText(r));
}
// A null file name is logged as empty text, because printing a null string with %s is undefined.
bool RecordingOutput::picture(const KzPictureRecord& r) {
    needPage("picture");
    return lineCall(Ordinal::Picture, true,
                    fmt("20 picture image=%d x=%d y=%d w=%d h=%d crop=%dx%d file=%s", r.image, r.x, r.y, r.width,
                        r.height, r.cropWidth, r.cropHeight, r.fileName ? r.fileName : ""));
}
bool RecordingOutput::line(const KzLineBoxRecord& r) {
    needPage("line");
    return lineCall(Ordinal::Line, true, "23 line " + boxText(r));
}
bool RecordingOutput::embedded(const KzEmbeddedRecord& r) {
    needPage("embedded");
    return lineCall(Ordinal::Embedded, true,
                    fmt("27 embedded x=%d y=%d w=%d h=%d mode=%d", r.x, r.y, r.width, r.height, r.displayMode));
}
bool RecordingOutput::chart(const KzChartRecord& r) {
    needPage("chart");
    return lineCall(Ordinal::Chart, true, fmt("29 chart x=%d y=%d w=%d h=%d", r.x, r.y, r.width, r.height));
}
bool RecordingOutput::previewScrolled() { return lineCall(Ordinal::PreviewScrolled, true, "21 previewScrolled"); }

int RecordingOutput::position() {
    auto f = enter(Ordinal::Position);
    int r = f ? *f : y_;
    record(Ordinal::Position, fmt("22 position -> %d", r));
    return r;
}

// Null means the whole page, so it is logged as "all" and its fields are not read.
bool RecordingOutput::paintPage(const KzRect* clip) {
    return lineCall(Ordinal::PaintPage, true,
                    clip ? fmt("24 paintPage %d,%d,%d,%d", clip->left, clip->top, clip->right, clip->bottom)
                         : std::string("24 paintPage all"));
}
bool RecordingOutput::nextPage(KzWindow*, int runState) {
    return lineCall(Ordinal::NextPage, true, fmt("25 nextPage runState=%d", runState));
}

// Answers 0, accepted, unless forced, so a test of a refused export has to force another number.
int RecordingOutput::startExport(const KzExportPage& page, const char* device, const char* driverName) {
    auto f = enter(Ordinal::StartExport);
    int r = f ? *f : 0;
    record(Ordinal::StartExport, fmt("30 startExport length=%d left=%d device=%s driver=%s -> %d", page.pageLength,
                                     page.leftMargin, device ? device : "", driverName ? driverName : "", r));
    return r;
}

// This call has no ordinal, so the log filter cannot name it; it is logged only when there is no
// filter. It is not counted and cannot cause a breach.
void RecordingOutput::bandStarted(int band, int previous, int colour) {
    if (logOnly_.empty()) log_.push_back(fmt("-- band %d (previous %d, colour %d)", band, previous, colour));
}

}  // namespace kz::run
