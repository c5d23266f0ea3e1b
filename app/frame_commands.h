#pragma once
// The designer frame's menus, main toolbar and format bar as tables of menu
// ids: each entry becomes one QAction named "cmd<id>", so that a menu item
// and its toolbar button are the same action and reach the same command
// target.
#include <string>
#include <vector>

namespace kz {

// Menu ids of the frame's commands.
namespace cmd {
constexpr int kClose = 30000;
constexpr int kSave = 30010;
constexpr int kSaveAs = 30020;
constexpr int kProperties = 30028;
constexpr int kPrint = 30030;
constexpr int kPrintNow = 30031;  // the toolbar's Print: no print dialog
constexpr int kPreview = 30040;
constexpr int kExport = 30060;
constexpr int kPageSetup = 30512;
constexpr int kNew = 32000;
constexpr int kOpen = 32001;
constexpr int kNewUserSql = 32002;  // the SQL designer's new report on a statement
constexpr int kExit = 32016;
constexpr int kHelpTopics = 32024;
constexpr int kAbout = 32032;
constexpr int kFieldNames = 30204;
constexpr int kToolbars = 30202;
constexpr int kSnapToGrid = 20212;
constexpr int kRecentFirst = 57616;  // the recent files, one id each
constexpr int kRecentCount = 6;
// The format bar.
constexpr int kTypefaceBox = 20200;
constexpr int kSizeBox = 20201;
constexpr int kBold = 20202;
constexpr int kItalic = 20203;
constexpr int kUnderscore = 20204;
constexpr int kAlignLeft = 20205;
constexpr int kAlignCentre = 20206;
constexpr int kAlignRight = 20207;
constexpr int kJustify = 20208;
constexpr int kTrimFields = 20209;
constexpr int kDelete = 20210;
constexpr int kAutoFreeform = 20211;
constexpr int kSuppressLines = 20213;
constexpr int kCompressLines = 20214;
constexpr int kFieldNamesButton = 20215;
}  // namespace cmd

// One menu entry: id 0 is a separator; a shortcut in QKeySequence's form.
struct MenuEntry {
    int id = 0;
    const char* text = "";
    const char* shortcut = "";
    bool checkable = false;
};

struct MenuDefinition {
    const char* title;
    std::vector<MenuEntry> entries;
};

// The designer's menu bar, left to right. The File menu's recent files go
// between its last two separators. The SQL designer's have its data-source
// commands and its own Database menu.
const std::vector<MenuDefinition>& designerMenus(bool sqlEdition = false);

// A toolbar slot: id 0 is a separator; icon names the picture
// (":/icons/<icon>.svg"), tip its tool tip.
struct ToolbarSlot {
    int id = 0;
    const char* icon = "";
    const char* tip = "";
    bool checkable = false;
};

// The main toolbar's 27 slots and the format bar's buttons after its two
// boxes.
const std::vector<ToolbarSlot>& mainToolbarSlots();
const std::vector<ToolbarSlot>& formatBarSlots();

}  // namespace kz
