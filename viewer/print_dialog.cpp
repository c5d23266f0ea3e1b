/*
 * Runs the print dialog on a private copy of the caller's choices and hands that copy back only
 * when its entries passed the checks. showPrintDialog builds a PrintDialogState and gives
 * runDialog the procedure made by printDialogProc, which fills the controls on Init and answers
 * later events by control id. OK, Preview and Cancel after a change in the designers go through
 * takeOver, which reads the controls and sets the taken flag. showPrintDialog then works out its
 * answer and the modified mark from the state's flags. printChoicesOf and storePrintChoices
 * convert between a report and the choices, before and after a showing.
 */
#include "viewer/print_dialog.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "platform/codepage/codepage.h"
#include "platform/dialogs/help_topics.h"
#include "platform/dialogs/message_helpers.h"
#include "platform/printers/paper_sizes.h"
#include "platform/strings/message_text.h"
#include "services/file_locations.h"
#include "services/work_blocks.h"

namespace kz::viewer {

namespace {

constexpr std::size_t kFileNameLimit = 259;
// Nine digits give at most 999999999, so a page number cut to this length always fits 32 bits.
constexpr std::size_t kPageTextLimit = 9;
// The page numbers the range edits show at most.
constexpr std::uint32_t kShownPageLimit = 65535;

const char* const kTemplateDesigner = "CommonPrintDlg";
const char* const kTemplateViewer = "RuntimePrintDlg";

// An unsigned number of an edit (leading blanks skipped, digits up to the
// first other character); nothing when the text has no digit.
std::optional<std::uint64_t> unsignedOf(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    std::uint64_t value = 0;
    // The unsigned from_chars takes no sign, so "12abc" gives 12 while "-5" gives nothing. A
    // number too large for 64 bits is reported as an error and gives nothing too.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) return std::nullopt;
    return value;
}

int printerIndex(const std::vector<PrinterInfo>& printers, const std::string& device) {
    for (std::size_t i = 0; i < printers.size(); ++i)
        if (codepage::equalNoCase(printers[i].name, device)) return static_cast<int>(i);
    // An unknown device selects the first printer; -1 means an empty list.
    return printers.empty() ? -1 : 0;
}

void showPrinterInfo(DialogHost& h, const PrintDialogState& s) {
    const int i = h.currentIndex(kPdPrinterList);
    const PrinterInfo none;
    // List positions serve directly as indexes into s.printers, here and in takeOver, so the list
    // has to keep the vector's order. Without a valid selection the blank entry clears the four
    // texts.
    const PrinterInfo& p = i >= 0 && static_cast<std::size_t>(i) < s.printers.size() ? s.printers[i] : none;
    h.setItemText(kPdStatus, p.status);
    h.setItemText(kPdType, p.type);
    h.setItemText(kPdWhere, p.location.empty() ? p.port : p.location);
    h.setItemText(kPdComment, p.comment);
}

void initDialog(DialogHost& h, PrintDialogState& s) {
    const PrintChoices& c = s.choices;
    for (const PrinterInfo& p : s.printers) h.addListItem(kPdPrinterList, p.name);
    h.setCurrentIndex(kPdPrinterList, printerIndex(s.printers, c.device));
    showPrinterInfo(h, s);

    // Any last page from 65535 up counts as no end: 1 to 999999999 shows as "All", while 3 to
    // 999999999 or 1 to 20 shows as a page range.
    const bool pages = c.firstPage > 1 || c.lastPage < kShownPageLimit;
    h.setChecked(kPdRangeAll, !pages);
    h.setChecked(kPdRangePages, pages);
    h.enableItem(kPdRangeSelection, false);
    h.setItemText(kPdFromPage, std::to_string(std::min(c.firstPage, kShownPageLimit)));
    h.setItemText(kPdToPage, std::to_string(std::min(c.lastPage, kShownPageLimit)));
    h.setItemLimit(kPdFromPage, static_cast<int>(kPageTextLimit));
    h.setItemLimit(kPdToPage, static_cast<int>(kPageTextLimit));
    h.setItemText(kPdCopies, std::to_string(c.copies));
    h.setChecked(kPdCollate, c.collate);
    h.setChecked(kPdPrintToFile, c.toFile);
    h.setItemLimit(kPdFileName, static_cast<int>(kFileNameLimit));
    h.enableItem(kPdFileName, c.toFile);
    if (c.toFile) h.setItemText(kPdFileName, c.fileName);

    if (s.kind == PrintDialogKind::Designer) {
        // The order of these entries defines runKind: takeOver stores the chosen index as 0, 1 or
        // 2.
        for (unsigned id : {kStrPdReport, kStrPdTestPattern, kStrPdSpecification})
            h.addListItem(kPdRunKind, messageText(id));
        h.setCurrentIndex(kPdRunKind, std::clamp(c.runKind, 0, 2));
    } else {
        h.setFocusItem(kPdPrinterList);
    }
    // Set last, so that list and edit events raised while the controls are being filled do not
    // count as the user's changes.
    s.initialised = true;
}

// OK, the Preview button and "Clos&e": checks the entries and takes the
// settings over; false (after a message, the focus on the entry) keeps the
// dialog open.
bool takeOver(DialogHost& h, PrintDialogState& s) {
    // All edits go into a local copy; a failed check returns early and leaves s.choices as it was.
    PrintChoices c = s.choices;
    if (s.kind == PrintDialogKind::Designer) c.runKind = std::max(0, h.currentIndex(kPdRunKind));

    c.toFile = h.isChecked(kPdPrintToFile);
    // A printer that only writes files (the PDF printer) prints to the
    // report's file; without one it asks for it in the box, enabled.
    const int chosen = h.currentIndex(kPdPrinterList);
    const bool filesOnly = chosen >= 0 && static_cast<std::size_t>(chosen) < s.printers.size() &&
                           s.printers[static_cast<std::size_t>(chosen)].port == kPdfPrinterPort;
    // The button handlers set previewPressed, and Cancel sets result, before calling here, so this
    // test depends on that order.
    const bool printing = !s.previewPressed && s.result != kPrintDialogCancelled;  // not Preview, not "Clos&e"
    // A name already in the choices is enough to go on with the box unchecked. Without one the box
    // is checked for the user, and the next OK reads the name from the edit.
    if (filesOnly && !c.toFile && printing && c.fileName.empty()) {
        h.setChecked(kPdPrintToFile, true);
        h.enableItem(kPdFileName, true);
        errorMessageId(kStrPdNoFileName);
        h.setFocusItem(kPdFileName);
        return false;
    }
    if (c.toFile) {
        std::string name = h.itemText(kPdFileName);
        if (name.size() > kFileNameLimit) name.resize(kFileNameLimit);
        FileStatus status;
        if (name.empty() || !checkFileCreatable(name, &status)) {
            if (name.empty())
                errorMessageId(kStrPdNoFileName);
            else
                errorMessage(messageText(kStrPdCannotOpenFile, {std::string_view(name)}));
            h.setFocusItem(kPdFileName);
            return false;
        }
        // The path is made absolute so that it no longer depends on the current folder:
        // "out/../a.pdf" typed in /home/u becomes /home/u/a.pdf. If that fails, the name stays as
        // typed.
        std::error_code ec;
        const std::filesystem::path full = std::filesystem::absolute(name, ec);
        c.fileName = ec ? name : full.lexically_normal().string();
    }

    const bool pages = h.isChecked(kPdRangePages);
    if (pages) {
        // Each target points into the local copy. An empty edit keeps the earlier page, "0" or
        // text without digits becomes 1, 65534 is the largest number accepted, and 70000 gives the
        // message with the focus on its edit.
        for (const auto& [id, target] : {std::pair{kPdFromPage, &c.firstPage}, std::pair{kPdToPage, &c.lastPage}}) {
            std::string text = h.itemText(id);
            if (text.empty()) continue;
            if (text.size() > kPageTextLimit) text.resize(kPageTextLimit);
            const std::uint64_t n = unsignedOf(text).value_or(0);
            if (n > kPdLargestPage) {
                errorMessageId(kStrPdPageTooLarge);
                h.setFocusItem(id);
                return false;
            }
            *target = static_cast<std::uint32_t>(std::max<std::uint64_t>(n, 1));
        }
    } else {
        // "All" has no last page (a stored 65535 would cut longer reports).
        c.firstPage = 1;
        c.lastPage = kPdNoLastPage;
    }
    // 70000 copies become 65535; a blank edit gives 0, which storePrintChoices raises to 1.
    c.copies = static_cast<unsigned>(std::min<std::uint64_t>(unsignedOf(h.itemText(kPdCopies)).value_or(0), 65535));
    c.collate = h.isChecked(kPdCollate);

    const int i = h.currentIndex(kPdPrinterList);
    if (i >= 0 && static_cast<std::size_t>(i) < s.printers.size()) {
        c.device = s.printers[i].name;
        c.port = s.printers[i].port;
    }
    s.choices = c;
    // Reached only when every check has passed; without this flag showPrintDialog discards the
    // edits.
    s.taken = true;
    // Cancel has already put its own answer in result and keeps it. Preview becomes "print" here
    // as well, which is why showPrintDialog looks at previewPressed first.
    if (s.result == -1) s.result = kPrintDialogPrint;
    return true;
}

// Besides renaming the button, this sets the flag that sends Cancel through takeOver; nothing
// clears it while the dialog is open.
void markChanged(DialogHost& h, PrintDialogState& s) {
    if (s.kind != PrintDialogKind::Designer) return;  // the viewers' Cancel always cancels
    h.setItemText(kIdDlgCancel, messageText(kStrPdClose));
    s.changed = true;
}

}  // namespace

// The run kind and paper source keep their defaults, as they are not read from the report. A first
// page of 0 becomes 1, and copies are held within 1 to 65535.
PrintChoices printChoicesOf(const doc::ReportContent& content, const ReportSettings& words) {
    PrintChoices c;
    if (content.printer) {
        c.device = content.printer->device;
        c.driver = content.printer->driver;
        c.port = content.printer->port;
    }
    c.firstPage = std::max<std::uint32_t>(1, content.page.firstPage);
    c.lastPage = content.page.lastPage;
    c.copies = static_cast<unsigned>(std::clamp(words[kRsReportCopies], 1, 65535));
    c.collate = words[kRsCollateCopies] != 0;
    c.toFile = words[kRsOutputKind] == 2;
    c.fileName = content.page.outputFile;
    c.landscape = words[kRsLandscape] != 0;
    c.paperCode = printers::paperCodeOfSize(words[kRsPageWidth], words[kRsPageLength]);
    return c;
}

void storePrintChoices(const PrintChoices& c, doc::ReportContent& content, ReportSettings& words) {
    // Starting from the report's own printer keeps whatever else it holds, and an empty driver in
    // the choices leaves the old one in place.
    doc::Printer printer = content.printer.value_or(doc::Printer{});
    printer.device = c.device;
    printer.port = c.port;
    if (!c.driver.empty()) printer.driver = c.driver;
    content.printer = printer;
    content.page.firstPage = c.firstPage;
    content.page.lastPage = c.lastPage;
    words[kRsReportCopies] = static_cast<std::int32_t>(std::max(1u, c.copies));
    words[kRsCollateCopies] = c.collate ? 1 : 0;
    words[kRsOutputKind] = c.toFile ? 2 : 0;
    // The stored name survives printing to a printer, so it can be offered again later.
    if (c.toFile) content.page.outputFile = c.fileName;
    words[kRsLandscape] = c.landscape ? 1 : 0;
    // The paper is kept portrait in tenths of a millimetre; a paper of no
    // known code leaves the report's own size.
    if (const auto paper = printers::paperOfCode(c.paperCode)) {
        // Orientation lives only in the landscape word, so the shorter side is always the width: a
        // paper of 2970 by 2100 is stored as 2100 by 2970.
        words[kRsPageWidth] = std::min(paper->widthTenthsMm, paper->lengthTenthsMm);
        words[kRsPageLength] = std::max(paper->widthTenthsMm, paper->lengthTenthsMm);
    }
}

DialogProc printDialogProc(PrintDialogState& state) {
    // The state is captured by reference and must outlive the returned procedure; showPrintDialog
    // keeps it on its stack while the dialog runs.
    return [&state](DialogHost& h, DialogEvent e, int id, std::intptr_t) {
        PrintDialogState& s = state;
        if (e == DialogEvent::Init) {
            initDialog(h, s);
            return true;
        }
        switch (id) {
        case kPdRangeAll:
        case kPdRangePages:
        case kPdCollate: markChanged(h, s); return true;
        case kPdPrinterList:
            showPrinterInfo(h, s);
            if (s.initialised) markChanged(h, s);
            return true;
        case kPdFromPage:
        case kPdToPage:
        case kPdCopies:
            if (s.initialised) markChanged(h, s);
            return true;
        case kPdPrintToFile: {
            markChanged(h, s);
            const bool on = h.isChecked(kPdPrintToFile);
            h.enableItem(kPdFileName, on);
            if (on) {
                // Unchecking clears only the edit, so checking again brings back the name held in
                // the choices, not one typed since.
                h.setItemText(kPdFileName, s.choices.fileName);
                h.setFocusItem(kPdFileName);
            } else {
                h.setItemText(kPdFileName, "");
            }
            return true;
        }
        case kPdPreview:
            if (s.kind != PrintDialogKind::Designer) return true;
            s.previewPressed = true;
            if (takeOver(h, s)) h.endDialog(kIdDlgOk);
            return true;
        case kIdDlgOk:
            // A Preview whose checks failed leaves the flag set with the dialog still open;
            // without this reset a following OK would be answered as a preview.
            s.previewPressed = false;
            if (takeOver(h, s)) h.endDialog(kIdDlgOk);
            return true;
        case kIdDlgCancel:
            s.previewPressed = false;
            // Set before takeOver, which then neither demands a file name for a files-only printer
            // nor turns the answer into "print".
            s.result = kPrintDialogCancelled;
            // Nothing was changed, so the event is left unhandled and nothing is taken over.
            if (!s.changed) return false;
            // "Clos&e": the settings are kept, nothing is printed.
            if (takeOver(h, s)) h.endDialog(kIdDlgCancel);
            return true;
        case kPdProperties: {
            // The chosen printer's properties: paper, orientation, source.
            const int i = h.currentIndex(kPdPrinterList);
            if (i < 0 || static_cast<std::size_t>(i) >= s.printers.size()) return true;
            printers::PageChoice page{s.choices.paperCode, s.choices.landscape, s.choices.paperSource};
            // The page settings have no controls here, so they go straight into s.choices, from
            // which takeOver starts. A plain Cancel still drops them, as the state is a copy.
            if (s.properties->edit(s.printers[static_cast<std::size_t>(i)].name, page)) {
                s.choices.paperCode = page.paperCode;
                s.choices.landscape = page.landscape;
                s.choices.paperSource = page.paperSource;
                markChanged(h, s);
            }
            return true;
        }
        case kPdHelp: helpTopics().showTopic(kPrintDialogHelpContext); return true;
        default: return false;
        }
    };
}

int showPrintDialog(PrintDialogKind kind, PrintChoices& choices, PrinterCatalog& catalog, bool* modified,
                    printers::PrinterProperties& properties) {
    PrintDialogState state;
    state.kind = kind;
    state.properties = &properties;
    state.choices = choices;
    state.printers = catalog.printers();
    if (state.printers.empty()) {
        errorMessageId(kStrPdNoPrinterInfo);
        return kPrintDialogCancelled;
    }
    const int shown =
        runDialog(kind == PrintDialogKind::Designer ? kTemplateDesigner : kTemplateViewer, printDialogProc(state));
    if (shown < 0) {
        errorMessageId(kStrPdCannotShow);
        return kPrintDialogCancelled;
    }
    if (!state.taken) return kPrintDialogCancelled;
    // Must be compared before the next line overwrites the caller's device.
    const bool printerChanged = !codepage::equalNoCase(state.choices.device, choices.device);
    choices = state.choices;
    // Printing or previewing takes the settings over without a change to
    // save, unless another printer was chosen (the report is measured for
    // it anew); "Clos&e" after a change keeps them as a change.
    const bool closed = state.result == kPrintDialogCancelled && !state.previewPressed;
    // The flag is only ever set, never cleared, so a caller's earlier mark stays; a null pointer
    // is allowed.
    if (modified && (printerChanged || (closed && state.changed))) *modified = true;
    if (state.previewPressed) return kPrintDialogPreview;
    return state.result == kPrintDialogPrint ? kPrintDialogPrint : kPrintDialogCancelled;
}

}  // namespace kz::viewer
