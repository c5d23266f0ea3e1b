#pragma once
// The charts' part in reading a report: a chart record's data is kept whole
// by the report file code and read by the charts, which sit above the
// document. The report reader asks them whether each chart record can be
// read, so that a damaged or newer chart fails the report's read as any
// damaged record does. The default reads nothing and refuses nothing.
#include <cstdint>
#include <span>
#include <string>

namespace kz::doc {

class ChartRecordCodec {
public:
    virtual ~ChartRecordCodec() = default;
    // Empty when the record's data holds a chart this program reads, else
    // why it does not ("damaged chart record", "chart of a newer format").
    virtual std::string unreadable(std::span<const std::uint8_t> /*record*/) const { return {}; }
};

ChartRecordCodec& noChartRecordCodec();

}  // namespace kz::doc
