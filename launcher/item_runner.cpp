#include "launcher/item_runner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "launcher/launcher_text.h"
#include "platform/codepage/codepage.h"
#include "platform/files/file_ops.h"
#include "platform/printers/cups_destinations.h"
#include "platform/process/process.h"
#include "platform/strings/message_text.h"

namespace kz::launcher {

ItemRunner::ItemRunner(RuntimeApi& xbase, RuntimeApi& sql, LauncherClock& clock)
    : xbase_(xbase), sql_(sql), clock_(clock), tempFolder_(std::filesystem::temp_directory_path()) {}

RuntimeApi& ItemRunner::api(const std::string& type) { return type == kTypeXbase ? xbase_ : sql_; }

void ItemRunner::setFolders(std::filesystem::path programFolder, std::filesystem::path tempFolder) {
    programFolder_ = std::move(programFolder);
    tempFolder_ = std::move(tempFolder);
}

void ItemRunner::ResetKZError(const std::string& type) {
    LastErrorClass = 0;
    LastErrorText.clear();
    api(type).resetErrorInfo(ChosenReport);
}

bool ItemRunner::ReadApiError(std::int32_t handle, const std::string& type) {
    std::string text;
    char cls = 0;
    const bool pending = api(type).getErrorInfo(handle, text, cls) != 0;
    LastErrorText = TrimAtNull(text);
    LastErrorClass = cls;
    return pending;
}

std::int32_t ItemRunner::CallChooseReport(std::string& library, std::string& report, std::string& dataSource,
                                          const std::string& user, const std::string& password,
                                          const std::string& type) {
    if (ChosenReport != 0) CallEndReport(ChosenReport, ChosenReportType);
    std::string lb = PadToBuffer(library, kNameSize);
    std::string rb = PadToBuffer(report, kNameSize);
    std::string ds = PadToBuffer(dataSource, kSqlNameSize);
    const std::int32_t h = api(type).chooseReport(programTitle, lb, rb, PadToBuffer(user, kSqlNameSize),
                                                  PadToBuffer(password, kSqlNameSize), ds);
    library = TrimAtNull(lb);
    report = TrimAtNull(rb);
    if (type != kTypeXbase) dataSource = TrimAtNull(ds);
    ChosenReport = h;
    ChosenReportType = type;
    return h;
}

void ItemRunner::CallEndReport(std::int32_t handle, const std::string& type) {
    if (handle == 0) return;
    api(type).endReport(handle);
    // A report is ended once: the handle held is forgotten with it.
    if (handle == ChosenReport) ChosenReport = 0;
}

std::string ItemRunner::logLine(const ReportItem& item, const std::string& filter,
                                const std::string& parameters) const {
    // The item's values are the set's, which anyone may have written: none
    // of them may break the line and forge one of its own.
    std::string line = formatLogDateTime(start_) + "-" + formatLogTime(end_) + " (" +
                       formatDuration(end_.serial() - start_.serial()) + ") " + logValue(trimText(item.Description));
    if (item.isXbase())
        line += " // Lo=" + logValue(trimText(item.RI_LOSCOPE)) + " // Hi=" + logValue(trimText(item.RI_HISCOPE));
    else
        line += " // Data Source=" + logValue(item.DataSource);
    line += " // Q=" + logValue(filter) + " // Parameters: " + logValue(parameters);
    if (item.RI_PRINTER != ' ' && item.RI_PRINTER != 'P')
        line += " //Output: " + logValue(std::string(1, item.RI_PRINTER)) + " " + logValue(item.RI_OUTFILE);
    return line;
}

ItemRunResult ItemRunner::RunReportItem(ReportItem& item, bool preview) {
    ItemRunResult result;
    const std::string type = item.ReportType;
    RuntimeApi& lib = api(type);
    const auto fail = [&] {
        result.failed = true;
        if (LastErrorClass == 'J')
            result.errorText = "Invalid report parameter: " + LastErrorText;
        else if (LastErrorClass == 'R')
            result.errorText = "Report could not complete: " + LastErrorText;
        else
            result.errorText = LastErrorText;
    };

    // 1. The report.
    ResetKZError(type);
    std::string dataSource = item.DataSource;
    const std::int32_t h =
        CallChooseReport(item.RI_LIBRARY, item.RI_REPORT, dataSource, item.UserName, item.Password, type);
    if (h == 0) {
        // Without a report nothing can run, whether or not the library
        // said why.
        if (!ReadApiError(0, type) && LastErrorText.empty()) LastErrorText = "No report was chosen.";
        start_ = end_ = clock_.now();
        result.LogLine = logLine(item, "", "");
        fail();
        return result;
    }

    // 2. The viewer's status window is always shown.
    lib.setDisplayStatus(h, 1);

    // 3. The filter.
    ResetKZError(type);
    std::string saved;
    const bool savedRead = lib.getFilter(h, saved, kFilterSize) != 0;
    saved = TrimAtNull(saved);
    const char usage = static_cast<char>(item.RI_QUERY);
    if (usage == 'C' && !savedRead) {
        // The saved query is part of what the item asks: without it as a
        // filter the item cannot run as it says.
        if (!ReadApiError(h, type) || LastErrorText.empty())
            LastErrorText = "The report's saved query cannot be combined with the item's query.";
        if (LastErrorClass == 0) LastErrorClass = 'R';
        start_ = end_ = clock_.now();
        CallEndReport(h, type);
        result.LogLine = logLine(item, trimText(item.RI_FILTER), "");
        fail();
        return result;
    }
    lib.setFilterUsage(h, static_cast<std::int16_t>(item.RI_QUERY));
    // A filter longer than the viewer's buffer fails the item uncut.
    auto refuseLongFilter = [&](const char* what, const std::string& filter) {
        LastErrorText = std::string(what) + " is longer than " + std::to_string(kFilterSize - 1) + " characters.";
        LastErrorClass = 'R';
        start_ = end_ = clock_.now();
        CallEndReport(h, type);
        result.LogLine = logLine(item, filter, "");
        fail();
        return result;
    };
    std::string logFilter;
    switch (usage) {
    case 'C': {
        // The language's own connective; each side bracketed whole, so
        // that an .OR. inside either keeps its meaning.
        const std::string own = trimText(item.RI_FILTER);
        const std::string text = saved.empty() ? own : own.empty() ? saved : "(" + own + ") .AND. (" + saved + ")";
        // Cut to the buffer it would select other records.
        if (text.size() >= kFilterSize) return refuseLongFilter("The combined query", text);
        lib.setFilter(h, PadToBuffer(text, kFilterSize));
        lib.setFilterUsage(h, 'O');
        logFilter = text;
        break;
    }
    case 'O':
        logFilter = trimText(item.RI_FILTER);
        // A set file written elsewhere may hold more than the buffer.
        if (logFilter.size() >= kFilterSize) return refuseLongFilter("The query", logFilter);
        lib.setFilter(h, PadToBuffer(item.RI_FILTER, kFilterSize));
        break;
    case 'S': logFilter = saved; break;
    case '?': logFilter = "Built at runtime"; break;
    default: break;
    }
    ReadApiError(h, type);

    // 4. The master table.
    if (!item.RI_MASTER.empty()) {
        ResetKZError(type);
        lib.setMasterTableName(h, PadToBuffer(item.RI_MASTER, kNameSize));
        ReadApiError(h, type);
    }

    if (item.isXbase()) {
        // 5. Master index, relations and scope.
        if (!item.MasterIndex.empty()) {
            ResetKZError(type);
            lib.setMasterIndexInfo(h, PadToBuffer(item.MasterIndex, kNameSize),
                                   static_cast<std::int16_t>(static_cast<unsigned char>(item.MasterIndexType)),
                                   PadToBuffer(item.MasterIndexTag, kTagSize));
            ReadApiError(h, type);
        }
        for (int i = 0; i < kRelationSlots; ++i) {
            const RelationEntry& r = item.Relations[static_cast<std::size_t>(i)];
            if (r.Alias.empty()) break;
            ResetKZError(type);
            lib.setRelationInfo(h, r.RelatedFile, r.RelatedIndex, r.Tag, r.Alias, i + 1);
            ReadApiError(h, type);
        }
        lib.setScopeUsage(h, item.RI_SCOPE);
        lib.setLowScope(h, PadToBuffer(item.RI_LOSCOPE, kScopeSize));
        lib.setHighScope(h, PadToBuffer(item.RI_HISCOPE, kScopeSize));
    } else {
        // 6. Joins.
        for (int i = 0; i < kJoinSlots; ++i) {
            const JoinEntry& j = item.Joins[static_cast<std::size_t>(i)];
            if (j.Alias.empty()) break;
            ResetKZError(type);
            lib.setJoinInfo(h, j.RelatedTable, j.Alias, i + 1);
            ReadApiError(h, type);
        }
    }

    // 7. Parameters.
    std::string parameters;
    for (const ParameterEntry& p : item.Parameters) {
        if (p.Name.empty()) break;
        if (!parameters.empty()) parameters += ", ";
        parameters += p.Name + "=" + p.Value;
        ResetKZError(type);
        lib.setUserParam(h, PadToBuffer(p.Name, kParamNameSize), PadToBuffer(p.Value, kParamValueSize));
        ReadApiError(h, type);
    }

    // 8. Pages.
    lib.setBeginPage(h, item.RI_BEGPAGE);
    lib.setEndPage(h, item.RI_ENDPAGE);

    // 9. Destination.
    std::filesystem::path consolidation;
    if (preview) {
        lib.setOutputDest(h, "D");
    } else {
        const char letter = item.RI_PRINTER == '+' ? 'X' : item.RI_PRINTER;
        lib.setOutputDest(h, std::string(1, letter));
        lib.setPrinter(h, PadToBuffer(item.Printer, kPrinterSize));
        lib.setCopies(h, item.RI_COPIES);
        if (item.RI_PRINTER == '+') {
            // Made exclusively: two items run within one second must not
            // share a file, or the second's records would replace the
            // first's while the log still names the file as the first's.
            // The dash after the program's name keeps the designers'
            // sweep of dead processes' work files from reading the date as
            // a process id: a kept file must stay until the user takes it.
            std::string why;
            auto made = files::createTempFile(tempFolder_, "kzconsol-" + formatStamp(clock_.now()) + "-", "dbf", &why);
            if (!made) {
                LastErrorText = "Unable to create a consolidation file in " + tempFolder_.string() + ": " + why;
                LastErrorClass = 0;
                start_ = end_ = clock_.now();
                CallEndReport(h, type);
                result.LogLine = logLine(item, logFilter, parameters);
                fail();
                return result;
            }
            ::close(made->fd);
            consolidation = made->path;
            lib.setOutputFile(h, PadToBuffer(consolidation.string(), kNameSize));
        } else if (item.RI_PRINTER != 'P' || printerWritesToFile(trimText(item.Printer))) {
            // A printer whose port is a file (the PDF printer) writes
            // nowhere without the item's output file.
            lib.setOutputFile(h, PadToBuffer(item.RI_OUTFILE, kNameSize));
        }
    }

    // 10. Error boxes of the viewer: none when nobody is there to answer.
    lib.setDisplayErrors(h, item.RI_DISPERR && !unattended_ ? 1 : 0);

    // 11. The run.
    ResetKZError(type);
    start_ = clock_.now();
    char outcome = 0;
    std::string message;
    const bool ran = lib.execRuntime(h, outcome, message) != 0;
    LastErrorClass = outcome;
    bool failed = !ran;
    if (!ran) {
        const char runClass = outcome;
        ReadApiError(h, type);
        if (LastErrorText.empty()) LastErrorText = TrimAtNull(message);
        if (LastErrorClass == 0) LastErrorClass = runClass;
    }

    // 12. Consolidation. A failed run's file holds no whole output.
    if (!ran && !consolidation.empty()) files::removeFile(consolidation);
    if (ran && item.RI_PRINTER == '+') {
        const std::string why = ConsolidateOutput(consolidation, item.RI_OUTFILE, programFolder_);
        if (!why.empty()) {
            failed = true;
            LastErrorText = why;
            LastErrorClass = 0;
        }
    }

    // 13. The end.
    end_ = clock_.now();
    CallEndReport(h, type);

    // 14. The log line; 16. the failure.
    result.LogLine = logLine(item, logFilter, parameters);
    if (failed) fail();
    return result;
}

bool printerWritesToFile(const std::string& printer) {
    constexpr unsigned kStrPdfPrinterName = 2647;  // "K&Z PDF Export"
    if (printer.empty()) return false;
    if (codepage::equalNoCase(printer, messageText(kStrPdfPrinterName))) return true;
    // A CUPS queue stands for a printer whose port is its device: one that
    // writes to a file has a file: device.
    for (const printers::Destination& d : printers::cupsDestinations())
        if (codepage::equalNoCase(d.name, printer))
            return d.deviceUri.size() >= 5 && codepage::equalNoCase(d.deviceUri.substr(0, 5), "file:");
    return false;
}

std::string ConsolidateOutput(const std::filesystem::path& tempFile, const std::filesystem::path& outputFile,
                              const std::filesystem::path& programFolder) {
    std::error_code ec;
    if (!std::filesystem::exists(outputFile, ec)) {
        // The temporary file is private (0600) while the run writes it; in
        // place it is an output like any other, with the mode a new file gets.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        const auto mode = static_cast<std::filesystem::perms>(0666 & ~mask);
        std::filesystem::rename(tempFile, outputFile, ec);
        if (!ec) {
            std::filesystem::permissions(outputFile, mode, ec);
            return {};
        }
        // Another file system: copy, then remove.
        std::filesystem::copy_file(tempFile, outputFile, ec);
        if (ec) return ec.message();
        std::filesystem::permissions(outputFile, mode, ec);
        files::removeFile(tempFile);
        return {};
    }
    // The program is outside this system: when it cannot be started or
    // fails, the run's records stay in the temporary file and the failure
    // says where.
    const std::filesystem::path program = programFolder / "kzconsol";
    const std::string kept = " The run's records are kept in " + tempFile.string() + ".";
    std::string error;
    const auto status = process::run(program, {tempFile.string(), outputFile.string()}, {}, &error);
    if (!status)
        return "Unable to execute: " + AddQuotes(program.string()) + " " + AddQuotes(tempFile.string()) + " " +
               AddQuotes(outputFile.string()) + (error.empty() ? "" : " (" + error + ")") + "." + kept;
    if (status->exitCode != 0)
        return "The consolidation program " + program.string() + " failed (" +
               (status->signal != 0 ? "ended by signal " + std::to_string(status->signal)
                                    : "exit status " + std::to_string(status->exitCode)) +
               ")." + kept;
    files::removeFile(tempFile);
    return {};
}

}  // namespace kz::launcher
