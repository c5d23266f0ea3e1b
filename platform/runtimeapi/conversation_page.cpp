/*
 * Writes texts and 32-bit numbers into a borrowed page and reads them back. The line text and the
 * step number both begin at offset 0, so writing one overwrites the other, while a step's payload
 * lies behind it at offset 4. Nothing here locks or signals; callers order their access through
 * the conversation's events.
 */
#include "platform/runtimeapi/conversation_page.h"

#include <cstring>

namespace kz::runtimeapi {

std::string conversationVersionLine(unsigned version) { return "Conversation Version = " + std::to_string(version); }

std::int32_t ConversationPage::readInt(std::size_t at) const {
    std::uint32_t v = 0;
    // Starts at the highest byte, so 09 00 00 00 gives 9 whatever the host's byte order or the
    // offset's alignment.
    for (int i = 3; i >= 0; --i) v = (v << 8) | bytes_[at + static_cast<std::size_t>(i)];
    return static_cast<std::int32_t>(v);
}

void ConversationPage::writeInt(std::size_t at, std::int32_t value) {
    auto v = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) bytes_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::string ConversationPage::textAt(std::size_t at) const {
    const auto* p = reinterpret_cast<const char*>(bytes_ + at);
    // The limit shrinks with the offset: from offset 4 at most 4092 bytes are searched for the
    // zero byte.
    return std::string(p, ::strnlen(p, kConversationPageSize - at));
}

std::string ConversationPage::lineText() const { return textAt(0); }

void ConversationPage::setLineText(std::string_view text) {
    // At most 4095 bytes are copied, which leaves the last one for the zero.
    const std::size_t n = text.size() < kConversationPageSize - 1 ? text.size() : kConversationPageSize - 1;
    std::memcpy(bytes_, text.data(), n);
    bytes_[n] = 0;
}

void ConversationPage::setStep(ConversationStep step) { writeInt(0, static_cast<std::int32_t>(step)); }

void ConversationPage::setMessage(std::string_view text) {
    setStep(ConversationStep::Message);
    const std::size_t room = kConversationPageSize - kPagePayloadOffset - 1;
    const std::size_t n = text.size() < room ? text.size() : room;
    std::memcpy(bytes_ + kPagePayloadOffset, text.data(), n);
    bytes_[kPagePayloadOffset + n] = 0;
}

void ConversationPage::setLetter(char letter) {
    setStep(ConversationStep::Letter);
    bytes_[kPagePayloadOffset] = static_cast<std::uint8_t>(letter);
    bytes_[kPagePayloadOffset + 1] = 0;
}

void ConversationPage::setNumber(ConversationStep step, std::int32_t value) {
    setStep(step);
    writeInt(kPagePayloadOffset, value);
}

std::string ConversationPage::message() const { return textAt(kPagePayloadOffset); }

}  // namespace kz::runtimeapi
