#pragma once
// String-table ids of the run's texts (resources/strings/run.txt).

namespace kz::run {

enum RunStringId : unsigned {
    kStrStartTooLarge = 600,   // "Starting page too large"
    kStrNoRecords = 602,       // "No records found"
    kStrNoPrintMemory = 626,   // "Insufficient memory for print/preview"
    kStrCopiesCapped = 61040,  // "Copies limited to %d"
    kStrRunError = 61041,      // "Error %d while reading the report's records"
};

}  // namespace kz::run
