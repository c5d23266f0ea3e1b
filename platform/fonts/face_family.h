#pragma once
// The installed family that draws a face of a report's face list, and the
// face an object of a report is in. The page driver, the design view, the
// format bar and the Font dialog bind faces through these functions, so the
// screen shows a text in the family the page prints it with.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fonts/font_provider.h"

namespace kz::fonts {

// The face of every object of a report whose face list is empty (reports
// made from a definition or by the instant report): the page driver is
// handed this one face for them.
inline constexpr std::string_view kEmptyListFace = "Arial";

// The face of an object by its number in the report's face list: its
// entry; a number past the list the first entry (the page driver draws it
// so); with an empty list kEmptyListFace.
std::string_view reportFace(const std::vector<std::string>& faces, int index);

// The number of a face in a report's face list, added at its end when
// missing. An empty list first takes kEmptyListFace as its entry 0: every
// object numbers its face 0 and is shown in that face, and keeps it (asked
// for that face, an empty list stays empty). None when the list is full
// (255 faces).
std::optional<std::uint8_t> faceNumber(std::vector<std::string>& faces, std::string_view face);

// The family reports name so (without regard to case); a face the machine
// lacks is drawn by whatever the font system gives for its name, as the run
// measured it.
FontFamily faceFamily(const std::vector<FontFamily>& installed, std::string_view face);

}  // namespace kz::fonts
