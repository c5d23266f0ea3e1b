#pragma once
// The pivot program's small progress window: one line that says which step
// runs, placed over the centre of the export dialog the user pressed
// Export in.
#include <QLabel>
#include <QWidget>

#include "pivot/pivot_arguments.h"

namespace kz::pivot {

class ProgressWindow : public QWidget {
public:
    ProgressWindow();
    // Shows the step's text at once, before its work begins.
    void step(const char* text);
    // Centred over the dialog's rectangle (screen pixels); a rectangle that
    // reaches left of the screen's first pixel centres on the screen.
    void centreOn(const DialogRect& rect);

private:
    QLabel* message_;
};

}  // namespace kz::pivot
