#pragma once
// String-table ids of the run's texts (resources/strings/run.txt).

namespace kz::run {

enum RunStringId : unsigned {
    kStrStartTooLarge = 600,      // "Starting page too large"
    kStrNoRecords = 602,          // "No records found"
    kStrChartMustBeEdited = 356,  // "Chart must be edited:" (a chart refuses the run)
    kStrUserFunctionEdit = 605,   // "User function '%s' must be edited" (the run is refused)
    kStrCannotOpenFile = 620,     // "Cannot open file: %s" (a picture file the run could not draw)
    kStrNoPrintMemory = 626,      // "Insufficient memory for print/preview"
    kStrFatalRunError = 627,      // "Fatal error. Save your report, and exit the program"
    kStrQueryTooComplex = 741,    // "Query is too complex.  Simplify and try again"
    kStrQueryNoMemory = 742,      // "Insufficient memory for query evaluation"
    kStrCopiesCapped = 61040,     // "Copies limited to %d"
    kStrRunError = 61041,         // "Error %d while reading the report's records"
    kStrSortFailed = 61042,       // "The report's records could not be sorted"
};

}  // namespace kz::run
