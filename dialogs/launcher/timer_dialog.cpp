// The Timer Settings dialog's widgets.
#include "dialogs/launcher/timer_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "dialogs/launcher/destination.h"
#include "dialogs/launcher/launcher_form.h"

namespace kz::launcher {

void ScheduleSwitch::enableTimer(bool) {}
void ScheduleSwitch::clearStatus() {}

// The form holds the values until a button decides: the set is written only by the OK and Clear
// handlers, so Cancel leaves its date and time as they were. The handlers take set, schedule and
// clock by reference, which holds because exec returns before this call ends.
bool runTimerDialog(QWidget* owner, ReportSet& set, ScheduleSwitch& schedule, const LocalClock& clock) {
    std::unique_ptr<QDialog> form = loadLauncherForm("frmTimer", owner);
    if (!form) return false;
    QDialog* d = form.get();
    // Left through its buttons only.
    d->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* clockLabel = control<QLabel>(d, "lblCurrentDateTime");
    auto* date = control<QLineEdit>(d, "txtTimerDate");
    auto* time = control<QLineEdit>(d, "txtTimerTime");
    // The clock is taken by reference, as a copy would lose the override of now(). The first call
    // fills the label at once; otherwise it would show the template's text for a second.
    const auto showClock = [=, &clock] { clockLabel->setText(qt(clockText(clock.now()))); };
    showClock();
    // Declared after the form, so it is destroyed first and can't tick into a label that is gone.
    QTimer tick;
    tick.setInterval(1000);
    QObject::connect(&tick, &QTimer::timeout, d, showClock);
    tick.start();
    date->setText(qt(trimmedText(set.TimerDate)));
    time->setText(qt(trimmedText(set.TimerTime)));
    // Asked at each use, so a dialog left open over New Year hands the parser the new year.
    const auto year = [&clock] { return clock.now().date.year; };

    // Leaving the box or pressing Enter rewrites a valid date in the pattern; an unreadable one
    // stays as typed for the user to mend.
    QObject::connect(date, &QLineEdit::editingFinished, d, [=] {
        if (const auto text = dialogDateOf(std8(date->text()), year())) date->setText(qt(*text));
    });
    QObject::connect(time, &QLineEdit::editingFinished, d, [=] {
        if (const auto text = dialogTimeOf(std8(time->text()))) time->setText(qt(*text));
    });
    const auto stepDate = [=](int days) {
        if (const auto text = adjustDate(std8(date->text()), days, year()))
            date->setText(qt(*text));
        else
            launcherBox(kMsgWarning, "Invalid date.", "Timer");
    };
    const auto stepTime = [=](int hours) {
        if (const auto text = adjustTime(std8(time->text()), hours))
            time->setText(qt(*text));
        else
            launcherBox(kMsgWarning, "Invalid time.", "Timer");
    };
    QObject::connect(control<QToolButton>(d, "cmdDateUp"), &QToolButton::clicked, d, [=] { stepDate(1); });
    QObject::connect(control<QToolButton>(d, "cmdDateDown"), &QToolButton::clicked, d, [=] { stepDate(-1); });
    QObject::connect(control<QToolButton>(d, "cmdTimeUp"), &QToolButton::clicked, d, [=] { stepTime(1); });
    QObject::connect(control<QToolButton>(d, "cmdTimeDown"), &QToolButton::clicked, d, [=] { stepTime(-1); });
    // The clock is read once, so date and time belong to the same moment even at midnight.
    QObject::connect(control<QPushButton>(d, "cmdCopy"), &QPushButton::clicked, d, [=, &clock] {
        const LocalDateTime now = clock.now();
        date->setText(qt(dialogDateText(now.date)));
        time->setText(qt(formatScheduleTime({now.hour, now.minute})));
    });
    QObject::connect(control<QPushButton>(d, "cmdOK"), &QPushButton::clicked, d, [=, &set, &schedule, &clock] {
        schedule.enableTimer(false);
        const TimerCheck check = checkTimer(std8(date->text()), std8(time->text()), clock.now());
        if (check != TimerCheck::Set) {
            launcherBox(kMsgWarning, timerCheckMessage(check), "Timer");
            const bool onDate = check == TimerCheck::InvalidDate || check == TimerCheck::DatePassed;
            (onDate ? date : time)->setFocus();
            return;
        }
        // Stored before the timer is switched on, because enableTimer(true) works from the set's
        // date and time.
        set.TimerDate = std8(date->text());
        set.TimerTime = std8(time->text());
        schedule.enableTimer(true);
        set.Changed = true;
        d->accept();
    });
    // Clearing needs no check and ends with accept, so the caller sees true, as after setting.
    QObject::connect(control<QPushButton>(d, "cmdClear"), &QPushButton::clicked, d, [=, &set, &schedule] {
        set.TimerDate.clear();
        set.TimerTime.clear();
        schedule.enableTimer(false);
        schedule.clearStatus();
        set.Changed = true;
        d->accept();
    });
    QObject::connect(control<QPushButton>(d, "cmdCancel"), &QPushButton::clicked, d, &QDialog::reject);
    return d->exec() == QDialog::Accepted;
}

}  // namespace kz::launcher
