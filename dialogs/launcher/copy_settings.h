#pragma once
// Copy > Scope and Copy > Parameters apart from their widgets: spreading
// the current item's scope or parameters over the items of the set, with
// the counters and the closing messages.
#include <string>

#include "dialogs/launcher/launcher_context.h"
#include "launcher/report_set.h"

namespace kz::launcher {

// "Replace": every Xbase item's low (high) scope equal to the From text
// becomes the To text. Answers the message that tells the counts.
std::string replaceScopeValues(ReportSet& set, const std::string& lowFrom, const std::string& lowTo,
                               const std::string& highFrom, const std::string& highTo);

enum class ScopeCopyTarget { SameMasterIndex, OverrideUsage, AllXbase };
struct CopyOutcome {
    bool done = false;    // false: refused, nothing changed
    std::string message;  // the closing message, or the refusal
};
// "Copy": the current item's scope usage and values to the chosen Xbase
// items; the same master index is the item's own RI_MASTER, else the index
// stored in its report (asked through access); the current key is the
// current item's RI_MASTER, else savedMasterIndex.
CopyOutcome copyScope(ReportSet& set, ScopeCopyTarget target, const std::string& savedMasterIndex,
                      ItemReportAccess& access);

enum class ParameterCopyTarget { SameParameters, AllItems };
// "Copy" of Copy Parameters: answers the report text shown at the end.
std::string copyParameters(ReportSet& set, ParameterCopyTarget target);

}  // namespace kz::launcher
