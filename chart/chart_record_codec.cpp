// Whether a chart record of a report holds a chart this program reads.
#include "chart/chart_record_codec.h"

#include "chart/chart_record.h"
#include "chart/chart_type_fields.h"
#include "chart/report_chart_services.h"
#include "model/composite.h"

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

int ChartRecordReading::bandLine(std::span<const std::uint8_t> record) const {
    ChartEntry entry;
    // A chart held for undo or cut to the clipboard stands nowhere.
    if (readChartRecord(record, entry).error != ChartReadError::None || (entry.flags & 0x24) != 0) return -1;
    return entry.bandLine;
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

std::string ChartRecordReading::title(std::span<const std::uint8_t> record) const {
    ChartEntry entry;
    if (readChartRecord(record, entry).error != ChartReadError::None) return {};
    return entry.chart->chartTitle;
}

std::vector<std::int32_t> ChartRecordReading::fieldNumbers(std::span<const std::uint8_t> record) const {
    ChartEntry entry;
    if (readChartRecord(record, entry).error != ChartReadError::None) return {};
    const std::vector<int> fields = chartFieldNumbers(*entry.chart);
    return {fields.begin(), fields.end()};
}

namespace {

// The model's entries found through a renumbering: an entry marked as gone
// from its table (a placeholder kept for a relation) is no field of a chart.
class MappedFields : public ReportChartServices {
public:
    MappedFields(const CKzComposite& model, const std::vector<int>& map)
        : ReportChartServices(model, nullptr), model_(model), map_(map) {}
    std::optional<int> fieldOfStoredNumber(int number) const override {
        if (number < 0 || static_cast<std::size_t>(number) >= map_.size()) return std::nullopt;
        const int at = map_[static_cast<std::size_t>(number)];
        const FieldEntry* e = at >= 0 ? model_.GetFieldEntry(at) : nullptr;
        if (!e || (e->useFlags & 0x100u)) return std::nullopt;
        return at;
    }

private:
    const CKzComposite& model_;
    const std::vector<int>& map_;
};

}  // namespace

// The record is written again only when a number changed, so that a chart
// whose fields stay where they were keeps its bytes.
std::string ChartRecordReading::renumberFields(std::vector<std::uint8_t>& record, const std::vector<int>& fieldMap,
                                               const CKzComposite& model) const {
    ChartEntry entry;
    if (readChartRecord(record, entry).error != ChartReadError::None) return {};
    const std::vector<std::int32_t> before = fieldNumbers(record);
    const bool all = entry.chart->ResolveSeriesFields(MappedFields(model, fieldMap));
    const std::vector<int> fields = chartFieldNumbers(*entry.chart);
    const std::vector<std::int32_t> after(fields.begin(), fields.end());
    if (after != before) record = writeChartRecord(entry);
    return all ? std::string() : chartRefusalMessage(ChartCheck::FieldsMissing, entry.chart->chartTitle);
}

doc::ChartRecordCodec& chartRecordCodec() {
    static ChartRecordReading codec;
    return codec;
}

}  // namespace kz::chart
