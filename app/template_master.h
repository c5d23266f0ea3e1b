#pragma once
// The master table of a new report: the file dialog that asks for it, and
// a new report made from a template that names none, which takes the table
// the user picks (an alias no related table has; its fields listed, none
// placed on the layout).
#include "document/outcome.h"
#include "platform/dialogs/file_dialog.h"

class QWidget;

namespace kz {

class CKzDoc;

// The "Master  Table" open dialog's request: the table filter, .DBF, the
// data folder.
FileDialogRequest masterTableRequest(const CKzDoc& doc);

// After a new report was made from a template: a template without a
// master table asks for one. Declined when the user cancelled (no report
// is open then), Failed when the table could not be used (message shown,
// no report open).
Outcome chooseTemplateMasterTable(QWidget* owner, CKzDoc& doc);

}  // namespace kz
