#include "run/layout/document_graphics.h"

#include <algorithm>

#include "document/kz_doc.h"
#include "platform/dialogs/color_table.h"
#include "platform/drivers/kz_driver_abi.h"
#include "platform/files/path_names.h"
#include "services/text_helpers.h"

namespace kz::run {
namespace {

constexpr std::uint32_t kObjectHeldForUndo = 0x0004, kObjectCut = 0x0020;

std::uint32_t colourOf(int index) { return index >= 0 && index < 16 ? kColorTable[index].rgb : 0; }

int lineTop(const RunLine& l) { return l.bottom - l.height + 1; }

// The band line an object of the given bottom ends on: its own or one below.
int endLineOf(const RunLayout& layout, int line, int bottom) {
    int end = line;
    while (end < layout.lastLine && layout.lines[static_cast<std::size_t>(end)].bottom < bottom) ++end;
    return end;
}

RunObject lineBoxOf(const doc::BoxObject& b, const RunLayout& layout) {
    RunObject o;
    const bool isLine = (b.flags & 0x40u) != 0 || (b.borders & 0x80u) != 0;
    o.kind = isLine ? ObjectKind::Line : ObjectKind::Box;
    o.line = std::min<int>(b.line, kLineEntries - 1);
    const RunLine& l = layout.lines[static_cast<std::size_t>(o.line)];
    o.left = std::max(b.left, 0);
    o.right = o.left + std::max(b.width, 1) - 1;
    if (isLine)
        o.edges = (b.borders & 0x40u) ? 0x40 : 0x80;
    else
        o.edges = b.borders & 0x0F;
    if (b.height < 0 && o.edges != 0x80) {
        // Stored for an object as high as its (automatic) line, whatever
        // the fonts make of that line.
        o.spans = true;
        o.top = lineTop(l);
        o.bottom = l.bottom;
    } else {
        o.top = lineTop(l) + std::max(b.top, 0);
        o.bottom = o.edges == 0x80 ? o.top : o.top + std::max(b.height, 1) - 1;
    }
    o.endLine = endLineOf(layout, o.line, o.bottom);
    o.penWidth = std::max(b.thickStyle & 0x0F, 1);
    o.lineColour = colourOf(b.borderColor);
    o.fillColour = colourOf(b.shadeFg);
    o.fillPattern = b.shading;
    o.backColour = b.shadeBg == 255 ? kKzNoColour : colourOf(b.shadeBg);
    return o;
}

// Stored sizes are hundredths of an inch, or of a centimetre in metric reports.
int sizeToPixels(std::uint32_t size, int dpi, bool metric) {
    const long long v = static_cast<long long>(size & 0xFFFF) * dpi;
    return static_cast<int>(metric ? (v + 127) / 254 : (v + 50) / 100);
}

RunObject pictureOf(const doc::PictureObject& p, const RunLayout& layout, int image) {
    RunObject o;
    o.kind = ObjectKind::Picture;
    o.line = std::min<int>(p.line, kLineEntries - 1);
    const RunLine& l = layout.lines[static_cast<std::size_t>(o.line)];
    o.left = std::max(p.left, 0);
    o.right = o.left + std::max(sizeToPixels(p.xinch, layout.screenDpiX, layout.metric), 1) - 1;
    o.top = lineTop(l) + std::max(p.top, 0);
    o.bottom = o.top + std::max(sizeToPixels(p.yinch, layout.screenDpiY, layout.metric), 1) - 1;
    o.endLine = endLineOf(layout, o.line, o.bottom);
    o.image = image;
    // A picture field: each record's image is the one its value names.
    o.field = p.field ? *p.field : -1;
    o.displayMode = p.option & 0xFF;
    // Stored paths may use either separator.
    o.fileName = std::string(files::fileNamePart(fileNameOf(p.path)));
    if ((p.option & 0xFF) == 1) {  // crop: the crop rectangle's size passes
        o.cropWidth = p.source[2] - p.source[0];
        o.cropHeight = p.source[3] - p.source[1];
    }
    return o;
}

// An embedded document's frame hangs from its line's bottom by the stored
// offset, within the line when the line came out lower than designed.
RunObject embeddedOf(const doc::EmbeddedItemRecord& r, const RunLayout& layout, const KzEmbeddedItem* item) {
    RunObject o;
    o.kind = ObjectKind::Embedded;
    o.line = std::min<int>(r.line, kLineEntries - 1);
    const RunLine& l = layout.lines[static_cast<std::size_t>(o.line)];
    const int width = std::max(r.right - r.left, 1);
    const int height = std::max(r.bottom >= r.top ? r.bottom - r.top : r.height - 1, 1);
    o.left = std::max(r.left, 0);
    o.right = o.left + width - 1;
    o.top = std::max(lineTop(l), l.bottom - std::max(r.topOffset, 0));
    o.bottom = o.top + height - 1;
    o.endLine = endLineOf(layout, o.line, o.bottom);
    o.item = item;
    o.displayMode = r.displayMode;
    o.extentX = r.extentX, o.extentY = r.extentY;
    o.shownWidth = r.shownWidth, o.shownHeight = r.shownHeight;
    o.drawAspect = static_cast<int>(r.drawAspect);
    return o;
}

}  // namespace

void markGraphicLines(const CKzDoc& doc, RunLayout& layout, drivers::EmbeddedItems& items) {
    auto mark = [&](int line) {
        if (line >= 0 && line < kLineEntries) layout.lines[static_cast<std::size_t>(line)].holdsGraphics = true;
    };
    for (const doc::BoxObject& b : doc.boxes) mark(b.line);
    for (const doc::PictureObject& p : doc.pictures) mark(p.line);
    for (const doc::EmbeddedObject& e : doc.embedded)
        if (e.record && !(e.record->flags & (kObjectHeldForUndo | kObjectCut)) && items.itemOf(e.storage))
            mark(e.record->line);
    for (const doc::ChartObject& c : doc.charts) mark(doc.chartRecords->bandLine(c.record));
}

void addDocumentGraphics(const CKzDoc& doc, RunLayout& layout, drivers::EmbeddedItems& items) {
    for (std::size_t i = 0; i < doc.boxes.size(); ++i) {
        layout.objects.push_back(lineBoxOf(doc.boxes[i], layout));
        layout.objects.back().source = static_cast<int>(i);
    }
    for (std::size_t i = 0; i < doc.pictures.size(); ++i) {
        const doc::PictureObject& p = doc.pictures[i];
        // Pictures of one file shown alike pass one image: the first's.
        std::size_t first = 0;
        while (first < i) {
            const doc::PictureObject& q = doc.pictures[first];
            if (!q.field && !p.field && q.path == p.path && q.option == p.option && q.xinch == p.xinch &&
                q.yinch == p.yinch)
                break;
            ++first;
        }
        layout.objects.push_back(pictureOf(p, layout, static_cast<int>(first)));
        layout.objects.back().source = static_cast<int>(i);
    }
    for (std::size_t i = 0; i < doc.embedded.size(); ++i) {
        const doc::EmbeddedObject& e = doc.embedded[i];
        // Objects held for undo or cut to the clipboard are off the layout.
        if (!e.record || (e.record->flags & (kObjectHeldForUndo | kObjectCut))) continue;
        if (const KzEmbeddedItem* item = items.itemOf(e.storage)) {
            layout.objects.push_back(embeddedOf(*e.record, layout, item));
            layout.objects.back().source = static_cast<int>(i);
        }
    }
    layout.finish();
}

}  // namespace kz::run
