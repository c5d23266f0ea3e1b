// The chart pre-pass: its steps in order.
#include "chart/chart_pre_pass.h"

namespace kz::chart {

ChartPassHost& noChartPassHost() {
    static ChartPassHost none;
    return none;
}

bool hasHeaderCharts(const std::list<const CKzChart*>& charts) {
    for (const auto* c : charts)
        if (c && (c->bandCode == kBandTitle || isGroupHeaderBand(c->bandCode))) return true;
    return false;
}

int chartPrePass(ChartPassHost& host, const std::list<const CKzChart*>& charts) {
    host.setCollecting(false);
    if (!hasHeaderCharts(charts)) {
        host.setPassNumber(3);
        return 0;
    }
    host.setPassNumber(2);
    host.markFieldsForPass();
    if (!host.prepareRecordAccess()) {
        // The run's preparation sets pass 3; doing it here too keeps one rule.
        host.setPassNumber(3);
        return kCodeNoRecordAccess;
    }
    host.startPass();
    int result = host.openComponents();
    if (result == 0) {
        // Values reach the charts while the next record is read, so the
        // switch is still off while the first one is.
        int code;
        while ((code = host.nextRecord()) == 0) {
            host.recordDelivered();
            host.setCollecting(true);
        }
        const bool endOfData = code == kCodeEndOfData;
        if (endOfData) host.finishRecords();
        host.closeRunFiles(endOfData);
        result = endOfData ? host.evaluateLevelsAtEnd() : code;
    }
    host.endPass();
    host.setPassNumber(3);
    host.setCollecting(false);
    return result;
}

}  // namespace kz::chart
