#include "platform/codepage/outside_text.h"

#include "platform/codepage/codepage.h"

namespace kz::codepage {

bool isUtf8(std::string_view text) {
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte gives the length and the range of the second byte
        // that keeps the form the shortest and below the surrogates' and
        // U+10FFFF's limits.
        std::size_t extra = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (n - i <= extra) return false;
        const auto second = static_cast<unsigned char>(text[i + 1]);
        if (second < low || second > high) return false;
        for (std::size_t j = 2; j <= extra; ++j)
            if ((static_cast<unsigned char>(text[i + j]) & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

std::string ansiFromOutside(std::string_view text) {
    if (isAscii(text.data(), text.size()) || !isUtf8(text)) return std::string(text);
    return fromUtf8(text);
}

}  // namespace kz::codepage
