#pragma once
// Options > Preferences ("DRRPref"): File New's action, the field lists'
// text, the memo editor, the design view's scroll bars, coloured bands and
// totals, sorted field lists. OK writes them first: a write that fails is
// told and the dialog stays open with nothing changed.
#include "dialogs/settings/preferences.h"

class QWidget;

namespace kz::settings {

// Runs the dialog on the preferences; true after OK (they then hold the
// choice, written to the settings file). memoEditor: the Xbase edition's
// dialog, with its memo editor group.
bool runPreferencesDialog(QWidget* owner, Preferences& preferences, const SettingsFile& ini, bool memoEditor);

}  // namespace kz::settings
