#include "drivers/writers/export_page_output.h"

#include <algorithm>

namespace kz::exportw {

ExportPageOutput::ExportPageOutput(KzPageContext& ctx, const fonts::FontProvider* provider)
    : ComposingOutput(ctx, provider ? *provider : run::fixedFontModel()) {}

ExportPageOutput::~ExportPageOutput() = default;

run::OrdinalSet ExportPageOutput::supported() {
    using run::Ordinal;
    return {Ordinal::AdjustStyle, Ordinal::LineHeight, Ordinal::CharWidth,   Ordinal::WidthToUnits,
            Ordinal::OpenLine,    Ordinal::CloseLine,  Ordinal::EndPage,     Ordinal::MeasureLine,
            Ordinal::SpaceLeft,   Ordinal::EndOutput,  Ordinal::StartPage,   Ordinal::Advance,
            Ordinal::CopyCell,    Ordinal::BandDone,   Ordinal::Box,         Ordinal::Picture,
            Ordinal::Position,    Ordinal::Line,       Ordinal::StartExport, Ordinal::RealizePalette,
            Ordinal::Chart,       Ordinal::Embedded};
}

// ---- the output ---------------------------------------------------------------

int ExportPageOutput::startExport(const KzExportPage& page, const char*, const char*) {
    if (started_ || context().outputFd < 0) return -1;
    sink_.adopt(context().outputFd);
    context().outputFd = -1;  // the driver closes it now
    leftMargin_ = std::max(0, page.leftMargin);
    started_ = true;
    return beginOutput(page) && sink_.ok() ? 0 : -1;
}

bool ExportPageOutput::startPage(int topMargin, bool visible) {
    if (!started_ || ended_) return false;
    if (pageOpen()) return true;  // a page already started keeps its position
    placePage(topMargin, visible);
    if (!visible) return true;
    ++pages_;
    return beginPage(pages_) && sink_.ok();
}

bool ExportPageOutput::lineClosed(int top, int height, int descent, std::string_view data) {
    spans_.clear();
    splitLineSpans(data, defaultFont(), spans_);
    ExportLine l;
    l.top = top;
    l.height = height;
    l.descent = descent;
    l.band = context().bandCode;
    l.data = data;
    l.spans = &spans_;
    return writeLine(l) && sink_.ok();
}

bool ExportPageOutput::bandDone(int, bool) { return started_ && sink_.ok(); }

// Through the module the host sets the band in the context; a caller in
// the same program tells the output, which keeps it there alike.
void ExportPageOutput::bandStarted(int band, int, int) { context().bandCode = band; }

int ExportPageOutput::endPage(bool) {
    if (context().abortRequested) return -3;
    if (!closePage()) return -1;
    if (pageVisible() && !finishPage(pages_)) return -1;
    // A write that failed (the buffer goes out whenever it fills) stops the
    // run at the page's end; flushing every page would cost a system call
    // for each.
    if (!sink_.ok()) return -4;
    return pages_;
}

bool ExportPageOutput::endOutput(int status) {
    if (!started_ || ended_) return outputGood();
    ended_ = true;
    if (status == 0 && !context().abortRequested && sink_.ok()) {
        good_ = finishOutput();
        good_ = sink_.close() && good_;
    } else {
        sink_.close();
        good_ = false;
    }
    return good_;
}

bool ExportPageOutput::box(const KzLineBoxRecord& r) {
    if (!pageOpen()) return false;
    return !pageVisible() || (writeGraphic(r, true) && sink_.ok());
}

bool ExportPageOutput::line(const KzLineBoxRecord& r) {
    if (!pageOpen()) return false;
    return !pageVisible() || (writeGraphic(r, false) && sink_.ok());
}

bool ExportPageOutput::picture(const KzPictureRecord& r) {
    if (!pageOpen()) return false;
    return !pageVisible() || (writePicture(r) && sink_.ok());
}

bool ExportPageOutput::embedded(const KzEmbeddedRecord& r) {
    if (!pageOpen()) return false;
    return !pageVisible() || (writeEmbedded(r) && sink_.ok());
}

bool ExportPageOutput::chart(const KzChartRecord& r) {
    if (!pageOpen()) return false;
    return !pageVisible() || (writeChart(r) && sink_.ok());
}

}  // namespace kz::exportw
