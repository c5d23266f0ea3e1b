/*
 * Keeps the position down the page and the one line being composed on behalf of a page driver. The
 * driver places a page; lines are then opened, filled cell by cell and closed, and closing hands a
 * visible line to lineClosed and moves the position below it. A page can be closed only when no
 * line is open, and a line call made out of turn returns false. Measuring uses the same font table
 * and range check but leaves page and line state alone.
 */
#include "drivers/compose/composing_output.h"

#include <algorithm>
#include <cstdlib>

#include "run/page_record.h"

namespace kz::compose {

using run::PageItem;
using run::PageOp;

namespace {
// Letter, when neither the context nor its device gives a length.
constexpr int kLetterLength720 = 11 * 720;
}  // namespace

bool lineDataInRange(std::string_view data, int fontCount, int pageLength) {
    run::PageRecordReader reader(data);
    while (auto item = reader.next()) {
        if (item->kind != PageItem::Kind::Record) continue;
        const run::PageRecord& r = item->record;
        switch (r.op) {
        case PageOp::Font:
            if (r.args[0] < 0 || r.args[0] >= fontCount || r.args[2] < run::kMinPointSize ||
                r.args[2] > run::kMaxPointSize || r.args[1] < 0)
                return false;
            break;
        case PageOp::Position:
        case PageOp::RightEnd:
        case PageOp::CentreEnd:
            if (r.args[0] < 0) return false;
            break;
        // The argument is optional here, so it is checked only when the record has one.
        case PageOp::CentreIn:
            if (r.argc == 1 && r.args[0] < 0) return false;
            break;
        // The shift is signed: on a page of 7920, -7920 passes and -7921 does not.
        case PageOp::Lower:
            if (std::abs(static_cast<int>(r.args[0])) > pageLength) return false;
            break;
        case PageOp::Colour:
            for (int i = 0; i < 3; ++i)
                if (r.args[i] < 0 || r.args[i] > 255) return false;
            break;
        default: break;
        }
    }
    // The loop also ends when the data cannot be read on, so the reader's error tells a whole line
    // from a broken one.
    return reader.error() == run::PageDataError::None;
}

ComposingOutput::ComposingOutput(KzPageContext& ctx, const fonts::FontProvider& provider)
    : ctx_(&ctx), fonts_(ctx.fonts, ctx.fontCount, provider) {}

// ---- measuring ------------------------------------------------------------

void ComposingOutput::adjustStyle(int /*font*/, std::uint32_t& style) {
    style &= fonts::kStyleBold | fonts::kStyleItalic | fonts::kStyleUnderline | fonts::kStyleStrikeOut;
}

int ComposingOutput::lineHeight(int font, int style, int pointSize, bool /*notMapped*/) {
    const fonts::FontLineMetrics m = fonts_.metrics(font, static_cast<std::uint32_t>(style), pointSize);
    return m.height + m.externalLeading;
}

int ComposingOutput::charWidth(int ch, int font, int style, int pointSize) {
    if (ch < 0 || ch > 255) return 0;
    return fonts_.charWidth(static_cast<unsigned char>(ch), font, static_cast<std::uint32_t>(style), pointSize);
}

int ComposingOutput::widthToUnits(int hundredthsOfInch) {
    // The added 50 rounds a positive width to the nearest unit: a product of 149 gives 1, 150
    // gives 2. The product is taken in 64 bits so that a large width is clamped, not wrapped.
    const long long units = (static_cast<long long>(hundredthsOfInch) * fonts::kDriverUnitsPerInch + 50) / 100;
    return static_cast<int>(std::clamp<long long>(units, -0x7FFFFFFF, 0x7FFFFFFF));
}

int ComposingOutput::defaultFont() const {
    if (ctx_->courierFont >= 0 && ctx_->courierFont < fonts_.count()) return ctx_->courierFont;
    return 0;
}

int ComposingOutput::pageLength() const {
    if (ctx_->pageLength > 0) return ctx_->pageLength;
    // Device pixels to 1/720 inch: 3300 at 300 dpi gives 7920.
    if (ctx_->physicalHeight > 0 && ctx_->deviceDpiY > 0)
        return static_cast<int>(static_cast<long long>(ctx_->physicalHeight) * 720 / ctx_->deviceDpiY);
    return kLetterLength720;
}

bool ComposingOutput::checkLine(std::string_view data) const {
    return lineDataInRange(data, fonts_.count(), pageLength());
}

std::optional<run::LineMetrics> ComposingOutput::measureLine(run::LineData data, bool /*notMapped*/) {
    // Checked before measuring, so that the font records added below are known to be in range.
    if (fonts_.count() == 0 || !checkLine(data)) return std::nullopt;
    // Each font as it comes, with nothing kept per line: the driver
    // measures every line it prints.
    run::LineMetrics line;
    // Both flags are needed: text followed by a font counts the default font and that font, while
    // empty data still gets the default font's height.
    bool anyFont = false;
    bool textBeforeFont = false;
    run::PageRecordReader reader(data);
    while (auto item = reader.next()) {
        if (item->kind == PageItem::Kind::Text && !anyFont) {
            textBeforeFont = true;
        } else if (item->kind == PageItem::Kind::Record && item->record.op == PageOp::Font) {
            fonts_.addToLine(
                line, {item->record.args[0], static_cast<std::uint16_t>(item->record.args[1]), item->record.args[2]});
            anyFont = true;
        }
    }
    // Text before the first font record is in the default font, as is a
    // line without a font.
    if (textBeforeFont || !anyFont) fonts_.addToLine(line, {defaultFont(), 0, run::kDefaultLineFontSize});
    return line;
}

// ---- the page and its lines ------------------------------------------------

void ComposingOutput::placePage(int topMargin, bool visible) {
    y_ = std::max(0, topMargin);
    pageOpen_ = true;
    pageVisible_ = visible;
}

bool ComposingOutput::closePage() {
    if (!pageOpen_ || lineOpen_) return false;
    pageOpen_ = false;
    return true;
}

bool ComposingOutput::openLine(int height, bool /*visible*/) {
    if (!pageOpen_ || lineOpen_ || height < 0 || height > pageLength()) return false;
    lineOpen_ = true;
    lineTop_ = y_;
    lineHeight_ = height;
    lineData_.clear();
    return true;
}

bool ComposingOutput::copyCell(run::LineData data) {
    if (!lineOpen_) return false;
    const std::size_t before = lineData_.size();
    lineData_.append(data);
    // The whole line is checked again, not the new cell alone, and a refused cell is cut off so
    // that the line stays as it was.
    if (checkLine(lineData_)) return true;
    lineData_.resize(before);
    return false;
}

bool ComposingOutput::closeLine(int descent, bool visible) {
    if (!lineOpen_ || descent < 0 || descent > pageLength()) return false;
    lineOpen_ = false;
    const bool ok = !visible || !pageVisible_ || lineClosed(lineTop_, lineHeight_, descent, lineData_);
    // Counted from the line's top, so the position moves the same for a hidden line or a failed
    // write: top 720, height 200 and descent 40 give 960.
    y_ = lineTop_ + lineHeight_ + descent;
    return ok;
}

bool ComposingOutput::advance(int amount, bool /*visible*/) {
    if (!pageOpen_ || std::abs(amount) > pageLength()) return false;
    y_ = std::max(0, y_ + amount);
    return true;
}

// Goes negative once the position is past the margin: 7920 - 360 - 7700 gives -140.
int ComposingOutput::spaceLeft(int bottomMargin) { return pageLength() - bottomMargin - y_; }

}  // namespace kz::compose
