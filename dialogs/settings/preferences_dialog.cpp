/*
 * Shows the preferences in a modal dialog and writes them to the settings file before it closes. A
 * radio group is addressed as its first id plus the value, the check boxes through one table of
 * ids and members that serves both filling and reading. OK gathers the controls into chosen and
 * calls SavePreferences; the dialog is accepted only when that succeeds, and only then is the
 * caller's struct replaced.
 */
#include "dialogs/settings/preferences_dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QRadioButton>
#include <memory>

#include "dialogs/fields/dialog_items.h"
#include "dialogs/settings/settings_strings.h"
#include "platform/dialogs/message_helpers.h"
#include "platform/strings/string_table.h"
#include "platform/ui/template_dialog.h"

namespace kz::settings {

namespace {

using fields::item;

constexpr int kIdFirstFileNew = 200, kIdFirstFieldList = 213, kIdMemoXbase = 210, kIdMemoOther = 211;
constexpr int kIdHorizontal = 206, kIdVertical = 207, kIdBands = 208, kIdTotals = 1027, kIdSortNames = 1070;
constexpr int kHelpPreferences = 1033;

}  // namespace

bool runPreferencesDialog(QWidget* owner, Preferences& preferences, const SettingsFile& ini, bool memoEditor) {
    std::unique_ptr<QDialog> d = ui::loadDialogTemplate("DRRPref", owner);
    if (!d) return false;
    QDialog* raw = d.get();
    const std::pair<int, bool Preferences::*> checks[] = {{kIdHorizontal, &Preferences::horizontalScrollBar},
                                                          {kIdVertical, &Preferences::verticalScrollBar},
                                                          {kIdBands, &Preferences::colouredBands},
                                                          {kIdTotals, &Preferences::colouredTotals},
                                                          {kIdSortNames, &Preferences::sortFieldNames}};
    // fileNew must lie in 0 to 4 and fieldLists in 0 to 2, as preferencesOf makes them. A fileNew
    // of 3 checks button 203; a 6 would aim at 206, the horizontal scroll bar's check box.
    item<QRadioButton>(raw, kIdFirstFileNew + preferences.fileNew)->setChecked(true);
    item<QRadioButton>(raw, kIdFirstFieldList + preferences.fieldLists)->setChecked(true);
    item<QRadioButton>(raw, preferences.memoXbase ? kIdMemoXbase : kIdMemoOther)->setChecked(true);
    if (!memoEditor) {
        // The SQL edition: no memo editor, and its lists are of columns too.
        if (QWidget* group = raw->findChild<QWidget*>(QStringLiteral("group216"))) group->hide();
        item<QCheckBox>(raw, kIdSortNames)->setText(QStringLiteral("&Sort Field Lists"));
    }
    for (const auto& [id, member] : checks) item<QCheckBox>(raw, id)->setChecked(preferences.*member);

    // Starts as a copy, so a group in which no button is checked keeps its former value.
    Preferences chosen = preferences;
    fields::onClick(raw, fields::kIdOk, raw, [&, raw] {
        for (int i = 0; i < 5; ++i)
            if (item<QRadioButton>(raw, kIdFirstFileNew + i)->isChecked()) chosen.fileNew = i;
        for (int i = 0; i < 3; ++i)
            if (item<QRadioButton>(raw, kIdFirstFieldList + i)->isChecked()) chosen.fieldLists = i;
        // Without the memo editor the hidden buttons still hold the value set above, so it passes
        // through unchanged and SavePreferences skips its key.
        chosen.memoXbase = item<QRadioButton>(raw, kIdMemoXbase)->isChecked();
        for (const auto& [id, member] : checks) chosen.*member = item<QCheckBox>(raw, id)->isChecked();
        // After a failed write the user can press OK again, which gathers the controls anew and
        // starts over with the first key.
        if (!SavePreferences(ini, chosen, memoEditor)) {
            errorBox(stringTableString(kStrSettingsWriteFailed));
            return;
        }
        raw->accept();
    });
    fields::connectCloseAndHelp(raw, kHelpPreferences);
    if (d->exec() != QDialog::Accepted) return false;
    preferences = chosen;
    return true;
}

}  // namespace kz::settings
