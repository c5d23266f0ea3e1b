#pragma once
// The family of message helpers every subsystem calls: error and warning
// boxes with a text, a string-table id or a pattern and its arguments. The
// pattern comes from the string table or the code, never from data; the
// data goes in as typed arguments. Formatted texts are cut to 523
// characters. The boxes that switch the wait cursor off first say so; the
// frame helpers show nothing and answer 0 while the program has no main
// frame window (start-up and shut-down).
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"

namespace kz {

// Set by the user interface while the main frame window exists.
void setFrameWindowPresent(bool present);
bool frameWindowPresent();

// Type 5 boxes answering 0.
int errorMessage(std::string_view text);
int errorMessageId(unsigned id);
int errorMessageFmt(std::string_view pattern, std::initializer_list<MessageArg> args);
// Type 5 boxes answering the button; the wait cursor goes off first.
int errorBox(std::string_view text);
int errorBoxFmt(std::string_view pattern, std::initializer_list<MessageArg> args);
// Type 0 box answering the button; the wait cursor goes off first.
int warningBox(std::string_view text);

// Frame helpers: nothing and 0 without the main frame window.
int frameErrorBox(std::string_view text);  // answers 0
int frameErrorBoxFmt(std::string_view pattern, std::initializer_list<MessageArg> args);
int frameWarningBox(std::string_view text);
int frameWarningBoxFmt(std::string_view pattern, std::initializer_list<MessageArg> args);

// "Fatal error. Save your report, and exit the program (n)" and the form
// with two hexadecimal codes; answer 0. fatalErrorText is the first's words
// for callers that tell them elsewhere than in a box (a run's status).
std::string fatalErrorText(int number);
int fatalErrorBox(int number);
int fatalErrorBox2(unsigned code1, unsigned code2);

// A string-table text in a box of the given type that answers 0 whatever
// the button (the run's notice 602 "No records found" passes the 0 on as
// its own result).
int messageBoxId(unsigned id, int type = kMsgInformation);

// The box for when the program's own dialogs cannot be shown: captioned
// "K&Z for Windows".
int systemMessageBox(std::string_view text);

}  // namespace kz
