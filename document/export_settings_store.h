#pragma once
// The seam through which the document hands its report's export settings
// to the export settings object (export/, a floor above): reset for a new
// report, taken from a read report, put back before a save. Without one the
// document keeps the stored export records as they were read.
#include "document/outcome.h"
#include "document/report_data.h"
#include "services/work_blocks.h"

namespace kz {

class ExportSettingsStore {
public:
    virtual ~ExportSettingsStore() = default;
    // A new report, or one about to be read: the new-report defaults and no
    // export file names.
    virtual void resetToDefaults() {}
    // Failed: a stored export record is damaged (the read fails).
    virtual Outcome readFromContent(const doc::ReportContent& /*content*/, ReportPaths& /*paths*/) {
        return Outcome::Done;
    }
    virtual void storeToContent(const ReportPaths& /*paths*/, doc::ReportContent& /*content*/) {}
};

// The do-nothing store.
ExportSettingsStore& noExportSettingsStore();

}  // namespace kz
