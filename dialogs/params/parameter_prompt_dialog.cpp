// The Parameter Value Entry dialog (template DParamRead) over the prompt:
// the parameters and their current values in two lists that follow each
// other, the New value box (or True and False for a logical parameter),
// Accept, Revert, and OK, which takes a pending value and checks every
// value before the run goes on. In the viewers a prompt left alone goes on
// by itself: after two idle minutes a notice gives ten seconds to keep it
// open.
#include <QApplication>
#include <memory>
#include <string>
#include <string_view>

#include "dialogs/params/param_strings.h"
#include "dialogs/params/parameter_prompt.h"
#include "document/doc_strings.h"
#include "platform/dialogs/dialog_runner.h"
#include "platform/dialogs/dialog_timers.h"
#include "platform/dialogs/help_topics.h"
#include "platform/dialogs/message_helpers.h"
#include "platform/strings/message_text.h"
#include "platform/strings/string_table.h"

namespace kz::params {

namespace {

enum PromptItem : int {
    kIdFormattedValue = 1015,
    kIdAccept = 1027,
    kIdNames = 1044,
    kIdInstructions = 1055,
    kIdValues = 1056,
    kIdNewValue = 1057,
    kIdTrue = 1058,
    kIdFalse = 1059,
    kIdRevert = 1062,
};
constexpr int kHelpContext = 1125;

std::string caption(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += '&';
        out += c;
    }
    return out;
}
constexpr int kIdleTimer = 102;

class PromptDialog {
public:
    PromptDialog(ParameterPrompt& prompt, bool timed) : prompt_(prompt), timed_(timed) {}

    bool handle(DialogHost& h, DialogEvent event, int id, std::intptr_t value) {
        if (event == DialogEvent::Init) {
            open(h);
            if (timed_) dialogTimers(h).setTimer(kIdleTimer, kPromptIdleMs);
            return true;
        }
        if (id == dialogTimerCommand(kIdleTimer)) {
            idle(h);
            return true;
        }
        if (filling_) return true;
        // Whatever the user does keeps the prompt waiting another while.
        if (timed_) dialogTimers(h).setTimer(kIdleTimer, kPromptIdleMs);
        switch (id) {
        case kIdNewValue: changed_ = true; return true;
        case kIdTrue:
        case kIdFalse:
            setChecked(h, id == kIdTrue);
            changed_ = true;
            return true;
        case kIdNames:
        case kIdValues:
            if (value >= 0 && value != current_) move(h, static_cast<int>(value));
            return true;
        case kIdAccept: acceptAndStep(h); return true;
        case kIdRevert: {
            std::string text;
            if (auto message = prompt_.revert(current_, &text)) {
                errorBox(*message);
                return true;
            }
            fill([&] {
                h.setItemText(kIdNewValue, text);
                if (prompt_.logical(current_)) setChecked(h, prompt_.logicalValue(current_));
            });
            changed_ = true;
            acceptAndStep(h);
            return true;
        }
        case kIdDlgOk: confirm(h); return true;
        case kIdDlgCancel:
            changed_ = false;
            if (timed_) dialogTimers(h).killTimer(kIdleTimer);
            h.endDialog(kIdDlgCancel);
            return true;
        case kIdDlgHelp: helpTopics().showTopic(kHelpContext); return true;
        default: return false;
        }
    }

private:
    template <typename F>
    void fill(F&& f) {
        filling_ = true;
        f();
        filling_ = false;
    }
    // The New value box with its whole text selected: what is typed next
    // replaces the value shown, after a click in a list as after a key.
    static void focusNewValue(DialogHost& h) {
        h.setFocusItem(kIdNewValue);
        h.selectItemText(kIdNewValue);
    }
    void setChecked(DialogHost& h, bool isTrue) {
        h.setChecked(kIdTrue, isTrue);
        h.setChecked(kIdFalse, !isTrue);
    }
    void open(DialogHost& h) {
        changed_ = false;
        fill([&] {
            // The buttons say true and false as the report prints them
            // (an ampersand there is one, not a key's mark).
            h.setItemText(kIdTrue, caption(prompt_.trueText()));
            h.setItemText(kIdFalse, caption(prompt_.falseText()));
            h.clearList(kIdNames);
            h.clearList(kIdValues);
            for (int i = 0; i < prompt_.count(); ++i) {
                h.addListItem(kIdNames, prompt_.label(i));
                h.addListItem(kIdValues, prompt_.currentValue(i));
            }
        });
        show(h, 0);
    }
    // The parameter's instructions, value and entry; both lists on it.
    void show(DialogHost& h, int i) {
        current_ = i;
        fill([&] {
            h.setCurrentIndex(kIdNames, i);
            h.setCurrentIndex(kIdValues, i);
            h.setItemText(kIdInstructions, prompt_.instructions(i));
            h.setItemText(kIdFormattedValue, prompt_.currentValue(i));
            const bool logical = prompt_.logical(i);
            h.showItem(kIdNewValue, !logical);
            h.showItem(kIdTrue, logical);
            h.showItem(kIdFalse, logical);
            if (logical) {
                setChecked(h, prompt_.logicalValue(i));
                h.setFocusItem(prompt_.logicalValue(i) ? kIdTrue : kIdFalse);
            } else {
                h.setItemLimit(kIdNewValue, prompt_.editLimit(i));
                h.setItemText(kIdNewValue, prompt_.editText(i));
                focusNewValue(h);
            }
        });
        changed_ = false;
    }
    // A pending value is taken before another parameter is shown.
    void move(DialogHost& h, int to) {
        if (changed_ && !acceptPending(h)) {
            fill([&] {
                h.setCurrentIndex(kIdNames, current_);
                h.setCurrentIndex(kIdValues, current_);
                focusNewValue(h);
            });
            return;
        }
        show(h, to);
    }
    bool acceptPending(DialogHost& h) {
        const std::string typed = prompt_.logical(current_)
                                      ? stringTableString(h.isChecked(kIdTrue) ? kStrTrue : kStrFalse)
                                      : h.itemText(kIdNewValue);
        const auto message = prompt_.accept(current_, typed);
        // A taken value shows at once, also one that fails its validation.
        if (prompt_.accepted(current_)) {
            fill([&] {
                h.clearList(kIdValues);
                for (int i = 0; i < prompt_.count(); ++i) h.addListItem(kIdValues, prompt_.currentValue(i));
                h.setCurrentIndex(kIdValues, current_);
                h.setItemText(kIdFormattedValue, prompt_.currentValue(current_));
            });
        }
        if (message) {
            errorBox(*message);
            if (!prompt_.logical(current_)) focusNewValue(h);
            return false;
        }
        changed_ = false;
        return true;
    }
    void acceptAndStep(DialogHost& h) {
        if (!acceptPending(h)) return;
        show(h, current_ + 1 < prompt_.count() ? current_ + 1 : current_);
    }
    void confirm(DialogHost& h) {
        if (changed_ && !acceptPending(h)) return;
        for (int i = 0; i < prompt_.count(); ++i) {
            if (auto message = prompt_.validate(i)) {
                show(h, i);
                errorBox(*message);
                return;
            }
            prompt_.DiscardSortFileIfAffected(i);
        }
        changed_ = false;
        if (timed_) dialogTimers(h).killTimer(kIdleTimer);
        h.endDialog(kIdDlgOk);
    }
    // Nobody answered the notice (or it could not be shown): a pending
    // value is taken back and the run goes on with the values shown.
    void idle(DialogHost& h) {
        dialogTimers(h).killTimer(kIdleTimer);
        // Only its OK keeps the prompt waiting: the notice closed by its own
        // timer (or its close box) lets the run go on.
        if (runDialog("DOK", autoProceedProc()) == kIdDlgOk) {
            dialogTimers(h).setTimer(kIdleTimer, kPromptIdleMs);
            return;
        }
        if (changed_) {
            std::string text;
            if (!prompt_.revert(current_, &text)) fill([&] { h.setItemText(kIdNewValue, text); });
            changed_ = false;
        }
        confirm(h);
    }

    ParameterPrompt& prompt_;
    bool timed_;
    int current_ = 0;
    bool changed_ = false;
    bool filling_ = false;
};

}  // namespace

DialogProc autoProceedProc() {
    return [](DialogHost& h, DialogEvent event, int id, std::intptr_t) {
        if (event == DialogEvent::Init) {
            dialogTimers(h).setTimer(kIdleTimer, kAutoProceedMs);
            QApplication::beep();
            return true;
        }
        if (id != kIdDlgOk && id != dialogTimerCommand(kIdleTimer)) return false;
        dialogTimers(h).killTimer(kIdleTimer);
        h.endDialog(id == kIdDlgOk ? 1 : 0);
        return true;
    };
}

DialogProc parameterPromptProc(ParameterPrompt& prompt, bool timed) {
    auto dialog = std::make_shared<PromptDialog>(prompt, timed);
    return [dialog](DialogHost& h, DialogEvent event, int id, std::intptr_t value) {
        return dialog->handle(h, event, id, value);
    };
}

int AskParameterValues(ParameterPrompt& prompt, bool quiet, bool timed) {
    if (prompt.count() == 0) return 0;
    if (const auto name = prompt.uncompiledValidation()) {
        if (!quiet) frameErrorBox(messageText(kStrParameterEdit, {std::string_view(*name)}));
        return 1;
    }
    return runDialog("DParamRead", parameterPromptProc(prompt, timed)) == kIdDlgOk ? 0 : -1;
}

}  // namespace kz::params
