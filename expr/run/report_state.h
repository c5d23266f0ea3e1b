#pragma once
// The report run's counters that the report-state functions read (PAGENO,
// LASTPAGE, REPORTPAGE, COPY). The report run owns one and hands it to the
// interpreter; without a run the interpreter reads the idle values below.
#include <cstdint>

namespace kz::expr {

// The counters of the report run that the built-in functions read.
struct ReportState {
    std::int32_t pageNumber = 0;        // PAGENO()
    std::int32_t lastPageNumber = 0;    // LASTPAGE(): known after a first pass
    std::int32_t reportPageNumber = 0;  // REPORTPAGE()
    std::int32_t copyNumber = 0;        // COPY()
    // 0-based counter of composite records read in this pass (RECNO()).
    std::int32_t compositeRecord = 0;
};

}  // namespace kz::expr
