#pragma once
// The option dialogs of the built-in export types (text, dBASE, worksheet,
// text data file, word merge, rich text, result set): each shows the type's
// output file and options, checks the name and stores what changed in the
// report's export settings. Plain dialog procedures over a DialogHost, run
// by template name.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/dialogs/dialog_runner.h"

namespace kz {
class CKzExport;
}

namespace kz::exportdlg {

// What an option dialog ends with; the export type dialog acts on it.
enum OptionResult : int {
    kOptionExport = 0,  // settings stored; export now
    kOptionClose = 1,   // settings stored; back to the type list
    kOptionCancel = 2,  // nothing stored
};

// The controls the option dialogs share, and each one's own.
enum OptionItem : int {
    kIdClose = 1,
    kIdCancel = 2,
    kIdHelp = 300,
    kIdFileName = 1000,
    kIdExport = 1001,
    kIdBrowse = 1022,
    kIdBandList = 210,
    // Text export.
    kIdDos = 203,
    kIdAnsi = 204,
    kIdEveryLine = 205,
    kIdOncePerBand = 206,
    kIdIgnoreMargins = 1023,
    // Text data file and word merge.
    kIdComma = 214,
    kIdTab = 215,
    kIdFixed = 216,
    kIdCharacter = 217,
    kIdFieldNames = 218,
    kIdDosCharset = 219,
    kIdSeparator = 220,
};

// The bands an export of one band can take, in the list's order: title,
// summary, record, then each group's header and footer.
inline constexpr std::array<std::uint8_t, 19> kExportBandCodes = {5,  110, 60, 20, 70, 21, 71, 22, 72, 23,
                                                                  73, 24,  74, 25, 75, 26, 76, 27, 77};

// The name a dialog stores for what the user typed: the file's full path
// when it can be made or replaced (an existing file that is not a regular
// file is refused, as is "CON"); nothing when it cannot.
bool exportNameUsable(const std::string& typed, std::string* fullPath);

// The colour (0x00BBGGRR) of a band's line in the band lists when the
// band-colour preference is on.
std::uint32_t exportBandColour(int band);

// The procedure of a type's option dialog, with the template it runs on.
struct OptionDialog {
    const char* templateName = nullptr;
    DialogProc proc;
};
// None for a type without an option dialog of this kind (HTML, viewer file,
// export entries).
// colouredBands: the band list's lines in their bands' colours.
std::optional<OptionDialog> optionDialogFor(CKzExport& x, int type, bool colouredBands = false);

// RunOptionDialog's part for the built-in types that have an option dialog:
// the dialog's result (OptionResult); kOptionCancel when it cannot be shown.
int runOptionDialog(CKzExport& x, int type, bool colouredBands = false);

}  // namespace kz::exportdlg
