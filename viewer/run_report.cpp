// The run of one report: opening it, the prompts before the run, the sort,
// group, window and printer keys, the test pattern and the output by
// destination.
#include <sys/stat.h>

#include "platform/codepage/codepage.h"
#include "platform/codepage/outside_text.h"
#include "platform/files/file_ops.h"
#include "platform/files/path_names.h"
#include "platform/profile/profile.h"
#include "viewer/control_keys.h"
#include "viewer/run_prompts.h"
#include "viewer/viewer_runtime.h"
#include "viewer/viewer_strings.h"

namespace kz::viewer {

namespace {

constexpr unsigned kStrNoMasterTable = 677;  // "No master table specified"

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && codepage::equalNoCase(text.substr(0, prefix.size()), prefix);
}

// A run key's field: an optional alias and "->", then the field's name.
struct KeyFieldName {
    std::string alias, name;
};
// "CUST->NAME" gives the alias CUST and the name NAME; without an arrow the whole text is the name
// and the alias stays empty. Spaces around both parts are trimmed, so "CUST -> NAME" gives the
// same.
KeyFieldName splitKeyField(std::string_view text) {
    KeyFieldName k;
    const std::size_t arrow = text.find("->");
    if (arrow == std::string_view::npos) {
        k.name = std::string(text);
    } else {
        k.alias = std::string(text.substr(0, arrow));
        k.name = std::string(text.substr(arrow + 2));
    }
    auto trim = [](std::string& s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    };
    trim(k.alias);
    trim(k.name);
    return k;
}

// The field a run key names: -1 when unknown, -2 when ambiguous.
int findRunKeyField(const std::vector<RunKeyField>& fields, const KeyFieldName& key) {
    // With an alias the first field that matches both parts wins. Without one, the same name under
    // two different aliases is ambiguous: with ORDERS->DATE at 2 and CUST->DATE at 5, "DATE" gives
    // -2 and "CUST->DATE" gives 5. Repeats under one alias keep the first index.
    int found = -1;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const RunKeyField& f = fields[i];
        if (f.deleted || !codepage::equalNoCase(f.name, key.name)) continue;
        if (!key.alias.empty()) {
            if (codepage::equalNoCase(f.alias, key.alias)) return static_cast<int>(i);
            continue;
        }
        if (found >= 0 && !codepage::equalNoCase(fields[static_cast<std::size_t>(found)].alias, f.alias)) return -2;
        if (found < 0) found = static_cast<int>(i);
    }
    return found;
}

}  // namespace

std::string CKzRuntime::caption() const { return promptCaption(run_, run_.reportName); }

OutputRequest CKzRuntime::outputRequest() const {
    // A fresh copy for each output step: runOutput changes the file, destination and pages in its
    // request without touching the run values, which a restart reads again.
    OutputRequest r;
    r.destination = run_.destination;
    r.outputFile = run_.outputFile;
    r.copies = run_.copies;
    r.firstPage = run_.firstPage;
    r.lastPage = run_.lastPage;
    r.canCancel = run_.canCancel;
    r.statusWindow = run_.statusWindow;
    r.windowTitle = run_.windowTitle;
    r.window = run_.window;
    r.specification = run_.runKind == 2;
    return r;
}

int CKzRuntime::CancelRun() {
    // Set before the message, because show() takes the exit status from this letter. When the
    // message comes back, the 0 below tells the caller to stop.
    run_.statusLetter = 'C';
    messages_.errorId(kStrReportCanceled);
    return 0;
}

int CKzRuntime::openReport(bool* nothingPicked) {
    *nothingPicked = false;
    // Answers 1 when the report is open, and also when the user picked nothing, which only
    // *nothingPicked tells apart. 0 means the opening failed.
    OpenResult opened = OpenResult::Failed;
    if (run_.pickLetter == '?' || run_.pickLetter == 'R') {
        run_.reportName.clear();
        std::optional<std::string> picked;
        const bool library = !run_.resolvedReport.empty() && reports_.isReportLibrary(run_.resolvedReport);
        if (library)
            picked = frame_.pickLibraryReport(run_.resolvedReport, reports_.libraryReportNames(run_.resolvedReport));
        else
            picked = frame_.pickReportFile(env_.libraryFolder);
        if (!picked) {
            // Declining the pick is no failure: RunReport then answers 1 without any output.
            // Clearing the letter also ends the "?" case in which messages come back instead of
            // ending the viewer.
            run_.pickLetter = 0;
            *nothingPicked = true;
            return 1;
        }
        run_.reportName = *picked;
        if (library) {
            std::string error;
            opened = reports_.openLibraryReport(run_.resolvedReport, *picked, run_, &error);
        } else {
            // Stored before the file is tested, because openScriptDefinition reads the definition
            // from this path.
            run_.resolvedReport = *picked;
            // A picked file opens as one named in the keys does: a report
            // file, else a text report definition on its master table.
            if (!reports_.isCompoundFile(*picked)) return openScriptDefinition();
            opened = reports_.openReportFile(*picked, run_);
        }
    } else if (!run_.libraryPath.empty()) {
        std::string error;
        opened = reports_.openLibraryReport(run_.resolvedReport, run_.reportName, run_, &error);
        // NotInLibrary gets its message here, with the library's own error text; for Failed a
        // message has already said why.
        if (opened == OpenResult::NotInLibrary) {
            messages_.errorId(kStrReadingLibraryReport, {std::string_view(error), std::string_view(run_.reportName)});
            return 0;
        }
    } else if (reports_.isCompoundFile(run_.resolvedReport)) {
        opened = reports_.openReportFile(run_.resolvedReport, run_);
        if (opened == OpenResult::Opened) run_.reportName = reports_.reportName();
    } else {
        return openScriptDefinition();
    }
    // Messages given while the report was read could not throw from there. An end they asked for
    // is taken here, before the result is used.
    messages_.checkPending();
    return opened == OpenResult::Opened ? 1 : 0;
}

int CKzRuntime::openScriptDefinition() {
    // A text report definition, on the master table it names (read by its
    // file-system path; a Linux editor's UTF-8 taken into ANSI).
    const std::string master =
        codepage::ansiFromOutside(profile::getStringAt(run_.resolvedReport, "Report", "MasterTable", {}, 261));
    if (master.empty()) {
        messages_.errorId(kStrNoMasterTable);
        return 0;
    }
    const OpenResult opened = reports_.openScriptReport(run_.resolvedReport, master, run_);
    messages_.checkPending();
    return opened == OpenResult::Opened ? 1 : 0;
}

int CKzRuntime::RunReport() {
    // Worked out anew for each report, and before openReport, which hands the run values to the
    // service that reads the report.
    run_.sortOrGroupGiven = false;
    for (const auto& s : run_.sortFields)
        if (!s.empty()) run_.sortOrGroupGiven = true;
    for (const auto& g : run_.groupFields)
        if (!g.empty()) run_.sortOrGroupGiven = true;
    frame_.showMinimized();
    sayStartupMessages();

    // The report is closed whichever way its run ends, also when a message
    // ends the viewer.
    struct Close {
        // Declared ahead of openReport, so that a failed or abandoned opening is closed too.
        ReportService& reports;
        ~Close() { reports.closeReport(); }
    } close{reports_};
    bool nothingPicked = false;
    if (openReport(&nothingPicked) != 1) return 0;
    if (nothingPicked) return 1;
    frame_.showSplash(false);
    if (!run_.windowTitle.empty()) frame_.setTitle(run_.windowTitle);

    int result = 0;
    // Only a restart comes round again, with the report still open and the prompts, printer and
    // keys gone through once more. Answers already in the run are not asked for again: the scope
    // letter is then O and the entries hold their values. Every other end leaves the loop, with
    // result 0 unless the output was done.
    for (;;) {
        if (!PrepareRunPrompts()) break;
        if (!reports_.buildTandemIndexes()) {
            // An end asked for by a message of the index building goes first; the cancel message
            // follows only if there was none.
            messages_.checkPending();
            messages_.errorId(kStrReportCanceled);
            break;
        }
        messages_.checkPending();
        if (!run_.printerName.empty() || !run_.printerPort.empty()) {
            // Matched before the port is looked at below, since a match gives the report a new
            // printer and port.
            if (!MatchPrinter(run_.printerName, run_.printerPort)) {
                messages_.errorId(kStrCannotMatchPrinter);
                break;
            }
        }
        // Printed output goes to the file only on a printer that prints to files.
        if (run_.destination >= 1 && run_.destination <= 8 && !startsWithNoCase(reports_.reportPrinterPort(), "FILE"))
            run_.outputFile.clear();
        if (!ApplySortKeys() || !ApplyGroupKeys() || !CheckWindowPlacement()) break;
        bool go = true;
        // OK prints a pattern and asks again, as often as the user likes. Print clears the flag,
        // so a restart does not offer the pattern again. Cancel needs go, because break leaves
        // only this inner loop.
        while (run_.testPattern) {
            const int answer = promptTestPattern();
            if (answer == kTestPrint) {
                run_.testPattern = false;
            } else if (answer == kIdDlgOk) {
                reports_.printTestPattern(outputRequest());
            } else {
                CancelRun();
                go = false;
                break;
            }
        }
        if (!go) break;
        const OutputEnd end = runOutput();
        // Takes an end that was kept while the output ran, before its result is judged.
        messages_.checkPending();
        if (end == OutputEnd::Restart) continue;
        if (end == OutputEnd::Done || end == OutputEnd::PrintRequested) {
            result = 1;
            reportRan_ = true;
        } else if (end == OutputEnd::Cancelled) {
            CancelRun();
        }
        break;
    }
    return result;
}

OutputEnd CKzRuntime::runOutput() {
    // The first case that fits decides: a named export entry, the export dialog, an export type,
    // the fax mode, and last the preview or the printer. Only these last two can be preceded by
    // the silent first pass.
    OutputRequest request = outputRequest();
    const int dest = run_.destination;
    if (!run_.exportName.empty()) {
        const char mode =
            run_.exportDestination.empty()
                ? 0
                : static_cast<char>(codepage::toUpper(static_cast<unsigned char>(run_.exportDestination[0])));
        // The first letter counts, in either case: "file" gives F and mode 2, "Printer" gives P
        // and mode 1. Anything else, an empty destination included, is mode 3, the display.
        return reports_.runExportEntry(run_.exportName, mode == 'P' ? 1 : mode == 'F' ? 2 : 3, run_.outputFile);
    }
    if (dest == kDestExportDialog) return reports_.exportReport(-1, true, request, *this);
    if (const int type = exportTypeOfDestination(dest); type >= 0) {
        // The run's file goes before the one kept in the report's export settings; with neither
        // there is nowhere to write.
        std::string file = run_.outputFile.empty() ? reports_.exportFileOf(type) : run_.outputFile;
        if (file.empty()) {
            messages_.errorId(kStrBadOutputFile);
            return OutputEnd::Failed;
        }
        // Only the name part is looked at, so a point in a folder's name does not count as an
        // extension: "out.dir/sales" becomes "out.dir/sales.TXT".
        if (dest == kDestText && files::extensionPart(files::fileNamePart(file)).empty()) file += ".TXT";
        request.outputFile = file;
        return reports_.exportReport(type, false, request, *this);
    }
    if (commandLine_.mode == RunMode::FaxReport) return fax_.FaxReport(reports_, messages_, request, *this);
    if (reports_.needsFullPrePass()) {
        // A field needs a first pass: the report runs silently once, with
        // unlimited pages, before its real output.
        OutputRequest first = request;
        first.silent = true;
        first.firstPage = first.lastPage = 999999999;
        // Given noPageEvents, so that the pages of this pass do not reach the run status as
        // output.
        const OutputEnd pre = reports_.preview(first, noPageEvents());
        messages_.checkPending();
        if (pre == OutputEnd::Failed || pre == OutputEnd::Cancelled) return pre;
    }
    if (dest == kDestScreen) {
        const OutputEnd shown = reports_.preview(request, *this);
        // Any end but a print request is final. A request goes on to the printer with a copy of
        // the request whose destination is changed.
        if (shown != OutputEnd::PrintRequested) return shown;
        messages_.checkPending();
        OutputRequest print = request;
        print.destination = kDestPrinter;
        takeOfferedPrinter();
        // A value here is the finished result of the step; an empty one means that the ordinary
        // print is still to be done.
        if (const auto asked = askPrinterOutput(print, false)) return *asked;
        return reports_.print(print, *this);
    }
    if (const auto asked = askPrinterOutput(request, true)) return *asked;
    return reports_.print(request, *this);
}

int CKzRuntime::PrepareRunPrompts() {
    // Answers 1 to go on and 0 to stop. CancelRun answers 0, so returning its result both gives
    // the message and stops the run.
    const int asked = reports_.askParameterValues();
    messages_.checkPending();
    if (asked == -1) return CancelRun();
    if (asked == 1) {
        run_.statusLetter = 'C';
        return 0;
    }
    if (run_.scopeLetter == '?' && !promptScope(run_, reports_, caption())) return CancelRun();
    // The scope prompt applies its bounds on OK, and a message about a value that does not suit
    // the key may have left an end to take here.
    messages_.checkPending();
    if ((run_.queryLetter == '?' || run_.queryLetter == 'I') && !reports_.showQueryList(run_.queryLetter == 'I'))
        return CancelRun();
    if (run_.destination == kDestAsk && !promptDestination(run_, caption())) return CancelRun();
    if (run_.paper > 0) reports_.setPaperSize(run_.paper);
    if ((!run_.printerName.empty() && run_.printerName[0] == '?') ||
        (!run_.printerPort.empty() && run_.printerPort[0] == '?')) {
        // A question mark in either the name or the port asks for both, and the choice replaces
        // both, so the mark itself is not matched against the printers.
        const auto chosen = frame_.printerSetup();
        if (!chosen) return CancelRun();
        run_.printerName = chosen->name;
        run_.printerPort = chosen->port;
    } else if (codepage::equalNoCase(run_.printerName, "DEFAULT")) {
        // Without a default printer both stay empty; RunReport then skips the match and leaves the
        // report's printer alone.
        const auto def = printers_.defaultPrinter();
        run_.printerName = def ? def->name : std::string();
        run_.printerPort = def ? def->port : std::string();
    }
    return PromptParameterValues();
}

int CKzRuntime::PromptParameterValues() {
    bool changed = false;
    for (ControlEntry& e : run_.entries) {
        // Control keys are passed over: a "?" there, as in RI_REPPICK, is a setting of the run and
        // not a question for a report parameter.
        if (isControlKeyName(e.name) || e.value.empty() || e.value[0] != '?') continue;
        // A lone "?" asks by the entry's name. A longer value such as "?Start date" is passed on
        // whole, and valueDialogProc takes off the mark to make the label.
        const std::string prompt = e.value == "?" ? e.name : e.value;
        std::string answer = e.value;
        // The answer may have at most 254 characters.
        if (!promptValue(caption(), prompt, &answer, 254)) return CancelRun();
        e.value = answer;
        changed = true;
    }
    // Sent once, after the last answer. A cancel on the way returns before this, so the service
    // gets none of the new values.
    if (changed) reports_.setRunEntries(run_.entries);
    return 1;
}

int CKzRuntime::applyLevels(bool group) {
    const std::vector<RunKeyField> fields = reports_.runKeyFields();
    std::vector<int> used;
    const auto& keys = group ? run_.groupFields : run_.sortFields;
    // The levels end at the first empty key: with A, an empty key and C, only A is applied.
    for (std::size_t level = 0; level < keys.size() && !keys[level].empty(); ++level) {
        std::string_view text = keys[level];
        bool descending = false;
        // Only sort keys carry a direction: "-CUST->NAME" sorts NAME of CUST in descending order,
        // and "+" or no sign ascending. In a group key the sign would remain part of the name.
        if (!group && !text.empty() && (text[0] == '-' || text[0] == '+')) {
            descending = text[0] == '-';
            text.remove_prefix(1);
        }
        const KeyFieldName key = splitKeyField(text);
        const int index = findRunKeyField(fields, key);
        // Unknown (-1) and ambiguous (-2) keys are refused alike, as is a field that may not serve
        // for this purpose. The negative index must be ruled out before it is used on the list.
        const bool allowed = index >= 0 && (group ? fields[static_cast<std::size_t>(index)].groupable
                                                  : fields[static_cast<std::size_t>(index)].sortable);
        if (!allowed) {
            messages_.errorId(group ? kStrUnknownGroupField : kStrUnknownSortField, {std::string_view(key.name)});
            return 0;
        }
        if (group)
            reports_.setGroupLevel(static_cast<int>(level), index);
        else
            reports_.setSortLevel(static_cast<int>(level), index, descending);
        // Checked after each level, so that checkPending can end the run before the next level is
        // set.
        reports_.validateTotalsAndQuery();
        messages_.checkPending();
        used.push_back(index);
    }
    if (!group) {
        // Compares field indexes and not the key texts, so "NAME" and "CUST->NAME" count as
        // duplicates when they found the same field. One message is given, for the first pair.
        for (std::size_t i = 0; i < used.size(); ++i)
            for (std::size_t j = i + 1; j < used.size(); ++j)
                if (used[i] == used[j]) {
                    // The run goes on when the message comes back.
                    messages_.errorId(kStrDuplicateSorts);
                    return 1;
                }
    }
    return 1;
}

int CKzRuntime::ApplySortKeys() { return applyLevels(false); }
int CKzRuntime::ApplyGroupKeys() { return applyLevels(true); }

int CKzRuntime::CheckWindowPlacement() {
    const ScreenGeometry s = frame_.screen();
    const WindowValues& w = run_.window;
    // The comma expression gives the message and then answers 0, which matters when show() comes
    // back instead of throwing.
    if (w.border >= 4) return (messages_.errorId(kStrBadWindowControl), 0);
    // A height below 1 is not checked. A given one must be at least an inch and fit the screen: at
    // 96 pixels per inch on a screen 1080 high, 96 to 1080 pass and 95 is refused.
    if (w.height >= 1 && (w.height < s.pixelsPerInch || w.height > s.height))
        return (messages_.errorId(kStrBadWindowHeight), 0);
    if (w.width >= 1 && w.width > s.width) return (messages_.errorId(kStrBadWindowWidth), 0);
    // Negative edges are not checked. Others must leave room for two frame widths: on a screen
    // 1920 wide with a frame of 4, a left edge of 1912 passes and 1913 is refused.
    if ((w.left >= 0 && w.left > s.width - 2 * s.frameWidth) || (w.top >= 0 && w.top > s.height - 2 * s.frameHeight))
        return (messages_.errorId(kStrBadWindowEdge), 0);
    return 1;
}

int CKzRuntime::MatchPrinter(const std::string& printer, const std::string& port) {
    const auto match = matchPrinter(printers_.printersFor(printer), printer, port);
    // Returns before anything is changed, so without a match the report keeps its own printer.
    // With one, the stored printer is dropped first and the matched one set after it.
    if (!match) return 0;
    reports_.dropStoredPrinter();
    reports_.setReportPrinter(match->name, match->port);
    return 1;
}

}  // namespace kz::viewer
