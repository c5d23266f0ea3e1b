#pragma once
// The run's plain data made from an open report: the band lines, group
// levels and placed objects the document read from the report file, and
// one run field per field entry of the record model (same index), so that
// ReportRun runs a report opened by the document.
#include <memory>
#include <string>

#include "platform/drivers/embedded_items.h"
#include "platform/fonts/font_provider.h"
#include "run/layout/run_layout.h"
#include "run/pass/model_record_source.h"
#include "run/pass/report_run.h"
#include "run/pass/run_fields.h"

namespace kz {
class CKzDoc;
class CKzComposite;
struct FieldEntry;
}  // namespace kz

namespace kz::run {

class ReportFonts;

// The run field of a field entry: its format and, for a total, what it
// totals, how and when it resets. Its value buffers hold the value as the
// model reads it (a table field's whole width), not only what one row of
// the field shows, so that a word-wrapped field prints all of it.
RunField runFieldOf(const CKzComposite& model, const FieldEntry& e);

// buildRunLayout: fills layout and fields from the document's working
// tables (band lines, groups, text objects) and the record model's field
// entries (formats, totals and the stored layout of placed entries), and
// its lines and boxes. With a font table the objects get the report's fonts
// (face, size, style resolved). A table with no line in use lays out
// empty (the designer adds lines to it again); only a run refuses it.
// Always true. Geometry is computed here: it is never stored in report
// files.
// Embedded documents are drawn with the items `items` makes. With the
// machine's fonts (pageFonts) every band line is as tall as it prints,
// measured by the page driver's own measure in the report's faces
// (RecalcBandLines); without them a line is a sixth of an inch.
bool buildRunLayout(const CKzDoc& doc, const CKzComposite& model, RunLayout& layout, RunFields& fields,
                    std::string* error = nullptr, const ReportFonts* fonts = nullptr,
                    drivers::EmbeddedItems& items = drivers::noEmbeddedItems(),
                    const fonts::FontProvider* pageFonts = nullptr);

// The run's settings from the report's: margins, report copies, the
// record-copies field, the starting and ending page, compression, the
// summary's page frame, and the formats and logical texts values print by.
RunSettings runSettingsOf(const CKzDoc& doc, const CKzComposite& model);

// What readies the records of a run before its pass: the query compiled,
// the records selected and sorted, the totals pre-processed. The default
// does nothing: the model then reads the master table in its own order.
class RecordSetPreparer {
public:
    virtual ~RecordSetPreparer() = default;
    // Before the model is readied for the pass (its fields marked and the
    // evaluation order built). An engine code, nonzero (with the reason in
    // error) stops the run before its first page.
    virtual int prepareRecords(CKzDoc& /*doc*/, CKzComposite& /*model*/, std::string& /*error*/) { return kEngineOk; }
    // Once the model is readied: what the pass replays is opened.
    virtual int openRecords(CKzComposite& /*model*/, std::string& /*error*/) { return kEngineOk; }
    // The run ended: what the preparation made is dropped (no work file
    // stays behind).
    virtual void closeRecords(CKzComposite& /*model*/) {}
};
RecordSetPreparer& noRecordSetPreparer();

// A report opened by the document, ready to run over its record model.
struct DocumentRun {
    RunLayout layout;
    RunFields fields;
    RunSettings settings;
    // The report's own query and sort unless the caller gave its own
    // preparation (declared before the source, which ends with it).
    std::unique_ptr<RecordSetPreparer> records;
    std::unique_ptr<ModelRecordSource> source;
    // A calculation asks for the last page's number: printing a page range
    // needs a whole run first (ModelRecordSource::setLastPage).
    bool needsFullPrePass = false;
};

// markReportUsedFields: sets the used bit of exactly the fields the report
// uses, found afresh: what the layout, groups, sorts, band lines, pictures,
// charts, the query and the filter name, and what those read in turn. The
// bit a table's opening left on every field says nothing of the report.
void markReportUsedFields(const CKzDoc& doc, CKzComposite& model);

// prepareDocumentRun: the layout, fields and settings of the open report,
// and the record model readied as the run's record source, its records
// selected and sorted by the report's query and sort (or by `records` when
// given). False with the reason when the report cannot run. With the
// machine's fonts (pageFonts) the layout's lines are measured as the page
// driver measures them, so that what lies inside a line keeps its place.
bool prepareDocumentRun(CKzDoc& doc, CKzComposite& model, DocumentRun& run, std::string* error = nullptr,
                        RecordSetPreparer* records = nullptr, const ReportFonts* fonts = nullptr,
                        drivers::EmbeddedItems& items = drivers::noEmbeddedItems(),
                        const fonts::FontProvider* pageFonts = nullptr);

}  // namespace kz::run
