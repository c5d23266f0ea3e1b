#pragma once
// The report-set file: a text file of key lines ("Key::   value") in the
// ANSI code page, written in version 2.0 and read in 2.0 and the older
// 1.1 and 1.2 forms. Values that the plain form cannot carry (a "::",
// blanks at either end, a ':' next to a separator, a line break) are
// escaped: such a file carries the line "Escapes::" with "%" and every
// value in it is percent-encoded; files without that line are read as
// they stand.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/report_set.h"
#include "launcher/set_file_lock.h"

namespace kz::launcher {

struct SetReadResult {
    enum class Outcome {
        Read,          // the items were read
        Unrecognized,  // the version line names no known version: nothing read
        Failed,        // a bad line: the set is left empty
    };
    Outcome outcome = Outcome::Failed;
    // The version text of the first line ("2.0", "1.2 SQL"...).
    std::string versionText;
    // "Xbase" or "SQL" for the old formats, empty for version 2.0.
    std::string oldReportType;
    // Where reading stopped, for the failure: line number and reason.
    std::string error;
    // Values cut to the length the window takes, one line each ("line 12:
    // Description cut to 40 characters").
    std::vector<std::string> notes;
    bool isOldFormat() const { return !oldReportType.empty(); }
};

// Reads a set file's text into set, which is emptied first (its FilePath is
// left alone). Text that is well-formed UTF-8 is read as UTF-8, any other
// as ANSI; the values are ANSI. On a failure the set is empty again. The values the window
// limits (description, parameter name and value) are cut to that limit and
// noted; an item without a destination, scope or filter usage line gets
// the letter of a new item ("P", "S", "S").
inline constexpr std::size_t kDescriptionMax = 40;
inline constexpr std::size_t kParameterNameMax = 20;
inline constexpr std::size_t kParameterValueMax = 100;
SetReadResult readSetText(std::string_view text, ReportSet& set);

// The text of the set in version 2.0.
std::string writeSetText(const ReportSet& set);

// Writes the set to path: to a temporary file beside it, flushed and
// renamed over the old file, so that a failure leaves the old file whole.
// A set that stores passwords is written readable by its owner alone.
// With a lock, the temporary file is locked before it is renamed and the
// lock then holds the new file: the set is locked all through the save.
// On failure error gets the reason alone ("No space left on device"),
// for the caller to say which set it was.
bool saveSetFile(const ReportSet& set, const std::filesystem::path& path, std::string* error = nullptr,
                 SetFileLock* lock = nullptr);

// The message shown when an old set file is opened.
std::string oldFormatMessage(const std::string& versionText);

// Splits a key line at the first marker: answers what precedes it and
// leaves the rest in line (the whole line and an empty rest when the
// marker does not occur). Neither part is trimmed.
std::string OpenSetGetFieldName(std::string& line, std::string_view marker);

}  // namespace kz::launcher
