// Fuzz target: the input read as a report's chart record. What reads must
// write, read back and write again to the same bytes: a chart that loads
// once must survive every later save unchanged.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "chart/chart_record.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kz::chart;
    ChartEntry entry;
    if (readChartRecord(std::span<const std::uint8_t>(data, size), entry).error != ChartReadError::None) return 0;
    const auto first = writeChartRecord(entry);
    ChartEntry again;
    if (readChartRecord(first, again).error != ChartReadError::None) std::abort();
    if (writeChartRecord(again) != first) std::abort();
    return 0;
}
