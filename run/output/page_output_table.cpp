/*
 * Lets a table of plain functions drive a PageOutput. The constructor fills in the entries for the
 * wanted ordinals, and each entry finds its target through out(), converts the arguments, calls
 * the method of the same purpose and turns a bool answer into 1 or 0. The target comes from the
 * context's driver state, or from the module-wide default when there is none. These conversions
 * mirror those of DriverPageOutput on the calling side.
 */
#include "run/output/page_output_table.h"

#include <string_view>

namespace kz::run {
namespace {

// Both pointers are shared by all tables in the module, and neither is owned here.
PageOutput* g_default = nullptr;
PageOutputTable::StateMaker g_maker = nullptr;

// Picks the output in a fixed order: the context's own, then the default, then the do-nothing one,
// so an entry always has an object to call. A null context skips straight to the default.
PageOutput& out(KzPageContext* ctx) {
    // The state is made on demand, by whichever entry is called first. If the maker returns null,
    // the call falls back to the default and the next call tries the maker again. A state that
    // exists but has a null output also falls back, without running the maker again.
    if (ctx && !ctx->driverState && g_maker) ctx->driverState = g_maker(ctx);
    if (ctx && ctx->driverState && ctx->driverState->output) return *ctx->driverState->output;
    return g_default ? *g_default : noPageOutput();
}

// A null pointer or a length of 0 or less becomes an empty view; without the test, a length of -1
// would turn into a huge unsigned size. The view points into the caller's bytes, so an output that
// needs them after the call has to copy them.
LineData dataOf(const std::uint8_t* data, std::int32_t length) {
    if (!data || length <= 0) return {};
    return LineData(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
}

// With a null style there is nothing to adjust, and out() is not reached, so no driver state is
// made either.
void adjustStyleEntry(KzPageContext* ctx, std::int32_t font, std::uint32_t* style) {
    if (style) out(ctx).adjustStyle(font, *style);
}
std::int32_t lineHeightEntry(KzPageContext* ctx, std::int32_t font, std::int32_t style, std::int32_t size,
                             std::int32_t notMapped) {
    return out(ctx).lineHeight(font, style, size, notMapped != 0);
}
std::int32_t charWidthEntry(KzPageContext* ctx, std::int32_t ch, std::int32_t font, std::int32_t style,
                            std::int32_t size) {
    return out(ctx).charWidth(ch, font, style, size);
}
std::int32_t widthToUnitsEntry(KzPageContext* ctx, std::int32_t h) { return out(ctx).widthToUnits(h); }
std::int32_t openLineEntry(KzPageContext* ctx, std::int32_t height, std::int32_t visible) {
    return out(ctx).openLine(height, visible != 0) ? 1 : 0;
}
std::int32_t closeLineEntry(KzPageContext* ctx, std::int32_t descent, std::int32_t visible) {
    return out(ctx).closeLine(descent, visible != 0) ? 1 : 0;
}
std::int32_t endPageEntry(KzPageContext* ctx, std::int32_t visible) { return out(ctx).endPage(visible != 0); }
// The answer 0 covers both an output that could not measure and a caller that gave no place for
// the result. In both cases nothing is written to the result, so callers must test the answer
// before they read it.
std::int32_t measureLineEntry(KzPageContext* ctx, const std::uint8_t* data, std::int32_t length, std::int32_t notMapped,
                              KzLineMetrics* result) {
    auto m = out(ctx).measureLine(dataOf(data, length), notMapped != 0);
    if (!m || !result) return 0;
    result->height = m->height;
    result->descent = m->descent;
    return 1;
}
// The null test comes first, so a missing job fails with 0 before any output is looked up. The
// entries that take a graphic record do the same.
std::int32_t startJobEntry(KzPageContext* ctx, KzJobStart* job) { return job && out(ctx).startJob(*job) ? 1 : 0; }
std::int32_t spaceLeftEntry(KzPageContext* ctx, std::int32_t bottom) { return out(ctx).spaceLeft(bottom); }
std::int32_t endOutputEntry(KzPageContext* ctx, std::int32_t status) { return out(ctx).endOutput(status) ? 1 : 0; }
std::int32_t startPageEntry(KzPageContext* ctx, std::int32_t top, std::int32_t visible) {
    return out(ctx).startPage(top, visible != 0) ? 1 : 0;
}
std::int32_t advanceEntry(KzPageContext* ctx, std::int32_t amount, std::int32_t visible) {
    return out(ctx).advance(amount, visible != 0) ? 1 : 0;
}
std::int32_t copyCellEntry(KzPageContext* ctx, const std::uint8_t* data, std::int32_t length) {
    return out(ctx).copyCell(dataOf(data, length)) ? 1 : 0;
}
std::int32_t showPageEntry(KzPageContext* ctx) { return out(ctx).showPage() ? 1 : 0; }
std::int32_t realizePaletteEntry(KzPageContext* ctx, std::int32_t image) {
    return out(ctx).realizePalette(image) ? 1 : 0;
}
std::int32_t bandDoneEntry(KzPageContext* ctx, std::int32_t band, std::int32_t visible) {
    return out(ctx).bandDone(band, visible != 0) ? 1 : 0;
}
// Box and Line store to the same lineBox member but in different slots. They need separate
// functions because the record alone does not tell the output which method was meant.
std::int32_t boxEntry(KzPageContext* ctx, const KzLineBoxRecord* r) { return r && out(ctx).box(*r) ? 1 : 0; }
std::int32_t lineEntry(KzPageContext* ctx, const KzLineBoxRecord* r) { return r && out(ctx).line(*r) ? 1 : 0; }
std::int32_t pictureEntry(KzPageContext* ctx, const KzPictureRecord* r) { return r && out(ctx).picture(*r) ? 1 : 0; }
std::int32_t previewScrolledEntry(KzPageContext* ctx) { return out(ctx).previewScrolled() ? 1 : 0; }
std::int32_t positionEntry(KzPageContext* ctx) { return out(ctx).position(); }
// A null clip is passed on, not refused, because it means the whole page.
std::int32_t paintPageEntry(KzPageContext* ctx, const KzRect* clip) { return out(ctx).paintPage(clip) ? 1 : 0; }
std::int32_t nextPageEntry(KzPageContext* ctx, KzWindow* window, std::int32_t runState) {
    return out(ctx).nextPage(window, runState) ? 1 : 0;
}
std::int32_t embeddedEntry(KzPageContext* ctx, const KzEmbeddedRecord* r) { return r && out(ctx).embedded(*r) ? 1 : 0; }
std::int32_t chartEntry(KzPageContext* ctx, const KzChartRecord* r) { return r && out(ctx).chart(*r) ? 1 : 0; }
// A missing page answers -1 because 0 would mean that the export was accepted. The two strings are
// passed on untested, so the output has to cope with null ones.
std::int32_t startExportEntry(KzPageContext* ctx, const KzExportPage* page, const char* device,
                              const char* driverName) {
    return page ? out(ctx).startExport(*page, device, driverName) : -1;
}

}  // namespace

// Only the pointer is stored, so the output must stay alive as long as calls may reach it. A
// change takes effect at the next call that falls back to the default.
void PageOutputTable::setDefaultOutput(PageOutput* output) { g_default = output; }
// Contexts that already have a driver state are not affected by a new maker.
void PageOutputTable::setStateMaker(StateMaker maker) { g_maker = maker; }

// The table starts zeroed, so an ordinal outside the set keeps an empty entry, which the calling
// side treats as missing. The set is read only here; later changes to it do not alter the table.
PageOutputTable::PageOutputTable(OrdinalSet ordinals) {
    table_.magic = kKzDriverMagic;
    table_.abiVersion = kKzDriverAbiVersion;
    table_.size = sizeof(KzDriverTable);
    table_.kind = kKzPageDriver;
    // Each ordinal stores a differently typed function in its own member of the entry, so the
    // assignment comes in as a lambda and only the set test and the slot lookup are shared. A new
    // ordinal needs its own line below, or its slot stays empty even when the set has it.
    auto set = [&](Ordinal o, auto assign) {
        if (ordinals.has(o)) assign(table_.ord[static_cast<int>(o)]);
    };
    set(Ordinal::AdjustStyle, [](KzDriverEntry& e) { e.adjustStyle = adjustStyleEntry; });
    set(Ordinal::LineHeight, [](KzDriverEntry& e) { e.lineHeight = lineHeightEntry; });
    set(Ordinal::CharWidth, [](KzDriverEntry& e) { e.charWidth = charWidthEntry; });
    set(Ordinal::WidthToUnits, [](KzDriverEntry& e) { e.widthToUnits = widthToUnitsEntry; });
    set(Ordinal::OpenLine, [](KzDriverEntry& e) { e.openLine = openLineEntry; });
    set(Ordinal::CloseLine, [](KzDriverEntry& e) { e.closeLine = closeLineEntry; });
    set(Ordinal::EndPage, [](KzDriverEntry& e) { e.endPage = endPageEntry; });
    set(Ordinal::MeasureLine, [](KzDriverEntry& e) { e.measureLine = measureLineEntry; });
    set(Ordinal::StartJob, [](KzDriverEntry& e) { e.startJob = startJobEntry; });
    set(Ordinal::SpaceLeft, [](KzDriverEntry& e) { e.spaceLeft = spaceLeftEntry; });
    set(Ordinal::EndOutput, [](KzDriverEntry& e) { e.endOutput = endOutputEntry; });
    set(Ordinal::StartPage, [](KzDriverEntry& e) { e.startPage = startPageEntry; });
    set(Ordinal::Advance, [](KzDriverEntry& e) { e.advance = advanceEntry; });
    set(Ordinal::CopyCell, [](KzDriverEntry& e) { e.copyCell = copyCellEntry; });
    set(Ordinal::ShowPage, [](KzDriverEntry& e) { e.showPage = showPageEntry; });
    set(Ordinal::RealizePalette, [](KzDriverEntry& e) { e.realizePalette = realizePaletteEntry; });
    set(Ordinal::BandDone, [](KzDriverEntry& e) { e.bandDone = bandDoneEntry; });
    set(Ordinal::Box, [](KzDriverEntry& e) { e.lineBox = boxEntry; });
    set(Ordinal::Picture, [](KzDriverEntry& e) { e.picture = pictureEntry; });
    set(Ordinal::PreviewScrolled, [](KzDriverEntry& e) { e.previewScrolled = previewScrolledEntry; });
    set(Ordinal::Position, [](KzDriverEntry& e) { e.position = positionEntry; });
    set(Ordinal::Line, [](KzDriverEntry& e) { e.lineBox = lineEntry; });
    set(Ordinal::PaintPage, [](KzDriverEntry& e) { e.paintPage = paintPageEntry; });
    set(Ordinal::NextPage, [](KzDriverEntry& e) { e.nextPage = nextPageEntry; });
    set(Ordinal::Embedded, [](KzDriverEntry& e) { e.embedded = embeddedEntry; });
    set(Ordinal::Chart, [](KzDriverEntry& e) { e.chart = chartEntry; });
    set(Ordinal::StartExport, [](KzDriverEntry& e) { e.startExport = startExportEntry; });
}

}  // namespace kz::run
