/*
 * Turns a destination code into its export type and puts one run's values back to their defaults
 * before the next control source is read.
 */
#include "viewer/run_values.h"

namespace kz::viewer {

int exportTypeOfDestination(int destination) {
    switch (destination) {
    case kDestText: return 0;
    case kDestXbase: return 1;
    case kDestWorksheet: return 2;
    case kDestRichText: return 5;
    case kDestWordMerge: return 7;
    case kDestTextData: return 6;
    case kDestHtml:
    case kDestHtmlAlt: return 8;
    case kDestViewerDocument: return 9;
    // Printed destinations, the preview and the export dialog's own code have no fixed type, so
    // they all come here: kDestScreen (-2) and kDestExportDialog (-5) both give -1.
    default: return -1;
    }
}

// Besides the aliases, entries and statusFile, this leaves statusLetter and controlFile as they
// are, so a caller sets statusLetter itself. A field added to the struct needs its line here, or
// its value passes to the next report.
void RunValues::reset() {
    reportName.clear();
    masterTable.clear();
    outputFile.clear();
    resolvedReport.clear();
    fontFile.clear();
    libraryPath.clear();
    filter.clear();
    dataSource.clear();
    connectSuffix.clear();
    database.clear();
    where.clear();
    replace.clear();
    displayErrors = true;
    firstPage = lastPage = copies = controlRecordNumber = 0;
    recordNumberGiven = true;
    destination = kDestPrinter;
    statusWindow = false;
    paper = 0;
    append = false;
    testPattern = false;
    runKind = 0;
    canCancel = true;
    checkpoint = 'R';
    queryLetter = 'S';
    scopeLetter = 'S';
    pickLetter = 0;
    previewLetter = 0;
    readingControlTable = false;
    sortOrGroupGiven = false;
    memo.clear();
    exportDestination.clear();
    exportName.clear();
    windowTitle.clear();
    lowScope.clear();
    highScope.clear();
    masterIndexFile.clear();
    masterIndexTag.clear();
    databaseContainer.clear();
    printerName.clear();
    printerPort.clear();
    masterIndexOrder = -1;
    window = WindowValues{};
    for (auto& s : sortFields) s.clear();
    for (auto& g : groupFields) g.clear();
}

}  // namespace kz::viewer
