// The session's runs (the whole set, one item, the preview), the set's log
// and the schedule.
#include "launcher/launcher_session.h"

#include "launcher/launcher_text.h"
#include "launcher/schedule_time.h"
#include "launcher/set_log.h"
#include "platform/dialogs/message_sink.h"
#include "platform/dialogs/wait_cursor.h"
#include "platform/process/process.h"

namespace kz::launcher {

namespace {

// Marks a run for as long as the object lives. RunInProgress changes before enableControls is
// called, so the controls are set with the flag already in its new state; the destructor undoes it
// all on each way out, early returns included. A copy would end the run a second time, so copying
// is barred.
struct RunScope {
    LauncherSession& s;
    explicit RunScope(LauncherSession& session) : s(session) {
        setWaitCursor(true);
        s.RunInProgress = true;
        s.view().enableControls();
    }
    ~RunScope() {
        s.RunInProgress = false;
        s.view().enableControls();
        setWaitCursor(false);
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;
};

}  // namespace

std::string LauncherSession::logPath() const { return LogFileName(set.FilePath); }

// A log that cannot be written gives a warning and nothing more: the caller is not told and its
// outcome stays the same.
void LauncherSession::EditLog(const std::string& text) {
    std::string error;
    if (!appendLogLine(logPath(), text, &error)) launcherMessage(kMsgWarning, error);
}

void LauncherSession::OpenLogFile() {
    const std::string path = logPath();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        launcherMessage(kMsgInformation, "Log file " + shownName(path) + " not found.");
        return;
    }
    const LogViewerCommand command = logViewerCommand(settings_.LogViewer, path);
    // The program's own name goes first of its own accord: the viewer is
    // handed its arguments and the log alone.
    std::string error;
    const auto pid = process::spawn(command.program, command.args, {}, &error);
    if (!pid) {
        launcherMessage(kMsgInformation,
                        "Unable to open \r" + shownName(path) + " with \r" + settings_.LogViewer + ".");
        return;
    }
    process::detach(*pid);
}

void LauncherSession::offerLog() {
    // Under /RUN nobody is there to answer: the run says where the log is.
    if (RunOnStart) {
        launcherMessage(kMsgInformation, "Errors occurred.\r\nThe log is in " + shownName(logPath()) + ".");
        return;
    }
    // A warning more than a question: something failed.
    if (launcherMessage(kMsgQuestionYes, "Errors occurred.\r\n\r\nView log file?", kLauncherTitle, kMsgWarning) ==
        kIdYes)
        OpenLogFile();
}

// Runs the items in list order and gathers one log text for the whole set, which goes to the log
// in one piece at the end. Each item run adds its LogLine and, if there is an error text, a line
// marked "!!". A failed item does not stop the loop; a canceled one asks whether the rest is to be
// dropped.
SetRunOutcome LauncherSession::RunSet() {
    SetRunOutcome out;
    RunScope scope(*this);
    // The log is ANSI throughout, as its items are: the set's path too.
    out.logText = "\r\nSet=" + logValue(shownName(set.FilePath));
    // An empty set returns before anything is logged; the scope's destructor still frees the
    // controls.
    if (set.ItemCount() == 0) {
        launcherMessage(kMsgInformation | kMsgNoIcon, "No reports to run");
        return out;
    }
    const int count = set.ItemCount();
    for (int i = 0; i < count; ++i) {
        view_->processEvents();
        ReportItem& item = set.Items[static_cast<std::size_t>(i)];
        view_->setRowText(i, "\x95\x95 " + item.Description);
        const ItemRunResult r = runner_.RunReportItem(item, false);
        ++out.ran;
        out.logText += "\r\n" + r.LogLine;
        if (!r.errorText.empty()) out.logText += "\r\n!! " + oneLine(r.errorText);
        if (r.failed) ++out.failed;
        // The row gets its plain text back before the cancel question, so leaving the loop there
        // does not leave a marked row behind.
        view_->setRowText(i, item.Description);
        if (runner_.LastErrorClass == 'C' &&
            launcherMessage(kMsgQuestionYes,
                            "Report #" + std::to_string(i + 1) + " of " + std::to_string(count) +
                                " canceled.\r\n\r\nCancel remainder of set?",
                            "Cancel Report") == kIdYes) {
            out.logText += "\r\n!! Set canceled.";
            out.cancelled = true;
            break;
        }
    }
    // A canceled set is logged as well, as the break above lands here. An untitled set gets no log
    // entry: after a failure its text can be read in a message instead.
    if (!set.isUntitled()) {
        EditLog(out.logText);
        if (out.failed > 0) offerLog();
    } else if (out.failed > 0 &&
               launcherMessage(kMsgOkCancel,
                               "Errors occurred in set.\r\n\r\nLog entries are not made for Untitled.set.\r\nClick OK "
                               "to view the log entry for this set.") == kIdOk) {
        launcherMessage(kMsgInformation, out.logText);
    }
    return out;
}

SetRunOutcome LauncherSession::RunItem() {
    SetRunOutcome out;
    const ReportItem* selected = set.current();
    if (!selected) {
        launcherMessage(kMsgInformation | kMsgNoIcon, "No report selected");
        return out;
    }
    RunScope scope(*this);
    // The run works on a copy, so the set's own item keeps its printer and a later save does not
    // store the "?" put in below.
    ReportItem copy = *selected;
    // A printer item asks for its printer at run time.
    if (copy.RI_PRINTER == 'P') copy.Printer = "?";
    const ItemRunResult r = runner_.RunReportItem(copy, false);
    out.ran = 1;
    out.failed = r.failed ? 1 : 0;
    out.logText = "\r\nIndividual report from " + logValue(shownName(set.FilePath)) + "\r\n" + r.LogLine;
    if (r.failed) out.logText += "\r\n!! " + oneLine(r.errorText);
    if (!set.isUntitled()) {
        EditLog(out.logText);
        if (r.failed) offerLog();
    } else if (r.failed) {
        launcherMessage(kMsgWarning, r.errorText, "Report Error");
    }
    return out;
}

void LauncherSession::PreviewItem() {
    const ReportItem* selected = set.current();
    if (!selected) {
        launcherMessage(kMsgInformation | kMsgNoIcon, "No report selected");
        return;
    }
    RunScope scope(*this);
    ReportItem copy = *selected;
    // The 'D' goes into the copy alone. A preview adds nothing to the log; a failure is told in a
    // message.
    copy.RI_PRINTER = 'D';
    const ItemRunResult r = runner_.RunReportItem(copy, true);
    if (r.failed) launcherMessage(kMsgWarning, r.errorText);
}

// Arming reads the texts in the set once and keeps the result in scheduledAt_, so a later edit of
// TimerDate or TimerTime does not move the run until EnableTimer(true) is called again. Texts that
// do not parse disarm a timer that was already armed. Disarming answers true.
bool LauncherSession::EnableTimer(bool on) {
    if (on) {
        const LocalTime now = clock_.now();
        const auto date = parseScheduleDate(set.TimerDate, now.year);
        const auto time = parseScheduleTime(set.TimerTime);
        if (!date || !time) {
            timerArmed_ = false;
            launcherMessage(kMsgWarning, "The scheduled date and time cannot be read: " + set.TimerDate + " " +
                                             set.TimerTime + " in Timer");
            return false;
        }
        // The schedule lives here, not in the status text the window shows.
        scheduledAt_ = {date->year, date->month, date->day, time->hour, time->minute, 0};
        timerBold_ = false;
        timerArmed_ = true;
        view_->setTimerStatus(set.TimerDate + " " + set.TimerTime, false);
        return true;
    }
    timerArmed_ = false;
    return true;
}

// While armed, each call either starts the due run or flips the bold flag, which makes the status
// blink. The test is "later than", so a run set for 14:30 starts at the first tick after 14:30:00,
// and a time already past starts at the next tick. True means that a run took place.
bool LauncherSession::tick() {
    if (!timerArmed_) return false;
    if (clock_.now().serial() > scheduledAt_.serial()) {
        // Disarmed before RunSet, because RunSet calls processEvents, and a tick arriving
        // meanwhile could otherwise start the same run again.
        EnableTimer(false);
        timerBold_ = false;
        view_->setTimerStatus(set.TimerDate + " " + set.TimerTime, false);
        RunSet();
        return true;
    }
    timerBold_ = !timerBold_;
    view_->setTimerStatus(set.TimerDate + " " + set.TimerTime, timerBold_);
    return false;
}

}  // namespace kz::launcher
