#pragma once
// The Line ("DLine") and Box ("DBox") dialogs: thickness, pen style and
// colour, and for a box its borders, fill pattern, foreground and
// background. The thickness and style lists are drawn in the chosen
// colour, the patterns in the chosen colours, as they will print.
#include "dialogs/layout/line_box_models.h"

class QWidget;

namespace kz::layout {

// Runs the dialog of a line (line true) or a box over the owner on the
// choice; true after OK, the choice then holding the user's values.
bool runLineBoxDialog(QWidget* owner, bool line, LineBoxChoice& choice);

}  // namespace kz::layout
