// kzscreens entries: the dialogs the frame's own commands open.
#include "programs/kzscreens/screen_registry.h"

namespace {

// Registers screen names with callbacks that only send the frame a command number. None of them
// sets manual or grabs a picture, so both are left to the code that runs them.
const kz::ScreenRegistrar about("DAbout", [](kz::ScreenContext& c) { c.command(32032); });
const kz::ScreenRegistrar fileOpen("FileOpen", [](kz::ScreenContext& c) { c.command(32001); });
const kz::ScreenRegistrar fileSave("FileSave", [](kz::ScreenContext& c) { c.command(30020); });
const kz::ScreenRegistrar properties("D132", [](kz::ScreenContext& c) { c.command(30028); });
const kz::ScreenRegistrar print("CommonPrintDlg", [](kz::ScreenContext& c) { c.command(30030); });

}  // namespace
