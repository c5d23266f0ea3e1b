#pragma once
// The charts' reading of the chart records of a report being read: the
// document keeps each record's data whole and asks this codec whether it
// holds a chart this program reads.
#include "document/chart_record_codec.h"

namespace kz::chart {

class ChartRecordReading : public doc::ChartRecordCodec {
public:
    std::string unreadable(std::span<const std::uint8_t> record) const override;
    bool convertMeasures(std::vector<std::uint8_t>& record, const doc::MeasureConversion& conversion) const override;
    std::vector<std::int32_t> fieldNumbers(std::span<const std::uint8_t> record) const override;
    int bandLine(std::span<const std::uint8_t> record) const override;
    std::string title(std::span<const std::uint8_t> record) const override;
    std::string renumberFields(std::vector<std::uint8_t>& record, const std::vector<int>& fieldMap,
                               const CKzComposite& model) const override;
};

// The codec the programs install in their document.
doc::ChartRecordCodec& chartRecordCodec();

}  // namespace kz::chart
