#pragma once
// String-table ids of the settings dialogs (resources/strings/settings.txt).

namespace kz::settings {

enum SettingsStrings : unsigned {
    kStrStandardBar = 40,
    kStrFormattingBar = 43,
    kStrSettingsWriteFailed = 654,
};

}  // namespace kz::settings
