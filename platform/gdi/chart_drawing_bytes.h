#pragma once
// A settled chart as bytes and back, for charts kept out of memory (the
// preview's held pages spill them to a file). Reading checks every count
// and length against what is left, so damaged bytes give nothing rather
// than a chart read past its end.
#include <optional>
#include <string>
#include <string_view>

#include "platform/gdi/chart_drawing.h"

namespace kz::gdi {

std::string chartDrawingBytes(const ChartDrawing& chart);
std::optional<ChartDrawing> chartDrawingFromBytes(std::string_view bytes);

}  // namespace kz::gdi
