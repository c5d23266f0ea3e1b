#pragma once
// Options > File Settings (dialog 134, "Default File Settings"): the
// default folders with their Browse buttons, and the file extensions.
// OK lists the folders that do not exist in one question; Cancel in it
// keeps the dialog open.
#include <functional>
#include <string>

#include "dialogs/settings/file_settings.h"

class QWidget;

namespace kz::settings {

// Where each Browse starts when its field and setting are empty: the
// report's own folder (data, report and template folders) or the data
// folder (images).
struct BrowseStarts {
    std::string reportFolder;
};

// Runs the dialog on the settings; true after OK (the settings then hold
// what was chosen, checked).
// sql: the SQL edition's dialog, without the data folder and the index
// extension.
bool runFileSettingsDialog(QWidget* owner, FileSettings& settings, const BrowseStarts& starts,
                           const std::function<bool(const std::string&)>& isDirectory, bool sql = false);

}  // namespace kz::settings
