#include "platform/dialogs/message_sink.h"

#include <cstdio>
#include <string>
#include <utility>

namespace kz {

namespace {
MessageHandler& currentHandler() {
    static MessageHandler handler;
    return handler;
}
std::string& captionSlot() {
    static std::string caption;
    return caption;
}
}  // namespace

MessageHandler setMessageHandler(MessageHandler handler) { return std::exchange(currentHandler(), std::move(handler)); }

int showMessage(int type, std::string_view text) {
    if (auto& handler = currentHandler()) return handler(type, text);
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    return kIdCancel;
}

int showMessageCaptioned(int type, std::string_view text, std::string_view caption) {
    // The caption is put back even when a handler throws.
    struct Restore {
        std::string previous;
        ~Restore() { captionSlot() = std::move(previous); }
    } restore{std::exchange(captionSlot(), std::string(caption))};
    return showMessage(type, text);
}

std::string_view messageCaption() { return captionSlot(); }

}  // namespace kz
