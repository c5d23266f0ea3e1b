#include "platform/dialogs/wait_cursor.h"

namespace kz {

namespace {
std::function<void(bool)>& waitHandler() {
    static std::function<void(bool)> h;
    return h;
}
bool g_waitOn = false;
}  // namespace

void setWaitCursorHandler(std::function<void(bool)> handler) { waitHandler() = std::move(handler); }

int setWaitCursor(bool on) {
    // Only the change is passed on: the cursor from before the first "on"
    // is the one that comes back.
    if (on != g_waitOn && waitHandler()) waitHandler()(on);
    g_waitOn = on;
    return 1;
}

bool waitCursorOn() { return g_waitOn; }

}  // namespace kz
