/*
 * Builds the dialog procedures of the prompts and the functions that run them and judge their
 * result. Each procedure fills its controls on Init and afterwards answers the button ids. Answers
 * go straight into the run values or through a pointer from the caller, so both must outlive the
 * dialog. The scope prompt also reads the master table's settings when its procedure is built, and
 * on OK has the report service apply the new bounds.
 */
#include "viewer/run_prompts.h"

#include <ctime>

#include "expr/compile/expr_text.h"
#include "platform/strings/message_text.h"
#include "viewer/viewer_strings.h"

namespace kz::viewer {

namespace {

constexpr std::size_t kScopeTextLimit = 250;

// The order and separator of a short-date picture ("M/d/yy", "dd.MM.yyyy").
void dateOrderOf(const std::string& picture, expr::DateOrder* order, char* separator) {
    *order = expr::DateOrder::MonthDayYear;
    *separator = '/';
    // The first of d, y or M decides: "dd.MM.yyyy" stops at d and gives DayMonthYear, "yyyy-MM-dd"
    // stops at y. M keeps the month-first default, which also stands for an empty picture.
    for (char c : picture) {
        if (c == 'd' || c == 'D') {
            *order = expr::DateOrder::DayMonthYear;
            break;
        }
        if (c == 'y' || c == 'Y') {
            *order = expr::DateOrder::YearMonthDay;
            break;
        }
        if (c == 'M' || c == 'm') break;
    }
    // The first character that is neither a letter nor a space is the separator, the point in
    // "dd.MM.yyyy"; without one the slash stays.
    for (char c : picture) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ' ')) {
            *separator = c;
            break;
        }
    }
}

int currentYear() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    // tm_year counts from 1900.
    return tm.tm_year + 1900;
}

void enableScopeControls(DialogHost& h, bool enable) {
    // Disabling also puts both ends on their limit and empties the edits and the hint. Enabling
    // touches the four buttons only, because each edit's state depends on whether its end has a
    // value.
    if (!enable) {
        h.setChecked(kScopeLowLimit, true);
        h.setChecked(kScopeHighLimit, true);
        h.setItemText(kScopeLowEdit, "");
        h.setItemText(kScopeHighEdit, "");
        h.setItemText(kScopeHint, "");
        h.enableItem(kScopeLowEdit, false);
        h.enableItem(kScopeHighEdit, false);
    }
    for (int id : {kScopeLowLimit, kScopeLowValue, kScopeHighLimit, kScopeHighValue}) h.enableItem(id, enable);
}

}  // namespace

std::string promptCaption(const RunValues& run, const std::string& reportName) {
    return run.windowTitle.empty() ? reportName : run.windowTitle;
}

DialogProc destinationDialogProc(RunValues& run, const std::string& caption) {
    return [&run, caption](DialogHost& h, DialogEvent e, int id, std::intptr_t) {
        if (e == DialogEvent::Init) {
            h.setCaption(caption);
            h.setChecked(kIdDestScreen, true);
            return true;
        }
        if (id == kIdDlgOk || id == kIdDlgCancel) {
            run.destination = h.isChecked(kIdDestScreen)   ? kDestScreen
                              : h.isChecked(kIdDestExport) ? kDestExportDialog
                                                           : kDestPrinter;
            h.endDialog(id);
            return true;
        }
        return false;
    };
}

bool promptDestination(RunValues& run, const std::string& caption) {
    return runDialog("PRTDEST", destinationDialogProc(run, caption)) == kIdDlgOk;
}

DialogProc valueDialogProc(const std::string& caption, const std::string& prompt, std::string* answer, int maxLength) {
    return [caption, prompt, answer, maxLength](DialogHost& h, DialogEvent e, int id, std::intptr_t) {
        if (e == DialogEvent::Init) {
            h.setCaption(caption);
            // A prompt "?Start date" shows "Start date" as the whole label; one without the
            // question mark, such as an entry's name, follows the standard text.
            if (!prompt.empty() && prompt[0] == '?')
                h.setItemText(kParamLabel, prompt.substr(1));
            else
                h.setItemText(kParamLabel, messageText(kStrEnterValueFor) + prompt);
            h.setItemLimit(kParamEdit, maxLength);
            h.setFocusItem(kParamEdit);
            return true;
        }
        if (id == kIdDlgOk) {
            std::string text = h.itemText(kParamEdit);
            // Cut again here, so that the answer keeps to maxLength whatever the edit control let
            // through. The length counts bytes.
            if (text.size() > static_cast<std::size_t>(maxLength)) text.resize(static_cast<std::size_t>(maxLength));
            *answer = text;
            h.endDialog(kIdDlgOk);
            return true;
        }
        return false;
    };
}

bool promptValue(const std::string& caption, const std::string& prompt, std::string* answer, int maxLength) {
    return runDialog("DRIPARAM", valueDialogProc(caption, prompt, answer, maxLength)) == kIdDlgOk;
}

std::string scopeHint(char keyType, bool descending, const std::string& datePicture) {
    std::string hint;
    // Any type but N, D and A, a key type of 0 included, gets the character text.
    switch (keyType) {
    case 'N': hint = messageText(kStrScopeNumeric); break;
    case 'D': hint = messageText(kStrScopeDate, {std::string_view(datePicture)}); break;
    case 'A': hint = messageText(kStrScopeDateTime, {std::string_view(datePicture)}); break;
    default: hint = messageText(kStrScopeCharacter); break;
    }
    return hint + messageText(descending ? kStrScopeDescending : kStrScopeAscending);
}

DialogProc scopeDialogProc(RunValues& run, ReportService& reports, const std::string& caption, bool* accepted) {
    // Read once and captured by value: Init, the hint and OK all work from the same settings.
    const MasterTableSettings m = reports.masterTableSettings();
    return [&run, &reports, caption, accepted, m](DialogHost& h, DialogEvent e, int id, std::intptr_t) {
        auto updateHint = [&] {
            const bool asking = h.isChecked(kScopeLowValue) || h.isChecked(kScopeHighValue);
            h.setItemText(kScopeHint, asking ? scopeHint(m.keyType, m.descending, m.datePicture) : std::string());
        };
        if (e == DialogEvent::Init) {
            h.setCaption(caption);
            // On a descending key the lowest values stand last, so the low end's button names the
            // end of the table and the high end's its beginning.
            h.setItemText(kScopeLowLimit, messageText(m.descending ? kStrEndOfTable : kStrBeginningOfTable));
            h.setItemText(kScopeHighLimit, messageText(m.descending ? kStrBeginningOfTable : kStrEndOfTable));
            if (!m.hasIndex) {
                enableScopeControls(h, false);
                return true;
            }
            enableScopeControls(h, true);
            h.setItemText(kScopeLowEdit, m.lowScope);
            h.setItemText(kScopeHighEdit, m.highScope);
            h.setChecked(m.lowScope.empty() ? kScopeLowLimit : kScopeLowValue, true);
            h.setChecked(m.highScope.empty() ? kScopeHighLimit : kScopeHighValue, true);
            // An edit is open only for an end with a stored bound; otherwise the user must choose
            // the value button first.
            h.enableItem(kScopeLowEdit, !m.lowScope.empty());
            h.enableItem(kScopeHighEdit, !m.highScope.empty());
            updateHint();
            return true;
        }
        switch (id) {
        case kScopeLowLimit:
        case kScopeHighLimit: {
            const int edit = id == kScopeLowLimit ? kScopeLowEdit : kScopeHighEdit;
            // OK reads the edits and not the buttons, so the text is emptied here; otherwise a
            // bound the user gave up would still go into the run.
            h.setItemText(edit, "");
            h.enableItem(edit, false);
            updateHint();
            return true;
        }
        case kScopeLowValue:
        case kScopeHighValue: {
            const int edit = id == kScopeLowValue ? kScopeLowEdit : kScopeHighEdit;
            h.enableItem(edit, true);
            h.setFocusItem(edit);
            updateHint();
            return true;
        }
        case kIdDlgOk: {
            std::string low = h.itemText(kScopeLowEdit).substr(0, kScopeTextLimit);
            std::string high = h.itemText(kScopeHighEdit).substr(0, kScopeTextLimit);
            if (m.keyType == 'D' || m.keyType == 'A') {
                expr::DateOrder order;
                char separator;
                dateOrderOf(m.datePicture, &order, &separator);
                // Each text is widened in place through its pointer, so low and high carry the
                // full year into the run. Texts of four characters or fewer stay as typed. The
                // order and separator come from the report's date picture.
                for (auto [text, edit] : {std::pair{&low, int(kScopeLowEdit)}, std::pair{&high, int(kScopeHighEdit)}}) {
                    if (text->size() > 4 && expr::expandDateYear(*text, order, separator, currentYear(), false, 183))
                        h.setItemText(edit, *text);
                }
            }
            // The letter and both texts must be in the run before applyRunScope, which takes them
            // from there.
            run.scopeLetter = 'O';
            run.lowScope = low;
            run.highScope = high;
            reports.applyRunScope(run);
            *accepted = true;
            h.endDialog(kIdDlgOk);
            return true;
        }
        // Ends with 0 and leaves *accepted false, so promptScope answers false and the run's scope
        // stays as it was.
        case kIdDlgCancel: h.endDialog(0); return true;
        default: return false;
        }
    };
}

bool promptScope(RunValues& run, ReportService& reports, const std::string& caption) {
    bool accepted = false;
    const int r = runDialog("DSCOPE", scopeDialogProc(run, reports, caption, &accepted));
    return accepted && r == kIdDlgOk;
}

int promptTestPattern() {
    return runDialog("DRUNTEST", [](DialogHost& h, DialogEvent e, int id, std::intptr_t) {
        if (e == DialogEvent::Init) return true;
        if (id == kIdDlgOk || id == kIdDlgCancel || id == kTestPrint) {
            h.endDialog(id);
            return true;
        }
        return false;
    });
}

}  // namespace kz::viewer
