/*
 * Sends each message to the installed handler, or to standard error when there is none, and
 * answers a button result. Caption and look travel beside the call in shared slots: the captioned
 * forms fill a slot, show the message and put the previous value back, so a message raised while
 * another is up leaves the outer one's values intact.
 */
#include "platform/dialogs/message_sink.h"

#include <cstdio>
#include <string>
#include <utility>

#include "platform/dialogs/message_look.h"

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
MessageLook& lookSlot() {
    static MessageLook look;
    return look;
}
}  // namespace

MessageHandler setMessageHandler(MessageHandler handler) { return std::exchange(currentHandler(), std::move(handler)); }

int showMessage(int type, std::string_view text) {
    if (auto& handler = currentHandler()) return handler(type, text);
    const std::string lines = messageLines(text);
    std::fprintf(stderr, "%s\n", lines.c_str());
    // No button can be pressed here, so the caller sees a cancel.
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

int showMessageCaptioned(int type, std::string_view text, std::string_view caption, MessageLook look) {
    struct Restore {
        MessageLook previous;
        ~Restore() { lookSlot() = previous; }
    } restore{std::exchange(lookSlot(), look)};
    // The look is already in its slot when the caption is set, so the handler can read both.
    return showMessageCaptioned(type, text, caption);
}

// The view points into the slot, so a caller must copy it to keep it past the message.
std::string_view messageCaption() { return captionSlot(); }

MessageLook messageLook() { return lookSlot(); }

std::string messageLines(std::string_view text) {
    std::string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            lines.push_back(text[i]);
            continue;
        }
        lines.push_back('\n');
        // Skipping the LF keeps CR LF one break: "a\r\n\rb" becomes "a\n\nb".
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return lines;
}

}  // namespace kz
