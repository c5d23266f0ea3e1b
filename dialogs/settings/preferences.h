#pragma once
// Options > Preferences apart from its widgets: what File New makes, what
// the field lists show, the memo editor, the design view's scroll bars,
// coloured bands and totals, and sorted field lists; written to the
// settings file's [Preferences] in the dialog's order, stopping at the
// first write that fails.
#include "services/settings.h"
#include "services/settings_file.h"

namespace kz::settings {

struct Preferences {
    int fileNew = 0;     // 0 dialog, 1 wizards, 2 instant, 3 blank, 4 template
    int fieldLists = 0;  // 0 names, 1 descriptions, 2 both
    bool memoXbase = true;
    bool horizontalScrollBar = true, verticalScrollBar = true;
    bool colouredBands = true, colouredTotals = true;
    bool sortFieldNames = false;
    bool operator==(const Preferences&) const = default;
};

Preferences preferencesOf(const UiSettings& ui);
void storePreferences(const Preferences& p, UiSettings& ui);
// The keys in the dialog's order; false at the first that could not be
// written (the rest are not written). The SQL edition has no memo editor.
bool SavePreferences(const SettingsFile& ini, const Preferences& p, bool memoEditor);

}  // namespace kz::settings
