// Whether a chart record of a report holds a chart this program reads.
#include "chart/chart_record_codec.h"

#include "chart/chart_record.h"

namespace kz::chart {

std::string ChartRecordReading::unreadable(std::span<const std::uint8_t> record) const {
    ChartEntry entry;
    switch (readChartRecord(record, entry).error) {
    case ChartReadError::None: return {};
    case ChartReadError::NewerVersion: return "chart of a newer format";
    case ChartReadError::Damaged: break;
    }
    return "damaged chart record";
}

doc::ChartRecordCodec& chartRecordCodec() {
    static ChartRecordReading codec;
    return codec;
}

}  // namespace kz::chart
