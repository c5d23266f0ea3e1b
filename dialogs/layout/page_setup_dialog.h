#pragma once
// File > Page Setup: the report's paper from its printer's paper list, the
// orientation and the margins. A refused OK keeps the dialog open with the
// message and the focus on the margin at fault, and changes nothing.
class QWidget;

namespace kz {
class CKzDoc;
}

namespace kz::layout {

class PaperList;

// Runs the dialog over the report with the printer's papers; true when OK
// changed the report (the page layout is then worked out again).
bool runPageSetup(QWidget* owner, CKzDoc& doc, const PaperList& papers);

}  // namespace kz::layout
