#pragma once
// Reading the control keys of one control source into the run values: the
// entries of a text control file (or of the conversation's key lines), or
// the fields of one control-table record. Every check reports through the
// run's message family, which ends the viewer unless the reports are picked
// one by one; then a text source reads on, a control record stops.
#include <string>
#include <string_view>
#include <vector>

#include "services/control_file.h"
#include "viewer/control_table.h"
#include "viewer/report_service.h"
#include "viewer/run_messages.h"
#include "viewer/run_values.h"
#include "viewer/viewer_frame.h"

namespace kz::viewer {

// What the readers work with.
struct KeyContext {
    RunValues& run;
    RunMessages& messages;
    ReportService& reports;
    ViewerFrame& frame;
    std::string currentFolder;  // where a bare RI_OUTFILE goes
    std::string libraryFolder;  // where a bare RI_REPORT or RI_LIBRARY is found (LibDir)
    bool sql = false;           // the SQL viewer's key set
};

// The value readers of a text source.
class TextKeys {
public:
    TextKeys(const std::vector<ControlEntry>& entries, RunMessages& messages) : entries_(entries), msg_(messages) {}
    const ControlEntry* find(std::string_view name) const;
    // The value cut to limit characters (a longer value gives message 1020
    // first); an absent key gives an empty text.
    std::string text(std::string_view name, std::size_t limit);
    // An absent key gives the default; a character other than a digit gives
    // message 1020 and 0; else the number of the first 9 digits.
    int number(std::string_view name, int fallback);
    // An absent or empty key gives the default; 1 when the first letter is T
    // or Y; a value other than F, N, T or Y gives message 1020 first.
    int flag(std::string_view name, int fallback);

private:
    const std::vector<ControlEntry>& entries_;
    RunMessages& msg_;
};

// What RI_DISPERR of a text source says, read before anything of the
// source is checked: on when its first letter is T or Y; absent or empty,
// the given default.
bool displayErrorsOf(const std::vector<ControlEntry>& entries, bool absent);
// A text control source (a file or the conversation's key lines) that holds
// a key only the other edition's viewer reads is refused with a message
// naming it: true then.
bool refuseOtherEditionKeys(KeyContext& k, const std::vector<ControlEntry>& entries);
// The entries of a text control source: 1 read, 0 failed.
int readTextControlFile(KeyContext& k, const std::vector<ControlEntry>& entries);
// The current record of a control table: 1 read, 0 (or the message's
// result) failed. The record's character fields become the run's entries.
int readControlRecord(KeyContext& k, const ControlRecord& record);
// The checks of RI_LIBRARY, RI_REPORT and RI_REPPICK, which also make the
// report's resolved path: 1 when they pass, else the message's result.
int checkLibraryAndReport(KeyContext& k);

// The largest file a name's extension says it is: a report file's or a
// report library's; no limit for any other name.
std::uint64_t fileLimitOfName(std::string_view name, bool sql);

}  // namespace kz::viewer
