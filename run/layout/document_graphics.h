#pragma once
// The report's lines, boxes, pictures and embedded documents as run objects,
// placed on the band lines once their geometry is computed (RecalcBandLines):
// a stored top is an offset within the object's band line (an embedded
// document's, up from the line's bottom); a line or box stored with height
// -1 spans the whole height of its line.
#include "platform/drivers/embedded_items.h"
#include "run/layout/run_layout.h"

namespace kz {
class CKzDoc;
}

namespace kz::run {

// markGraphicLines: marks the band lines the document's lines, boxes,
// pictures, embedded documents (those `items` has an item for) and charts
// stand on, before the lines are measured: a line of graphics alone prints
// as tall as a line of the default font, an empty one as one report line.
void markGraphicLines(const CKzDoc& doc, RunLayout& layout, drivers::EmbeddedItems& items = drivers::noEmbeddedItems());

// addDocumentGraphics: appends the document's lines, boxes, pictures and
// embedded documents (those `items` has an item for) to the layout (after
// its band-line geometry) and puts the objects in layout order again.
void addDocumentGraphics(const CKzDoc& doc, RunLayout& layout,
                         drivers::EmbeddedItems& items = drivers::noEmbeddedItems());

}  // namespace kz::run
