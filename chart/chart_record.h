#pragma once
// A chart record of a report: the chart's place on the layout and the chart
// itself, and the data of the report-file record that stores one.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "chart/kz_chart.h"
#include "run/layout/run_layout.h"

namespace kz::chart {

inline constexpr std::uint16_t kChartRecordType = 146;
inline constexpr std::uint8_t kChartObjectType = 16;
// Flags a stored chart keeps: 0x400 a chart among the report's objects, 0x2 placed.
inline constexpr std::int32_t kStoredChartFlags = 0x402;

// ChartEntry: one chart placed on the layout (band line, frame, flags) with
// the chart it owns.
struct ChartEntry {
    std::uint8_t bandLine = 0;
    std::int32_t bandOffset = 0;  // the band line's bottom minus the chart's top edge
    std::int32_t flags = 0;
    ChartFrame frame;
    std::int32_t height = 0;  // bottom minus top plus 1
    std::uint8_t objectType = kChartObjectType;
    std::uint8_t insertFlag = 0;
    std::int32_t measure1 = 0, measure2 = 0;
    std::unique_ptr<CKzChart> chart = std::make_unique<CKzChart>();
};

enum class ChartReadError {
    None,
    NewerVersion,  // a chart format above the newest this program writes
    Damaged,       // a cut record, a bad count or text length, a version below 1
};

struct ChartRead {
    ChartReadError error = ChartReadError::None;
    int version = 0;  // the chart format version found
};

// The record's data, chart format version 6 with a 32-bit version field.
std::vector<std::uint8_t> writeChartRecord(const ChartEntry& entry);

// Reads a record's data into entry, within the data's length. Both forms of
// the first field are read: a 32-bit version (its bytes 1 to 3 zero) and a
// one-byte version. As for the report's other placed objects, the height is
// taken from the frame and the frame's bottom set to -1.
ChartRead readChartRecord(std::span<const std::uint8_t> data, ChartEntry& entry);

// The chart's top edge on a layout: it hangs from its band line's bottom
// by its offset, so that it keeps its place inside its line however tall
// the lines come out in the fonts at hand (never above the layout's top).
int chartTop(const ChartEntry& entry, const run::RunLayout& layout);

}  // namespace kz::chart
