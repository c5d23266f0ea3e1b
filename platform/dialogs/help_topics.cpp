/*
 * Holds a pointer to the installed help system and falls back to a shared do-nothing object while
 * it is null.
 */
#include "platform/dialogs/help_topics.h"

namespace kz {

namespace {

HelpTopics*& installed() {
    static HelpTopics* topics = nullptr;
    return topics;
}

}  // namespace

HelpTopics& noHelpTopics() {
    static HelpTopics none;
    return none;
}

HelpTopics& helpTopics() { return installed() ? *installed() : noHelpTopics(); }

void setHelpTopics(HelpTopics* topics) { installed() = topics; }

}  // namespace kz
