#pragma once
// ReportImageError: an image-library result said in an error box, with the
// picture file's path where the text names it. "Not available" says
// nothing more (its own message was said when the library was missed).
#include <string>
#include <string_view>

namespace kz::imaging {

// A picture of a kind the library cannot decode on this system (DCX, EPS,
// PCT, WPG): said as such, not as a damaged file.
inline constexpr int kImgFormatNotHere = -12;
// A picture of a kind only an optional reader decodes (TIFF, TGA: Qt's
// image-format plugins), when that reader is not installed.
inline constexpr int kImgReaderMissing = -13;

// The text of a negative result (empty for "not available").
std::string imageErrorText(int code, const std::string& path);
// Whether a file that did not decode is a DCX, EPS, PCT or WPG picture
// (by its first bytes, else its extension).
bool isFormatNotReadHere(const std::string& path, std::string_view firstBytes);
// The reader's name of a kind only an optional reader decodes ("tiff",
// "tga"), by the file's first bytes, else its extension; empty otherwise.
std::string optionalReaderKind(const std::string& path, std::string_view firstBytes);
// Says it in an error box; nothing for "not available".
void reportImageError(int code, const std::string& path);

}  // namespace kz::imaging
