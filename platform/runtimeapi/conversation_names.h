#pragma once
// The names of the objects a viewer and the run-time library share for one
// conversation: the 4096-byte page, the start event (set by the library:
// the page is the viewer's to write) and the viewer's event (set by the
// viewer: a step is on the page). Each name is a fixed prefix followed by
// the texts the library put on the viewer's command line after /HS and /HI.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kz::runtimeapi {

// The longest text accepted after /HS or /HI.
constexpr std::size_t kConversationPartMax = 40;

// A text after /HS or /HI: 1 to 40 characters of A-Z, a-z, 0-9, '_', '.'
// and '-'. Anything else could reach outside the conversation's own names.
bool isConversationPart(std::string_view text);

struct ConversationNames {
    std::string page;   // "/K&ZMapFile" + hs + hi
    std::string start;  // "/K&ZStart" + hs + hi
    std::string event;  // "/K&ZEvent" + hs + hi
};

// The three names; nothing when either text is not a valid part.
std::optional<ConversationNames> conversationNames(std::string_view hs, std::string_view hi);

}  // namespace kz::runtimeapi
