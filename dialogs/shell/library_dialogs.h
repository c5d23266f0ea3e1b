#pragma once
// The report-library dialogs: "DRepRead" lists a library's reports to open
// one, delete one, copy one into another library ("DREPCOPYNAME" names the
// copy) or switch to another library or report file; "DRepSave" names the
// entry a report is saved under in a library. Run through the template
// dialogs from plain C++; installed as the document's library chooser.
#include "document/library_chooser.h"

namespace kz::shell {

class LibraryOpenDialog : public doc::LibraryChooser {
public:
    doc::LibraryChoice choose(CKzDoc& doc, const std::string& library) override;
    bool askSaveName(CKzDoc& doc, std::string& library, std::string& name) override;
    // The status bar's prompt line: the selected entry's comment, else
    // "Library: <file>" (nothing shown by default).
    virtual void showStatus(const std::string& /*text*/) {}
};

}  // namespace kz::shell
