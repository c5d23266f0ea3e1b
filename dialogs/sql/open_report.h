#pragma once
// File > Open of the SQL designer: the Open dialog with its data-source
// box (none while opened reports always use their own data source), then
// the report read against the data source chosen in place of its own.
#include <string>

#include "document/outcome.h"

class QWidget;

namespace kz {
class CKzDoc;
}

namespace kz::sqldlg {

// OpenReportFileDialog and the read: Declined when the user cancelled,
// Failed when the report or its data source could not be opened.
Outcome openSqlReport(QWidget* owner, CKzDoc& doc, const std::string& settingsFile);

}  // namespace kz::sqldlg
