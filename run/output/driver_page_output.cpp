/*
 * Carries PageOutput calls over to a driver's function table. The constructor gathers the ordinals
 * the module offers, and each ordinal method then looks up its entry, turns C++ arguments into
 * plain integers and pointers, and reads the driver's integer answer back. The context pointer
 * goes first in each driver call and is the state both sides share. bandStarted is the exception:
 * it writes to that context and calls no driver function.
 */
#include "run/output/driver_page_output.h"

#include <limits>

namespace kz::run {
namespace {

// The driver takes a 32-bit signed length, so a longer view is capped instead of wrapping to a
// negative number. A view of 3,000,000,000 bytes is passed as 2,147,483,647, and the driver is
// told of that leading part only.
std::int32_t lengthOf(LineData data) {
    return data.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())
               ? std::numeric_limits<std::int32_t>::max()
               : static_cast<std::int32_t>(data.size());
}

// Gives the view's own pointer, without a copy or an added terminator, so it has to travel with
// lengthOf and is good only while the caller's data lives.
const std::uint8_t* bytesOf(LineData data) { return reinterpret_cast<const std::uint8_t*>(data.data()); }

}  // namespace

// The context is held by address and not owned, so it must outlive this object.
DriverPageOutput::DriverPageOutput(const drivers::DriverModule& module, KzPageContext& context)
    : module_(module), ctx_(&context) {
    // Leaving here keeps the set empty, which makes each ordinal method return its fallback.
    if (module_.kind() != kKzPageDriver) return;
    // The module is asked once; ordinals() and the entry test in each method both rely on this
    // set.
    for (Ordinal o : kPageOrdinals)
        if (module_.has(static_cast<int>(o))) ordinals_.add(o);
}

// Every call below tests the ordinal itself too, so that a caller that did
// not look at ordinals() gets the do-nothing answer instead of a null call.
#define KZ_ENTRY(ord, member, fallback)                          \
    if (!ordinals_.has(ord) || !at(ord).member) return fallback; \
    auto fn = at(ord).member

// Without an entry the style stays as the caller passed it.
void DriverPageOutput::adjustStyle(int font, std::uint32_t& style) {
    KZ_ENTRY(Ordinal::AdjustStyle, adjustStyle, );
    fn(ctx_, font, &style);
}
int DriverPageOutput::lineHeight(int font, int style, int pointSize, bool notMapped) {
    KZ_ENTRY(Ordinal::LineHeight, lineHeight, 0);
    return fn(ctx_, font, style, pointSize, notMapped ? 1 : 0);
}
int DriverPageOutput::charWidth(int ch, int font, int style, int pointSize) {
    KZ_ENTRY(Ordinal::CharWidth, charWidth, 0);
    return fn(ctx_, ch, font, style, pointSize);
}
int DriverPageOutput::widthToUnits(int hundredthsOfInch) {
    KZ_ENTRY(Ordinal::WidthToUnits, widthToUnits, 0);
    return fn(ctx_, hundredthsOfInch);
}
// Flags cross the table as 1 or 0, and any nonzero answer counts as success.
bool DriverPageOutput::openLine(int height, bool visible) {
    KZ_ENTRY(Ordinal::OpenLine, openLine, false);
    return fn(ctx_, height, visible ? 1 : 0) != 0;
}
bool DriverPageOutput::closeLine(int descent, bool visible) {
    KZ_ENTRY(Ordinal::CloseLine, closeLine, false);
    return fn(ctx_, descent, visible ? 1 : 0) != 0;
}
// The fallback is -1 because a negative answer stops the run, while 0 would pass for an ended
// page.
int DriverPageOutput::endPage(bool visible) {
    KZ_ENTRY(Ordinal::EndPage, endPage, -1);
    return fn(ctx_, visible ? 1 : 0);
}
// The driver fills a zeroed local record, which is read only after a nonzero answer, so values
// left behind by a failed measurement never reach the caller.
std::optional<LineMetrics> DriverPageOutput::measureLine(LineData data, bool notMapped) {
    KZ_ENTRY(Ordinal::MeasureLine, measureLine, std::nullopt);
    KzLineMetrics m{};
    if (fn(ctx_, bytesOf(data), lengthOf(data), notMapped ? 1 : 0, &m) == 0) return std::nullopt;
    return LineMetrics{m.height, m.descent};
}
bool DriverPageOutput::startJob(KzJobStart& job) {
    KZ_ENTRY(Ordinal::StartJob, startJob, false);
    return fn(ctx_, &job) != 0;
}
int DriverPageOutput::spaceLeft(int bottomMargin) {
    KZ_ENTRY(Ordinal::SpaceLeft, spaceLeft, 0);
    return fn(ctx_, bottomMargin);
}
// Without an entry the answer follows the status: 0 gives true, as the output is kept, and 1 gives
// false, as it is dropped.
bool DriverPageOutput::endOutput(int status) {
    KZ_ENTRY(Ordinal::EndOutput, endOutput, status == 0);
    return fn(ctx_, status) != 0;
}
bool DriverPageOutput::startPage(int topMargin, bool visible) {
    KZ_ENTRY(Ordinal::StartPage, startPage, false);
    return fn(ctx_, topMargin, visible ? 1 : 0) != 0;
}
bool DriverPageOutput::advance(int amount, bool visible) {
    KZ_ENTRY(Ordinal::Advance, advance, false);
    return fn(ctx_, amount, visible ? 1 : 0) != 0;
}
bool DriverPageOutput::copyCell(LineData data) {
    KZ_ENTRY(Ordinal::CopyCell, copyCell, false);
    return fn(ctx_, bytesOf(data), lengthOf(data)) != 0;
}
bool DriverPageOutput::showPage() {
    KZ_ENTRY(Ordinal::ShowPage, showPage, false);
    return fn(ctx_) != 0;
}
bool DriverPageOutput::realizePalette(int image) {
    KZ_ENTRY(Ordinal::RealizePalette, realizePalette, false);
    return fn(ctx_, image) != 0;
}
bool DriverPageOutput::bandDone(int band, bool visible) {
    KZ_ENTRY(Ordinal::BandDone, bandDone, false);
    return fn(ctx_, band, visible ? 1 : 0) != 0;
}
// Box and Line use the same function type, lineBox, but each reads it from its own ordinal's
// entry, so a driver may offer one without the other.
bool DriverPageOutput::box(const KzLineBoxRecord& record) {
    KZ_ENTRY(Ordinal::Box, lineBox, false);
    return fn(ctx_, &record) != 0;
}
bool DriverPageOutput::picture(const KzPictureRecord& record) {
    KZ_ENTRY(Ordinal::Picture, picture, false);
    return fn(ctx_, &record) != 0;
}
bool DriverPageOutput::line(const KzLineBoxRecord& record) {
    KZ_ENTRY(Ordinal::Line, lineBox, false);
    return fn(ctx_, &record) != 0;
}
bool DriverPageOutput::embedded(const KzEmbeddedRecord& record) {
    KZ_ENTRY(Ordinal::Embedded, embedded, false);
    return fn(ctx_, &record) != 0;
}
bool DriverPageOutput::chart(const KzChartRecord& record) {
    KZ_ENTRY(Ordinal::Chart, chart, false);
    return fn(ctx_, &record) != 0;
}
bool DriverPageOutput::previewScrolled() {
    KZ_ENTRY(Ordinal::PreviewScrolled, previewScrolled, false);
    return fn(ctx_) != 0;
}
int DriverPageOutput::position() {
    KZ_ENTRY(Ordinal::Position, position, 0);
    return fn(ctx_);
}
bool DriverPageOutput::paintPage(const KzRect* clip) {
    KZ_ENTRY(Ordinal::PaintPage, paintPage, false);
    return fn(ctx_, clip) != 0;
}
bool DriverPageOutput::nextPage(KzWindow* window, int runState) {
    KZ_ENTRY(Ordinal::NextPage, nextPage, false);
    return fn(ctx_, window, runState) != 0;
}
// Here 0 means accepted, so the fallback has to be nonzero.
int DriverPageOutput::startExport(const KzExportPage& page, const char* device, const char* driverName) {
    KZ_ENTRY(Ordinal::StartExport, startExport, -1);
    return fn(ctx_, &page, device, driverName);
}

#undef KZ_ENTRY

// Must run before the band's lines are sent, since a driver reading the context would otherwise
// still find the previous band's values.
void DriverPageOutput::bandStarted(int band, int previous, int colour) {
    ctx_->bandCode = band;
    ctx_->previousBand = previous;
    ctx_->bandColour = colour;
}

}  // namespace kz::run
