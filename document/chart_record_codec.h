#pragma once
// The charts' part in reading a report: a chart record's data is kept whole
// by the report file code and read by the charts, which sit above the
// document. The report reader asks them whether each chart record can be
// read, so that a damaged or newer chart fails the report's read as any
// damaged record does. The default reads nothing and refuses nothing.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kz {
class CKzComposite;
}

namespace kz::doc {

// A change of the report's measuring system: a width and a height from the
// old unit into the new one.
class MeasureConversion {
public:
    virtual ~MeasureConversion() = default;
    virtual std::int32_t horizontal(std::int32_t value) const = 0;
    virtual std::int32_t vertical(std::int32_t value) const = 0;
};

class ChartRecordCodec {
public:
    virtual ~ChartRecordCodec() = default;
    // Empty when the record's data holds a chart this program reads, else
    // why it does not ("damaged chart record", "chart of a newer format").
    virtual std::string unreadable(std::span<const std::uint8_t> /*record*/) const { return {}; }
    // The chart's stored width and height converted in the record's data;
    // false when the record was left as it was (the default).
    virtual bool convertMeasures(std::vector<std::uint8_t>& /*record*/, const MeasureConversion& /*conversion*/) const {
        return false;
    }
    // The field numbers the chart's series name (a report's save keeps
    // those fields, placed or not).
    virtual std::vector<std::int32_t> fieldNumbers(std::span<const std::uint8_t> /*record*/) const { return {}; }
    // The chart's title; empty when it has none or the record does not read.
    virtual std::string title(std::span<const std::uint8_t> /*record*/) const { return {}; }
    // The band line the chart stands on; -1 when the record does not read
    // (the default).
    virtual int bandLine(std::span<const std::uint8_t> /*record*/) const { return -1; }
    // The chart's field numbers renumbered: each becomes fieldMap[number]
    // (-1 when the field is gone) in the record's data, their key types
    // taken from the model. Empty when every field the chart names is
    // still there, else the message that the chart must be edited.
    virtual std::string renumberFields(std::vector<std::uint8_t>& /*record*/, const std::vector<int>& /*fieldMap*/,
                                       const CKzComposite& /*model*/) const {
        return {};
    }
};

ChartRecordCodec& noChartRecordCodec();

}  // namespace kz::doc
