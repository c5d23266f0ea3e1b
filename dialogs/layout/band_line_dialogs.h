#pragma once
// The band-line dialogs on their templates: Create Band Line ("DLCreate")
// and Paste ("DPaste"), Band Line Properties ("DLEdit") and Band Line
// Justify ("DJLCR" under its own caption). Each fills its controls from a
// model (band_line_models.h), keeps the dialog open on a refused OK with
// the message and the focus on the control at fault, and answers whether
// OK ended it.
#include "dialogs/layout/band_line_models.h"

class QWidget;

namespace kz::fields {
struct EditorSettings;
}

namespace kz::layout {

// Create Band Line (paste false) or Paste (paste true, no count or new
// page): on OK the choice holds the placement, band, count and flag.
// colouredBands ([Preferences] BandClr): each band of the list in its
// band's colour, else a plain list of names.
bool runCreateBandLines(QWidget* owner, const CKzDoc& doc, int cursorLine, bool paste, CreateLinesChoice& choice,
                        bool colouredBands = true);

// Band Line Properties of the selected lines: on OK the values are written
// into the band-line table. tallestTenths: the largest text size on the
// first selected line, for the height proposed when a line turns freeform;
// snapLinesPerInch: the report's lines per inch with snap to grid on (0
// off). Calc. Field... defines calculations in the report's list of them.
bool runBandLineProperties(QWidget* owner, CKzDoc& doc, int cursorLine, int tallestTenths, int snapLinesPerInch = 0,
                           const fields::EditorSettings* editor = nullptr);

// Band Line Justify: the choice (0 left, 1 centre, 2 right) starts centred.
bool runBandLineJustify(QWidget* owner, int& choice);

}  // namespace kz::layout
