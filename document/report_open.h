#pragma once
// Opening a chosen path as File > Open does once its dialog has answered
// (and the changed report was asked about): a report file opens at once; a
// report library lists its reports in the library dialog (or opens its only
// report). File > Open, the recent files and the template form share it.
#include <string>

#include "document/outcome.h"

namespace kz {
class CKzDoc;
}

namespace kz::doc {

// OpenReportPath: the report file, or the report chosen from the library.
// Declined when the library dialog was cancelled; Failed after a message.
Outcome OpenReportPath(CKzDoc& doc, const std::string& path);

}  // namespace kz::doc
