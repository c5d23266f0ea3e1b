#pragma once
// The "Printing" dialog of a print job or an export run: the report, where
// it goes, the records processed and the current page, the copy under way,
// and a Cancel that stops the run at its next test. Under the viewer's
// RI_NOESC the dialog has no Cancel and no Close; RI_WTITLE gives its
// caption. The texts are made here; the dialog itself is the user
// interface's (app/printing_dialog.h), behind the PrintingProgress seam.
#include <string>

namespace kz::viewer {

// String-table ids of the dialog's texts (resources/strings/run.txt).
enum PrintingStringId : unsigned {
    kStrNowPrintingCopy = 25,  // "Now Printing Copy %d of"
    kStrPrinterOnPort = 26,    // "%s on %s"
    kStrFile = 63,
    kStrTestPattern = 117,
    kStrReportSpecification = 205,
    kStrRecordsRead = 217,
    kStrNowExporting = 311,
    kStrExportCaption = 315,
    kStrRecordsExported = 1126,
};

// What the dialog reports on.
struct PrintingRequest {
    int runKind = 0;          // 0 report, 1 test pattern, 2 specification listing
    std::string reportName;   // empty: "Untitled"
    std::string printerName;  // the printer's device name
    std::string portName;
    bool toFile = false;     // the report prints to a file
    bool exportRun = false;  // an export: exportType and exportPath say where
    int exportType = 0;
    std::string exportPath;
    bool canCancel = true;    // RI_NOESC: false
    std::string windowTitle;  // RI_WTITLE: the caption when set
};

// The dialog's texts, by control.
struct PrintingTexts {
    std::string caption;           // "Printing", "Export" or the run's window title
    std::string heading;           // 206
    std::string report;            // 200
    std::string destination;       // 201
    std::string destinationShort;  // 201 when the whole destination does not fit
    std::string recordsLabel;      // 204
    std::string pageLabel;         // 205
    bool canCancel = true;
};

PrintingTexts printingTexts(const PrintingRequest& request);

// The dialog. Count updates are queued to it, not waited on; cancelled()
// lets it handle them and answers whether the user pressed Cancel.
class PrintingProgress {
public:
    virtual ~PrintingProgress() = default;
    // Shows the dialog; false when it cannot be made.
    virtual bool open(const PrintingTexts& /*texts*/) { return true; }
    virtual void pageNumber(unsigned long /*page*/) {}
    virtual void recordsProcessed(unsigned long /*records*/) {}
    // The copy under way (from 1), shown when the run makes two or more.
    virtual void copyNumber(int /*copy*/) {}
    virtual bool cancelled() { return false; }
    virtual void close() {}
};

// The progress that shows nothing and is never cancelled.
PrintingProgress& noPrintingProgress();

}  // namespace kz::viewer
