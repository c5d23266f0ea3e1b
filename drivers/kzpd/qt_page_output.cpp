/*
 * Puts report pages on one of three destinations chosen in startJob: the preview, the host's
 * printer or a PDF file. For print and PDF, lines, boxes, rules and pictures are painted as they
 * arrive. For the preview they are packed into current_, stored by endPage and replayed by
 * paintPage through the same draw functions. Those functions paint on target_, which paintPage
 * points at the host's painter for the length of one page. A job runs from startJob through pairs
 * of startPage and endPage to endOutput, and endJob closes whichever destination was in use.
 */
#include "drivers/kzpd/qt_page_output.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "drivers/kzpd/fill_patterns.h"
#include "platform/gdi/image_store.h"
#include "platform/gdi/paint_device.h"
#include "run/page_record.h"

namespace kz::kzpd {
namespace {

using run::PageItem;
using run::PageOp;
using run::PageRecordReader;

// Horizontal positions, widths and pen widths come in layout pixels, vertical positions in 1/720
// inch. At 1200 dpi a layout pixel is 12.5 device pixels and 1/720 inch about 1.67.
constexpr double kLayoutDpi = 96.0;
// Device pixels of one layout pixel, one 1/720 inch and one driver unit.
constexpr double kPerLayoutPixel = kPdfDpi / kLayoutDpi;
constexpr double kPer720 = kPdfDpi / 720.0;
constexpr double kPerDriverUnit = static_cast<double>(kPdfDpi) / fonts::kDriverUnitsPerInch;

// The largest coordinate a graphic may have (layout pixels or 1/720 inch):
// far beyond any paper.
constexpr int kMaxCoordinate = 32767;

// The default page when the context gives none: Letter.
constexpr double kLetterWidthInch = 8.5;
constexpr double kLetterHeightInch = 11.0;

// Red is the lowest byte, so 0x0000FF is pure red. The top byte is dropped, so a caller must test
// for kKzNoColour before converting.
QColor colourOf(std::uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

Qt::PenStyle penStyleOf(int style) {
    switch (style) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
    }
}

}  // namespace

// A run of text with its font, waiting for the end of an aligned span.
struct QtPageOutput::Segment {
    // A view into the line's data, valid only while that line is being drawn.
    std::string_view bytes;
    int font = 0;
    std::uint32_t style = 0;
    // In 1/720 inch, so 120 is 12 point.
    int size = 120;
    QColor colour;
    // Added to the baseline, so a positive value moves the text down.
    double lower = 0;  // device pixels
    double width = 0;  // device pixels
};

QtPageOutput::QtPageOutput(KzPageContext& ctx, const fonts::FontProvider& provider, const KzImageFuncs* images)
    : ComposingOutput(ctx, provider), ctx_(&ctx), images_(images) {}

// An output destroyed in mid-job ends it as failed, which removes an unfinished PDF. After
// endOutput the job is already closed and this does nothing.
QtPageOutput::~QtPageOutput() { endJob(false); }

run::OrdinalSet QtPageOutput::supported() {
    using run::Ordinal;
    // The module builds its driver table from this set, so an entry point added to the class has
    // to be listed here as well.
    return {Ordinal::AdjustStyle, Ordinal::LineHeight, Ordinal::CharWidth,      Ordinal::WidthToUnits,
            Ordinal::OpenLine,    Ordinal::CloseLine,  Ordinal::EndPage,        Ordinal::MeasureLine,
            Ordinal::StartJob,    Ordinal::SpaceLeft,  Ordinal::EndOutput,      Ordinal::StartPage,
            Ordinal::Advance,     Ordinal::CopyCell,   Ordinal::RealizePalette, Ordinal::BandDone,
            Ordinal::Box,         Ordinal::Picture,    Ordinal::Position,       Ordinal::Line,
            Ordinal::PaintPage,   Ordinal::Chart,      Ordinal::Embedded};
}

// ---- the job and its pages -------------------------------------------------

bool QtPageOutput::startJob(KzJobStart& /*job*/) {
    if (jobOpen_ || fonts().count() == 0) return false;
    // The margin comes in device dots and is kept in page pixels: 150 dots at 600 dpi become 300.
    // A negative margin counts as 0, as does any margin when the resolution is unknown.
    leftMargin_ = ctx_->deviceDpiX > 0
                      ? static_cast<double>(std::max(0, ctx_->leftMarginDevice)) * kPdfDpi / ctx_->deviceDpiX
                      : 0;
    if (ctx_->outputToPreview) {
        // The preview holds its pages within the memory budget.
        preview_ = true;
        // The setting is in KB, and anything below 16 is raised to 16.
        held_ = std::make_unique<HeldPages>(static_cast<std::size_t>(std::max(ctx_->minMemoryKb, 16)) * 1024);
        ctx_->heldPages = 0;
        jobOpen_ = true;
        ended_ = false;
        pagesDrawn_ = pagesEnded_ = 0;
        forgetPage();
        return true;
    }
    double widthInch = kLetterWidthInch, heightInch = kLetterHeightInch;
    // All four values are needed to work out inches; if one is missing the page stays Letter.
    if (ctx_->physicalWidth > 0 && ctx_->physicalHeight > 0 && ctx_->deviceDpiX > 0 && ctx_->deviceDpiY > 0) {
        widthInch = static_cast<double>(ctx_->physicalWidth) / ctx_->deviceDpiX;
        heightInch = static_cast<double>(ctx_->physicalHeight) / ctx_->deviceDpiY;
    }
    const bool landscape = widthInch > heightInch;
    // The page size is given upright and the layout turns it: a page 11 inches wide and 8.5 high
    // becomes 612 x 792 points in landscape. The margins are zero because the drawing code adds
    // leftMargin_ itself.
    const QPageSize size(QSizeF(std::min(widthInch, heightInch) * 72, std::max(widthInch, heightInch) * 72),
                         QPageSize::Point, QString(), QPageSize::FuzzyMatch);
    const QPageLayout layout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
    if (ctx_->printer && ctx_->printer->pages) {
        // A print job draws on the host's printer.
        printing_ = true;
        paged_ = ctx_->printer->pages;
        paged_->setPageLayout(layout);
    } else {
        // The PDF device writes to the file the context names.
        if (!ctx_->outputName || !*ctx_->outputName) return false;
        file_ = std::make_unique<OutputFile>(ctx_->outputName);
        if (!file_->open()) {
            file_.reset();
            return false;
        }
        // The writer holds the file's device, so it has to be destroyed before the file is
        // committed or discarded.
        writer_ = std::make_unique<QPdfWriter>(file_->device());
        writer_->setResolution(kPdfDpi);
        writer_->setCreator(QStringLiteral("kzpd"));
        writer_->setPageLayout(layout);
        paged_ = writer_.get();
    }
    jobOpen_ = true;
    ended_ = false;
    pagesDrawn_ = pagesEnded_ = 0;
    forgetPage();
    return true;
}

bool QtPageOutput::startPage(int topMargin, bool visible) {
    if (!jobOpen_ || ended_) return false;
    if (pageOpen()) return true;  // a page already started keeps its position
    placePage(topMargin, visible);
    // An invisible page is placed, so that layout goes on as usual, but it makes no sheet and is
    // not counted in pagesDrawn_.
    if (!visible) return true;
    if (preview_) {
        ++pagesDrawn_;
        return true;
    }
    // Beginning to paint already opens the first sheet, so newPage is called only from the second
    // visible page on. Calling it for the first would put a blank sheet in front.
    if (!painter_.isActive()) {
        if (!beginPainting()) return false;
    } else if (!paged_->newPage()) {
        return false;
    }
    ++pagesDrawn_;
    return !deviceFailed();
}

// The baseline lies at top + height: a line at 720 with height 120 has its baseline at 840, or
// 1400 device pixels. The preview keeps the value in 1/720 inch and converts it when the page is
// shown.
bool QtPageOutput::lineClosed(int top, int height, int /*descent*/, std::string_view data) {
    if (!drawing()) return true;
    if (preview_)
        current_.text(top + height, data);
    else
        drawLine(data, (top + height) * kPer720);
    return true;
}

// Only a PDF job has a file, so for the preview and the printer this is false.
bool QtPageOutput::deviceFailed() const {
    return file_ && file_->device() && file_->device()->error() != QFileDevice::NoError;
}

// Success returns the number of pages ended so far, invisible ones included. An abort is noticed
// before the page is closed.
int QtPageOutput::endPage(bool /*visible*/) {
    if (ctx_->abortRequested) return kEndPageAborted;
    if (!closePage()) return kEndPageError;
    if (preview_) {
        // Invisible pages are not held, so heldPages can be lower than the number returned here.
        if (pageVisible() && !held_->append(current_.take())) return kEndPageNoMemory;
        ctx_->heldPages = held_->count();
        return ++pagesEnded_;
    }
    if (deviceFailed())
        return file_->device()->error() == QFileDevice::ResourceError ? kEndPageDiskFull : kEndPageError;
    return ++pagesEnded_;
}

bool QtPageOutput::endOutput(int status) {
    // A repeated call gives the first call's result again without ending anything twice.
    if (!jobOpen_ || ended_) return kept_;
    ended_ = true;
    kept_ = endJob(status == 0 && !ctx_->abortRequested);
    return kept_;
}

bool QtPageOutput::beginPainting() {
    // The PDF writer already runs at kPdfDpi, but a printer has its own resolution and needs the
    // scale below: 0.5 for one at 600 dpi.
    if (!painter_.begin(paged_)) return false;
    // The pages are drawn in pixels at 1200 dpi whatever the device's.
    if (printing_) painter_.scale(paged_->logicalDpiX() / double(kPdfDpi), paged_->logicalDpiY() / double(kPdfDpi));
    return true;
}

bool QtPageOutput::endJob(bool keep) {
    if (!jobOpen_) return false;
    // Cleared first, so that a later call, such as the destructor's, returns at once.
    jobOpen_ = false;
    if (preview_) return keep;  // the held pages stay until the context is freed
    if (printing_) {
        // A job that did not end well is taken back from the printer.
        if (!keep && painter_.isActive() && ctx_->printer && ctx_->printer->printer) ctx_->printer->printer->abort();
        // A print job that had no visible page never began painting and counts as ended.
        const bool ended = !painter_.isActive() || painter_.end();
        paged_ = nullptr;
        return keep && ended;
    }
    // A report without a visible page still gives a valid document.
    if (keep && !painter_.isActive()) keep = beginPainting();
    // The order matters: ending the painter and then destroying the writer completes the PDF, and
    // only after that may the file be checked and committed.
    if (painter_.isActive()) painter_.end();
    writer_.reset();
    // The file is kept only when every write and its flush to the disk went
    // well: the caller hears of a file that could not be finished.
    if (keep && !deviceFailed() && file_->commit()) {
        file_.reset();
        return true;
    }
    if (file_) file_->discard();
    file_.reset();
    return false;
}

// ---- drawing ---------------------------------------------------------------

void QtPageOutput::drawSegments(const std::vector<Segment>& segments, double x, double baseline) {
    // Draws the segments side by side from x, each shifted down by its own lower value.
    for (const Segment& s : segments) {
        // The font changes seldom within a page: it is made once per change.
        const bool host = target_ != &painter_ || printing_;
        // The host flag belongs to the key because the same face is sized differently there: in
        // page pixels, so size 120 becomes 200. Without it a font made for one painter would be
        // reused on the other.
        const FontKey key{s.font, s.style, s.size, host};
        if (!(key == fontKey_)) {
            fontKey_ = key;
            currentFont_ = gdi::faceFont(fonts().family(s.font), s.style, s.size);
            // A host's painter has its own resolution: the size goes in page
            // pixels, which its transform maps.
            if (host) currentFont_.setPixelSize(std::max(1, static_cast<int>(std::lround(s.size * kPdfDpi / 720.0))));
        }
        if (target_->font() != currentFont_) target_->setFont(currentFont_);
        target_->setPen(s.colour);
        target_->drawText(QPointF(x, baseline + s.lower), gdi::faceText(s.bytes, fonts().lineDraw(s.font)));
        x += s.width;
    }
}

// Walks the line's data, changing font, colour and position as the records say. Text outside an
// aligned span is drawn at x at once. Inside one it waits in pending, since its starting point
// depends on the total width, which is known only at the end mark.
void QtPageOutput::drawLine(std::string_view data, double baseline) {
    enum class Span { None, Right, Centred, CentreIn };
    int font = defaultFont(), size = 120;
    std::uint32_t style = 0;
    QColor colour(Qt::black);
    double lower = 0;
    double x = leftMargin_;
    Span span = Span::None;
    double spanLeft = 0, spanWidth = 0;
    std::vector<Segment> pending;
    auto pendingWidth = [&] {
        double w = 0;
        for (const Segment& s : pending) w += s.width;
        return w;
    };
    // Moves x to the end of the drawn span so that the text after it carries on from there. The
    // width has to be summed before pending is cleared.
    auto flush = [&](double start) {
        drawSegments(pending, start, baseline);
        x = start + pendingWidth();
        pending.clear();
        span = Span::None;
    };
    const auto layoutX = [&](int v) { return leftMargin_ + v * kPerLayoutPixel; };

    PageRecordReader reader(data);
    while (auto item = reader.next()) {
        if (item->kind == PageItem::Kind::Text) {
            Segment s{item->text,
                      font,
                      style,
                      size,
                      colour,
                      lower,
                      fonts().textWidth(item->text, font, style, size) * kPerDriverUnit};
            // The width is the measured one in driver units, converted to device pixels, so text
            // advances on the page just as it was measured.
            if (span == Span::None) {
                drawSegments({s}, x, baseline);
                x += s.width;
            } else {
                pending.push_back(s);
            }
            continue;
        }
        const run::PageRecord& r = item->record;
        switch (r.op) {
        case PageOp::Position:
            // A new position inside an open span closes it, and its text is drawn unaligned from
            // where the span began.
            if (span != Span::None) flush(x);
            x = layoutX(r.args[0]);
            break;
        case PageOp::Font:
            font = r.args[0];
            // Only the low 16 bits are kept, so a negative argument does not spread its sign into
            // the 32-bit style.
            style = static_cast<std::uint16_t>(r.args[1]);
            size = r.args[2];
            break;
        case PageOp::Colour: colour = QColor(r.args[0], r.args[1], r.args[2]); break;
        // The run lowers a text by a distance of the layout, in true screen
        // pixels like the horizontal positions (not in 1/720 inch).
        case PageOp::Lower: lower = r.args[0] * kPerLayoutPixel; break;
        case PageOp::RightAligned:
            if (span != Span::None) flush(x);
            span = Span::Right;
            break;
        case PageOp::Centred:
            if (span != Span::None) flush(x);
            span = Span::Centred;
            break;
        // The argument is the right edge. With no left margin, an edge at 400 is 5000 device
        // pixels, and text 1000 wide starts at 4000. Without an open span the mark is ignored.
        case PageOp::RightEnd:
            if (span != Span::None) flush(layoutX(r.args[0]) - pendingWidth());
            break;
        // Here the argument is the middle: the same 400 and 1000 give a start of 4500.
        case PageOp::CentreEnd:
            if (span != Span::None) flush(layoutX(r.args[0]) - pendingWidth() / 2);
            break;
        case PageOp::CentreIn:
            // One argument opens the span and gives its width; any other count closes it. A width
            // of 200 is 2500 device pixels, so text 1000 wide starts 750 in. Text wider than the
            // span starts at its left edge instead of sticking out on both sides.
            if (r.argc == 1) {
                if (span != Span::None) flush(x);
                span = Span::CentreIn;
                spanLeft = x;
                spanWidth = r.args[0] * kPerLayoutPixel;
            } else if (span == Span::CentreIn) {
                flush(spanLeft + std::max(0.0, (spanWidth - pendingWidth()) / 2));
            }
            break;
        }
    }
    // A span the line never closed is drawn where it began.
    if (span == Span::CentreIn)
        flush(spanLeft + std::max(0.0, (spanWidth - pendingWidth()) / 2));
    else if (span != Span::None)
        flush(x);
}

// Limits the coordinates and the pen width only; colours, styles and edge bits pass unchecked.
bool QtPageOutput::checkGraphic(const KzLineBoxRecord& r) const {
    const auto in = [](int v) { return v >= 0 && v <= kMaxCoordinate; };
    return in(r.x1) && in(r.x2) && in(r.y1) && in(r.y2) && r.penWidth >= 0 && r.penWidth <= kMaxCoordinate;
}

bool QtPageOutput::box(const KzLineBoxRecord& r) {
    // The check comes before the visibility test, so a bad record is refused on an invisible page
    // too.
    if (!pageOpen() || !checkGraphic(r)) return false;
    if (!drawing()) return true;
    if (preview_) {
        current_.graphic(HeldItem::Box, r);
        return true;
    }
    drawBox(r);
    return !deviceFailed();
}

bool QtPageOutput::line(const KzLineBoxRecord& r) {
    if (!pageOpen() || !checkGraphic(r)) return false;
    if (!drawing()) return true;
    if (preview_) {
        current_.graphic(HeldItem::Line, r);
        return true;
    }
    drawRule(r);
    return !deviceFailed();
}

// The corners may come in any order. The fill is painted before the edges, so that the lines lie
// on top of it.
void QtPageOutput::drawBox(const KzLineBoxRecord& r) {
    QPainter& p = *target_;
    const double left = leftMargin_ + std::min(r.x1, r.x2) * kPerLayoutPixel;
    const double right = leftMargin_ + std::max(r.x1, r.x2) * kPerLayoutPixel;
    const double top = std::min(r.y1, r.y2) * kPer720, bottom = std::max(r.y1, r.y2) * kPer720;
    const QRectF rect(QPointF(left, top), QPointF(right, bottom));
    // The pattern is anchored at the box's own corner, and one cell is 8 layout pixels, or 100
    // device pixels, wide.
    const std::optional<QColor> back =
        r.backColour != kKzNoColour ? std::optional<QColor>(colourOf(r.backColour)) : std::nullopt;
    // A pattern in the fill colour over the background (or see-through);
    // no pattern: the background alone.
    if (isFillPattern(r.fillPattern))
        p.fillRect(rect, fillPatternBrush(r.fillPattern, colourOf(r.fillColour), back, kPerLayoutPixel, left, top));
    else if (back)
        p.fillRect(rect, *back);
    // A pen width of 0 is drawn as one layout pixel. The square caps reach past the line ends, so
    // edges that meet leave no notch at the corner.
    QPen pen(colourOf(r.lineColour), std::max(1, r.penWidth) * kPerLayoutPixel, penStyleOf(r.penStyle), Qt::SquareCap);
    p.setPen(pen);
    // Each edge has its own bit: 1 left, 2 right, 4 top and 8 bottom, so 15 draws the whole frame
    // and 0 none of it.
    if (r.edges & 1) p.drawLine(QPointF(left, top), QPointF(left, bottom));
    if (r.edges & 2) p.drawLine(QPointF(right, top), QPointF(right, bottom));
    if (r.edges & 4) p.drawLine(QPointF(left, top), QPointF(right, top));
    if (r.edges & 8) p.drawLine(QPointF(left, bottom), QPointF(right, bottom));
}

void QtPageOutput::drawRule(const KzLineBoxRecord& r) {
    QPainter& p = *target_;
    QPen pen(colourOf(r.lineColour), std::max(1, r.penWidth) * kPerLayoutPixel, penStyleOf(r.penStyle), Qt::SquareCap);
    p.setPen(pen);
    const double x1 = leftMargin_ + r.x1 * kPerLayoutPixel;
    // Bit 0x40 makes the rule vertical at x1 and x2 is ignored; otherwise it is horizontal at y1
    // and y2 is ignored.
    if (r.edges & 0x40)
        p.drawLine(QPointF(x1, r.y1 * kPer720), QPointF(x1, r.y2 * kPer720));
    else
        p.drawLine(QPointF(x1, r.y1 * kPer720), QPointF(leftMargin_ + r.x2 * kPerLayoutPixel, r.y1 * kPer720));
}

// ---- pictures --------------------------------------------------------------

bool QtPageOutput::picture(const KzPictureRecord& r) {
    const auto in = [](int v) { return v >= 0 && v <= kMaxCoordinate; };
    if (!pageOpen() || !in(r.x) || !in(r.y) || !in(r.width) || !in(r.height) || !in(r.cropWidth) || !in(r.cropHeight))
        return false;
    if (!drawing()) return true;
    const HeldPicture held{r.image, r.x, r.y, r.width, r.height, r.cropWidth, r.cropHeight};
    // A picture the store does not have (none, freed, no image library)
    // is left out; the page goes on.
    const QImage* image = pictureImage(held);
    // The lookup has also put the image in pictures_, where a preview page shown later finds it
    // without asking the store again.
    if (!image) return true;
    if (preview_) {
        current_.picture(held);
        return true;
    }
    drawPicture(held);
    return !deviceFailed();
}

const QImage* QtPageOutput::pictureImage(const HeldPicture& p) {
    // The crop size is part of the key because one image may be shown with different crops. Failed
    // lookups are not remembered, so a later call asks the store again.
    const auto key = std::make_tuple(p.image, p.cropWidth, p.cropHeight);
    if (const auto it = pictures_.find(key); it != pictures_.end()) return &it->second;
    if (p.image < 0 || !images_ || !images_->imageOf) return nullptr;
    const KzImage* stored = images_->imageOf(p.image);
    if (!stored || stored->image.isNull()) return nullptr;
    // A crop rectangle that misses the image altogether means the whole image.
    QRect shown = stored->crop.intersected(stored->image.rect());
    if (shown.isEmpty()) shown = stored->image.rect();
    // Crop mode: the top-left part of the crop rectangle at its own size.
    if (p.cropWidth > 0 && p.cropHeight > 0)
        shown.setSize(QSize(std::min(p.cropWidth, shown.width()), std::min(p.cropHeight, shown.height())));
    // The whole image is shared, not copied; a part is copied once.
    QImage kept = shown == stored->image.rect() ? stored->image : stored->image.copy(shown);
    return &pictures_.emplace(key, std::move(kept)).first->second;
}

void QtPageOutput::drawPicture(const HeldPicture& p) {
    const QImage* image = pictureImage(p);
    // A picture of no width or height is accepted by picture() and simply draws nothing here. For
    // the rest, y = 1440 and height = 720 put the top at 720, or 1200 device pixels.
    if (!image || p.width == 0 || p.height == 0) return;
    // x is the left edge, y the bottom edge.
    const QRectF frame(leftMargin_ + p.x * kPerLayoutPixel, (p.y - p.height) * kPer720, p.width * kPerLayoutPixel,
                       p.height * kPer720);
    // Saving the state keeps the smoothing hint from reaching whatever is drawn next.
    target_->save();
    target_->setRenderHint(QPainter::SmoothPixmapTransform);
    target_->drawImage(frame, *image);
    target_->restore();
}

// ---- the preview's pages ---------------------------------------------------

bool QtPageOutput::paintPage(const KzRect* clip) {
    // The current page on the host's painter, in page pixels at 1200 dpi.
    if (!preview_ || !held_ || ctx_->paintSuspended || !ctx_->paintDevice || !ctx_->paintDevice->painter) return false;
    const std::optional<std::string> page = held_->page(ctx_->currentPage);
    // The index counts from 0; one outside the held pages, or a record that cannot be read back,
    // paints nothing.
    if (!page) return false;
    QPainter* painter = ctx_->paintDevice->painter;
    if (!painter->isActive()) return false;
    // Saved before the clip is set, so that the host gets its painter back with its own clip, pen
    // and font.
    painter->save();
    if (clip) painter->setClipRect(QRect(QPoint(clip->left, clip->top), QPoint(clip->right, clip->bottom)));
    target_ = painter;
    // The items point into page, which therefore has to live until the loop ends.
    PageRecordItems items(*page);
    while (auto item = items.next()) {
        switch (item->kind) {
        case HeldItem::Text: drawLine(item->lineData, item->baseline720 * kPer720); break;
        case HeldItem::Box: drawBox(item->graphic); break;
        case HeldItem::Line: drawRule(item->graphic); break;
        case HeldItem::Picture: drawPicture(item->picture); break;
        }
    }
    // Charts are kept apart from the page record and painted last, over the other items.
    heldCharts_.paint(*painter, ctx_->currentPage, kPdfDpi / 96.0);
    // The draw functions must go back to the job's own painter before this returns, as the host's
    // painter is only borrowed.
    target_ = &painter_;
    painter->restore();
    return true;
}

}  // namespace kz::kzpd
