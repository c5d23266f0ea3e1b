/*
 * Turns a composed report into one HTML document. beginOutput writes the head, with a CSS class
 * per font, and notes where raw HTML texts start. For a page, beginPage opens a sheet and its
 * table, and writeLine adds a row per closed line, with a spacer row for a gap. Lines, boxes,
 * pictures and charts gather in graphics_ until finishPage writes them after the table. The hooks
 * up to finishPage leave testing the sink to the base class. Down the page, positions are in 1/720
 * inch; across it, in pixels.
 */
#include "drivers/writers/html_page_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "export/html_options.h"
#include "platform/codepage/codepage.h"

namespace kz::exportw {
namespace {

void appendInt(std::string& out, long long v) {
    char b[24];
    const auto r = std::to_chars(b, b + sizeof b, v);
    out.append(b, r.ptr);
}

// 1/720 inch in CSS pixels (96 per inch) to two decimals: v * 2 / 15.
void appendPx720(std::string& out, long long v) {
    const bool negative = v < 0;
    // For v = 20 this is 800, and (800 + 1) / 3 gives 267 hundredths, written as 2.67px. Integer
    // arithmetic keeps the decimal sign a point in any locale, as CSS needs.
    const long long n = (negative ? -v : v) * 40;  // hundredths of a pixel, times three
    const long long hundredths = (n + 1) / 3;      // thirds never fall on a half
    if (negative && hundredths != 0) out += '-';
    appendInt(out, hundredths / 100);
    out += '.';
    out += static_cast<char>('0' + hundredths % 100 / 10);
    out += static_cast<char>('0' + hundredths % 10);
    out += "px";
}

void appendPx(std::string& out, long long v) {
    appendInt(out, v);
    out += "px";
}

std::string px720(long long v) {
    std::string s;
    appendPx720(s, v);
    return s;
}
std::string px(long long v) { return std::to_string(v) + "px"; }

// A colour (0x00BBGGRR) as #RRGGBB.
void appendColour(std::string& out, std::uint32_t c) {
    static const char hex[] = "0123456789ABCDEF";
    out += '#';
    // Red sits in the lowest byte, so going up from shift 0 writes red, green, blue: 0x00FF8000
    // becomes #0080FF.
    for (int shift = 0; shift < 24; shift += 8) {
        out += hex[(c >> (shift + 4)) & 15];
        out += hex[(c >> shift) & 15];
    }
}

std::string colourText(std::uint32_t c) {
    std::string s;
    appendColour(s, c);
    return s;
}

// A face name for a quoted CSS string inside the style element: nothing
// may end the string or the element.
std::string cssFaceName(const std::string& face) {
    std::string kept;
    for (char c : face)
        if (c != '"' && c != '\\' && c != '<' && c != '>' && c != '&' && c != '\'' &&
            static_cast<unsigned char>(c) >= 32)
            kept += c;
    return codepage::toUtf8(kept);
}

// The UTF-8 form of each Windows-1252 byte, made once.
struct Utf8Table {
    std::array<std::string, 256> bytes;
    Utf8Table() {
        for (int c = 0; c < 256; ++c) {
            const char ch = static_cast<char>(c);
            bytes[static_cast<std::size_t>(c)] = codepage::toUtf8(std::string_view(&ch, 1));
        }
    }
};
const Utf8Table& utf8Table() {
    static const Utf8Table table;
    return table;
}

}  // namespace

// Converts report bytes to page text and appends them to out. A negative keptBlank means that no
// byte is kept as a blank. With markup set the tags must survive, so nothing is escaped and a kept
// blank becomes a plain space, because an entity inside a tag would not separate its attributes.
void appendHtmlText(std::string& out, std::string_view ansi, int keptBlank, bool markup) {
    const Utf8Table& utf8 = utf8Table();
    if (markup) {
        // HTML already: only the character set changes.
        for (char ch : ansi) {
            const auto c = static_cast<unsigned char>(ch);
            if (keptBlank >= 0 && c == static_cast<unsigned>(keptBlank))
                out += ' ';
            else if (c < 32)
                out += ' ';
            else if (c < 128)
                out += static_cast<char>(c);
            else
                out += utf8.bytes[c];
        }
        return;
    }
    // Runs of bytes that stand as they are go in one piece.
    const std::size_t n = ansi.size();
    std::size_t i = 0;
    while (i < n) {
        std::size_t run = i;
        while (run < n) {
            const auto c = static_cast<unsigned char>(ansi[run]);
            if (c < 32 || c >= 128 || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'' ||
                static_cast<int>(c) == keptBlank)
                break;
            ++run;
        }
        if (run > i) out.append(ansi.data() + i, run - i);
        if (run == n) break;
        const auto c = static_cast<unsigned char>(ansi[run]);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default:
            // The kept blank is tested before the control range, so a control code chosen for it
            // still gives a non-breaking space; an ampersand or quote chosen for it is escaped by
            // the cases above.
            if (keptBlank >= 0 && c == static_cast<unsigned>(keptBlank)) {
                out += "&nbsp;";
            } else if (c < 32) {
                out += ' ';  // no control characters in a page
            } else {
                out += utf8.bytes[c];
            }
        }
        i = run + 1;
    }
}

std::string htmlText(std::string_view ansi, int keptBlank) {
    std::string out;
    out.reserve(ansi.size() + 8);
    appendHtmlText(out, ansi, keptBlank, false);
    return out;
}

std::string percentEncodeLink(std::string_view link) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : link) {
        const auto c = static_cast<unsigned char>(ch);
        // The percent sign is not kept, so a link must come in unencoded: a ready %20 would turn
        // into %2520. Quotes, spaces and ampersands are encoded too, which lets the result stand
        // inside a quoted attribute or url().
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_' || c == '.' || c == '~' || c == '/' || c == ':' || c == '#';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

HtmlChartImages& noHtmlChartImages() {
    static HtmlChartImages none;
    return none;
}

HtmlPictureFiles& noHtmlPictureFiles() {
    static HtmlPictureFiles none;
    return none;
}

// The two helpers are held by pointer, so they must outlive the output, as the static objects of
// the two functions above do.
HtmlPageOutput::HtmlPageOutput(KzPageContext& ctx, const fonts::FontProvider* provider, HtmlChartImages& charts,
                               HtmlPictureFiles& pictures)
    : ExportPageOutput(ctx, provider), charts_(&charts), pictures_(&pictures) {}

// An image over the page: x its left (layout pixels), bottom its lower edge
// (1/720 inch), as for pictures and charts.
void HtmlPageOutput::image(const std::string& link, int x, int bottom, int width, int height) {
    const int left = leftMargin() * 96 / 100;
    // Kept back in graphics_ because the page's table is still open in the file. With bottom 1440
    // and height 720 the top is 720, or 96.00px; an image reaching above the page starts at 0 with
    // its height unchanged.
    graphics_ += "<img class=\"kzg\" alt=\"\" src=\"" + htmlText(percentEncodeLink(link)) +
                 "\" style=\"left:" + px(left + x) + ";top:" + px720(std::max(0, bottom - height)) +
                 ";width:" + px(std::max(0, width)) + ";height:" + px720(std::max(0, height)) + "\">\n";
}

bool HtmlPageOutput::writePicture(const KzPictureRecord& r) {
    // No link means the picture is left out; the answer stays true, as false would stop the run.
    if (const auto link = pictures_->pictureFile(r)) image(*link, r.x, r.y, r.width, r.height);
    return true;
}

bool HtmlPageOutput::writeEmbedded(const KzEmbeddedRecord& r) {
    if (const auto link = pictures_->embeddedFile(r)) image(*link, r.x, r.y, r.width, r.height);
    return true;
}

bool HtmlPageOutput::chart(const KzChartRecord& r) {
    if (!ExportPageOutput::chart(r)) return false;
    // Being in chart rather than in writeChart, this also runs for an invisible page, so its
    // charts are numbered too. Their image text is not written: finishPage is skipped for such a
    // page, and beginPage clears graphics_.
    const auto link = charts_->chartImage(r, ++chartCount_);
    if (link) image(*link, r.x, r.y, r.width, r.height);
    return true;
}

int HtmlPageOutput::pageWidthPx() const { return landscape_ ? 1056 : 816; }  // Letter, 96 per inch

bool HtmlPageOutput::beginOutput(const KzExportPage&) {
    const KzPageContext& ctx = context();
    landscape_ = ctx.landscape != 0;
    // The page objects live only during this call: what the lines need of
    // them, the places of the texts that are HTML already, is kept.
    markup_.clear();
    plain_.clear();
    for (int i = 0; ctx.pageObjects && i < ctx.pageObjectCount; ++i) {
        const KzHtmlPageObject& o = ctx.pageObjects[i];
        if (!o.entry) continue;
        // Both sets are needed, because isMarkupAt takes a place as HTML only when no plain object
        // shares it. Left 100 and width 50 give 149 as the right edge.
        auto& places = o.entry->IsRawHtml() ? markup_ : plain_;
        // A text starts at its left edge, centre or right edge (a number's
        // format may right-align a field placed left).
        places.insert({o.band, o.entry->GetLeft()});
        places.insert({o.band, o.entry->GetAnchor()});
        places.insert({o.band, o.entry->GetLeft() + o.entry->GetWidth() - 1});
    }
    std::string h = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
    h += htmlText(ctx.title ? ctx.title : "");
    h += "</title>\n<style>\n"
         "table.kzpage{border-collapse:collapse;table-layout:fixed}\n"
         "table.kzpage td{padding:0;vertical-align:top}\n"
         "div.kzline{position:relative;overflow:visible;white-space:pre;font-size:12.0pt}\n"
         "div.kzline>span{position:absolute;top:0}\n"
         "div.kzsheet{position:relative;margin-bottom:1em}\n"
         "div.kzg,img.kzg{position:absolute;box-sizing:border-box}\n"
         ".kzb{font-weight:bold}\n.kzi{font-style:italic}\n.kzu{text-decoration:underline}\n"
         ".kzs{text-decoration:line-through}\n.kzus{text-decoration:underline line-through}\n";
    // A class per face of the report's font table: the pieces of text name
    // theirs instead of repeating it.
    for (int f = 0; f < fonts().count(); ++f) {
        h += ".kzf";
        appendInt(h, f);
        h += "{font-family:\"";
        h += cssFaceName(fonts().face(f));
        h += "\"}\n";
    }
    h += "</style>\n</head>\n<body";
    const KzHtmlOptions* o = ctx.htmlOptions;
    if (o) {
        std::string style;
        if (o->backgroundKind == 1) {
            // Clamping keeps a channel in its own byte; a red of 300 would otherwise spill into
            // green. The result has red lowest, as colourText reads it.
            const std::uint32_t c = static_cast<std::uint32_t>(std::clamp(o->red, 0, 255)) |
                                    static_cast<std::uint32_t>(std::clamp(o->green, 0, 255)) << 8 |
                                    static_cast<std::uint32_t>(std::clamp(o->blue, 0, 255)) << 16;
            style = "background-color:" + colourText(c);
        } else if (o->backgroundPath[0]) {
            const std::string path(o->backgroundPath, strnlen(o->backgroundPath, sizeof o->backgroundPath));
            std::optional<std::string> link = pictures_->backgroundFile(path);
            if (!link) {
                link.emplace();
                makeRelativeLink(ctx.outputName ? ctx.outputName : "", path, &*link);
            }
            // The style attribute is itself in double quotes, so the quotes of url() go in as
            // entities; bare ones would end the attribute.
            style = "background-image:url(&quot;" + percentEncodeLink(codepage::toUtf8(*link)) + "&quot;)";
        }
        if (!style.empty()) h += " style=\"" + style + "\"";
    }
    h += ">\n";
    sink().write(h);
    return true;
}

bool HtmlPageOutput::beginPage(int number) {
    // Line tops count from the top of the page, so starting at 0 lets the first spacer take in the
    // top margin.
    expectedY_ = 0;
    graphics_.clear();
    const KzHtmlOptions* o = context().htmlOptions;
    const int border = o ? std::clamp(o->borderWidth, 0, 100) : 0;
    out_ = "<div class=\"kzsheet\" id=\"page" + std::to_string(number) + "\" style=\"width:" + px(pageWidthPx()) +
           ";min-height:" + px720(pageLength()) + "\">\n<table class=\"kzpage\" border=\"" + std::to_string(border) +
           "\" cellspacing=\"0\" cellpadding=\"0\" style=\"width:" + px(pageWidthPx()) + "\">\n";
    sink().write(out_);
    return true;
}

void HtmlPageOutput::spacer(int height) {
    out_ += "<tr style=\"height:";
    appendPx720(out_, height);
    out_ += "\"><td></td></tr>\n";
}

const std::string& HtmlPageOutput::pieceStyle(const TextPiece& p) {
    // The style text of a font, style, size, colour and lowering is made
    // once: a page repeats a handful of them on every line.
    const StyleKey key{p.font, p.style, p.size, p.colour, p.lower};
    if (lastStyle_ && lastStyle_->first == key) return lastStyle_->second;
    auto it = styles_.find(key);
    if (it == styles_.end()) it = styles_.emplace(key, makePieceStyle(p)).first;
    // This points into styles_, so its elements must stay where they are when others are added and
    // may not be erased while it is set.
    lastStyle_ = &*it;
    return it->second;
}

std::string HtmlPageOutput::makePieceStyle(const TextPiece& p) const {
    // The attributes of a piece: its face's class and the style bits'
    // classes, then what differs from the line's 12 points in black.
    std::string s = " class=\"kzf";
    appendInt(s, fonts().valid(p.font, p.size) ? p.font : 0);
    if (p.style & fonts::kStyleBold) s += " kzb";
    if (p.style & fonts::kStyleItalic) s += " kzi";
    const bool under = p.style & fonts::kStyleUnderline, strike = p.style & fonts::kStyleStrikeOut;
    // Both together need a class of their own, since a second text-decoration replaces the first
    // instead of adding to it.
    if (under || strike) s += under && strike ? " kzus" : under ? " kzu" : " kzs";
    s += '"';
    std::string style;
    if (p.size != 120) {
        char size[32];
        std::snprintf(size, sizeof size, "font-size:%.1fpt", p.size / 10.0);
        style += size;
    }
    if (p.colour != 0) {
        if (!style.empty()) style += ';';
        style += "color:";
        appendColour(style, p.colour);
    }
    // A positive value moves the text down, a negative one up: 12 gives top:1.60px.
    if (p.lower != 0) {
        if (!style.empty()) style += ';';
        style += "position:relative;top:";
        appendPx720(style, p.lower);
    }
    if (!style.empty()) s += " style=\"" + style + "\"";
    return s;
}

bool HtmlPageOutput::writeLine(const ExportLine& line) {
    out_.clear();
    // Rows follow one another with no position of their own, so a gap must be a row: a first line
    // at 720 needs a spacer of 96.00px.
    if (line.top > expectedY_) spacer(line.top - expectedY_);
    const int height = std::max(1, line.height + line.descent);
    out_ += "<tr style=\"height:";
    appendPx720(out_, height);
    out_ += "\"><td><div class=\"kzline\">";
    const int kept = context().keptBlank;
    const int left = leftMargin() * 96 / 100;
    bool inSpan = false;
    bool markup = false;
    for (const LineSpan& s : *line.spans) {
        // A text placed where only objects that are HTML already start is
        // written as it stands; text that follows keeps its span's choice.
        if (s.x >= 0) markup = isMarkupAt(line.band, s.x);
        // A span with a negative x has no place and flows on after the open one; only when it
        // comes first does it open a span, at x 0.
        if (s.x >= 0 || !inSpan) {
            if (inSpan) out_ += "</span>";
            const int x = std::max(0, s.x);
            out_ += "<span style=\"";
            switch (s.align) {
            case SpanAlign::Left:
                out_ += "left:";
                appendPx(out_, left + x);
                break;
            case SpanAlign::Right:
                out_ += "right:";
                // x is the text's right edge, but CSS counts from the right side of the page:
                // width 816, margin 96 and x 500 give right:220px.
                appendPx(out_, pageWidthPx() - left - x);
                break;
            case SpanAlign::Centre:
                out_ += "left:";
                appendPx(out_, left + x);
                // The left edge stands on x, and the shift pulls the text back by half its own
                // width, which needs no measuring here.
                out_ += ";transform:translateX(-50%)";
                break;
            case SpanAlign::CentreIn:
                out_ += "left:";
                appendPx(out_, left + x);
                out_ += ";width:";
                appendPx(out_, std::max(0, s.width));
                out_ += ";text-align:center";
                break;
            }
            out_ += "\">";
            inSpan = true;
        }
        for (const TextPiece& p : s.pieces) {
            out_ += "<span";
            out_ += pieceStyle(p);
            out_ += '>';
            appendHtmlText(out_, p.text, kept, markup);
            out_ += "</span>";
        }
    }
    if (inSpan) out_ += "</span>";
    out_ += "</div></td></tr>\n";
    sink().write(out_);
    // The same height as the row just written, so that the next spacer covers only the gap between
    // the lines.
    expectedY_ = line.top + height;
    return true;
}

bool HtmlPageOutput::isMarkupAt(int band, int x) const {
    if (markup_.empty()) return false;
    const std::pair<int, int> place{band, x};
    return markup_.count(place) != 0 && plain_.count(place) == 0;
}

bool HtmlPageOutput::writeGraphic(const KzLineBoxRecord& r, bool isBox) {
    const int left = leftMargin() * 96 / 100;
    const int x1 = std::min(r.x1, r.x2), x2 = std::max(r.x1, r.x2);
    const int y1 = std::min(r.y1, r.y2), y2 = std::max(r.y1, r.y2);
    const int pen = std::max(1, r.penWidth);
    std::string& g = graphics_;
    g += "<div class=\"kzg\" style=\"left:";
    appendPx(g, left + x1);
    g += ";top:";
    appendPx720(g, y1);
    g += ";width:";
    appendPx(g, std::max(pen, x2 - x1));
    g += ";height:";
    // Equal y values mean a flat line, whose thickness is the pen in pixels; likewise a vertical
    // line gets the pen as its least width.
    if (y2 > y1)
        appendPx720(g, y2 - y1);
    else
        appendPx(g, pen);
    if (!isBox) {
        g += ";background-color:";
        appendColour(g, r.lineColour);
    } else {
        const int edges = r.edges & 15;
        auto edge = [&](const char* side) {
            g += side;
            appendPx(g, pen);
            g += " solid ";
            appendColour(g, r.lineColour);
        };
        // Pen style 5 leaves out the borders, whatever the edges say, but a back colour is still
        // filled in.
        if (r.penStyle != 5) {
            if (edges == 15) {
                edge(";border:");
            } else if (edges != 0) {
                // Edges 5, for example, draws the left and top sides.
                if (edges & 1) edge(";border-left:");
                if (edges & 2) edge(";border-right:");
                if (edges & 4) edge(";border-top:");
                if (edges & 8) edge(";border-bottom:");
            }
        }
        if (r.backColour != kKzNoColour) {
            g += ";background-color:";
            appendColour(g, r.backColour);
        }
    }
    g += "\"></div>\n";
    return true;
}

bool HtmlPageOutput::finishPage(int) {
    // The graphics go after the table but inside the sheet, whose relative position is what their
    // left and top count from.
    sink().write("</table>\n");
    sink().write(graphics_);
    sink().write("</div>\n");
    graphics_.clear();
    return true;
}

bool HtmlPageOutput::finishOutput() {
    // Reached only when the run has gone well so far, so the file of a stopped run lacks these
    // closing tags.
    sink().write("</body>\n</html>\n");
    return sink().ok();
}

}  // namespace kz::exportw
