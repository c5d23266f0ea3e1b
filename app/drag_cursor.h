#pragma once
// The design view's edit cursor while a field is dragged out of a dialog's
// list: its band line and the ruler's mark follow the pointer, so the user
// sees where a drop would place the field; a drag that places nothing puts
// the cursor back where it stood.
#include <optional>

#include "design/design_session.h"

namespace kz {

namespace design {
class DesignView;
}

class DragCursor {
public:
    // The pointer (a point of the screen) moved outside the dialog.
    void follow(design::DesignView* view, int x, int y);
    // The drag ended; placed: a field was dropped where the cursor now is.
    void end(design::DesignView* view, bool placed);

private:
    std::optional<design::EditCursor> before_;
};

}  // namespace kz
