#pragma once
// The one message box of the programs, reachable from the plain C++ core.
// The designer installs a handler that shows the modal message dialog; the
// viewer's handler also writes the run status; tests install a recorder.
// Without a handler a message goes to standard error and answers the
// "cannot be shown" result.
#include <functional>
#include <string>
#include <string_view>

namespace kz {

// Message dialog types 0 to 8: 0 warning (OK, Help), 1 question (Yes
// default), 2 question (No default), 3 question (Yes, No, Cancel),
// 4 information, 5 error (OK, Help), 6 OK or Cancel (Cancel default),
// 7 error (OK, Ignore, Help), 8 question (Yes, No, Help).
enum MessageType : int {
    kMsgWarning = 0,
    kMsgQuestionYes = 1,
    kMsgQuestionNo = 2,
    kMsgYesNoCancel = 3,
    kMsgInformation = 4,
    kMsgError = 5,
    kMsgOkCancel = 6,
    kMsgErrorIgnore = 7,
    kMsgYesNoHelp = 8,
};

// Or'ed into a type: the box shows the type's buttons without its icon.
constexpr int kMsgNoIcon = 0x100;

// Button results.
enum MessageResult : int { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

using MessageHandler = std::function<int(int type, std::string_view text)>;

// Installs the handler and answers the one it replaced.
MessageHandler setMessageHandler(MessageHandler handler);

// Shows a message (text in Windows-1252) and answers the button pressed.
int showMessage(int type, std::string_view text);

// The same with a caption of its own in place of the window title (the
// handler reads it with messageCaption() while the box is up).
int showMessageCaptioned(int type, std::string_view text, std::string_view caption);
// The caption asked for by the message being shown; empty for the window title.
std::string_view messageCaption();

// A message's text with each of its line breaks (CR LF, or a CR or LF
// alone, as the messages write them) made one LF: a lone CR breaks no line
// on a label or a terminal, and two sentences would run together.
std::string messageLines(std::string_view text);

}  // namespace kz
