// kzscreens entries: the program's settings dialogs, opened from the
// designer's menus.
#include "programs/kzscreens/screen_registry.h"

namespace {

const kz::ScreenRegistrar toolbars("DToolBar", [](kz::ScreenContext& c) { c.command(30202); });

}  // namespace
