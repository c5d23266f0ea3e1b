#pragma once
// The export type dialog ("DEXPDLG"), the first step of File > Export: the
// user picks the export type, decides whether the export is mailed, sets
// the mail options and opens the type's option dialog. It answers whether
// the export is to run now with the report's current type.
#include <string>
#include <vector>

#include "platform/dialogs/dialog_runner.h"

namespace kz {
class CKzExport;
}

namespace kz::exportdlg {

enum ExportTypeItem : int {
    kIdEdit = 1,
    kIdCloseList = 2,
    kIdTypeList = 1003,
    kIdSendViaMail = 1006,
    kIdMailOptions = 1028,
};

// What the type dialog needs beyond the report's settings: whether mail
// can be sent at all (without it the mail controls stay hidden) and the
// dialogs of the types that are not plain option dialogs. The defaults
// offer no mail and keep the settings of those types as they are.
class ExportDialogServices {
public:
    virtual ~ExportDialogServices() = default;
    virtual bool mailAvailable() const { return false; }
    // The mail options (burstAllowed: the type can be mailed in parts).
    virtual void runMailOptions(CKzExport& /*x*/, bool /*burstAllowed*/) {}
    // The HTML and viewer-file sheets: an OptionResult.
    virtual int runHtmlSheet(CKzExport& /*x*/) { return 2; }
    virtual int runViewerSheet(CKzExport& /*x*/) { return 2; }
    // The export entries (outside export libraries): their lines ("name",
    // a tab, the library text), the export type a line chooses (100 + the
    // entry's index, 0 none), and the library's own dialog for an entry:
    // true when the library ran an export.
    virtual std::vector<std::string> exportEntryLines() { return {}; }
    virtual int exportEntryType(const std::string& /*line*/) { return 0; }
    virtual bool runExportEntry(int /*index*/) { return false; }
    // [Preferences] BandClr: the option dialogs' band lines in their colours.
    virtual bool colouredBands() const { return false; }
    // The viewers' list has no Help button.
    virtual bool viewer() const { return false; }
};
ExportDialogServices& noExportDialogServices();

// The lines of the type list: the name of every offered built-in type, in
// table order.
std::vector<std::string> exportTypeLines(const CKzExport& x);
// The type a line chooses: the first offered type of that name; -1 none.
int exportTypeOfLine(const CKzExport& x, const std::string& line);

// RunOptionDialog: makes the line's type the current one (it stays so
// whatever the dialog answers) and runs its dialog: an OptionResult. An
// export entry's library that ran an export answers kOptionClose, else
// kOptionCancel.
int runTypeOptions(CKzExport& x, const std::string& line, ExportDialogServices& services);

// The procedure of "DEXPDLG" (for tests that drive it).
DialogProc exportTypeProcedure(CKzExport& x, ExportDialogServices& services);

// Runs "DEXPDLG": true when the export is to run now.
bool runExportTypeDialog(CKzExport& x, ExportDialogServices& services = noExportDialogServices());

}  // namespace kz::exportdlg
