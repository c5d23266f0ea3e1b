#include "app/services/message_sink.h"

#include <cstdio>
#include <utility>

namespace kz {

namespace {
MessageHandler& currentHandler() {
    static MessageHandler handler;
    return handler;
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

}  // namespace kz
