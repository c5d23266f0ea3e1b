// The chart record codec that refuses nothing.
#include "document/chart_record_codec.h"

namespace kz::doc {

ChartRecordCodec& noChartRecordCodec() {
    static ChartRecordCodec none;
    return none;
}

}  // namespace kz::doc
