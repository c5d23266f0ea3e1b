/*
 * Treats one chosen byte as a blank beside C white space when texts are trimmed, skipped or
 * rewritten. The trimming calls all measure through the string_view form of trimmedLength and then
 * cut at that length. The pointer forms take null: they return 0 or hand the null back.
 */
#include "services/space_dot.h"

namespace kz::spacedot {

namespace {

// White space by the C locale's rules on the unsigned byte, never the
// process locale (which could class 0xA0 or 0x85 as space).
bool isWhite(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool isBlankLike(unsigned char c, unsigned char spaceDot) { return isWhite(c) || c == spaceDot; }

}  // namespace

std::size_t trimmedLength(std::string_view text, unsigned char spaceDot) {
    // Works from the end, so inner blanks stay: "a b" followed by a blank and a space-dot goes
    // from 5 to 3.
    std::size_t n = text.size();
    while (n > 0 && isBlankLike(static_cast<unsigned char>(text[n - 1]), spaceDot)) --n;
    return n;
}

std::size_t trimmedLength(const char* text, unsigned char spaceDot) {
    if (text == nullptr) return 0;
    return trimmedLength(std::string_view(text), spaceDot);
}

std::size_t trimRight(char* text, unsigned char spaceDot) {
    if (text == nullptr) return 0;
    const std::size_t n = trimmedLength(text, spaceDot);
    text[n] = '\0';
    return n;
}

std::size_t trimRight(std::string& text, unsigned char spaceDot) {
    text.resize(trimmedLength(std::string_view(text), spaceDot));
    return text.size();
}

const char* skipBlanks(const char* text, unsigned char spaceDot) {
    if (text == nullptr) return text;
    while (*text != '\0' && isBlankLike(static_cast<unsigned char>(*text), spaceDot)) ++text;
    return text;
}

char* skipBlanks(char* text, unsigned char spaceDot) {
    // The cast to const selects the other overload; without it this function would call itself
    // endlessly.
    return const_cast<char*>(skipBlanks(static_cast<const char*>(text), spaceDot));
}

char* replaceSpaceDots(char* text, unsigned char spaceDot) {
    if (text == nullptr) return text;
    for (char* p = text; *p != '\0'; ++p) {
        if (static_cast<unsigned char>(*p) == spaceDot) *p = ' ';
    }
    return text;
}

std::string& replaceSpaceDots(std::string& text, unsigned char spaceDot) {
    for (char& c : text) {
        if (static_cast<unsigned char>(c) == spaceDot) c = ' ';
    }
    return text;
}

}  // namespace kz::spacedot
