#pragma once
// Text inside the system is 8-bit ANSI: Windows-1252 unless the user's
// settings name another ANSI page (1250, 1251). These routines give the
// character rules of that page the way the system expects them: upper and
// lower case, letter tests, the OEM pages of DOS tables and the conversion
// to and from UTF-8 at the edges (file names, widgets).
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/codepage/codepage_tables.h"

namespace kz::codepage {

// Chooses the ANSI page (1252, 1250 or 1251); answers false and keeps the
// present page for any other number. Meant for start-up, before any text is
// handled.
bool setAnsiCodePage(int page);
int ansiCodePage();
// The OEM page that goes with the ANSI page (437 for 1252, 852 for 1250,
// 866 for 1251).
int defaultOemCodePage();
bool isSupportedOemPage(int oemPage);
// The OEM page a setting names when it is supported, else the default OEM
// page of the ANSI page.
int resolveOemCodePage(int oemPage);

// Case and letter classes of one byte. A character whose other case is not
// in the page keeps its byte (0xDF sharp s has no upper case in 1252).
inline unsigned char toUpper(unsigned char c) { return detail::currentPage->upper[c]; }
inline unsigned char toLower(unsigned char c) { return detail::currentPage->lower[c]; }
inline bool isAlpha(unsigned char c) { return detail::currentPage->cls[c] & detail::kAlpha; }
inline bool isUpper(unsigned char c) { return detail::currentPage->cls[c] & detail::kUpperBit; }
inline bool isLower(unsigned char c) { return detail::currentPage->cls[c] & detail::kLowerBit; }
inline bool isAlnum(unsigned char c) { return detail::currentPage->cls[c] & (detail::kAlpha | detail::kDigit); }

void upperInPlace(char* text, std::size_t len);
void lowerInPlace(char* text, std::size_t len);
std::string upper(std::string_view text);
std::string lower(std::string_view text);
// Two texts equal but for case, by the rules of the ANSI page (names of
// keys, tags, aliases and files as the user typed them).
bool equalNoCase(std::string_view a, std::string_view b);

// OEM text (a DOS table's bytes) to the ANSI page and back, in place. A
// byte whose character the other page lacks becomes the best-fit character
// Windows gives it, or '_'. An OEM page not supported is taken as the
// default OEM page of the ANSI page.
void oemToAnsi(int oemPage, char* text, std::size_t len);
void ansiToOem(int oemPage, char* text, std::size_t len);
std::string oemToAnsi(int oemPage, std::string_view text);
std::string ansiToOem(int oemPage, std::string_view text);

// The 256-byte table of one conversion, for a reader that converts many
// texts (a record decoder, an index walk) and looks it up once. The table
// belongs to the ANSI page chosen at the time of the call.
const unsigned char* oemToAnsiTable(int oemPage);
const unsigned char* ansiToOemTable(int oemPage);
// Converts in place through such a table. Every page keeps ASCII as it
// is, so text without a byte above 0x7F is tested a word at a time and
// left alone.
void convertWithTable(const unsigned char* table, char* text, std::size_t len);
// Whether every byte is ASCII (below 0x80). Four words a step, then a
// word at a time; the last bytes of a text of a word or more come in one
// word ending at its end (bytes seen twice change nothing).
inline bool isAscii(const char* text, std::size_t len) {
    std::uint64_t any = 0;
    std::size_t i = 0;
    for (; i + 32 <= len; i += 32) {
        std::array<std::uint64_t, 4> words;
        std::memcpy(words.data(), text + i, 32);
        any |= words[0] | words[1] | words[2] | words[3];
    }
    for (; i + 8 <= len; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text + i, 8);
        any |= word;
    }
    if (i < len && len >= 8) {
        std::uint64_t word;
        std::memcpy(&word, text + len - 8, 8);
        any |= word;
    } else {
        for (; i < len; ++i) any |= static_cast<unsigned char>(text[i]);
    }
    return (any & 0x8080808080808080ull) == 0;
}

// ANSI text to UTF-8 and back. Every byte has a character (bytes the page
// leaves undefined stand for the C1 control of the same number), so toUtf8
// loses nothing; fromUtf8 puts '?' for a character the page lacks and for
// every byte of malformed UTF-8.
std::string toUtf8(std::string_view ansi);
std::string fromUtf8(std::string_view utf8);
// The Unicode character of one ANSI byte.
char32_t toUnicode(unsigned char c);

}  // namespace kz::codepage
