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

// A record that does not read is left as it is: its own error comes when
// the report is read or run.
bool ChartRecordReading::convertMeasures(std::vector<std::uint8_t>& record,
                                         const doc::MeasureConversion& conversion) const {
    ChartEntry entry;
    if (readChartRecord(record, entry).error != ChartReadError::None) return false;
    entry.measure1 = conversion.horizontal(entry.measure1);
    entry.measure2 = conversion.vertical(entry.measure2);
    record = writeChartRecord(entry);
    return true;
}

doc::ChartRecordCodec& chartRecordCodec() {
    static ChartRecordReading codec;
    return codec;
}

}  // namespace kz::chart
