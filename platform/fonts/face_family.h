#pragma once
// The installed family that draws a face of a report's face list. The page
// driver and the design view bind faces through this one function, so the
// screen shows a text in the family the page prints it with.
#include <string_view>
#include <vector>

#include "platform/fonts/font_provider.h"

namespace kz::fonts {

// The family reports name so (without regard to case); a face the machine
// lacks is drawn by whatever the font system gives for its name, as the run
// measured it.
FontFamily faceFamily(const std::vector<FontFamily>& installed, std::string_view face);

}  // namespace kz::fonts
