#pragma once
// The design view's two context menus as lists of items: the object menu,
// whose Alignment... and Save As Picture... belong to graphic objects and
// to a lone embedded document, and the band-line menu; and the points
// Shift+F10 shows them at.
#include <vector>

#include "design/design_session.h"

namespace kz::design {

struct MenuItem {
    int id;  // the command; 0 a separator
    const char* text;
};

// The object menu for its menu object (the object clicked, or for
// Shift+F10 the first selected one in layout order; -1 none).
std::vector<MenuItem> objectMenuItems(const DesignSession& session, int menuObject);
std::vector<MenuItem> bandLineMenuItems();

// Where Shift+F10 shows a menu, in layout pixels: the band-line menu at
// the bottom of the first selected band line, the object menu at the first
// selected object's right and bottom less 4 each.
int firstSelectedLine(const DesignSession& session);
struct LayoutPoint {
    int x = 0, y = 0;
};
LayoutPoint objectMenuPoint(const DesignSession& session, int menuObject);

}  // namespace kz::design
