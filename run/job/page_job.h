#pragma once
// A print or PDF job of an open report: the page context filled from the
// report's page settings and font faces, the report run through the page
// driver onto it, and the job ended so that the driver keeps or discards
// its output by how the run ended. Plain C++: the driver module does the
// drawing.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/drivers/driver_module.h"
#include "platform/drivers/embedded_items.h"
#include "platform/fonts/font_provider.h"
#include "run/pass/report_run.h"

namespace kz {
class CKzDoc;
class CKzComposite;
namespace imaging {
class ImageLibrary;
}
}  // namespace kz

namespace kz::run {

// How the preview ended.
enum class PreviewEnd {
    Closed,          // Close Preview Window
    PrintRequested,  // Print Report
    Restart,         // Restart Report
};

// What a job is asked to make.
struct PageJobRequest {
    std::string outputFile;  // the PDF written (the PDF pseudo-printer, print to file)
    int firstPage = 1;       // pages before it are run but not output
    int lastPage = 999999999;
    int copies = 1;                    // copies the run itself makes
    int paperCode = 0;                 // a Windows paper code; 0 the report's page size
    KzPaintDevice* printer = nullptr;  // a print job's printer (else the PDF file is written)
    bool preview = false;              // the pages are held for the preview, not written
    bool testPattern = false;          // one page of the layout with placeholders, no records read
    // Run kind 2: these lines of text (the report's specification listing)
    // are printed in place of the report; no record is read.
    const std::vector<std::string>* textLines = nullptr;
    int zoomLevel = 1;                           // the preview's zoom: 0 whole page, 1 page width, 2 twice
    RunChartsMaker* charts = nullptr;            // makes the report's charts (none without)
    imaging::ImageLibrary* images = nullptr;     // decodes the report's pictures (none: pictures pass their numbers)
    drivers::EmbeddedItems* embedded = nullptr;  // the embedded documents' items (none: not drawn)
    // The machine's fonts as the page driver measures them: the layout's
    // band lines are measured with them as the design view measures its
    // own, so that a picture or chart inside a line keeps the place the
    // view shows (none: a line is a sixth of an inch).
    const fonts::FontProvider* lineFonts = nullptr;
};

// How it ended.
struct PageJobResult {
    int runState = kFailed;    // kRunning when the report ran to its end
    int pages = 0;             // pages the run made
    bool written = false;      // the output file was written and kept
    bool writeFailed = false;  // the run ended well but its file could not be finished
    PreviewEnd preview = PreviewEnd::Closed;
    std::string error;  // why the job could not start
};

// The page size of a Windows paper code in hundredths of an inch (width,
// height, portrait); {0, 0} for a code the table does not know.
struct PaperSize {
    int width = 0, height = 0;
};
PaperSize paperSizeOf(int paperCode);

// The job's page context values, made from the report before the driver
// is called (kept in one place so that the preview and exports share them).
struct PageJobSetup {
    std::vector<KzFontFace> faces;
    int widthHundredths = 850, heightHundredths = 1100;
    bool landscape = false;
    int leftMarginHundredths = 0;
    int topMargin720 = 720, bottomMargin720 = 720;
    int charsPerInch = 10;
};
PageJobSetup pageJobSetup(const CKzDoc& doc, const PageJobRequest& request);

// What the job tells as it goes.
class PageJobEvents {
public:
    virtual ~PageJobEvents() = default;
    // A page was output (pages: output pages so far); false stops the job.
    virtual bool pageEnded(int /*pages*/) { return true; }
    // The report's number of the page just output (the run's page counter,
    // which starts again with every copy the run makes), for the "Printing"
    // dialog's current page.
    virtual void pageNumber(int /*page*/) {}
    // Records the run has processed so far: at each page end and once at
    // the end of the run.
    virtual void recordsProcessed(int /*records*/) {}
    // The records the sort of a sorted report read and selected, once its
    // records are ready (the run's final counts line).
    virtual void runCounts(std::int64_t /*read*/, std::int64_t /*selected*/) {}
    // A preview job's pages are held: the preview shows them through the
    // driver's paint call (the context's current page and paint device)
    // until the user closes it. Without a preview window: closed at once.
    virtual PreviewEnd showPreview(PageOutput& /*out*/, KzPageContext& /*ctx*/) { return PreviewEnd::Closed; }
    // A preview job held a new page while the run goes on: the preview may
    // show it and wait for the user. True: the run goes on; false: the user
    // ended the preview (end says how) and the run stops there.
    virtual bool previewPageHeld(PageOutput& /*out*/, KzPageContext& /*ctx*/, PreviewEnd& /*end*/) { return true; }
};
PageJobEvents& noPageJobEvents();

// RunPageJob: runs the open report of doc (its record model) through the
// page driver to the request's PDF. The host hears the run's messages and
// is asked for cancels.
PageJobResult RunPageJob(CKzDoc& doc, CKzComposite& model, const drivers::DriverModule& driver,
                         const PageJobRequest& request, RunHost& host = noRunHost(),
                         PageJobEvents& events = noPageJobEvents());

}  // namespace kz::run
