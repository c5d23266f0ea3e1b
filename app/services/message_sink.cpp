/*
 * Sends messages to one process-wide handler, or to stderr when none is installed. A caption
 * travels beside the handler's arguments, in a shared slot that the handler can read during the
 * call.
 */
#include "app/services/message_sink.h"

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

MessageHandler setMessageHandler(MessageHandler handler) {
    return std::exchange(currentHandler(), std::move(handler));
}

int showMessage(int type, std::string_view text) {
    if (auto& handler = currentHandler()) return handler(type, text);
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    return kIdCancel;
}

int showMessageCaptioned(int type, std::string_view text, std::string_view caption) {
    // The former caption is put back afterwards, so a captioned message shown from within
    // another's handler leaves the outer caption intact.
    std::string previous = std::exchange(captionSlot(), std::string(caption));
    int result = showMessage(type, text);
    captionSlot() = std::move(previous);
    return result;
}

// The view points into the slot and holds only until the caption next changes.
std::string_view messageCaption() { return captionSlot(); }

}  // namespace kz
