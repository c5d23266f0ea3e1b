#pragma once
// The report's lines, boxes and pictures as run objects, placed on the band
// lines once their geometry is computed (RecalcBandLines): a stored top is
// an offset within the object's band line; a line or box stored with height
// -1 spans the whole height of its line.
#include "run/layout/run_layout.h"

namespace kz {
class CKzDoc;
}

namespace kz::run {

// addDocumentGraphics: appends the document's lines, boxes and pictures to
// the layout (after its band-line geometry) and puts the objects in layout
// order again.
void addDocumentGraphics(const CKzDoc& doc, RunLayout& layout);

}  // namespace kz::run
