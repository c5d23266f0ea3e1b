#pragma once
// The report wizard's input file, written by the designer before it starts
// the wizard: the run settings (edition, pitch, printable width, window,
// the designer's process, the order of the sample dates, the master
// table's record count where its file says it), the master table's field
// definitions and up to WizardRecordLimit sample records, each value as the
// designer shows it (a memo its text, a date in the report's date order), on
// one line and cut to 50 characters.
#include <cstdint>
#include <filesystem>
#include <string>

#include "document/outcome.h"
#include "services/date_text.h"

namespace kz {
class CKzComposite;
struct FieldEntry;
}  // namespace kz

namespace kz::doc {

struct WizardInputSettings {
    bool sql = false;
    int pitch = 12;                // characters per inch of the layout font
    double pageWidthInches = 7.5;  // the printable width
    char decimalSeparator = '.';   // the document's
    std::uint64_t window = 0;      // the designer's window, when it has a number
    int process = 0;               // the designer's process id: the wizard ends with it
    // The report's date order and separator: the sample dates are written
    // in it, so that the wizard shows and sorts them as the report prints.
    DateOrder dates;
    // The designer's window on the screen in pixels (written when it has a
    // size): the wizard centres its windows over it.
    int windowLeft = 0, windowTop = 0, windowWidth = 0, windowHeight = 0;
    int recordLimit = 20;  // below 1 counts as 20
};

// The TableDef value of a table field: "1,8,2" for a numeric field of
// width 10 with 2 decimals, "0,25" for a character field of width 25.
// Empty for an entry that is no table field.
std::string WizardFieldDefinition(const FieldEntry& entry);

// The order of the report's short date picture as the wizard reads it:
// month, day and year first ("MDY", "DMY", "YMD"), with its separator; an
// order the wizard does not know is taken month first.
DateOrder WizardDateOrder(std::string_view shortDatePicture);

// Writes the input file (through a temporary file beside it). Failed with
// the reason in *error (the designer's message) when the file cannot be
// written or the master table cannot be read.
Outcome WriteWizardInput(CKzComposite& model, const std::filesystem::path& path, const WizardInputSettings& settings,
                         std::string* error);

}  // namespace kz::doc
