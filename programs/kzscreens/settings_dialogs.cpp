// kzscreens entries: the program's settings dialogs, opened from the
// designer's menus.
#include "programs/kzscreens/screen_registry.h"

namespace {

const kz::ScreenRegistrar toolbars("DToolBar", [](kz::ScreenContext& c) { c.command(30202); });

const kz::ScreenRegistrar sortOrder("DSort", [](kz::ScreenContext& c) { c.command(30620); });

const kz::ScreenRegistrar fileSettings("134", [](kz::ScreenContext& c) { c.command(32022); });

const kz::ScreenRegistrar preferences("DRRPref", [](kz::ScreenContext& c) { c.command(32020); });

const kz::ScreenRegistrar defaults("DGlobDef", [](kz::ScreenContext& c) { c.command(32018); });

}  // namespace
