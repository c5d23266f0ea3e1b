#pragma once
// The run status: how the program that started the viewer learns how the
// run went (RO_ECODE, RO_EMSG, RO_REPORTS, RO_PAGES, RO_RIRECNO). It goes to
// a text file, to a one-record dBASE file, or step by step through the
// conversation with the run-time library. Every message of the run passes
// through it (report), and so do the page and report events of the output.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "viewer/run_values.h"

namespace kz::viewer {

class ViewerConversation;

enum class StatusForm { Text, Dbase, Conversation };

// Default names of the two file forms.
inline constexpr const char* kTextStatusName = "kzdrun.out";
inline constexpr const char* kSqlStatusName = "kqdrun.out";  // the SQL viewer's, always the text form
inline constexpr const char* kDbaseStatusName = "KZUNOUT.DBF";

// What the status file name is made from.
struct StatusNameInputs {
    std::optional<std::string> oSwitch;  // the text after /O
    RunMode mode = RunMode::Interactive;
    bool hadArguments = false;
    std::string startupFolder;  // the current folder when the viewer started
    std::string linkFolder;     // the link folder (kzdlink.ini, kqdlink.ini for the SQL edition)
    bool sql = false;           // the SQL viewer: the text form, kqdrun.out
};
// The form written for a run mode (text for modes 1 and 2, dBASE else).
StatusForm fileFormFor(RunMode mode);
// The status file's path (a Linux path).
std::string statusFileName(const StatusNameInputs& in);

// The text of RO_EMSG: every line break (CR LF, LF CR, CR or LF alone)
// becomes one blank, so that the message stays on its line.
std::string flattenLineBreaks(std::string_view text);

// The dBASE form: the header of the empty table and the 98-byte record.
std::string dbaseStatusHeader();
std::string dbaseStatusRecord(char letter, std::string_view message, int reports, int pages, int recordNumber);
// The text form, whole (a negative record number is written empty).
// sql: the SQL viewer's header line.
std::string textStatus(bool withCode, char letter, std::string_view message, int reports, int pages, int recordNumber,
                       bool sql = false);

// The status of a run that never started because its command line was
// refused, written whole where the run's status would have gone: the
// failure (RO_ECODE J) and its message, so that no earlier run's status
// is read as this one's. False when the file cannot be written.
bool writeRefusedStatus(const std::string& file, StatusForm form, bool sql, std::string_view message);

// Told when the status file cannot be opened (the box that always shows).
class StatusAlerts {
public:
    virtual ~StatusAlerts() = default;
    virtual void cannotOpenStatus(const std::string& /*file*/) {}
};
StatusAlerts& noStatusAlerts();

class RunStatus {
public:
    // conversation: the viewer's side of the conversation in conversation
    // mode, else null.
    RunStatus(RunValues& run, ViewerConversation* conversation, StatusAlerts& alerts = noStatusAlerts());
    ~RunStatus();
    RunStatus(const RunStatus&) = delete;
    RunStatus& operator=(const RunStatus&) = delete;

    void setForm(StatusForm form) { form_ = form; }
    void setSqlEdition(bool on) { sql_ = on; }
    StatusForm form() const { return form_; }
    void setFileName(std::string path) { file_ = std::move(path); }
    const std::string& fileName() const { return file_; }

    // Opens the status output once (nothing in conversation mode). The text
    // form that cannot be made tells the alerts and ends the viewer with
    // exit status 1; a dBASE form that cannot be made stays closed.
    void open();
    bool isOpen() const { return open_; }

    // A message of the run: written with the status letter and the counters.
    void report(std::string_view message);
    // A page was output (P; outputPages: the report's own count of output
    // pages), or a report was run (R).
    void pageEvent(int outputPages);
    void reportEvent();
    // Writes only the message (for a refusal that ends the viewer with
    // exit status 1 whatever the run says).
    void reportOnly(std::string_view message) { report(message); }
    // The end of the run loop: the file closed, or the conversation's last step.
    void finish();
    // Appends the end-of-file mark to the dBASE form and closes it.
    void closeFile();

    // Whether the last thing written was a message (not a report's end).
    bool messageWritten() const { return messageWritten_; }
    int reports() const { return reports_; }
    int pages() const { return pages_; }

private:
    void write(bool withMessage, std::string_view message, char letter, int pagesValue);
    void lost();
    RunValues& run_;
    ViewerConversation* conversation_;
    StatusAlerts& alerts_;
    StatusForm form_ = StatusForm::Dbase;
    bool sql_ = false;
    std::string file_;
    bool open_ = false;
    bool closed_ = false;
    bool lost_ = false;  // once lost, every later write fails at once
    bool recordWritten_ = false;
    bool messageWritten_ = false;
    int fd_ = -1;  // the dBASE form while open
    int reports_ = 0;
    int pages_ = 0;
};

}  // namespace kz::viewer
