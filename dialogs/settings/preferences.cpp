/*
 * Converts the preferences between the int switches of the settings and a struct of bools and
 * bounded numbers, and writes that struct to the settings file. storePreferences changes only the
 * settings in memory and SavePreferences only the file. Neither calls the other, so a caller that
 * wants both to agree must call both.
 */
#include "dialogs/settings/preferences.h"

#include <algorithm>

namespace kz::settings {

Preferences preferencesOf(const UiSettings& ui) {
    Preferences p;
    // Out of range numbers go to the nearest end: 7 becomes 4 and -1 becomes 0. The dialog adds
    // these values to a button id and relies on the range.
    p.fileNew = std::clamp(ui.fileNew, 0, 4);
    p.fieldLists = std::clamp(ui.fieldLists, 0, 2);
    p.memoXbase = ui.memoEd != 0;
    p.horizontalScrollBar = ui.scrBarHz != 0;
    p.verticalScrollBar = ui.scrBarVt != 0;
    p.colouredBands = ui.bandClr != 0;
    p.colouredTotals = ui.bandClr1 != 0;
    p.sortFieldNames = ui.sortFieldNames != 0;
    return p;
}

// A switch comes back as 0 or 1 only: a memoEd of 2 is read as true and stored as 1.
void storePreferences(const Preferences& p, UiSettings& ui) {
    ui.fileNew = p.fileNew;
    ui.fieldLists = p.fieldLists;
    ui.memoEd = p.memoXbase ? 1 : 0;
    ui.scrBarHz = p.horizontalScrollBar ? 1 : 0;
    ui.scrBarVt = p.verticalScrollBar ? 1 : 0;
    ui.bandClr = p.colouredBands ? 1 : 0;
    ui.bandClr1 = p.colouredTotals ? 1 : 0;
    ui.sortFieldNames = p.sortFieldNames ? 1 : 0;
}

bool SavePreferences(const SettingsFile& ini, const Preferences& p, bool memoEditor) {
    const std::pair<const char*, int> keys[] = {{"FileNew", p.fileNew},
                                                {"FieldLists", p.fieldLists},
                                                {"BandClr", p.colouredBands},
                                                {"BandClr1", p.colouredTotals},
                                                {"ScrBarHz", p.horizontalScrollBar},
                                                {"ScrBarVt", p.verticalScrollBar},
                                                {"SortFieldNames", p.sortFieldNames},
                                                {"MemoEd", p.memoXbase}};
    for (const auto& [key, value] : keys) {
        if (!memoEditor && std::string_view(key) == "MemoEd") continue;
        // Keys written before the failing one keep their new values in the file.
        if (!ini.writeInt("Preferences", key, value)) return false;
    }
    return true;
}

}  // namespace kz::settings
