#pragma once
// A page-style export (text, rich text, HTML, viewer file): the report's run
// into the export driver in place of the page driver. The driver writes the
// file the host made beside the target; the file replaces the target only
// when the run ended well, so a failed or cancelled export leaves the old
// file whole. The result is the run's.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "export/export_output.h"
#include "platform/drivers/driver_module.h"
#include "platform/imaging/image_library.h"
#include "run/job/page_job.h"
#include "run/pass/report_run.h"
#include "run/pass/run_charts.h"

namespace kz {

struct PageExportSettings {
    int exportType = 0;
    std::filesystem::path target;
    std::string driverName;  // for the driver's start entry
    int charsPerInch = 10;
    int keptBlank = 183;    // the record model's kept blank in the line data
    int blankChar = 183;    // text: 183 (Windows set) or 250 (DOS set)
    int exportOptions = 1;  // text: the text flags (bit 0 Windows set, bit 1 one break per band)
    int pageLength = 7920;  // 1/720 inch
    int leftMargin = 0;     // hundredths of an inch (text: 0)
    // Rich text and HTML: the other margins, hundredths of an inch.
    int topMargin = 0, bottomMargin = 0, rightMargin = 0;
    // Rich text and HTML: the face and size of text without a font of its own.
    std::string defaultFace = "Arial";
    int defaultPointSize = 120;  // tenths of a point
    // HTML: the record columns across the page (records across or label
    // columns) and the width of one, in layout pixels.
    int recordColumns = 1;
    int columnWidth = 0;
    std::string title;
    bool landscape = false;
    // The report font table; a run's font numbers outside it draw in the
    // first face. Empty: "Arial" alone.
    std::vector<KzFontFace> faces;
    // HTML: the options' driver block.
    const KzHtmlOptions* htmlOptions = nullptr;
    // The report's charts, drawn into the export as on paper (none without
    // a maker or a document).
    run::RunChartsMaker* charts = nullptr;
    CKzDoc* document = nullptr;
    CKzComposite* model = nullptr;
    // Decodes the report's pictures (with a document): each picture object
    // passes its image's handle. None: pictures pass their numbers.
    imaging::ImageLibrary* images = nullptr;
    // Viewer file: the list of the pictures it refers to; empty none.
    std::string imageListFile;
    // Hears of every page the export makes, as a print job's host does
    // (the viewers count them into the run status).
    run::PageJobEvents* events = &run::noPageJobEvents();
    // A burst export: the group level whose breaks start a new part (-1
    // none), and the field that holds each record's address.
    int burstLevel = -1;
    int burstSendToField = -1;
};

// One part of a burst export: its file, written whole but not yet in the
// target's place, and the send-to addresses its records carried (each
// once, in the order met).
struct ExportPart {
    std::unique_ptr<ExportOutputFile> file;
    std::vector<std::string> addresses;
};

struct PageExportResult {
    bool done = false;     // the file was written (a burst: every part) and replaced the target
    int runState = 0;      // the run's state (-3 cancelled)
    unsigned message = 0;  // the id of the message shown, 0 none
    int imagesListed = 0;  // viewer file: the pictures in its image list
    // A burst export's parts, in order, when the run ended well: none is in
    // the target's place yet.
    std::vector<ExportPart> parts;
};

// Runs the report into the driver. Messages go to the run's host.
PageExportResult runPageExport(const drivers::DriverModule& driver, const PageExportSettings& settings,
                               run::RunLayout& layout, run::RunFields& fields, run::RecordSource& source,
                               run::RunSettings runSettings, run::RunHost& host);

}  // namespace kz
