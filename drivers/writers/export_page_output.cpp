#include "drivers/writers/export_page_output.h"

#include <algorithm>
#include <cstdlib>

#include "run/page_record.h"

namespace kz::exportw {

using run::PageItem;
using run::PageOp;

namespace {
constexpr int kLetterLength720 = 7920;
}

ExportPageOutput::ExportPageOutput(KzPageContext& ctx, const fonts::FontProvider* provider)
    : ctx_(&ctx), fonts_(ctx.fonts, ctx.fontCount, provider) {}

ExportPageOutput::~ExportPageOutput() = default;

run::OrdinalSet ExportPageOutput::supported() {
    using run::Ordinal;
    return {Ordinal::AdjustStyle, Ordinal::LineHeight, Ordinal::CharWidth,   Ordinal::WidthToUnits,
            Ordinal::OpenLine,    Ordinal::CloseLine,  Ordinal::EndPage,     Ordinal::MeasureLine,
            Ordinal::SpaceLeft,   Ordinal::EndOutput,  Ordinal::StartPage,   Ordinal::Advance,
            Ordinal::CopyCell,    Ordinal::BandDone,   Ordinal::Box,         Ordinal::Picture,
            Ordinal::Position,    Ordinal::Line,       Ordinal::StartExport, Ordinal::RealizePalette,
            Ordinal::Chart};
}

// ---- measuring, as the page driver measures ---------------------------------

void ExportPageOutput::adjustStyle(int, std::uint32_t& style) {
    style &= fonts::kStyleBold | fonts::kStyleItalic | fonts::kStyleUnderline | fonts::kStyleStrikeOut;
}

int ExportPageOutput::lineHeight(int font, int style, int pointSize, bool) {
    const fonts::FontLineMetrics m = fonts_.metrics(font, static_cast<std::uint32_t>(style), pointSize);
    return m.height + m.externalLeading;
}

int ExportPageOutput::charWidth(int ch, int font, int style, int pointSize) {
    if (ch < 0 || ch > 255) return 0;
    return fonts_.charWidth(static_cast<unsigned char>(ch), font, static_cast<std::uint32_t>(style), pointSize);
}

int ExportPageOutput::widthToUnits(int hundredthsOfInch) {
    const long long units = (static_cast<long long>(hundredthsOfInch) * fonts::kDriverUnitsPerInch + 50) / 100;
    return static_cast<int>(std::clamp<long long>(units, -0x7FFFFFFF, 0x7FFFFFFF));
}

int ExportPageOutput::defaultFont() const {
    if (ctx_->courierFont >= 0 && ctx_->courierFont < fonts_.count()) return ctx_->courierFont;
    return 0;
}

int ExportPageOutput::pageLength() const { return ctx_->pageLength > 0 ? ctx_->pageLength : kLetterLength720; }

bool lineDataInRange(std::string_view data, int fontCount, int pageLength) {
    run::PageRecordReader reader(data);
    while (auto item = reader.next()) {
        if (item->kind != PageItem::Kind::Record) continue;
        const run::PageRecord& r = item->record;
        switch (r.op) {
        case PageOp::Font:
            if (r.args[0] < 0 || r.args[0] >= fontCount || r.args[2] < kMinPointSize || r.args[2] > kMaxPointSize ||
                r.args[1] < 0)
                return false;
            break;
        case PageOp::Position:
        case PageOp::RightEnd:
        case PageOp::CentreEnd:
            if (r.args[0] < 0) return false;
            break;
        case PageOp::CentreIn:
            if (r.argc == 1 && r.args[0] < 0) return false;
            break;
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
    return reader.error() == run::PageDataError::None;
}

bool ExportPageOutput::checkLine(std::string_view data) const {
    return lineDataInRange(data, fonts_.count(), pageLength());
}

std::optional<run::LineMetrics> ExportPageOutput::measureLine(run::LineData data, bool) {
    if (fonts_.count() == 0 || !checkLine(data)) return std::nullopt;
    run::LineMetrics result;
    bool anyFont = false;
    auto take = [&](int font, std::uint32_t style, int size) {
        const fonts::FontLineMetrics m = fonts_.metrics(font, style, size);
        result.height = std::max(result.height, m.height + m.externalLeading - m.descent);
        result.descent = std::max(result.descent, m.descent);
        anyFont = true;
    };
    run::PageRecordReader reader(data);
    bool textBeforeFont = false;
    while (auto item = reader.next()) {
        if (item->kind == PageItem::Kind::Text && !anyFont)
            textBeforeFont = true;
        else if (item->kind == PageItem::Kind::Record && item->record.op == PageOp::Font)
            take(item->record.args[0], static_cast<std::uint16_t>(item->record.args[1]), item->record.args[2]);
    }
    if (textBeforeFont || !anyFont) take(defaultFont(), 0, 120);
    return result;
}

// ---- the output ---------------------------------------------------------------

int ExportPageOutput::startExport(const KzExportPage& page, const char*, const char*) {
    if (started_ || ctx_->outputFd < 0) return -1;
    sink_.adopt(ctx_->outputFd);
    ctx_->outputFd = -1;  // the driver closes it now
    leftMargin_ = std::max(0, page.leftMargin);
    started_ = true;
    return beginOutput(page) && sink_.ok() ? 0 : -1;
}

bool ExportPageOutput::startPage(int topMargin, bool visible) {
    if (!started_ || ended_) return false;
    if (pageOpen_) return true;  // a page already started keeps its position
    y_ = std::max(0, topMargin);
    pageOpen_ = true;
    pageVisible_ = visible;
    if (!visible) return true;
    ++pages_;
    return beginPage(pages_) && sink_.ok();
}

bool ExportPageOutput::openLine(int height, bool) {
    if (!pageOpen_ || lineOpen_ || height < 0 || height > pageLength()) return false;
    lineOpen_ = true;
    lineTop_ = y_;
    lineHeight_ = height;
    lineData_.clear();
    return true;
}

bool ExportPageOutput::copyCell(run::LineData data) {
    if (!lineOpen_) return false;
    const std::size_t before = lineData_.size();
    lineData_.append(data);
    if (checkLine(lineData_)) return true;
    lineData_.resize(before);
    return false;
}

bool ExportPageOutput::closeLine(int descent, bool visible) {
    if (!lineOpen_ || descent < 0 || descent > pageLength()) return false;
    lineOpen_ = false;
    bool ok = true;
    if (visible && pageVisible_) {
        spans_.clear();
        splitLineSpans(lineData_, defaultFont(), spans_);
        ExportLine l;
        l.top = lineTop_;
        l.height = lineHeight_;
        l.descent = descent;
        l.band = band_;
        l.data = lineData_;
        l.spans = &spans_;
        ok = writeLine(l) && sink_.ok();
    }
    y_ = lineTop_ + lineHeight_ + descent;
    return ok;
}

bool ExportPageOutput::advance(int amount, bool) {
    if (!pageOpen_ || std::abs(amount) > pageLength()) return false;
    y_ = std::max(0, y_ + amount);
    return true;
}

int ExportPageOutput::spaceLeft(int bottomMargin) { return pageLength() - bottomMargin - y_; }

bool ExportPageOutput::bandDone(int, bool) { return started_ && sink_.ok(); }

void ExportPageOutput::bandStarted(int band, int, int) { band_ = band; }

int ExportPageOutput::endPage(bool) {
    if (ctx_->abortRequested) return -3;
    if (!pageOpen_ || lineOpen_) return -1;
    pageOpen_ = false;
    if (pageVisible_ && !finishPage(pages_)) return -1;
    // The page reaches the file here, so that a write that fails stops the run.
    if (!sink_.flush()) return -4;
    return pages_;
}

void ExportPageOutput::endOutput(int status) {
    if (!started_ || ended_) return;
    ended_ = true;
    if (status == 0 && !ctx_->abortRequested && sink_.ok()) {
        good_ = finishOutput();
        good_ = sink_.close() && good_;
    } else {
        sink_.close();
        good_ = false;
    }
}

bool ExportPageOutput::box(const KzLineBoxRecord& r) {
    if (!pageOpen_) return false;
    return !pageVisible_ || (writeGraphic(r, true) && sink_.ok());
}

bool ExportPageOutput::line(const KzLineBoxRecord& r) {
    if (!pageOpen_) return false;
    return !pageVisible_ || (writeGraphic(r, false) && sink_.ok());
}

bool ExportPageOutput::picture(const KzPictureRecord& r) {
    if (!pageOpen_) return false;
    return !pageVisible_ || (writePicture(r) && sink_.ok());
}

bool ExportPageOutput::chart(const KzChartRecord&) { return pageOpen_; }

}  // namespace kz::exportw
