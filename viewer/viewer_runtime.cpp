#include "viewer/viewer_runtime.h"

#include <cstdio>
#include <functional>
#include <utility>

#include "platform/codepage/codepage.h"
#include "platform/codepage/outside_text.h"
#include "platform/files/file_ops.h"
#include "platform/files/unreadable_file.h"
#include "platform/files/path_names.h"
#include "platform/files/xb_file.h"
#include "platform/runtimeapi/conversation_page.h"
#include "services/settings_file.h"
#include "viewer/control_keys.h"
#include "viewer/control_table.h"
#include "viewer/run_prompts.h"
#include "viewer/viewer_strings.h"

namespace kz::viewer {

namespace {

CKzRuntime* g_current = nullptr;

std::unique_ptr<ViewerConversation> makeConversation(const ViewerCommandLine& cl) {
    if (!cl.conversationId || !cl.conversationNames) return nullptr;
    auto names = runtimeapi::conversationNames(*cl.conversationNames, *cl.conversationId);
    if (!names) return nullptr;
    return std::make_unique<ViewerConversation>(std::move(*names));
}

template <typename T>
T& orDefault(T* p, T& fallback) {
    return p ? *p : fallback;
}

// A file named on the command line is relative to the start-up folder.
std::string fromStartupFolder(const std::string& name, const std::string& startup) {
    if (name.empty() || !isBareFileName(name) || startup.empty()) return name;
    return files::joinPath(startup, name);
}

// A control source named in a message: its name, or, when it is there but
// cannot be read (a folder, a device, a pipe, not the user's, larger than
// the report or library its name says it is), the cause.
std::string nameOrCause(const std::string& name, bool sql) {
    const auto cause = files::unreadableFileCause(files::resolvePath(name), fileLimitOfName(name, sql));
    return cause ? *cause : name;
}

// The message's result as a step's answer: 0 to stop, anything else to go on
// to the next control source.
int stopped(int messageResult) { return messageResult == 1 ? 0 : messageResult; }

}  // namespace

CKzRuntime::CKzRuntime(const ViewerCommandLine& commandLine, const ViewerEnvironment& environment,
                       const ViewerServices& services)
    : commandLine_(commandLine),
      env_(environment),
      reports_(orDefault(services.reports, noReportService())),
      frame_(orDefault(services.frame, noViewerFrame())),
      printers_(orDefault(services.printers, noPrinterCatalog())),
      conversation_(makeConversation(commandLine)),
      status_(run_, commandLine.conversationMode() ? conversation_.get() : nullptr, messages_),
      messages_(run_, status_),
      fax_(orDefault(services.faxProbe, noFaxProbe()), printers_) {
    reports_.setRunMode(commandLine_.mode);
    reports_.setBlankReportWithoutRecords(!commandLine_.noBlankReport);
}

CKzRuntime::~CKzRuntime() {
    if (g_current == this) g_current = nullptr;
}

CKzRuntime* CKzRuntime::current() { return g_current; }

KeyContext CKzRuntime::keyContext() {
    return KeyContext{run_, messages_, reports_, frame_, env_.startupFolder, env_.libraryFolder, env_.sqlEdition};
}

// ---- the run loop -------------------------------------------------------------

ExitStatus CKzRuntime::RunAll() {
    g_current = this;
    // A table another program locks is waited for with the window served
    // between the pauses, so that it paints and its Cancel is heard.
    ReadGuard& guard = readGuard();
    struct Leave {
        RunMessages& m;
        ReadGuard& guard;
        std::function<bool()> pump;
        ~Leave() {
            m.uninstall();
            guard.pumpOne = std::move(pump);
            g_current = nullptr;
        }
    } leave{messages_, guard, std::exchange(guard.pumpOne, [this] { return serveLockWait(); })};
    messages_.install();
    try {
        const RunMode mode = commandLine_.mode;
        if (mode == RunMode::PrintReport) {
            if (!RunNamedReport()) noteFailure();
        } else {
            OpenStatusOutput();
            status_.open();
            if (mode == RunMode::TextControlFile || mode == RunMode::CommandFile || mode == RunMode::Interactive) {
                RunTextControlFiles();
            } else if (env_.sqlEdition && mode == RunMode::ControlTable) {
                RunSqlControlTable();
            } else {
                const bool sequential = commandLine_.records.empty();
                const std::string table = mode == RunMode::ControlTable
                                              ? commandLine_.controlTable
                                              : fromStartupFolder(commandLine_.reportName, env_.startupFolder);
                for (std::size_t k = 0; sequential || k < commandLine_.records.size();) {
                    const std::uint32_t number =
                        sequential ? static_cast<std::uint32_t>(k + 1) : commandLine_.records[k];
                    const RecordResult r = RunControlRecord(table, number, sequential);
                    bool end = false;
                    switch (r) {
                    case RecordResult::Stop: end = true; break;
                    case RecordResult::Ran:
                        if (!RunReportAndCount()) {
                            noteFailure();
                            end = true;
                        }
                        break;
                    case RecordResult::PastEnd:
                        if (sequential) {
                            end = true;
                        } else if (k == 0) {
                            run_.statusLetter = 'J';
                            messages_.errorId(kStrNoRecordsInFile);
                        }
                        break;
                    case RecordResult::Unreadable:
                        if (!sequential) {
                            run_.statusLetter = 'R';
                            messages_.errorId(kStrBadRecordNumberText, {std::string_view(std::to_string(number))});
                        }
                        break;
                    case RecordResult::Skip: break;
                    }
                    if (end) break;
                    if (mode != RunMode::ControlTable) break;  // a report named alone runs once
                    if (run_.pickLetter != '?') ++k;
                }
            }
        }
        // A run that reached no report still says what start-up met.
        sayStartupMessages();
        status_.finish();
    } catch (const ViewerExit& e) {
        return e.status();
    }
    return outcome_;
}

void CKzRuntime::noteFailure() {
    // Reports picked one by one showed their errors; the run itself is fine.
    if (run_.pickLetter == '?') return;
    // A message of the shared code that ends the viewer is taken first.
    messages_.checkPending();
    if (outcome_ == ExitStatus::Ok) outcome_ = run_.statusLetter == 'C' ? ExitStatus::Cancelled : ExitStatus::RunError;
    // A failure that said nothing still leaves its letter in the status,
    // in place of an earlier report's N or of nothing at all.
    if (!status_.messageWritten()) status_.report({});
}

void CKzRuntime::sayStartupMessages() {
    if (startupSaid_) return;
    startupSaid_ = true;
    for (const std::string& notice : startupNotices_) {
        if (run_.displayErrors)
            messages_.box(kMsgInformation, notice);
        else
            std::fprintf(stderr, "%s\n", messageLines(notice).c_str());
    }
    if (startupMessages_.empty()) return;
    // One message, so that the status names every problem and a box shows
    // them together.
    std::string text;
    for (const std::string& m : startupMessages_) text += (text.empty() ? "" : "\n") + m;
    messages_.error(text);
    if (startupRefused_) throw ViewerExit(exitStatusForLetter(run_.statusLetter));
}

bool CKzRuntime::OpenStatusOutput() {
    StatusNameInputs in;
    in.oSwitch = commandLine_.statusFile;
    in.mode = commandLine_.mode;
    in.hadArguments = commandLine_.hadArguments;
    in.startupFolder = env_.startupFolder;
    in.linkFolder = env_.linkFolder;
    in.sql = env_.sqlEdition;
    run_.statusFile = statusFileName(in);
    status_.setFileName(run_.statusFile);
    status_.setSqlEdition(env_.sqlEdition);
    if (!commandLine_.conversationMode())
        status_.setForm(env_.sqlEdition ? StatusForm::Text : fileFormFor(commandLine_.mode));
    if (commandLine_.conversationId) {
        std::string found;
        const Handshake h = conversation_ ? conversation_->handshake(&found) : Handshake::Missing;
        if (h == Handshake::Missing || h == Handshake::NoStart) messages_.refuse(messageText(kStrWrongRuntimeLibrary));
        if (h == Handshake::WrongVersion) {
            const std::string expected = runtimeapi::conversationVersionLine(runtimeapi::kConversationVersion);
            messages_.refuse(
                messageText(kStrWrongViewerLibrary, {std::string_view(found), std::string_view(expected)}));
        }
    }
    const RunMode mode = commandLine_.mode;
    if ((mode == RunMode::TextControlFile || mode == RunMode::CommandFile) && !commandLine_.conversationId) {
        run_.controlFile = fromStartupFolder(commandLine_.controlFile, env_.startupFolder);
        if (!files::findExisting(run_.controlFile)) {
            messages_.errorId(kStrFileNotFound, {std::string_view(commandLine_.controlFile)});
            return false;
        }
    }
    return true;
}

void CKzRuntime::RunTextControlFiles() {
    const RunMode mode = commandLine_.mode;
    if (mode == RunMode::Interactive) {
        while (RunTextControlFile(0, {}) && run_.pickLetter == '?') {}
    } else if (mode == RunMode::CommandFile) {
        const auto path = files::findExisting(run_.controlFile);
        const auto bytes = path ? files::readWholeFile(*path) : std::nullopt;
        if (!bytes) {
            messages_.errorId(kStrCannotOpenCommandFile,
                              {std::string_view(nameOrCause(run_.controlFile, env_.sqlEdition))});
            return;
        }
        // One name a line: NUL, CR, LF, form feed or 26 end a line; blanks
        // around a name are cut and empty lines skipped. The file is read
        // as UTF-8 when it is that, as a control file is.
        std::vector<std::string> lines;
        std::string line;
        auto endLine = [&] {
            while (!line.empty() && line.back() == ' ') line.pop_back();
            std::size_t first = 0;
            while (first < line.size() && line[first] == ' ') ++first;
            if (first < line.size()) lines.push_back(line.substr(first));
            line.clear();
        };
        for (char c : codepage::ansiFromOutside(*bytes)) {
            if (c == '\0' || c == '\r' || c == '\n' || c == '\f' || c == 26)
                endLine();
            else
                line += c;
        }
        endLine();
        if (lines.empty()) {
            messages_.errorId(kStrNoNamesInCommandFile, {std::string_view(commandLine_.controlFile)});
            return;
        }
        int number = 1;
        for (const std::string& name : lines) {
            int r;
            do {
                r = RunTextControlFile(number, fromStartupFolder(name, env_.startupFolder));
            } while (r && run_.pickLetter == '?');
            entries_.clear();
            if (!r) {
                noteFailure();
                break;
            }
            ++number;
        }
    } else {
        int number = 1;
        do {
            if (!RunTextControlFile(number, run_.controlFile)) noteFailure();
            // The keys of the conversation are not sent again: later rounds
            // use those already read.
            if (conversation_) number = 0;
        } while (run_.pickLetter == '?');
    }
    entries_.clear();
}

int CKzRuntime::RunTextControlFile(int number, const std::string& name) {
    run_.reset();
    run_.controlRecordNumber = commandLine_.conversationId ? 1 : number;
    reports_.setRunEntries({});
    run_.statusLetter = 'J';
    if (commandLine_.mode == RunMode::Interactive) {
        run_.pickLetter = '?';
        run_.destination = kDestScreen;
        run_.displayErrors = true;
        run_.statusWindow = true;
    } else {
        if (number != 0) entries_.clear();
        const std::string shown = commandLine_.conversationId ? *commandLine_.conversationId : name;
        int readerStatus = kControlOk;
        if (!commandLine_.conversationId) {
            const auto path = files::findExisting(name);
            if (!path || !files::canOpenForRead(*path))
                return stopped(messages_.errorId(kStrCannotOpenControlFile,
                                                 {std::string_view(nameOrCause(name, env_.sqlEdition))}));
            CKzControlFile reader;
            reader.setKeepSemicolons(env_.commentsOnlyAtStart);
            auto list = reader.readEntries(*path);
            readerStatus = reader.status();
            if (list) entries_ = std::move(*list);
            // A file refused part way is still asked whether its errors
            // are shown: its refusal then goes to the run status alone.
            if (!list) run_.displayErrors = displayErrorsOf(reader.entriesDespiteFailure(), run_.displayErrors);
        } else if (number != 0) {
            auto list = conversation_ ? conversation_->readKeys(env_.commentsOnlyAtStart, &readerStatus) : std::nullopt;
            if (list) entries_ = std::move(*list);
            if (!conversation_) readerStatus = kControlBadLine;
            if (!list && conversation_)
                run_.displayErrors = displayErrorsOf(conversation_->keysDespiteFailure(), run_.displayErrors);
        }
        if (entries_.empty()) {
            unsigned id = kStrBadInputLine;
            switch (readerStatus) {
            case kControlNoMemory: id = kStrNoMemoryFor; break;
            case kControlDuplicate: id = kStrDuplicateNames; break;
            case kControlNoEntry: id = kStrNoNamesInFile; break;
            default: break;
            }
            return stopped(messages_.errorId(id, {std::string_view(shown)}));
        }
        // Every refusal of the keys honours what they say of error boxes,
        // wherever RI_DISPERR stands among them.
        run_.displayErrors = displayErrorsOf(entries_, false);
        KeyContext k = keyContext();
        if (refuseOtherEditionKeys(k, entries_) || !readTextControlFile(k, entries_)) return 0;
        reports_.setRunEntries(run_.entries);
    }
    afterSourceRead();
    return RunReportAndCount();
}

bool CKzRuntime::serveLockWait() {
    // Closing the window, or Cancel in the output's dialog, cancels the run
    // unless the run may not be cancelled (RI_NOESC).
    const bool closeAsked = frame_.pumpMessages();
    if (!(closeAsked || reports_.cancelAsked()) || !run_.canCancel) return false;
    // Said as the shared code says things (the wait is inside it): the
    // status says "Report canceled" with its letter, and the viewer ends
    // once the run loop has control again.
    run_.statusLetter = 'C';
    showMessage(kMsgError, messageText(kStrReportCanceled));
    return true;
}

void CKzRuntime::afterSourceRead() {
    run_.statusLetter = 'R';
    if (frame_.pumpMessages() && run_.canCancel) run_.statusLetter = 'C';
    if (run_.destination == kDestScreen && run_.pickLetter == 0 && env_.splashEnabled) frame_.showSplash(true);
    messages_.checkPending();
}

RecordResult CKzRuntime::RunControlRecord(const std::string& table, std::uint32_t number, bool sequential) {
    run_.reset();
    run_.controlRecordNumber = static_cast<int>(number);
    reports_.setRunEntries({});
    auto result = [](int messageResult) { return messageResult == 0 ? RecordResult::Stop : RecordResult::Skip; };
    const RunMode mode = commandLine_.mode;
    if (mode == RunMode::ReportAlone || mode == RunMode::FaxReport) {
        run_.statusLetter = 'R';
        run_.destination = kDestScreen;
        run_.statusWindow = true;
        run_.displayErrors = true;
        run_.reportName = table.substr(0, 260);
        KeyContext k = keyContext();
        if (const int passed = checkLibraryAndReport(k); passed != 1) return result(passed);
        afterSourceRead();
        return RecordResult::Ran;
    }
    run_.readingControlTable = true;
    run_.statusLetter = 'J';
    ControlTable control;
    if (const EngineError opened = control.open(table); opened != EngineError::Ok) {
        // What it is, when that keeps it from being read; else the
        // table's own reason (a file that is no dBASE table).
        std::string said = nameOrCause(table, env_.sqlEdition);
        if (said == table && opened != EngineError::CannotOpenTable)
            said += ": " + messageText(engineErrorTextId(opened));
        return result(messages_.errorId(kStrCannotOpenControlFile, {std::string_view(said)}));
    }
    if (!controlTableServes(control.fields())) {
        // Refused before its keys are read, the record still says whether
        // its errors are shown (in a field of either kind).
        ControlRecord record;
        if (number <= control.recordCount() && control.read(number, &record)) {
            if (const ControlField* f = record.find("RI_DISPERR"); f && f->kind == ControlFieldKind::Logical)
                run_.displayErrors = f->logical;
            else if (f && f->kind == ControlFieldKind::Character)
                run_.displayErrors = displayErrorsOf({{f->name, f->text}}, run_.displayErrors);
        }
        return result(messages_.errorId(kStrBadControlStructure));
    }
    if (number > control.recordCount()) {
        if (!sequential) return result(messages_.errorId(kStrBadRecordNumber, {std::int64_t{number}}));
        run_.statusLetter = 'R';
        return RecordResult::PastEnd;
    }
    ControlRecord record;
    if (!control.read(number, &record)) return RecordResult::Unreadable;
    control.close();
    KeyContext k = keyContext();
    if (const int read = readControlRecord(k, record); read != 1) return result(stopped(read));
    reports_.setRunEntries(run_.entries);
    afterSourceRead();
    run_.readingControlTable = false;
    return RecordResult::Ran;
}

bool CKzRuntime::RunNamedReport() {
    StatusNameInputs in;
    in.mode = RunMode::PrintReport;
    in.linkFolder = env_.linkFolder;
    in.sql = env_.sqlEdition;
    run_.statusFile = statusFileName(in);
    status_.setFileName(run_.statusFile);
    status_.setSqlEdition(env_.sqlEdition);
    status_.setForm(env_.sqlEdition ? StatusForm::Text : StatusForm::Dbase);
    run_.reset();
    run_.destination = kDestPrint;
    run_.statusWindow = true;
    run_.reportName = fromStartupFolder(commandLine_.reportName, env_.startupFolder);
    run_.resolvedReport = files::resolvePath(run_.reportName).string();
    status_.open();
    run_.statusLetter = 'R';
    return RunReportAndCount() != 0;
}

int CKzRuntime::RunReportAndCount() {
    reportRan_ = false;
    const int r = RunReport();
    if (r && reportRan_) status_.reportEvent();
    return r;
}

bool CKzRuntime::pageOutput(int outputPages) {
    try {
        status_.pageEvent(outputPages);
    } catch (const ViewerExit&) {
        messages_.keepExit(ExitStatus::StatusLost);
        return false;
    }
    return true;
}

}  // namespace kz::viewer
