#pragma once
// The designer's commands of the report's order and the program's settings
// that the design view does not own: Database > Sort Order, Options >
// File Settings, Options > Preferences and Options > Default Settings;
// and Insert > Text File.
#include "dialogs/data/sort_order_dialog.h"
#include "platform/dialogs/command_target.h"

namespace kz {

class CKzApp;
class CKzDoc;
class DesignFonts;
class CMainFrame;
struct UiSettings;
namespace design {
class DesignView;
}

// The design view's scroll bars and band colours as the preferences say.
void showViewPreferences(design::DesignView& view, const UiSettings& ui);

// What the View menu shows (grid, field names, the two rulers) is kept in
// the settings file between sessions: taken when the view is made, given
// back when the frame goes.
void showSavedViewOptions(design::DesignView& view, const UiSettings& ui);
void keepViewOptions(design::DesignView& view, UiSettings& ui);

class SettingsCommands : public CommandTarget {
public:
    static constexpr int kCmdSortOrder = 30620;
    static constexpr int kCmdFileSettings = 32022;
    static constexpr int kCmdPreferences = 32020;
    static constexpr int kCmdDefaultSettings = 32018;
    static constexpr int kCmdTextFile = 30430;
    SettingsCommands(CMainFrame& frame, CKzApp& app) : frame_(frame), app_(app) {}
    bool handles(int id) const override;
    bool canAct(int id) const override;
    void act(int id) override;
    // The fonts the design view's objects are measured in (set with the view).
    DesignFonts* fonts = nullptr;

private:
    void fileSettings(CKzDoc& doc);
    void preferences();
    void defaultSettings(CKzDoc& doc);
    void textFile(CKzDoc& doc);
    // Sort Order's slots on the status bar, described as the layout's fields are.
    data::FieldPromptSink fieldPrompt(CKzDoc& doc) const;
    CMainFrame& frame_;
    CKzApp& app_;
};

}  // namespace kz
