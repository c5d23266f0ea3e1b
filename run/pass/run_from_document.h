#pragma once
// The run's plain data made from an open report: the band lines, group
// levels and placed objects the document read from the report file, and
// one run field per field entry of the record model (same index), so that
// ReportRun runs a report opened by the document.
#include <memory>
#include <string>

#include "run/layout/run_layout.h"
#include "run/pass/model_record_source.h"
#include "run/pass/report_run.h"
#include "run/pass/run_fields.h"

namespace kz {
class CKzDoc;
class CKzComposite;
}  // namespace kz

namespace kz::run {

class ReportFonts;

// buildRunLayout: fills layout and fields from the document's working
// tables (band lines, groups, text objects) and the record model's field
// entries (formats, totals and the stored layout of placed entries), and
// its lines and boxes. With a font table the objects get the report's fonts
// (face, size, style resolved). False with the reason when the report
// cannot be run (no band line in use). Geometry is computed here: it is
// never stored in report files.
bool buildRunLayout(const CKzDoc& doc, const CKzComposite& model, RunLayout& layout, RunFields& fields,
                    std::string* error = nullptr, const ReportFonts* fonts = nullptr);

// The run's settings from the report's: margins, report copies, the
// record-copies field, the starting and ending page, compression and the
// summary's page frame.
RunSettings runSettingsOf(const CKzDoc& doc, const CKzComposite& model);

// What readies the records of a run before its pass: the query compiled,
// the records selected and sorted, the totals pre-processed. The default
// does nothing: the model then reads the master table in its own order.
class RecordSetPreparer {
public:
    virtual ~RecordSetPreparer() = default;
    // An engine code; nonzero stops the run before its first page.
    virtual int prepareRecords(CKzDoc& /*doc*/, CKzComposite& /*model*/) { return kEngineOk; }
};
RecordSetPreparer& noRecordSetPreparer();

// A report opened by the document, ready to run over its record model.
struct DocumentRun {
    RunLayout layout;
    RunFields fields;
    RunSettings settings;
    std::unique_ptr<ModelRecordSource> source;
};

// prepareDocumentRun: the layout, fields and settings of the open report,
// and the record model readied as the run's record source. False with the
// reason when the report cannot run.
bool prepareDocumentRun(CKzDoc& doc, CKzComposite& model, DocumentRun& run, std::string* error = nullptr,
                        RecordSetPreparer& records = noRecordSetPreparer(), const ReportFonts* fonts = nullptr);

}  // namespace kz::run
