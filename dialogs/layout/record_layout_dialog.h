#pragma once
// Format > Record Layout ("DRecOpts"): columns across or down with their
// width and height typed or taken from a label stock, copies by number or
// by a numeric field, the record band's formatting switches and the
// records printed. A refused OK keeps the dialog open with the message
// and the focus on the control at fault, and changes nothing.
#include <functional>
#include <string>

class QWidget;

namespace kz {
class CKzDoc;
}

namespace kz::layout {

// Runs the dialog over the report; true when OK changed it. status shows
// a chosen stock's description (empty: clear it).
bool runRecordLayout(QWidget* owner, CKzDoc& doc, const std::function<void(const std::string&)>& status = {});

}  // namespace kz::layout
