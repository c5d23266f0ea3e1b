#pragma once
// Records the launcher's message boxes (caption and text) and answers
// them: from a queue of answers when one is given, else with the box's
// "no" button (No, Cancel) or OK.
#include <deque>
#include <string>
#include <vector>

#include "platform/dialogs/message_look.h"
#include "platform/dialogs/message_sink.h"

namespace kz::launcher::test {

class MessageRecorder {
public:
    struct Box {
        int type;
        std::string caption;
        std::string text;
        MessageLook look;  // the Help button and the icon the launcher asked for
    };
    std::vector<Box> boxes;
    std::deque<int> answers;

    MessageRecorder() {
        old_ = setMessageHandler([this](int type, std::string_view text) {
            boxes.push_back({type, std::string(messageCaption()), std::string(text), messageLook()});
            if (!answers.empty()) {
                const int a = answers.front();
                answers.pop_front();
                return a;
            }
            if (type == kMsgQuestionYes || type == kMsgQuestionNo || type == kMsgYesNoCancel) return int(kIdNo);
            return type == kMsgOkCancel ? int(kIdCancel) : int(kIdOk);
        });
    }
    ~MessageRecorder() { setMessageHandler(old_); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const Box& b : boxes) out.push_back(b.text);
        return out;
    }
    bool saw(const std::string& part) const {
        for (const Box& b : boxes)
            if (b.text.find(part) != std::string::npos) return true;
        return false;
    }

private:
    MessageHandler old_;
};

}  // namespace kz::launcher::test
