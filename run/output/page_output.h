#pragma once
// The page output as the run, the preview and the page-style exports call
// it: open a line, copy its cells, close it, advance, start and end pages,
// draw pictures, lines and boxes. One method per driver ordinal; ordinals()
// says which the output has, and a caller skips the step of a missing one
// (as it would skip a null entry of a driver table). Inside the program
// every page driver is a PageOutput: DriverPageOutput turns the calls into
// ordinal calls on a loaded module, and the recording output of the tests
// logs them. Heights and y positions are 1/720 inch, x positions layout
// pixels at 96 per inch.
#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "platform/drivers/kz_driver_abi.h"
#include "run/page_fonts.h"

namespace kz::run {

// The page-driver ordinals.
enum class Ordinal : int {
    AdjustStyle = kKzOrdAdjustStyle,
    LineHeight = kKzOrdLineHeight,
    CharWidth = kKzOrdCharWidth,
    WidthToUnits = kKzOrdWidthToUnits,
    OpenLine = kKzOrdOpenLine,
    CloseLine = kKzOrdCloseLine,
    EndPage = kKzOrdEndPage,
    MeasureLine = kKzOrdMeasureLine,
    StartJob = kKzOrdStartJob,
    SpaceLeft = kKzOrdSpaceLeft,
    EndOutput = kKzOrdEndOutput,
    StartPage = kKzOrdStartPage,
    Advance = kKzOrdAdvance,
    CopyCell = kKzOrdCopyCell,
    ShowPage = kKzOrdShowPage,
    RealizePalette = kKzOrdRealizePalette,
    BandDone = kKzOrdBandDone,
    Box = kKzOrdBox,
    Picture = kKzOrdPicture,
    PreviewScrolled = kKzOrdPreviewScrolled,
    Position = kKzOrdPosition,
    Line = kKzOrdLine,
    PaintPage = kKzOrdPaintPage,
    NextPage = kKzOrdNextPage,
    Embedded = kKzOrdEmbedded,
    Chart = kKzOrdChart,
    StartExport = kKzOrdStartExport,
};

// Every page ordinal, in number order.
inline constexpr Ordinal kPageOrdinals[] = {
    Ordinal::AdjustStyle, Ordinal::LineHeight, Ordinal::CharWidth,   Ordinal::WidthToUnits,
    Ordinal::OpenLine,    Ordinal::CloseLine,  Ordinal::EndPage,     Ordinal::MeasureLine,
    Ordinal::StartJob,    Ordinal::SpaceLeft,  Ordinal::EndOutput,   Ordinal::StartPage,
    Ordinal::Advance,     Ordinal::CopyCell,   Ordinal::ShowPage,    Ordinal::RealizePalette,
    Ordinal::BandDone,    Ordinal::Box,        Ordinal::Picture,     Ordinal::PreviewScrolled,
    Ordinal::Position,    Ordinal::Line,       Ordinal::PaintPage,   Ordinal::NextPage,
    Ordinal::Embedded,    Ordinal::Chart,      Ordinal::StartExport,
};

// A set of ordinals.
class OrdinalSet {
public:
    OrdinalSet() = default;
    OrdinalSet(std::initializer_list<Ordinal> ordinals) {
        for (Ordinal o : ordinals) add(o);
    }
    static OrdinalSet all() {
        static const OrdinalSet every = [] {
            OrdinalSet s;
            for (Ordinal o : kPageOrdinals) s.add(o);
            return s;
        }();
        return every;
    }
    bool has(Ordinal o) const { return bits_.test(static_cast<std::size_t>(o)); }
    void add(Ordinal o) { bits_.set(static_cast<std::size_t>(o)); }
    void remove(Ordinal o) { bits_.reset(static_cast<std::size_t>(o)); }
    bool empty() const { return bits_.none(); }
    bool operator==(const OrdinalSet&) const = default;

private:
    std::bitset<kKzOrdinalSlots> bits_;
};

// Composed line data: characters and page records (run/page_record.h).
using LineData = std::string_view;

// The do-nothing defaults answer as a driver without the function would be
// treated: nothing measured, every output step failed. Callers test
// ordinals() first.
class PageOutput {
public:
    virtual ~PageOutput() = default;

    virtual OrdinalSet ordinals() const { return {}; }

    // 1: the style bits a font can show, adjusted in place.
    virtual void adjustStyle(int /*font*/, std::uint32_t& /*style*/) {}
    // 2: line height of a font, style and size (tenths of a point).
    virtual int lineHeight(int /*font*/, int /*style*/, int /*pointSize*/, bool /*notMapped*/) { return 0; }
    // 3: width of one character in the driver's measure.
    virtual int charWidth(int /*ch*/, int /*font*/, int /*style*/, int /*pointSize*/) { return 0; }
    // 4: hundredths of an inch in the driver's measure.
    virtual int widthToUnits(int /*hundredthsOfInch*/) { return 0; }
    // 5: opens an output line; false: out of memory.
    virtual bool openLine(int /*height*/, bool /*visible*/) { return false; }
    // 6: closes the open line.
    virtual bool closeLine(int /*descent*/, bool /*visible*/) { return false; }
    // 7: ends the page; negative stops the run.
    virtual int endPage(bool /*visible*/) { return -1; }
    // Set by the run before it ends a page: whether that page is the last
    // it outputs (the report's end, or the last page asked for), so that a
    // preview holding it offers no page after it.
    bool endingLastPage = false;
    // 8: height and descent of line data; nothing when it cannot be measured.
    virtual std::optional<LineMetrics> measureLine(LineData /*data*/, bool /*notMapped*/) { return std::nullopt; }
    // 9: starts a print or preview job; false: failure.
    virtual bool startJob(KzJobStart& /*job*/) { return false; }
    // 10: the space left on the page above a bottom margin.
    virtual int spaceLeft(int /*bottomMargin*/) { return 0; }
    // 11: the end of the output; may come twice, the second does nothing.
    // Status 0 keeps the output, any other drops it. True when the output
    // was finished and kept whole; false when it was dropped or could not
    // be finished (a write or the final flush failed: a full disk).
    virtual bool endOutput(int /*status*/) { return true; }
    // 12: starts a page; false: failure.
    virtual bool startPage(int /*topMargin*/, bool /*visible*/) { return false; }
    // 13: moves down (negative: up); false: failure.
    virtual bool advance(int /*amount*/, bool /*visible*/) { return false; }
    // 14: copies line data into the open line; false: out of memory.
    virtual bool copyCell(LineData /*data*/) { return false; }
    // 15: the preview shows its current page.
    virtual bool showPage() { return false; }
    // 17: realizes a picture's palette (-1: none).
    virtual bool realizePalette(int /*image*/) { return false; }
    // 18: a band's lines are done; false: failure.
    virtual bool bandDone(int /*band*/, bool /*visible*/) { return false; }
    // 19, 20, 23, 27, 29: graphic objects; false: failure.
    virtual bool box(const KzLineBoxRecord& /*record*/) { return false; }
    virtual bool picture(const KzPictureRecord& /*record*/) { return false; }
    virtual bool line(const KzLineBoxRecord& /*record*/) { return false; }
    virtual bool embedded(const KzEmbeddedRecord& /*record*/) { return false; }
    virtual bool chart(const KzChartRecord& /*record*/) { return false; }
    // 21: the preview window scrolled.
    virtual bool previewScrolled() { return false; }
    // 22: the current vertical position on the page.
    virtual int position() { return 0; }
    // 24: paints the preview (clip: the part to paint, null all) or prints
    // the current page.
    virtual bool paintPage(const KzRect* /*clip*/) { return false; }
    // 25: the preview waits for, or composes, the next page.
    virtual bool nextPage(KzWindow* /*window*/, int /*runState*/) { return false; }
    // 30: starts a page-style export: 0 accepted, else the failure's code.
    virtual int startExport(const KzExportPage& /*page*/, const char* /*device*/, const char* /*driverName*/) {
        return -1;
    }

    // Not an ordinal: the band whose lines follow (band code, the previous
    // one, the band-colour code), for the preview and the page-style
    // exports, which read them from their context.
    virtual void bandStarted(int /*band*/, int /*previous*/, int /*colour*/) {}
};

// The shared output that has no ordinal.
PageOutput& noPageOutput();

}  // namespace kz::run
