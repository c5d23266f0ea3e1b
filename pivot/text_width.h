#pragma once
// How wide a text shows in the workbook's font (the spreadsheet's default,
// Calibri 11 at 96 dots an inch), in pixels, and the column width that
// holds it. A column's width counts the font's digits (7 pixels each), so
// a heading in capitals is wider than its count of characters: measured,
// it shows whole.
#include <string_view>

namespace kz::pivot {

// The pixels the UTF-8 text takes, each character rounded up to whole
// pixels (never less than the font gives it); bold is the bold face.
int textPixels(std::string_view utf8, bool bold);

// The column width (in the font's digit widths, as a workbook stores it)
// whose cells show that many pixels of text between their margins.
double columnWidthFor(int pixels);

}  // namespace kz::pivot
