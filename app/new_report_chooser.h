#pragma once
// The new-report chooser: how a new report is made (report wizard,
// instant report, blank report, template) or, when offered, an existing
// report opened instead; and File > New's steps after the choice.
#include <string>

#include "document/outcome.h"

namespace kz {

class CKzApp;
class CKzDoc;

// The chooser's answers.
enum class NewReportChoice { Cancelled = 0, Wizard = 1, Instant = 2, Blank = 3, Template = 4, OpenExisting = 5 };

struct ChooserOptions {
    bool openOffered = false;         // "DNewOpen" with its open button, else "DFileNew"
    bool wizardAvailable = false;     // the report wizard program is there
    std::string wizardMissing;        // without it: where it was looked for
    bool templatesAvailable = false;  // template libraries can be read
};

// Runs "DNewOpen" or "DFileNew": Cancelled also when it cannot be shown.
NewReportChoice RunNewReportChooser(const ChooserOptions& options, const std::string& windowTitle);

// File > New: the chooser, then an instant or blank report on the master
// table the user picks, or the open dialog. Declined when the user
// cancelled. userSql (the SQL designer's File > New User-SQL): an instant
// or blank report reads through a statement the user writes.
Outcome NewReportFromChooser(CKzApp& app, bool openOffered, bool userSql = false);

}  // namespace kz
