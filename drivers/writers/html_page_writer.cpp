#include "drivers/writers/html_page_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/codepage/codepage.h"

namespace kz::exportw {
namespace {

// 1/720 inch in CSS pixels (96 per inch).
std::string px720(long long v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2fpx", static_cast<double>(v) * 96.0 / 720.0);
    return b;
}
std::string px(long long v) { return std::to_string(v) + "px"; }

std::string colourText(std::uint32_t c) {
    char b[8];
    std::snprintf(b, sizeof b, "#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    return b;
}

}  // namespace

std::string htmlText(std::string_view ansi, int keptBlank) {
    std::string out;
    out.reserve(ansi.size() + 8);
    for (char ch : ansi) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default:
            if (keptBlank >= 0 && c == static_cast<unsigned>(keptBlank)) {
                out += "&nbsp;";
            } else if (c < 32) {
                out += ' ';  // no control characters in a page
            } else if (c < 128) {
                out += static_cast<char>(c);
            } else {
                out += codepage::toUtf8(std::string_view(&ch, 1));
            }
        }
    }
    return out;
}

std::string percentEncodeLink(std::string_view link) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : link) {
        const auto c = static_cast<unsigned char>(ch);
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

HtmlPageOutput::HtmlPageOutput(KzPageContext& ctx, const fonts::FontProvider* provider, HtmlChartImages& charts)
    : ExportPageOutput(ctx, provider), charts_(&charts) {}

bool HtmlPageOutput::chart(const KzChartRecord& r) {
    if (!ExportPageOutput::chart(r)) return false;
    const auto link = charts_->chartImage(r, ++chartCount_);
    if (!link) return true;
    // y is the chart's bottom, as for pictures.
    const int left = leftMargin() * 96 / 100;
    graphics_ += "<img class=\"kzg\" alt=\"\" src=\"" + htmlText(percentEncodeLink(*link)) +
                 "\" style=\"left:" + px(left + r.x) + ";top:" + px720(std::max(0, r.y - r.height)) +
                 ";width:" + px(std::max(0, r.width)) + ";height:" + px720(std::max(0, r.height)) + "\">\n";
    return true;
}

int HtmlPageOutput::pageWidthPx() const { return landscape_ ? 1056 : 816; }  // Letter, 96 per inch

bool HtmlPageOutput::beginOutput(const KzExportPage&) {
    const KzPageContext& ctx = context();
    landscape_ = ctx.landscape != 0;
    std::string h = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
    h += htmlText(ctx.title ? ctx.title : "");
    h += "</title>\n<style>\n"
         "table.kzpage{border-collapse:collapse;table-layout:fixed}\n"
         "table.kzpage td{padding:0;vertical-align:top}\n"
         "div.kzline{position:relative;overflow:visible;white-space:pre}\n"
         "div.kzline span.kzt{position:absolute;top:0}\n"
         "div.kzsheet{position:relative;margin-bottom:1em}\n"
         "div.kzg,img.kzg{position:absolute;box-sizing:border-box}\n"
         "</style>\n</head>\n<body";
    const KzHtmlOptions* o = ctx.htmlOptions;
    if (o) {
        std::string style;
        if (o->backgroundKind == 1) {
            const std::uint32_t c = static_cast<std::uint32_t>(std::clamp(o->red, 0, 255)) |
                                    static_cast<std::uint32_t>(std::clamp(o->green, 0, 255)) << 8 |
                                    static_cast<std::uint32_t>(std::clamp(o->blue, 0, 255)) << 16;
            style = "background-color:" + colourText(c);
        } else if (o->backgroundPath[0]) {
            const std::string path(o->backgroundPath, strnlen(o->backgroundPath, sizeof o->backgroundPath));
            style = "background-image:url(&quot;" + percentEncodeLink(codepage::toUtf8(path)) + "&quot;)";
        }
        if (!style.empty()) h += " style=\"" + style + "\"";
    }
    h += ">\n";
    sink().write(h);
    return true;
}

bool HtmlPageOutput::beginPage(int number) {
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

void HtmlPageOutput::spacer(int height) { out_ += "<tr style=\"height:" + px720(height) + "\"><td></td></tr>\n"; }

std::string HtmlPageOutput::pieceStyle(const TextPiece& p) {
    std::string s = "font-family:&quot;";
    const std::string face = fonts().valid(p.font, p.size) ? fonts().face(p.font) : std::string("Arial");
    // A face name goes inside a quoted CSS string: nothing may end it.
    for (char c : face)
        if (c != '"' && c != '\\' && c != '<' && c != '>' && c != '&' && c != '\'' &&
            static_cast<unsigned char>(c) >= 32)
            s += c;
    char size[32];
    std::snprintf(size, sizeof size, "&quot;;font-size:%.1fpt", p.size / 10.0);
    s += size;
    if (p.style & fonts::kStyleBold) s += ";font-weight:bold";
    if (p.style & fonts::kStyleItalic) s += ";font-style:italic";
    const bool under = p.style & fonts::kStyleUnderline, strike = p.style & fonts::kStyleStrikeOut;
    if (under || strike)
        s += std::string(";text-decoration:") + (under ? "underline" : "") + (under && strike ? " " : "") +
             (strike ? "line-through" : "");
    if (p.colour != 0) s += ";color:" + colourText(p.colour);
    if (p.lower != 0) s += ";position:relative;top:" + px720(p.lower);
    return s;
}

bool HtmlPageOutput::writeLine(const ExportLine& line) {
    out_.clear();
    if (line.top > expectedY_) spacer(line.top - expectedY_);
    const int height = std::max(1, line.height + line.descent);
    out_ +=
        "<tr style=\"height:" + px720(height) + "\"><td><div class=\"kzline\" style=\"height:" + px720(height) + "\">";
    const int kept = context().keptBlank;
    bool inSpan = false;
    for (const LineSpan& s : *line.spans) {
        if (s.x >= 0 || !inSpan) {
            if (inSpan) out_ += "</span>";
            const int x = std::max(0, s.x);
            const int left = leftMargin() * 96 / 100;
            std::string pos;
            switch (s.align) {
            case SpanAlign::Left: pos = "left:" + px(left + x); break;
            case SpanAlign::Right: pos = "right:" + px(pageWidthPx() - left - x); break;
            case SpanAlign::Centre: pos = "left:" + px(left + x) + ";transform:translateX(-50%)"; break;
            case SpanAlign::CentreIn:
                pos = "left:" + px(left + x) + ";width:" + px(std::max(0, s.width)) + ";text-align:center";
                break;
            }
            out_ += "<span class=\"kzt\" style=\"" + pos + "\">";
            inSpan = true;
        }
        for (const TextPiece& p : s.pieces)
            out_ += "<span style=\"" + pieceStyle(p) + "\">" + htmlText(p.text, kept) + "</span>";
    }
    if (inSpan) out_ += "</span>";
    out_ += "</div></td></tr>\n";
    sink().write(out_);
    expectedY_ = line.top + height;
    return true;
}

bool HtmlPageOutput::writeGraphic(const KzLineBoxRecord& r, bool isBox) {
    const int left = leftMargin() * 96 / 100;
    const int x1 = std::min(r.x1, r.x2), x2 = std::max(r.x1, r.x2);
    const int y1 = std::min(r.y1, r.y2), y2 = std::max(r.y1, r.y2);
    const int pen = std::max(1, r.penWidth);
    const std::string colour = colourText(r.lineColour & 0xFFFFFF);
    std::string style = "left:" + px(left + x1) + ";top:" + px720(y1) + ";width:" + px(std::max(pen, x2 - x1)) +
                        ";height:" + (y2 > y1 ? px720(y2 - y1) : px(pen));
    if (!isBox) {
        style += ";background-color:" + colour;
    } else {
        const int edges = r.edges & 15;
        const std::string edge = px(pen) + " solid " + colour;
        if (r.penStyle != 5) {
            if (edges == 0 || edges == 15) {
                if (edges == 15) style += ";border:" + edge;
            } else {
                if (edges & 1) style += ";border-left:" + edge;
                if (edges & 2) style += ";border-right:" + edge;
                if (edges & 4) style += ";border-top:" + edge;
                if (edges & 8) style += ";border-bottom:" + edge;
            }
        }
        if (r.backColour != kKzNoColour) style += ";background-color:" + colourText(r.backColour & 0xFFFFFF);
    }
    graphics_ += "<div class=\"kzg\" style=\"" + style + "\"></div>\n";
    return true;
}

bool HtmlPageOutput::finishPage(int) {
    sink().write("</table>\n");
    sink().write(graphics_);
    sink().write("</div>\n");
    graphics_.clear();
    return true;
}

bool HtmlPageOutput::finishOutput() {
    sink().write("</body>\n</html>\n");
    return sink().ok();
}

}  // namespace kz::exportw
