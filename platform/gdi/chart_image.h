#pragma once
// A chart as an image file: drawn by our chart painter on a white ground at
// the given size in pixels and written as PNG. The file is written beside
// its place and renamed over it, so a failed write leaves no part of an
// image where a whole one was.
#include <filesystem>
#include <string>

#include "platform/gdi/chart_drawing.h"

namespace kz::gdi {

// Sizes outside 1 to kMaxChartImageSide pixels a side are refused.
inline constexpr int kMaxChartImageSide = 8000;

bool writeChartImage(const ChartDrawing& chart, int width, int height, const std::filesystem::path& file,
                     std::string* error = nullptr);

}  // namespace kz::gdi
