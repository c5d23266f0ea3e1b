/*
 * Turns texts, string-table ids and patterns into message boxes, and fixes for each helper whether
 * the caller gets the pressed button or a plain 0. The error, warning and frame helpers pass
 * through box, which can switch the wait cursor off before it calls showMessage; messageBoxId and
 * systemMessageBox go to the message sink directly. The frame helpers depend on g_frame, which the
 * user interface must keep current.
 */
#include "platform/dialogs/message_helpers.h"

#include <string>

#include "platform/dialogs/wait_cursor.h"
#include "platform/dialogs/message_sink.h"

namespace kz {

namespace {
bool g_frame = false;
constexpr std::size_t kFormatBuffer = 524;
constexpr unsigned kMsgFatal = 627;
constexpr unsigned kCaptionSystem = 61030;

std::string formatted(std::string_view pattern, std::initializer_list<MessageArg> args) {
    std::string s = formatMessage(pattern, args);
    // The limit is one less than the buffer constant, so a text of 600 characters keeps its first
    // 523.
    if (s.size() > kFormatBuffer - 1) s.resize(kFormatBuffer - 1);
    return s;
}

int box(int type, std::string_view text, bool cursorOff) {
    if (cursorOff) setWaitCursor(false);
    return showMessage(type, text);
}
}  // namespace

void setFrameWindowPresent(bool present) { g_frame = present; }
bool frameWindowPresent() { return g_frame; }

int errorMessage(std::string_view text) {
    box(kMsgError, text, false);
    return 0;
}
int errorMessageId(unsigned id) { return errorMessage(messageText(id)); }
int errorMessageFmt(std::string_view pattern, std::initializer_list<MessageArg> args) {
    return errorMessage(formatted(pattern, args));
}

int errorBox(std::string_view text) { return box(kMsgError, text, true); }
int errorBoxFmt(std::string_view pattern, std::initializer_list<MessageArg> args) {
    return errorBox(formatted(pattern, args));
}
int warningBox(std::string_view text) { return box(kMsgWarning, text, true); }

int frameErrorBox(std::string_view text) {
    if (g_frame) box(kMsgError, text, true);
    return 0;
}
int frameErrorBoxFmt(std::string_view pattern, std::initializer_list<MessageArg> args) {
    // The flag is tested before formatting, so no text is built without a frame; unlike
    // frameErrorBox, this one passes the button on.
    return g_frame ? box(kMsgError, formatted(pattern, args), true) : 0;
}
int frameWarningBox(std::string_view text) { return g_frame ? box(kMsgWarning, text, true) : 0; }
int frameWarningBoxFmt(std::string_view pattern, std::initializer_list<MessageArg> args) {
    return g_frame ? box(kMsgWarning, formatted(pattern, args), true) : 0;
}

std::string fatalErrorText(int number) {
    const std::string fatal = messageText(kMsgFatal);
    // The table text goes in as an argument, so it is not itself read as a pattern.
    return formatMessage("%s (%d)", {std::string_view(fatal), std::int64_t{number}});
}

int fatalErrorBox(int number) { return frameErrorBox(fatalErrorText(number)); }

int fatalErrorBox2(unsigned code1, unsigned code2) {
    const std::string fatal = messageText(kMsgFatal);
    // Each code is cut to its low 16 bits to fit four digits: 0x12345 prints as 2345.
    return frameErrorBox(formatMessage(
        "%s %04x (%04x)", {std::string_view(fatal), std::int64_t{code1 & 0xFFFFu}, std::int64_t{code2 & 0xFFFFu}}));
}

int messageBoxId(unsigned id, int type) {
    showMessage(type, messageText(id));
    return 0;
}

int systemMessageBox(std::string_view text) {
    return showMessageCaptioned(kMsgError, text, messageText(kCaptionSystem));
}

}  // namespace kz
