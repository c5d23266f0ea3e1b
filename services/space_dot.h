#pragma once
// The space-dot character stands for a hard blank inside expression text
// constants and stored report texts (183 by default). Before text is
// compared, trimmed or shown these helpers treat it like white space or turn
// it back into blanks. Texts are NUL-terminated Windows-1252 bytes.
#include <cstddef>
#include <string>
#include <string_view>

namespace kz::spacedot {

inline constexpr unsigned char kDefaultSpaceDot = 183;

// Length without trailing white space (isspace of the unsigned byte, C
// locale) and trailing space-dot characters; 0 when nothing else is there.
std::size_t trimmedLength(const char* text, unsigned char spaceDot = kDefaultSpaceDot);
std::size_t trimmedLength(std::string_view text, unsigned char spaceDot = kDefaultSpaceDot);
// Cuts the text there in place; returns the new length.
std::size_t trimRight(char* text, unsigned char spaceDot = kDefaultSpaceDot);
std::size_t trimRight(std::string& text, unsigned char spaceDot = kDefaultSpaceDot);
// The first character that is neither white space nor the space-dot
// character (the terminator when there is none).
const char* skipBlanks(const char* text, unsigned char spaceDot = kDefaultSpaceDot);
char* skipBlanks(char* text, unsigned char spaceDot = kDefaultSpaceDot);
// Every space-dot character becomes a blank, in place; returns the text.
char* replaceSpaceDots(char* text, unsigned char spaceDot = kDefaultSpaceDot);
std::string& replaceSpaceDots(std::string& text, unsigned char spaceDot = kDefaultSpaceDot);

}  // namespace kz::spacedot
