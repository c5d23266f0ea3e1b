#pragma once
// Where a dialog's Help button goes: the help system opens a topic by its
// context number. The program installs its help system; the default opens
// nothing.
namespace kz {

class HelpTopics {
public:
    virtual ~HelpTopics() = default;
    virtual void showTopic(int /*context*/) {}
};

HelpTopics& noHelpTopics();

// The installed help system (noHelpTopics() when none); null installs none.
HelpTopics& helpTopics();
void setHelpTopics(HelpTopics* topics);

}  // namespace kz
