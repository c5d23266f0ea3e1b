#pragma once
// The wait cursor of long operations. Plain C++: the user interface
// installs the handler that really changes the cursor.
#include <functional>

namespace kz {

// The wait cursor. The user interface installs the handler that shows it
// (true) or brings back the cursor from before (false).
void setWaitCursorHandler(std::function<void(bool on)> handler);
// Shows or ends the wait cursor; a second "on" keeps the cursor remembered
// by the first. Answers 1.
int setWaitCursor(bool on);
bool waitCursorOn();

}  // namespace kz
