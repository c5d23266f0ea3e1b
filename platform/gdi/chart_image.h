#pragma once
// A chart as an image: drawn by our chart painter on a white ground at
// the given size in pixels; as a file, written as PNG beside its place and
// renamed over it, so a failed write leaves no part of an image where a
// whole one was.
#include <QImage>
#include <filesystem>
#include <string>

#include "platform/gdi/chart_drawing.h"

namespace kz::gdi {

// Sizes outside 1 to kMaxChartImageSide pixels a side are refused.
inline constexpr int kMaxChartImageSide = 8000;

// The chart drawn; a null image for a size out of range.
QImage drawChartImage(const ChartDrawing& chart, int width, int height);

bool writeChartImage(const ChartDrawing& chart, int width, int height, const std::filesystem::path& file,
                     std::string* error = nullptr);

}  // namespace kz::gdi
