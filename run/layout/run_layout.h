#pragma once
// The layout as a run reads it: the band-line table with its geometry, the
// eight group levels and the report objects in layout order (by band line,
// then left edge), each with the state the run keeps for it. Built from the
// document and its record model before a run (or by hand in tests), so that
// the run's logic reads plain data.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "run/page_fonts.h"
#include "run/value_formatter.h"
#include "run/word_wrap.h"

struct KzEmbeddedItem;  // the host's embedded document, drawn by the driver

namespace kz::run {

// Band codes (the order on the page: title, page header, group headers
// outer first, record, group footers inner first, summary, page footer).
enum Band : int {
    kTitle = 5,
    kPageHeader = 10,
    kGroupHeader1 = 20,  // 20..27
    kRecord = 60,
    kGroupFooter1 = 70,  // 70..77
    kSummary = 110,
    kPageFooter = 120,
    kFreeLine = 255,
};
inline bool isGroupHeader(int band) { return band >= kGroupHeader1 && band < kGroupHeader1 + 8; }
inline bool isGroupFooter(int band) { return band >= kGroupFooter1 && band < kGroupFooter1 + 8; }
// Bands that are never compressed nor broken inside.
inline bool isPageFrameBand(int band) {
    return band == kTitle || band == kPageHeader || band == kSummary || band == kPageFooter;
}

inline constexpr int kLineEntries = 257;

// Band-line flags.
inline constexpr std::uint8_t kLineNewPage = 0x01;  // prints nothing, starts a new page
inline constexpr std::uint8_t kLinePrints = 0x02;   // run mark: prints in this band pass
inline constexpr std::uint8_t kLineInvert = 0x08;   // prints when the condition is blank or false

struct RunLine {
    int band = kFreeLine;
    int condition = -1;  // field whose value decides whether the line prints
    std::uint8_t flags = 0;
    std::uint8_t heightUnit = 0;  // 0 automatic, 1 1/720 inch, other the report's measure
    int fixedHeight = 0;
    // A line, box, picture, embedded document or chart stands on the line:
    // without text it prints as tall as a line of the default font.
    bool holdsGraphics = false;
    // Geometry in design pixels (computed, never stored).
    int height = 0;
    int baseline = 0;
    int bottom = 0;
};

// Group definition flags.
inline constexpr std::uint8_t kGroupResetPage = 0x02;
inline constexpr std::uint8_t kGroupOnce = 0x04;
inline constexpr std::uint8_t kGroupFooterIsPageFooter = 0x08;
inline constexpr std::uint8_t kGroupHeaderIsPageHeader = 0x10;
inline constexpr std::uint8_t kGroupRepeatHeader = 0x20;
// Group run flags (cleared after each record).
inline constexpr std::uint8_t kGroupBreaks = 0x01;
inline constexpr std::uint8_t kGroupHeaderInProgress = 0x02;
inline constexpr std::uint8_t kGroupHeaderOnPage = 0x04;

struct RunGroupLevel {
    int field = -1;  // -1: not in use (levels in use are contiguous from 0)
    std::uint8_t flags = 0;
    std::uint8_t runFlags = 0;
};

enum class ObjectKind { Text, Field, Line, Box, Picture, Chart, Embedded };
inline bool isGraphic(ObjectKind k) { return k != ObjectKind::Text && k != ObjectKind::Field; }

// Object alignment codes.
enum class Alignment { Left = 0, Centre = 1, Right = 2, Flowing = 3 };

// Object run state bits.
inline constexpr std::uint8_t kObjFlowing = 0x01;  // a flowing field's text goes on on the next output line
inline constexpr std::uint8_t kObjHandled = 0x02;
inline constexpr std::uint8_t kObjBelowFlow = 0x04;  // held below flowing text above it
inline constexpr std::uint8_t kObjFinished = 0x08;
inline constexpr std::uint8_t kObjWaiting = 0x10;
inline constexpr std::uint8_t kObjContinued = 0x20;  // a box broken by a page: its rest has no top edge

struct RunObject {
    ObjectKind kind = ObjectKind::Text;
    int line = 0;
    // Design pixels; right and bottom inclusive.
    int left = 0, top = 0, right = 0, bottom = 0;
    int descent = 0;
    // Text and fields on a band line of fixed height: how far the baseline
    // stands above the line's bottom, in design pixels (0: on the bottom).
    int lift = 0;
    int font = 0;
    std::uint32_t style = 0;
    int pointSize = 120;  // tenths of a point
    Rgb colour;
    int colourIndex = 0;
    // A placed object starts its own text; one without the mark continues
    // the object before it on the line (joined).
    bool placed = true;
    // Text objects.
    std::string text;
    Alignment alignment = Alignment::Left;
    // Field objects: the index of their field in the run's field table.
    int field = -1;
    // Object flag 0x800: the text or value is HTML already (an HTML export
    // writes it with its angle brackets).
    bool keepsMarkup = false;
    // Lines and boxes: the band line they end on, pen and edges.
    int endLine = -1;
    bool spans = false;  // a line or box as high as its (automatic) line
    int penWidth = 1;
    int edges = 0x0F;  // 1 left, 2 right, 4 top, 8 bottom
    std::uint32_t lineColour = 0;
    std::uint32_t fillColour = 0;
    int fillPattern = 255;                  // boxes: 255 none, 0-5 hatches, 100-105 shadings
    std::uint32_t backColour = 0xFF000000;  // boxes: none
    // Pictures.
    int image = -1;
    std::string fileName;
    int cropWidth = 0, cropHeight = 0;
    // Embedded documents: the item and how it shows.
    const KzEmbeddedItem* item = nullptr;
    int displayMode = 0;  // 0 zoom, 1 crop, 2 stretch
    int extentX = 0, extentY = 0;
    int shownWidth = 0, shownHeight = 0;
    int drawAspect = 0;

    // Run state.
    std::uint8_t state = 0;
    WrapField wrap;
    int row = 0;                // a flowing field's row within its line
    int waitLines = 0;          // output lines it still waits below flowing text that ended
    int openedAt = -1;          // lines and boxes: y where the part on this page began
    bool valuePrinted = false;  // a group field printed once in its group
    // Where the object's record is kept in the document: the index in its
    // kind's list (text objects, lines and boxes, pictures, embedded
    // documents); the design view edits that record. Fields have `field`.
    int source = -1;
};

struct RunLayout {
    std::array<RunLine, kLineEntries> lines{};
    int lastLine = 0;
    std::array<RunGroupLevel, 8> groups{};
    std::vector<RunObject> objects;  // layout order
    int linesPerInch = 6;
    int screenDpiX = 96, screenDpiY = 96;
    bool metric = false;  // fixed heights in tenths of a millimetre instead of hundredths of an inch

    int defaultLineHeight() const { return 720 / (linesPerInch > 0 ? linesPerInch : 6); }
    // Puts the objects in layout order and fixes lastLine.
    void finish();
    // The objects of one band line, in layout order: [first, last).
    std::pair<int, int> objectsOn(int line) const;

private:
    std::array<int, kLineEntries + 1> firstObject_{};
};

// ---- lookups ------------------------------------------------------------

// FindBandLine: the first line of a band (0 when none).
int FindBandLine(const RunLayout& layout, int band);
// GetLineFixedHeight: the fixed height in 1/720 inch (at least 1); the
// default for an automatic line.
int GetLineFixedHeight(const RunLayout& layout, int line, int defaultHeight);
// LineHasObjects: some object lies on the line.
bool LineHasObjects(const RunLayout& layout, int line);
// TestGroupBandFlag: a group header or footer band's definition flags
// masked; false for other bands.
bool TestGroupBandFlag(const RunLayout& layout, int band, std::uint8_t mask);
// The number of group levels in use.
int GroupCount(const RunLayout& layout);

// ---- band-line geometry (design pixels) ----------------------------------

// The height of an empty line: one sixth of an inch.
inline int emptyLineHeight(const RunLayout& layout) { return layout.screenDpiY / 6; }
// A fixed height in its unit to pixels, and back.
int MeasureToPixels(const RunLayout& layout, int unit, int value);
int PixelsToMeasure(const RunLayout& layout, int unit, int pixels);
// ComputeLineHeight: the pixel height of a line and its deepest descent
// (automatic lines); a fixed line too small for its text grows its fixed
// height.
int ComputeLineHeight(RunLayout& layout, int line, int& descent, bool keepFixed);
// The height a band line prints with, 1/720 inch, measured in the page's
// fonts (numbered as the page driver's table): a line of fixed height as
// it is set, an empty line one report line, any other line as its text's
// fonts measure on the page (a line of only graphics as the default font).
LineMetrics PrintedLineMetrics(const RunLayout& layout, int line, PageFonts& fonts, int defaultFont);
// RecalcBandLines: stacks all 257 lines (height, baseline, bottom) and
// places the objects on their lines; true when a height or baseline changed.
// With the page's fonts each line is as tall as it prints
// (PrintedLineMetrics), stacked in 1/720 inch so that every line starts
// within a pixel of where it starts on the page; without them a line of
// text is as tall as its objects and an empty one a sixth of an inch.
bool RecalcBandLines(RunLayout& layout, bool keepFixed, int resizedLine, PageFonts* fonts = nullptr,
                     int defaultFont = 0);

}  // namespace kz::run
