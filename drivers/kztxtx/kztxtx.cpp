// The text export driver: the report's composed lines as plain text lines.
// Widths are measured in character cells of the report's pitch. The output
// is the descriptor the host made; the driver writes it from the export's
// start and closes it at the end of the output.
#include <memory>
#include <optional>

#include "drivers/writers/text_page_writer.h"
#include "platform/drivers/kz_driver_abi.h"

#define KZ_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

// The sink is declared before the writer that is built on it. Members are destroyed in reverse
// order, so the writer goes while its sink still exists; keep this order.
struct KzDriverState {
    kz::exportw::OutputSink sink;
    std::optional<kz::exportw::TextPageWriter> writer;
    // Set by endOutput, so that a second call does not close the sink again.
    bool ended = false;
    // This default stays when the context names no positive length: 7920 / 720 is 11 inches.
    int32_t pageLength = 7920;  // 1/720 inch
    int32_t y = 0;              // the position on the page, 1/720 inch
};

namespace {

using kz::exportw::TextPageWriter;

// One sixth of an inch, whatever the font, so the default page of 7920 units has room for 66
// lines.
constexpr int32_t kLineHeight720 = 120;

// Null until startExport has put a state with a writer into the context. The callbacks that write
// check this first and answer the host with their failure code.
TextPageWriter* writerOf(KzPageContext* ctx) {
    return ctx && ctx->driverState && ctx->driverState->writer ? &*ctx->driverState->writer : nullptr;
}

// Both the width conversion and the writer's options take the pitch from here, so the two agree. A
// missing or non-positive pitch counts as 10.
int cpiOf(const KzPageContext* ctx) { return ctx && ctx->charsPerInch > 0 ? ctx->charsPerInch : 10; }

void freeState(KzDriverState* state) { delete state; }

int32_t lineHeight(KzPageContext*, int32_t, int32_t, int32_t, int32_t) { return kLineHeight720; }
// The unit of width is one character cell, so the font arguments play no part.
int32_t charWidth(KzPageContext*, int32_t, int32_t, int32_t, int32_t) { return 1; }
// Multiplies before dividing, so the fraction is dropped only at the end: 255 hundredths at 10
// characters per inch is 2550 / 100, giving 25 cells.
int32_t widthToUnits(KzPageContext* ctx, int32_t hundredths) { return hundredths * cpiOf(ctx) / 100; }

// Answers 0 on success and -1 without a usable descriptor. Taking the descriptor also clears it in
// the context, so a second start needs a new one from the host.
int32_t startExport(KzPageContext* ctx, const KzExportPage*, const char*, const char*) {
    if (!ctx || ctx->outputFd < 0) return -1;
    // The state of an earlier export is released through the function stored with it, before the
    // pointer is overwritten below.
    if (ctx->driverState && ctx->freeDriverState) ctx->freeDriverState(ctx->driverState);
    auto* state = new KzDriverState;
    state->sink.adopt(ctx->outputFd);
    ctx->outputFd = -1;  // the driver closes it now
    kz::exportw::TextPageOptions o;
    o.charsPerInch = cpiOf(ctx);
    // A clear lowest bit selects the DOS set, so options 0 without a named blank use 250, while
    // options 1 use the context's kept blank. The next bit, value 2, turns on the break per band.
    o.dosCharset = (ctx->exportOptions & 1) == 0;
    // Without a blank named: the kept blank as the set written holds it
    // (250 in the DOS set).
    o.blankChar = ctx->blankChar > 0 ? ctx->blankChar : o.dosCharset ? 250 : ctx->keptBlank;
    o.breakPerBand = (ctx->exportOptions & 2) != 0;
    state->writer.emplace(state->sink, o);
    if (ctx->pageLength > 0) state->pageLength = ctx->pageLength;
    ctx->driverState = state;
    ctx->freeDriverState = freeState;
    return 0;
}

// The line's height counts from its opening; closeLine leaves the position alone. After startPage
// with top 360, a line of 120 puts y at 480, and spaceLeft with a bottom margin of 360 answers
// 7920 - 360 - 480 = 7080.
int32_t openLine(KzPageContext* ctx, int32_t height, int32_t) {
    auto* w = writerOf(ctx);
    if (!w) return 0;
    w->openLine();
    ctx->driverState->y += height;
    return 1;
}
// An empty cell is accepted and passed on as an empty view; null data or a negative length is
// refused.
int32_t copyCell(KzPageContext* ctx, const uint8_t* data, int32_t length) {
    auto* w = writerOf(ctx);
    if (!w || !data || length < 0) return 0;
    return w->copyCell(std::string_view(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length))) ? 1 : 0;
}
// The answer is the sink's state after the line is closed, since closing itself gives no result.
int32_t closeLine(KzPageContext* ctx, int32_t, int32_t) {
    auto* w = writerOf(ctx);
    if (!w) return 0;
    w->closeLine();
    return ctx->driverState->sink.ok() ? 1 : 0;
}
// The page's lines reach the file here, so that a write that fails stops the run.
int32_t endPage(KzPageContext* ctx, int32_t) { return writerOf(ctx) && ctx->driverState->sink.flush() ? 1 : -1; }
// Not clamped: the result turns negative once the position has passed the bottom margin.
int32_t spaceLeft(KzPageContext* ctx, int32_t bottomMargin) {
    if (!ctx || !ctx->driverState) return 0;
    return ctx->driverState->pageLength - bottomMargin - ctx->driverState->y;
}
int32_t position(KzPageContext* ctx) { return ctx && ctx->driverState ? ctx->driverState->y : 0; }
// The text is not looked at. The height must stay the same as lineHeight's answer, so that
// measured and composed lines take up equal space.
int32_t measureLine(KzPageContext*, const uint8_t*, int32_t, int32_t, KzLineMetrics* out) {
    if (!out) return 0;
    out->height = kLineHeight720;
    out->descent = 0;
    return 1;
}
// Without a state there is nothing to close, which counts as success. The state itself stays in
// the context until its free function is called.
int32_t endOutput(KzPageContext* ctx, int32_t) {
    if (!ctx || !ctx->driverState || ctx->driverState->ended) return 1;
    ctx->driverState->ended = true;
    return ctx->driverState->sink.close() ? 1 : 0;
}
int32_t startPage(KzPageContext* ctx, int32_t top, int32_t) {
    if (!writerOf(ctx)) return 0;
    ctx->driverState->y = top;
    return 1;
}
// The writer and y must move by the same amount, or spaceLeft would no longer match what was
// written.
int32_t advance(KzPageContext* ctx, int32_t amount, int32_t) {
    auto* w = writerOf(ctx);
    if (!w) return 0;
    w->advance(amount);
    ctx->driverState->y += amount;
    return 1;
}
int32_t bandDone(KzPageContext* ctx, int32_t, int32_t) {
    if (auto* w = writerOf(ctx)) w->bandDone();
    return writerOf(ctx) ? 1 : 0;
}
int32_t graphic(KzPageContext*, const KzLineBoxRecord*) { return 1; }  // lines and boxes do not show in text
// Answers success, so that a report with pictures still exports its text.
int32_t picture(KzPageContext*, const KzPictureRecord*) { return 1; }

// The table starts zeroed, so an ordinal not set here has an empty entry. Each function goes into
// the member that has its signature.
KzDriverTable makeTable() {
    KzDriverTable t{};
    t.magic = kKzDriverMagic;
    t.abiVersion = kKzDriverAbiVersion;
    t.size = sizeof t;
    t.kind = kKzPageDriver;
    t.ord[kKzOrdLineHeight].lineHeight = lineHeight;
    t.ord[kKzOrdCharWidth].charWidth = charWidth;
    t.ord[kKzOrdWidthToUnits].widthToUnits = widthToUnits;
    t.ord[kKzOrdOpenLine].openLine = openLine;
    t.ord[kKzOrdCloseLine].closeLine = closeLine;
    t.ord[kKzOrdEndPage].endPage = endPage;
    t.ord[kKzOrdMeasureLine].measureLine = measureLine;
    t.ord[kKzOrdEndOutput].endOutput = endOutput;
    t.ord[kKzOrdSpaceLeft].spaceLeft = spaceLeft;
    t.ord[kKzOrdPosition].position = position;
    t.ord[kKzOrdStartPage].startPage = startPage;
    t.ord[kKzOrdAdvance].advance = advance;
    t.ord[kKzOrdCopyCell].copyCell = copyCell;
    t.ord[kKzOrdBandDone].bandDone = bandDone;
    t.ord[kKzOrdBox].lineBox = graphic;
    t.ord[kKzOrdLine].lineBox = graphic;
    t.ord[kKzOrdPicture].picture = picture;
    t.ord[kKzOrdStartExport].startExport = startExport;
    return t;
}

// Built once when the module loads; kzDriverTable hands out its address, so it has to live as long
// as the module.
const KzDriverTable g_table = makeTable();

}  // namespace

KZ_DRIVER_EXPORT int getAPIVersion() { return 1; }
KZ_DRIVER_EXPORT const KzDriverTable* kzDriverTable() { return &g_table; }
