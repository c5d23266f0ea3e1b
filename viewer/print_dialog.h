#pragma once
// The print dialog: the printer (with its status, type, place and
// comment), the page range, copies, collation and print to file, what is
// printed (the designers' "Print &what:" list) and a Preview button. Any
// change turns Cancel into "Clos&e", which keeps the changed settings
// without printing. The designers use the template "CommonPrintDlg", the
// viewers "RuntimePrintDlg" (no run-kind list, no Preview, and Cancel
// always cancels). The dialog is run by template name; the procedure here
// is plain C++ and works the controls by their ids.
#include <cstdint>
#include <string>
#include <vector>

#include "document/report_data.h"
#include "platform/dialogs/dialog_runner.h"
#include "platform/printers/printer_properties.h"
#include "services/work_blocks.h"
#include "viewer/printer_catalog.h"

namespace kz::viewer {

// Control ids of the templates.
enum PrintDialogItem : int {
    kPdPrinterGroup = 1075,
    kPdPrinterList = 1139,
    kPdProperties = 1025,
    kPdStatus = 1099,
    kPdType = 1098,
    kPdWhere = 1101,
    kPdComment = 1100,
    kPdPrintToFile = 1040,
    kPdRangeAll = 1056,
    kPdRangePages = 1058,
    kPdRangeSelection = 1057,
    kPdFromPage = 1152,
    kPdToPage = 1153,
    kPdCopies = 1154,
    kPdCollate = 1041,
    kPdRunKind = 1140,
    kPdFileName = 1155,
    kPdHelp = 1038,
    kPdPreview = 1026,
};

// Texts of the dialog (string-table ids).
enum PrintDialogStringId : unsigned {
    kStrPdReport = 131,
    kStrPdTestPattern = 117,
    kStrPdSpecification = 205,
    kStrPdCannotOpenFile = 620,
    kStrPdNoPrinterInfo = 628,
    kStrPdNoFileName = 781,
    kStrPdClose = 808,
    kStrPdCannotShow = 811,
    kStrPdPageTooLarge = 1141,
};

// The help topic of the dialog's Help button.
inline constexpr int kPrintDialogHelpContext = 1023;

// The largest page number the range takes; "All" ends at no page at all.
inline constexpr std::uint32_t kPdLargestPage = 65534;
inline constexpr std::uint32_t kPdNoLastPage = 999999999;

// What the dialog shows and changes: the report's printer and print
// settings. The paper, source and orientation ride along unchanged unless
// the printer's Properties change them.
struct PrintChoices {
    std::string device, driver, port;
    std::uint32_t firstPage = 1, lastPage = kPdNoLastPage;
    unsigned copies = 1;
    bool collate = false;
    bool toFile = false;
    std::string fileName;  // the print-to-file name, a full path
    int runKind = 0;       // 0 report, 1 test pattern, 2 report specification
    int paperCode = 0;
    int paperSource = 1;
    bool landscape = false;
};

enum class PrintDialogKind {
    Designer,  // "CommonPrintDlg"
    Viewer,    // "RuntimePrintDlg"
};

// The answers of the dialog.
inline constexpr int kPrintDialogCancelled = 0;  // also "Clos&e" and failure
inline constexpr int kPrintDialogPrint = 1;
inline constexpr int kPrintDialogPreview = 3;

// The report's print settings as the dialog shows them, and back: the
// printer, page range and print-to-file name of the content, the copies,
// collation, destination, orientation and paper size of the report's
// settings words. (The paper source has no place in the report: it lasts
// while the report is open.)
PrintChoices printChoicesOf(const doc::ReportContent& content, const ReportSettings& words);
void storePrintChoices(const PrintChoices& choices, doc::ReportContent& content, ReportSettings& words);

// One showing of the dialog.
struct PrintDialogState {
    PrintDialogKind kind = PrintDialogKind::Designer;
    PrintChoices choices;               // edited; taken over on OK, Preview and "Clos&e"
    std::vector<PrinterInfo> printers;  // the list offered
    bool initialised = false;
    bool previewPressed = false;
    bool changed = false;
    int result = -1;     // -1 until OK, then 1; Cancel 0
    bool taken = false;  // the settings were taken over
    printers::PrinterProperties* properties = &printers::noPrinterProperties();
};

// The dialog procedure of either template.
DialogProc printDialogProc(PrintDialogState& state);

// Shows the dialog over the report's choices: 0 cancelled (or closed with
// "Clos&e": the choices are then changed and *modified is set), 1 print,
// 3 preview. Without any printer to offer: message 628, 0. Properties
// edits the chosen printer's paper, orientation and source.
int showPrintDialog(PrintDialogKind kind, PrintChoices& choices, PrinterCatalog& catalog, bool* modified,
                    printers::PrinterProperties& properties = printers::noPrinterProperties());

}  // namespace kz::viewer
