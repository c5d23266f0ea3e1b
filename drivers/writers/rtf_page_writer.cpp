/*
 * Writes the report as RTF, one paragraph for each composed line. Lines go through out_ into the
 * scratch body, while graphics and pictures wait in pendingShapes_ until the next line, or the
 * page's end, gives them a paragraph to anchor in. Colours are numbered as texts use them, so the
 * header can be built only after the last page; finishOutput then writes header, body and closing
 * brace in that order. Layout x values are pixels at 96 per inch and y values are 1/720 inch, both
 * turned into twips on writing.
 */
#include "drivers/writers/rtf_page_writer.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "platform/files/file_ops.h"

namespace kz::exportw {
namespace {

constexpr int kTwipsPerLayoutPixel = 15;  // 1440 / 96
constexpr int kTwipsPer720 = 2;
// 914400 EMU per inch / 96.
constexpr int kEmuPerLayoutPixel = 9525;

std::string num(long long v) { return std::to_string(v); }

void appendInt(std::string& out, long long v) {
    char b[24];
    const auto r = std::to_chars(b, b + sizeof b, v);
    out.append(b, r.ptr);
}

}  // namespace

RtfPictures& noRtfPictures() {
    static RtfPictures none;
    return none;
}

RtfPageOutput::RtfPageOutput(KzPageContext& ctx, const fonts::FontProvider* provider, RtfPictures& pictures)
    : ExportPageOutput(ctx, provider), pictures_(&pictures) {}

RtfPageOutput::~RtfPageOutput() = default;

void RtfPageOutput::body(std::string_view text) { body_.write(text); }

// Finds or adds a colour and returns its place counted from 1, since entry 0 of the table is the
// automatic colour. With black added first, a new red gets 2, and gets 2 again at its next use.
// Entries must keep their places, because the body already refers to them by number.
int RtfPageOutput::colourIndex(std::uint32_t colour) {
    colour &= 0xFFFFFF;
    auto it = std::find(colours_.begin(), colours_.end(), colour);
    if (it != colours_.end()) return static_cast<int>(it - colours_.begin()) + 1;
    colours_.push_back(colour);
    return static_cast<int>(colours_.size());
}

bool RtfPageOutput::beginOutput(const KzExportPage&) {
    // The scratch file has no name: it goes with its descriptor.
    std::FILE* scratch = files::openScratchFile();
    if (!scratch) return false;
    // fclose closes the stream's own descriptor, so the sink holds a duplicate, which keeps the
    // nameless file alive.
    body_.adopt(::dup(::fileno(scratch)));
    std::fclose(scratch);
    if (!body_.ok()) return false;
    paperHeight_ = pageLength() * kTwipsPer720;
    paperWidth_ = context().landscape ? 15840 : 12240;  // Letter
    colourIndex(0);                                     // black is colour 1
    return true;
}

bool RtfPageOutput::beginPage(int number) {
    // Only noted here: writeLine puts the break on the next paragraph it writes. Line tops count
    // from the page's top, so expectedY_ starts again at 0.
    pageBreak_ = number > 1;
    expectedY_ = 0;
    return body_.ok();
}

// Appends text to out_ with RTF's special characters escaped. Bytes from 128 up become hex
// escapes, so 0xE9 is written as \'e9. Tabs turn into blanks, because real tab characters would
// jump to the stops that place the spans. The kept blank is tested before the control characters,
// so it may itself be one; a value of 0 or below turns it off.
void RtfPageOutput::text(std::string_view bytes) {
    const int kept = context().keptBlank;
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        // Runs of bytes that stand as they are go in one piece.
        std::size_t run = i;
        while (run < n) {
            const auto c = static_cast<unsigned char>(bytes[run]);
            if (c < 32 || c >= 128 || c == '\\' || c == '{' || c == '}' || (kept > 0 && static_cast<int>(c) == kept))
                break;
            ++run;
        }
        if (run > i) out_.append(bytes.data() + i, run - i);
        if (run == n) break;
        const auto c = static_cast<unsigned char>(bytes[run]);
        if (c == '\\' || c == '{' || c == '}') {
            out_ += '\\';
            out_ += static_cast<char>(c);
        } else if (kept > 0 && c == static_cast<unsigned>(kept)) {
            out_ += "\\~";  // a kept blank stays a blank that does not break
        } else if (c == '\t') {
            out_ += ' ';
        } else if (c < 32) {
            // control characters do not belong in a printed line
        } else {
            static const char hex[] = "0123456789abcdef";
            out_ += "\\'";
            out_ += hex[c >> 4];
            out_ += hex[c & 15];
        }
        i = run + 1;
    }
}

bool RtfPageOutput::writeLine(const ExportLine& line) {
    out_.clear();
    std::vector<TabStop>& tabs = tabs_;
    tabs.clear();
    for (const LineSpan& s : *line.spans) {
        // A span without a position runs on after the previous text and needs no stop.
        if (s.x < 0) continue;
        switch (s.align) {
        case SpanAlign::Left:
            if (s.x > 0) tabs.push_back({s.x * kTwipsPerLayoutPixel, ""});
            break;
        case SpanAlign::Right: tabs.push_back({s.x * kTwipsPerLayoutPixel, "\\tqr"}); break;
        case SpanAlign::Centre: tabs.push_back({s.x * kTwipsPerLayoutPixel, "\\tqc"}); break;
        // The stop is the middle of the box: x 100 and width 60 give 130 pixels, 1950 twips.
        case SpanAlign::CentreIn: tabs.push_back({(s.x + s.width / 2) * kTwipsPerLayoutPixel, "\\tqc"}); break;
        }
    }
    // Sorting brings equal positions together, which std::unique needs to leave one stop for each
    // position.
    std::sort(tabs.begin(), tabs.end());
    tabs.erase(
        std::unique(tabs.begin(), tabs.end(), [](const TabStop& a, const TabStop& b) { return a.twips == b.twips; }),
        tabs.end());
    // Resets paragraph and character settings, so the previous line's stops and spacing do not
    // carry over.
    out_ += "\\pard\\plain";
    if (pageBreak_) out_ += "\\pagebb";
    pageBreak_ = false;
    // Empty room above the line becomes space before the paragraph: top 240 after an end at 200
    // gives \sb80. A line that starts at or above the previous end gets none.
    const int gap = line.top - expectedY_;
    if (gap > 0) {
        out_ += "\\sb";
        appendInt(out_, static_cast<long long>(gap) * kTwipsPer720);
    }
    // A negative \sl is an exact line height whatever the fonts ask for, which keeps later lines
    // in place. Height 120 and descent 30 give \sl-300. The minimum of 1 avoids 0, which would
    // mean automatic spacing.
    out_ += "\\sl-";
    appendInt(out_, static_cast<long long>(std::max(1, line.height + line.descent)) * kTwipsPer720);
    out_ += "\\slmult0";
    for (const TabStop& t : tabs) {
        out_ += t.kind;
        out_ += "\\tx";
        appendInt(out_, t.twips);
    }
    out_ += ' ';
    // The waiting shapes are anchored in this paragraph, then cleared so that they are written
    // once.
    out_ += pendingShapes_;
    pendingShapes_.clear();
    bool first = true;
    for (const LineSpan& s : *line.spans) {
        // Each placed span is reached by a tab, except a first one at the left edge, where the
        // paragraph already begins.
        const bool tab = s.x >= 0 && !(first && s.align == SpanAlign::Left && s.x == 0);
        if (tab) out_ += "\\tab ";
        first = false;
        for (const TextPiece& p : s.pieces) {
            out_ += "{\\f";
            // An unknown font falls back to 0, an entry the header's font table has in any case.
            appendInt(out_, fonts().valid(p.font, p.size) ? p.font : 0);
            out_ += "\\fs";
            // Tenths of a point to half points, rounded: 120 gives 24 and 105 gives 21.
            appendInt(out_, (p.size + 2) / 5);
            if (p.style & fonts::kStyleBold) out_ += "\\b";
            if (p.style & fonts::kStyleItalic) out_ += "\\i";
            if (p.style & fonts::kStyleUnderline) out_ += "\\ul";
            if (p.style & fonts::kStyleStrikeOut) out_ += "\\strike";
            out_ += "\\cf";
            appendInt(out_, colourIndex(p.colour));
            if (p.lower > 0) {
                out_ += "\\dn";
                appendInt(out_, p.lower / 5);
            }
            if (p.lower < 0) {
                out_ += "\\up";
                appendInt(out_, -p.lower / 5);
            }
            // The blank ends the control word; without it, digits at the start of the text would
            // be read as part of its number.
            out_ += ' ';
            text(p.text);
            out_ += '}';
        }
    }
    out_ += "\\par\n";
    body(out_);
    // Matches the spacing and exact height just written, so the next line's gap is measured from
    // where this paragraph ends.
    expectedY_ = line.top + line.height + line.descent;
    return body_.ok();
}

// Adds a drawing shape to pendingShapes_. Positions are relative to the page, so the left margin,
// held in hundredths of an inch, is added to x: 25 becomes 360 twips. Nothing is added to y, since
// the header sets the top margin to 0.
void RtfPageOutput::shape(int shapeType, int left, int top, int right, int bottom, const KzLineBoxRecord& r,
                          bool filled) {
    const int margin = leftMargin() * 1440 / 100;
    std::string& s = pendingShapes_;
    s += "{\\shp{\\*\\shpinst\\shpleft";
    appendInt(s, margin + static_cast<long long>(left) * kTwipsPerLayoutPixel);
    s += "\\shptop";
    appendInt(s, static_cast<long long>(top) * kTwipsPer720);
    s += "\\shpright";
    appendInt(s, margin + static_cast<long long>(right) * kTwipsPerLayoutPixel);
    s += "\\shpbottom";
    appendInt(s, static_cast<long long>(bottom) * kTwipsPer720);
    // No wrapping and below the text, so a filled box does not cover the words printed on it.
    s += "\\shpfhdr0\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3\\shpfblwtxt1\\shpz0";
    auto prop = [&](const char* name, long long value) {
        s += "{\\sp{\\sn ";
        s += name;
        s += "}{\\sv ";
        appendInt(s, value);
        s += "}}";
    };
    prop("shapeType", shapeType);
    prop("lineColor", r.lineColour & 0xFFFFFF);
    // A pen width below 1 is drawn one pixel wide, 9525 EMU; width 2 gives 19050.
    prop("lineWidth", static_cast<long long>(std::max(1, r.penWidth)) * kEmuPerLayoutPixel);
    prop("fLine", r.penStyle == 5 ? 0 : 1);  // pen style 5: no pen
    prop("fFilled", filled ? 1 : 0);
    // Written only for filled shapes, as backColour may hold the marker for no colour.
    if (filled) prop("fillColor", r.backColour & 0xFFFFFF);
    s += "}}";
}

bool RtfPageOutput::writeGraphic(const KzLineBoxRecord& r, bool isBox) {
    constexpr int kLine = 20, kRectangle = 1;
    // Corners may come in either order; shapes need left before right and top before bottom.
    const int x1 = std::min(r.x1, r.x2), x2 = std::max(r.x1, r.x2);
    const int y1 = std::min(r.y1, r.y2), y2 = std::max(r.y1, r.y2);
    const bool filled = isBox && r.backColour != kKzNoColour;
    if (!isBox) {
        shape(kLine, x1, y1, x2, y2, r, false);
        return true;
    }
    // Edge bits: 1 left, 2 right, 4 top, 8 bottom. A value of 5 draws the left and top edges as
    // two lines.
    const int edges = r.edges & 15;
    if (edges == 15 || edges == 0) {
        // A whole frame (or a filled area without a frame) is one rectangle.
        KzLineBoxRecord frame = r;
        if (edges == 0) frame.penStyle = 5;
        // Without edges and without a fill there is nothing to draw.
        if (edges == 15 || filled) shape(kRectangle, x1, y1, x2, y2, frame, filled);
        return true;
    }
    // A partly framed box first gets its area without an outline, then a line for each edge asked
    // for.
    if (filled) {
        KzLineBoxRecord area = r;
        area.penStyle = 5;
        shape(kRectangle, x1, y1, x2, y2, area, true);
    }
    if (edges & 1) shape(kLine, x1, y1, x1, y2, r, false);
    if (edges & 2) shape(kLine, x2, y1, x2, y2, r, false);
    if (edges & 4) shape(kLine, x1, y1, x2, y1, r, false);
    if (edges & 8) shape(kLine, x1, y2, x2, y2, r, false);
    return true;
}

// A picture without PNG bytes is left out and the export goes on; embedded documents and charts
// are treated alike.
bool RtfPageOutput::writePicture(const KzPictureRecord& r) {
    const std::optional<std::string> png = pictures_->pngOf(r);
    if (png && !png->empty()) pictureFrame(*png, r.x, r.y, r.width, r.height);
    return true;
}

bool RtfPageOutput::writeEmbedded(const KzEmbeddedRecord& r) {
    const std::optional<std::string> png = pictures_->pngOf(r);
    if (png && !png->empty()) pictureFrame(*png, r.x, r.y, r.width, r.height);
    return true;
}

bool RtfPageOutput::writeChart(const KzChartRecord& r) {
    const std::optional<std::string> png = pictures_->pngOf(r);
    if (png && !png->empty()) pictureFrame(*png, r.x, r.y, r.width, r.height);
    return true;
}

// Wraps PNG bytes in a picture frame shape. y is the bottom edge, so the top is found by going up:
// y 1440 and height 720 give a bottom of 2880 and a top of 1440 twips. A frame without width or
// height is skipped.
void RtfPageOutput::pictureFrame(const std::string& png, int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) return;
    const int margin = leftMargin() * 1440 / 100;
    const long long left = margin + static_cast<long long>(x) * kTwipsPerLayoutPixel;
    const long long right = left + static_cast<long long>(width) * kTwipsPerLayoutPixel;
    const long long bottom = static_cast<long long>(y) * kTwipsPer720;
    const long long top = bottom - static_cast<long long>(height) * kTwipsPer720;
    // 1/720 inch to pixels, with 360 added to round to the nearest: 720 gives 96 and 100 gives 13.
    const int heightPx = static_cast<int>((static_cast<long long>(height) * 96 + 360) / 720);
    // The pixel size goes into \picw and \pich, the size on paper in twips into the goal values.
    // Unlike lines and boxes, the frame lies in front of the text.
    std::string s = "{\\shp{\\*\\shpinst\\shpleft" + num(left) + "\\shptop" + num(top) + "\\shpright" + num(right) +
                    "\\shpbottom" + num(bottom) +
                    "\\shpfhdr0\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3\\shpfblwtxt0\\shpz0"
                    "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picw" +
                    num(width) + "\\pich" + num(heightPx) + "\\picwgoal" + num(right - left) + "\\pichgoal" +
                    num(bottom - top) + "\n";
    static const char hex[] = "0123456789abcdef";
    // Two hex digits for each byte, a line break for every 64 bytes, and room for the closing
    // braces.
    s.reserve(s.size() + png.size() * 2 + png.size() / 64 + 8);
    std::size_t column = 0;
    for (char ch : png) {
        const auto c = static_cast<unsigned char>(ch);
        s += hex[c >> 4];
        s += hex[c & 15];
        if (++column == 64) {
            s += '\n';
            column = 0;
        }
    }
    // Closes the picture, the property's value, the property, the shape's instructions and the
    // shape.
    s += "}}}}}";
    pendingShapes_ += s;
}

bool RtfPageOutput::finishPage(int) {
    if (!pendingShapes_.empty()) {
        // Shapes after the page's last line are anchored in a paragraph of
        // their own that takes no room.
        body("\\pard\\plain\\sl-1\\slmult0 " + pendingShapes_ + "{\\fs2 }\\par\n");
        // Anything left here would be anchored on the following page.
        pendingShapes_.clear();
    }
    return body_.ok();
}

// Builds everything before the body. It must run after the last line is written, when colours_ is
// complete.
std::string RtfPageOutput::header() {
    std::string h = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    // At least one font is listed, so \deff0 and the fallback to font 0 have an entry.
    for (int i = 0; i < std::max(1, fonts().count()); ++i) {
        std::string face = i < fonts().count() ? fonts().face(i) : std::string("Arial");
        // Braces and backslashes would break the group, and a semicolon would end the entry early.
        face.erase(std::remove_if(face.begin(), face.end(),
                                  [](char c) { return c == '{' || c == '}' || c == '\\' || c == ';'; }),
                   face.end());
        h += "{\\f" + num(i) + "\\fnil\\fcharset0 " + face + ";}";
    }
    // The lone semicolon is the empty entry 0, which is why colourIndex counts from 1.
    h += "}\n{\\colortbl;";
    // The low byte is red: 0x000080FF gives red 255, green 128, blue 0.
    for (std::uint32_t c : colours_)
        h += "\\red" + num(c & 0xFF) + "\\green" + num((c >> 8) & 0xFF) + "\\blue" + num((c >> 16) & 0xFF) + ";";
    h += "}\n";
    const char* title = context().title;
    if (title && *title) {
        h += "{\\info{\\title ";
        for (const char* p = title; *p; ++p)
            if (*p != '{' && *p != '}' && *p != '\\' && static_cast<unsigned char>(*p) >= 32) h += *p;
        h += "}}\n";
    }
    h += "\\paperw" + num(paperWidth_) + "\\paperh" + num(paperHeight_) + "\\margl" + num(leftMargin() * 1440 / 100) +
         "\\margr0\\margt0\\margb0";
    if (context().landscape) h += "\\landscape";
    h += "\\sectd\\sbknone\n";
    return h;
}

bool RtfPageOutput::finishOutput() {
    if (!body_.flush()) return false;
    sink().write(header());
    if (!sink().append(body_)) return false;
    // Closes the group that the header opened with \rtf1.
    sink().write("}\n");
    return sink().ok();
}

}  // namespace kz::exportw
