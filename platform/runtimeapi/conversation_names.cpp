/*
 * Checks the two texts that set one conversation apart and joins them behind three fixed prefixes,
 * so both sides derive the same object names from the same pair.
 */
#include "platform/runtimeapi/conversation_names.h"

namespace kz::runtimeapi {

bool isConversationPart(std::string_view text) {
    if (text.empty() || text.size() > kConversationPartMax) return false;
    for (char c : text) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '.' || c == '-';
        if (!ok) return false;
    }
    // "." and ".." alone would read as folder names to some tools.
    return text != "." && text != "..";
}

std::optional<ConversationNames> conversationNames(std::string_view hs, std::string_view hi) {
    if (!isConversationPart(hs) || !isConversationPart(hi)) return std::nullopt;
    // The parts join without a separator: "u12" and "p31-1" give the page "/K&ZMapFileu12p31-1".
    std::string tail(hs);
    tail += hi;
    return ConversationNames{"/K&ZMapFile" + tail, "/K&ZStart" + tail, "/K&ZEvent" + tail};
}

}  // namespace kz::runtimeapi
