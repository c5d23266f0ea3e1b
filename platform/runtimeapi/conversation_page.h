#pragma once
// The page of a conversation: 4096 bytes shared by the viewer and the
// run-time library. Offset 0 holds either the library's text (the version
// line or one control-key line, ended by a zero byte) or the viewer's step
// number; offset 4 the step's payload: the message text (step 3), the
// status letter (step 2) or a number (steps 4, 5 and 6). Integers are
// 32-bit little-endian. Texts are read within the page, whatever the other
// side wrote.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kz::runtimeapi {

constexpr std::size_t kConversationPageSize = 4096;
constexpr std::size_t kPagePayloadOffset = 4;

// The viewer's steps.
enum class ConversationStep : std::int32_t {
    Letter = 2,        // the status letter follows
    Message = 3,       // a message text follows
    Reports = 4,       // reports run
    Pages = 5,         // pages of the report
    RecordNumber = 6,  // the control record number
    End = 7,           // end of this report's status, or of the whole run
    KeysEnd = 8,       // the empty line ending the control keys was seen
    Accepted = 9,      // the handshake, or one control-key line, taken
};

// The version line the library writes for the handshake.
std::string conversationVersionLine(unsigned version);
constexpr unsigned kConversationVersion = 1;

// A view of a page (not owned).
class ConversationPage {
public:
    explicit ConversationPage(std::uint8_t* bytes) : bytes_(bytes) {}

    // ---- the library's side
    // The text at offset 0, up to its zero byte or the end of the page.
    std::string lineText() const;
    // Writes a text at offset 0, cut to fit the page, with its zero byte.
    void setLineText(std::string_view text);

    // ---- the viewer's side
    void setStep(ConversationStep step);
    void setMessage(std::string_view text);  // step 3, the text cut to 4091 bytes
    void setLetter(char letter);             // step 2
    void setNumber(ConversationStep step, std::int32_t value);

    // ---- reading a step
    std::int32_t step() const { return readInt(0); }
    std::string message() const;  // the text at offset 4, within the page
    char letter() const { return static_cast<char>(bytes_[kPagePayloadOffset]); }
    std::int32_t number() const { return readInt(kPagePayloadOffset); }

private:
    std::int32_t readInt(std::size_t at) const;
    void writeInt(std::size_t at, std::int32_t value);
    std::string textAt(std::size_t at) const;
    std::uint8_t* bytes_;
};

}  // namespace kz::runtimeapi
