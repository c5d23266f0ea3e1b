#pragma once
// The export run: a report written, with no dialog, to a file of its
// current export type. The type's driver stands in for the page driver
// for the length of the run; page-style types (text, rich text, HTML,
// viewer file) run the report's ordinary run into it, record-style types
// (dBASE, worksheet, text data file, word merge, result set) the record
// pass. The output goes to a file made beside the target, renamed over it
// only after a good end: a failed or cancelled export leaves the old file
// whole. The same run serves the designers and the viewers; what differs
// is the host.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "export/record_export_pass.h"
#include "platform/drivers/driver_module.h"
#include "platform/drivers/embedded_items.h"
#include "platform/imaging/image_library.h"
#include "platform/mail/mail_message.h"
#include "run/job/page_job.h"
#include "run/pass/run_charts.h"
#include "run/pass/record_source.h"
#include "run/pass/report_run.h"

namespace kz {

class CKzExport;

// What an export run asks of the program around it. Messages (the run
// host's message) go to the frame's error box in the designers and to the
// run status in the viewers.
class ExportRunHost : public run::RunHost {
public:
    // The viewers: no overwrite question; a target that does not exist is
    // made once and removed to prove it can be written; a report without
    // records ends well.
    virtual bool viewer() const { return false; }
    // The parameter prompt: -1 cancelled, 1 a parameter cannot be asked, 0 asked.
    virtual int askParameterValues() { return 0; }
    // The related tables' Tandem indexes: false when they cannot be built.
    virtual bool buildTandemIndexes() { return true; }
    // The report's checks before a run: false after their message.
    virtual bool validateBeforeRun() { return true; }
    // A question whose default is No: true for Yes.
    virtual bool askYesNo(const std::string& /*text*/, const std::string& /*caption*/) { return false; }
    // The export driver of a type, loaded with its interface version
    // checked; none after the loader's own message. It stays loaded until
    // freeDriver.
    virtual std::optional<drivers::DriverModule> loadDriver(std::string_view /*name*/, int /*requiredVersion*/,
                                                            KzDriverKind /*kind*/) {
        return std::nullopt;
    }
    virtual void freeDriver() {}
    virtual MemoTextSource& memos() { return noMemoTextSource(); }
    // [Export] CSVKeepNumFormats and CSVKeepDateFormats.
    virtual DelimitedValueSettings delimitedValueSettings() { return {}; }
    // A private folder for the drivers' own temporary files.
    virtual std::string workFolder() { return {}; }
    // Around the pass: the main window disabled and the "Printing" dialog
    // open (designers), the window minimised (viewers).
    virtual void runStarting() {}
    virtual void runEnded() {}
    // Decodes the report's pictures for a page-style export, as the print
    // job's library does (the default decodes none: pictures pass their
    // numbers).
    virtual imaging::ImageLibrary& imageLibrary() { return imaging::noImageLibrary(); }
    // The report's embedded documents as a page-style export draws them
    // (the default has none: they are left out). Released when the run ends.
    virtual drivers::EmbeddedItems& embeddedItems() { return drivers::noEmbeddedItems(); }
    // Makes the report's charts for a page-style export (the programs
    // install the charts' maker; the default makes none).
    run::RunChartsMaker* charts = &run::noRunChartsMaker();
    // Hears of the pages a page-style export makes (the viewers' run
    // status counts them).
    virtual run::PageJobEvents& pageEvents() { return run::noPageJobEvents(); }
    // Hands a message on through the program's mail transport (the parts
    // of a burst export); false with the reason. The default has none.
    virtual bool sendMail(const mail::Message& /*message*/, std::string* error) {
        if (error) *error = "no mail transport";
        return false;
    }
};

// What an export run did, beyond its result.
struct ExportRunReport {
    int runState = 0;
    int recordsRead = 0;
    int memosCut = 0;  // memo values cut to the most an export writes
    bool fileWritten = false;
    // The user answered No to overwriting the file: the export ended
    // quietly, nothing went wrong.
    bool declined = false;
    // A burst export: its parts were mailed by the run (none after a
    // cancel or a failure), and how many of them went.
    bool burst = false;
    int partsMailed = 0;
};

// DoExport: 1 when the export ran and its file replaced the target, 0
// when it was refused, cancelled or failed (after its message). A text,
// rich-text or HTML export that the report mails in parts (Send Via Mail
// with a burst level) writes one file per group of that level and, once
// the run ended well, mails each to the address its records carry; the
// last part stays as the target; 1 only when every part was sent. showDialog:
// the export dialog first (not built: such a run is refused); confirm: ask
// before an existing file is overwritten, and write only the fields of the
// chosen band.
int DoExport(CKzExport& settings, ExportRunHost& host, int showDialog, int confirm, ExportRunReport* report = nullptr);

// Whether an export type's output can be made at all: a target that exists
// and is not a regular file is refused; in the viewers a target that does
// not exist is made once and removed (the write probe). 0 or the id of the
// message shown.
unsigned ProbeExportTarget(const std::string& target, bool viewer, run::RunHost& host);

}  // namespace kz
