#pragma once
// How a message box looks where it differs from its type's buttons and
// icon: a program whose boxes never offer help leaves the Help button out,
// and a question may carry the information icon.
#include <string_view>

namespace kz {

struct MessageLook {
    bool help = true;   // false: the type's Help button is left out
    int iconType = -1;  // the icon of this message type in place of the type's own; -1: its own
};

// showMessageCaptioned with a look of its own (the handler reads it with
// messageLook() while the box is up).
int showMessageCaptioned(int type, std::string_view text, std::string_view caption, MessageLook look);
// The look asked for by the message being shown; the plain look otherwise.
MessageLook messageLook();

}  // namespace kz
