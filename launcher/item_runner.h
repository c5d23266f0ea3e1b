#pragma once
// Running one report item: its report is chosen through the run-time API
// library of its edition, every override it holds is handed over in a
// fixed order, the report runs in the viewer, and one line for the set's
// log is made. The covers pick the library by the item's type and put
// texts into the libraries' fixed buffers.
#include <filesystem>
#include <string>

#include "launcher/launcher_clock.h"
#include "launcher/report_item.h"
#include "launcher/runtime_api.h"

namespace kz::launcher {

struct ItemRunResult {
    bool failed = false;
    std::string LogLine;
    std::string errorText;
};

class ItemRunner {
public:
    ItemRunner(RuntimeApi& xbase, RuntimeApi& sql, LauncherClock& clock = systemClock());

    // The library of a type: "Xbase" the Xbase edition's, anything else the SQL edition's.
    RuntimeApi& api(const std::string& type);

    // ResetKZError: forgets the last error, here and in the library.
    void ResetKZError(const std::string& type);
    // ReadApiError: the library's pending error into LastErrorText and
    // LastErrorClass; answers whether one was pending.
    bool ReadApiError(std::int32_t handle, const std::string& type);
    // CallChooseReport: ends the report held, chooses one and holds it
    // (ChosenReport); library and report take the names the library
    // gives back; dataSource takes the report's data source (SQL).
    std::int32_t CallChooseReport(std::string& library, std::string& report, std::string& dataSource,
                                  const std::string& user, const std::string& password, const std::string& type);
    // CallEndReport: releases a report; the one held is then no longer held.
    void CallEndReport(std::int32_t handle, const std::string& type);

    // RunReportItem: runs the item (the report names it holds are replaced
    // by the library's), in the preview when asked.
    ItemRunResult RunReportItem(ReportItem& item, bool preview);

    // The program folder (where the consolidation program lies) and the
    // temporary folder of consolidation files.
    void setFolders(std::filesystem::path programFolder, std::filesystem::path tempFolder);
    // Unattended (/RUN): nobody answers a box, so the viewer shows none
    // whatever an item's Errors box says; what a box would have said comes
    // back as the item's error text, and so into the log.
    void setUnattended(bool unattended) { unattended_ = unattended; }
    bool unattended() const { return unattended_; }

    std::int32_t ChosenReport = 0;
    std::string LastErrorText;
    char LastErrorClass = 0;
    std::string ChosenReportType;
    // The caller's title handed to chooseReport.
    std::string programTitle = "Batchstart Launcher";

private:
    std::string logLine(const ReportItem& item, const std::string& filter, const std::string& parameters) const;

    RuntimeApi& xbase_;
    RuntimeApi& sql_;
    LauncherClock& clock_;
    std::filesystem::path programFolder_;
    std::filesystem::path tempFolder_;
    LocalTime start_{}, end_{};
    bool unattended_ = false;
};

// Whether a printer writes to a file rather than to a device (its port is
// a file, as the PDF pseudo-printer's is): a run printed to it keeps the
// item's output file.
bool printerWritesToFile(const std::string& printer);

// ConsolidateOutput: brings a run's temporary dBASE file into the output
// file: moved there when the output file does not exist yet, else merged
// by the consolidation program (kzconsol in the program folder, started
// with the two file names and waited for), after which the temporary file
// is removed. Empty on success, else the failure's text; when the program
// cannot be started or fails, the temporary file is kept and the text
// names the program and the file.
std::string ConsolidateOutput(const std::filesystem::path& tempFile, const std::filesystem::path& outputFile,
                              const std::filesystem::path& programFolder);

}  // namespace kz::launcher
