#pragma once
// Where the wizard's windows stand: over the centre of the designer's
// window (its rectangle as the designer wrote it into the input file), or
// of the screen when the designer's window is not known, kept on the
// screen. Positions and sizes in twips, as the state keeps them.
#include <cstdint>
#include <string>

#include "wizard/wizard_state.h"

namespace kz::wiz {

// The designer's window from the input file's "WindowRect" value (left,
// top, width and height in pixels of the state's screen, screenDpi to the
// inch) into the state's designer rectangle in twips. A value that is no such rectangle (missing numbers, a size not
// above 0, numbers beyond an int) leaves the rectangle empty: the windows
// then centre on the screen.
void ReadDesignerRect(WizardState& state, const std::string& value);

struct WindowPlace {
    std::int32_t left = 0, top = 0;
};

// CenterOnDesigner: the left and top of a window of that size centred over
// the designer's window (the whole screen when that is not known). Left
// of or above the screen it starts at 0; past the screen's right or bottom
// edge it is moved back to end there, so that a window larger than the
// screen starts off-screen by the difference.
WindowPlace CenterOnDesigner(const WizardState& state, std::int32_t width, std::int32_t height,
                             std::int32_t screenWidth, std::int32_t screenHeight);

}  // namespace kz::wiz
