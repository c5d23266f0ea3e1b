/*
 * Builds the command lists for a menu on objects and a menu on band lines, and finds the line or
 * point that goes with them. The session is only read here: the object list depends on the clicked
 * object's source and on the selection, while the band-line list is fixed.
 */
#include "design/context_menus.h"

#include "design/design_commands.h"

namespace kz::design {

namespace {

bool isGraphic(Source s) {
    return s == Source::LineBox || s == Source::Picture || s == Source::Chart || s == Source::Embedded;
}

// Together with a selected count of 1, a result of 1 means that the sole selected object is an
// embedded one.
int selectedEmbeddedCount(const DesignSession& session) {
    int n = 0;
    for (const DesignObject& o : session.layout().objects()) n += o.selected && o.ref.source == Source::Embedded;
    return n;
}

}  // namespace

// An entry with command 0 and no label divides two groups; Properties always follows the last one,
// so the list never ends on a divider.
std::vector<MenuItem> objectMenuItems(const DesignSession& session, int menuObject) {
    std::vector<MenuItem> items{{kCmdCut, "Cut"},
                                {kCmdCopy, "Copy"},
                                {kCmdPaste, "Paste"},
                                {kCmdClear, "Clear"},
                                {0, ""},
                                {kCmdFont, "Font..."},
                                {kCmdExpression, "Expression..."},
                                {kCmdTotal, "Total..."},
                                {kCmdDictionary, "Dictionary"},
                                {0, ""}};
    const bool onObject = menuObject >= 0 && menuObject < session.layout().count();
    // With no object under the index, such as -1, Field is just a filler: both tests below check
    // onObject first.
    const Source source = onObject ? session.layout().object(menuObject).ref.source : Source::Field;
    if (onObject && isGraphic(source)) items.push_back({kCmdAlignment, "Alignment..."});
    items.push_back({kCmdProperties, "Properties..."});
    // One embedded document, alone in the selection and the object clicked.
    if (onObject && source == Source::Embedded && session.selectedCount() == 1 && selectedEmbeddedCount(session) == 1)
        items.push_back({kCmdSaveAsPicture, "Save As Picture..."});
    return items;
}

std::vector<MenuItem> bandLineMenuItems() {
    return {{kCmdCut, "Cut"},
            {kCmdCopy, "Copy"},
            {kCmdPaste, "Paste..."},
            {kCmdClear, "Clear"},
            {0, ""},
            {kCmdInsertBandLine, "Insert"},
            {kCmdCreateBandLine, "Create..."},
            {kCmdJustifyLines, "Justify..."},
            {0, ""},
            {kCmdBandLineProperties, "Properties..."}};
}

// Gives the topmost selected line, or -1 when none is selected.
int firstSelectedLine(const DesignSession& session) {
    for (int line = 0; line <= session.layout().lastLine(); ++line)
        if (session.isLineSelected(line)) return line;
    return -1;
}

// The point lies 4 in from the right and bottom edges: a rect with right 100 and bottom 40 gives
// 96, 36. An index outside the layout gives a default point.
LayoutPoint objectMenuPoint(const DesignSession& session, int menuObject) {
    if (menuObject < 0 || menuObject >= session.layout().count()) return {};
    const Rect& r = session.layout().object(menuObject).rect;
    return {r.right - 4, r.bottom - 4};
}

}  // namespace kz::design
