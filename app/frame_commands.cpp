// The designer's menus and toolbars as tables of menu ids.
#include "app/frame_commands.h"

#include <string>

namespace kz {

namespace {

// The SQL designer's menus: the Xbase designer's with its data-source
// commands, and its Database menu for joined tables and the statement.
std::vector<MenuDefinition> sqlMenus(std::vector<MenuDefinition> menus) {
    // The titles serve as keys and are matched with their ampersands, so changing "&File",
    // "&Database" or "O&ptions" in the base table makes its branch here stop matching, with no
    // error. Menus that match none of the three pass through unchanged.
    for (MenuDefinition& def : menus) {
        // Copied into a std::string so that == compares the characters; on two const char pointers
        // it would compare addresses.
        const std::string title = def.title;
        if (title == "&File") {
            def.entries.insert(def.entries.begin() + 1, {cmd::kNewUserSql, "New User-S&QL...", ""});
            // Index 4 counts the entry inserted just above. The menu now runs New, New User-SQL,
            // Open, Close, separator, so this entry lands after Close and before the separator.
            // Without the earlier insertion, index 4 would be Save, and the entry would open the
            // next group instead.
            def.entries.insert(def.entries.begin() + 4, {32005, "Da&ta Source Connections...", ""});
        } else if (title == "&Database") {
            // The whole list is replaced, so entries common to both editions, such as 32787, have
            // to be repeated here. The ids 30600 to 30640 stay the same under partly new texts
            // (30610 reads Joins instead of Relations); the frame's target chain asks the SQL
            // commands before the data commands, which decides who answers them. An empty pair of
            // braces gives id 0, a separator.
            def.entries = {
                {30600, "&Master Table...", ""}, {30610, "&Joins...", ""},        {30620, "&Sort Order...", ""},
                {30630, "&Group Order...", ""},  {30640, "&Filter...", ""},       {},
                {30650, "S&how SQL...", ""},     {30660, "&Limit Result...", ""}, {},
                {32787, "&View Result Set", ""}};
        } else if (title == "O&ptions") {
            def.entries.push_back({32023, "Data &Source...", ""});
        }
    }
    return menus;
}

}  // namespace

// Each edition's table is built on the first call for it and lives until the program ends, so
// callers may keep the reference.
const std::vector<MenuDefinition>& designerMenus(bool sqlEdition) {
    if (sqlEdition) {
        // The inner call takes the other branch and initialises a different static, so this one is
        // not re-entered while it is being built. sqlMenus takes its argument by value and edits a
        // copy, leaving the base table as it was.
        static const std::vector<MenuDefinition> sql = sqlMenus(designerMenus(false));
        return sql;
    }
    // The frame finds the place for the recent files by the first two adjacent separators in any
    // menu, so the pair before Exit must stay together and no earlier menu may have one. It also
    // sets the texts of Help Topics and About through their actions without a null check, so both
    // entries must remain.
    static const std::vector<MenuDefinition> menus = {
        {"&File",
         {{cmd::kNew, "&New...", "Ctrl+N"},
          {cmd::kOpen, "&Open...", "Ctrl+O"},
          {cmd::kClose, "&Close", ""},
          {},
          {cmd::kSave, "&Save", "Ctrl+S"},
          {cmd::kSaveAs, "Save &As...", ""},
          {},
          {cmd::kProperties, "Propert&ies...", ""},
          {cmd::kPageSetup, "Page Set&up...", ""},
          {cmd::kPrint, "&Print...", "Ctrl+P"},
          {cmd::kPreview, "Print Pre&view", ""},
          {cmd::kExport, "&Export...", ""},
          {},
          {},
          {cmd::kExit, "E&xit", "Alt+F4"}}},
        {"&Edit",
         {{30100, "&Undo", "Ctrl+Z"},
          {},
          {30110, "Cu&t", "Ctrl+X"},
          {30120, "&Copy", "Ctrl+C"},
          {30130, "&Paste", "Ctrl+V"},
          {30140, "Cle&ar", "Del"},
          {30170, "Paste Clipboard &Image", ""},
          {57639, "Paste &Special...", ""},
          {},
          {30150, "&Move Fields", "F7"},
          {30160, "&Duplicate Fields", "Shift+F7"},
          {},
          {30180, "Select A&ll", "Ctrl+A"}}},
        {"&View",
         {{30202, "&Toolbars...", ""},
          {},
          {30210, "&Horizontal Ruler", "", true},
          {30212, "&Vertical Ruler", "", true},
          {30214, "&Grid", "", true},
          {cmd::kFieldNames, "&Field Names", "", true}}},
        {"&Insert",
         {{30400, "&Field...", "F11"},
          {30410, "&Band Line", "Shift+F11"},
          {30420, "&Create Band Line...", "Ctrl+F11"},
          {30430, "&Text File...", ""},
          {},
          {30440, "&Line", ""},
          {30450, "B&ox", ""},
          {30460, "&Picture from File...", ""},
          {32812, "Picture from Fi&eld...", ""},
          {30470, "C&hart...", ""},
          {57856, "Ob&ject...", ""}}},
        {"F&ormat",
         {{30502, "&Font...", "F5"},
          {30504, "&Properties...", "F9"},
          {30510, "Band Line &Justify...", ""},
          {30514, "&Record Layout...", ""},
          {30206, "R&ulers...", "F8"},
          {cmd::kSnapToGrid, "&Snap To Grid", "Shift+F8", true}}},
        {"&Database",
         {{30600, "&Master Table...", ""},
          {30610, "&Relations...", ""},
          {30620, "&Sort Order...", ""},
          {30630, "&Group Order...", ""},
          {30640, "&Query...", ""},
          {},
          {32787, "&View Result Set", ""}}},
        {"&Calculations",
         {{30700, "&Calculated Field...", ""},
          {30710, "&Total Field...", ""},
          {32808, "&Parameter Field...", ""},
          {30720, "&User Function...", ""},
          {},
          {30740, "&Auto Total...", ""},
          {30730, "Pu&rge Calculations...", ""}}},
        {"O&ptions",
         {{32020, "&Preferences...", ""},
          {32018, "&Default Settings...", ""},
          {32022, "&File Settings...", ""},
          {32025, "&Chart Settings...", ""}}},
        {"&Help", {{cmd::kHelpTopics, "&Help Topics", "F1"}, {}, {cmd::kAbout, "&About...", "Ctrl+F1"}}},
    };
    return menus;
}

// Both editions share these slots. An id that a menu also lists gets its icon and tip added to the
// existing action and keeps the menu's text; kPrintNow has no menu entry, so its tip becomes its
// text as well.
const std::vector<ToolbarSlot>& mainToolbarSlots() {
    static const std::vector<ToolbarSlot> slots = {
        {cmd::kNew, "new", "New report"},
        {cmd::kOpen, "open", "Open a report"},
        {cmd::kSave, "save", "Save the report"},
        {},
        {cmd::kPrintNow, "print", "Print the report"},
        {cmd::kPreview, "preview", "Print preview"},
        {32787, "resultset", "View the result set"},
        {cmd::kExport, "export", "Export the report"},
        {},
        {30110, "cut", "Cut"},
        {30120, "copy", "Copy"},
        {30130, "paste", "Paste"},
        {},
        {30440, "line", "Insert a line"},
        {30450, "box", "Insert a box"},
        {30460, "picture", "Insert a picture"},
        {30470, "chart", "Insert a chart"},
        {},
        {30600, "master", "Master table"},
        {30610, "join", "Join tables"},
        {30620, "sort", "Sort records"},
        {30630, "group", "Group records"},
        {30640, "query", "Report query"},
        {},
        {30700, "calc", "Calculations"},
        {32808, "param", "Parameter"},
        {30710, "total", "Totals"},
    };
    return slots;
}

// Checkable slots show off, on or mixed as the target chain answers; kAutoFreeform is a plain push
// button and shows no state. kSnapToGrid is also in the Format menu, so both places share one
// action and one check mark, while kFieldNamesButton and the View menu's kFieldNames are separate
// actions.
const std::vector<ToolbarSlot>& formatBarSlots() {
    static const std::vector<ToolbarSlot> slots = {
        {cmd::kBold, "bold", "Bold", true},
        {cmd::kItalic, "italic", "Italic", true},
        {cmd::kUnderscore, "underline", "Underscore", true},
        {},
        {cmd::kAlignLeft, "align-left", "Left align", true},
        {cmd::kAlignCentre, "align-centre", "Center", true},
        {cmd::kAlignRight, "align-right", "Right align", true},
        {cmd::kJustify, "justify", "Justify", true},
        {},
        {cmd::kTrimFields, "trim", "Trim fields", true},
        {cmd::kDelete, "delete", "Delete", true},
        {},
        {cmd::kAutoFreeform, "freeform", "Auto/Freeform line"},
        {cmd::kSnapToGrid, "snap", "Snap to grid", true},
        {},
        {cmd::kSuppressLines, "suppress", "Suppress record lines", true},
        {cmd::kCompressLines, "compress", "Compress record/group lines", true},
        {cmd::kFieldNamesButton, "fieldnames", "Field names", true},
    };
    return slots;
}

}  // namespace kz
