/*
 * Implements the text rules of the chosen ANSI page on top of 256-byte lookup tables. One shared
 * pointer, currentPage, selects the tables, and case mapping, comparison, OEM conversion and UTF-8
 * conversion all consult it at the time of the call. Changing the page therefore changes the
 * result of later calls but does not convert text already held. UTF-8 input is decoded to code
 * points and looked up in a reverse map built from the page's Unicode table.
 */
#include "platform/codepage/codepage.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace kz::codepage {
namespace detail {
namespace {
// Each row holds the ANSI page, its default OEM page and its tables. The first row is the page in
// force until setAnsiCodePage picks another.
const AnsiPage kPages[] = {
    {1252, 437, kUpper1252, kLower1252, kClass1252, kUnicode1252},
    {1250, 852, kUpper1250, kLower1250, kClass1250, kUnicode1250},
    {1251, 866, kUpper1251, kLower1251, kClass1251, kUnicode1251},
};
}  // namespace
const AnsiPage* currentPage = &kPages[0];
}  // namespace detail

namespace {

using detail::currentPage;

struct OemPair {
    const unsigned char* toAnsi;
    const unsigned char* toOem;
};

// Pastes the page numbers into table names: KZ_OEM_PAIR(850, 1250) yields kOem850ToAnsi1250 and
// kAnsi1250ToOem850.
#define KZ_OEM_PAIR(oem, ansi) \
    OemPair { detail::kOem##oem##ToAnsi##ansi, detail::kAnsi##ansi##ToOem##oem }

OemPair oemTables(int oemPage) {
    if (!isSupportedOemPage(oemPage)) oemPage = currentPage->defaultOem;
    const int ansi = currentPage->number;
    switch (oemPage) {
    case 850:
        return ansi == 1250 ? KZ_OEM_PAIR(850, 1250) : ansi == 1251 ? KZ_OEM_PAIR(850, 1251) : KZ_OEM_PAIR(850, 1252);
    case 852:
        return ansi == 1250 ? KZ_OEM_PAIR(852, 1250) : ansi == 1251 ? KZ_OEM_PAIR(852, 1251) : KZ_OEM_PAIR(852, 1252);
    case 866:
        return ansi == 1250 ? KZ_OEM_PAIR(866, 1250) : ansi == 1251 ? KZ_OEM_PAIR(866, 1251) : KZ_OEM_PAIR(866, 1252);
    // Only 437 arrives here, because unsupported numbers were replaced above by a supported
    // default.
    default:
        return ansi == 1250 ? KZ_OEM_PAIR(437, 1250) : ansi == 1251 ? KZ_OEM_PAIR(437, 1251) : KZ_OEM_PAIR(437, 1252);
    }
}
#undef KZ_OEM_PAIR

// Unicode back to the page: direct for the first 256 code points, a sorted
// list for the rest.
struct ReverseMap {
    std::array<short, 256> low;
    std::vector<std::pair<char32_t, unsigned char>> high;

    explicit ReverseMap(const char16_t* unicode) {
        low.fill(-1);
        // Counting down lets the lowest byte win in the direct table if two bytes share a
        // character. The sorted list agrees, as pairs order by character and then by byte.
        for (int b = 255; b >= 0; --b) {
            char32_t u = unicode[b];
            if (u < 256)
                low[u] = static_cast<short>(b);
            else
                high.emplace_back(u, static_cast<unsigned char>(b));
        }
        std::sort(high.begin(), high.end());
    }
    int find(char32_t u) const {
        if (u < 256) return low[u];
        // Searching with byte 0 lands on the first pair for the character, if there is one. A
        // missing character gives -1, which no byte value can be mistaken for.
        auto it = std::lower_bound(high.begin(), high.end(), std::make_pair(u, static_cast<unsigned char>(0)));
        return it != high.end() && it->first == u ? it->second : -1;
    }
};

const ReverseMap& reverseMap() {
    // All three maps are built once, at the first call, and then kept. Their order must match the
    // indexes in the switch below.
    static const ReverseMap maps[] = {ReverseMap(detail::kUnicode1252), ReverseMap(detail::kUnicode1250),
                                      ReverseMap(detail::kUnicode1251)};
    switch (currentPage->number) {
    case 1250: return maps[1];
    case 1251: return maps[2];
    default: return maps[0];
    }
}

void applyTable(const unsigned char* table, char* text, std::size_t len) {
    // The cast matters where char is signed: byte 0xE9 would otherwise become a negative index.
    for (std::size_t i = 0; i < len; ++i) text[i] = static_cast<char>(table[static_cast<unsigned char>(text[i])]);
}

}  // namespace

bool setAnsiCodePage(int page) {
    for (const auto& p : detail::kPages) {
        if (p.number == page) {
            // Points into the static table, so the pointer stays valid for the whole run.
            detail::currentPage = &p;
            return true;
        }
    }
    return false;
}

int ansiCodePage() { return currentPage->number; }
int defaultOemCodePage() { return currentPage->defaultOem; }
bool isSupportedOemPage(int oemPage) { return oemPage == 437 || oemPage == 850 || oemPage == 852 || oemPage == 866; }
int resolveOemCodePage(int oemPage) { return isSupportedOemPage(oemPage) ? oemPage : currentPage->defaultOem; }

void upperInPlace(char* text, std::size_t len) { applyTable(currentPage->upper, text, len); }
void lowerInPlace(char* text, std::size_t len) { applyTable(currentPage->lower, text, len); }

std::string upper(std::string_view text) {
    std::string out(text);
    upperInPlace(out.data(), out.size());
    return out;
}

std::string lower(std::string_view text) {
    std::string out(text);
    lowerInPlace(out.data(), out.size());
    return out;
}

// Compares through the upper-case table without building copies. The early length test suffices
// because case mapping works byte for byte and cannot change a length.
bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const unsigned char* upperOf = currentPage->upper;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upperOf[static_cast<unsigned char>(a[i])] != upperOf[static_cast<unsigned char>(b[i])]) return false;
    return true;
}

const unsigned char* oemToAnsiTable(int oemPage) { return oemTables(oemPage).toAnsi; }
const unsigned char* ansiToOemTable(int oemPage) { return oemTables(oemPage).toOem; }

void convertWithTable(const unsigned char* table, char* text, std::size_t len) {
    if (!isAscii(text, len)) applyTable(table, text, len);
}

void oemToAnsi(int oemPage, char* text, std::size_t len) { convertWithTable(oemTables(oemPage).toAnsi, text, len); }
void ansiToOem(int oemPage, char* text, std::size_t len) { convertWithTable(oemTables(oemPage).toOem, text, len); }

std::string oemToAnsi(int oemPage, std::string_view text) {
    std::string out(text);
    oemToAnsi(oemPage, out.data(), out.size());
    return out;
}

std::string ansiToOem(int oemPage, std::string_view text) {
    std::string out(text);
    ansiToOem(oemPage, out.data(), out.size());
    return out;
}

char32_t toUnicode(unsigned char c) { return currentPage->unicode[c]; }

std::string toUtf8(std::string_view ansi) {
    std::string out;
    out.reserve(ansi.size() + ansi.size() / 4);
    for (unsigned char c : ansi) {
        char32_t u = currentPage->unicode[c];
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            // Three bytes are enough, since the page tables hold 16-bit values. U+20AC becomes
            // 0xE2 0x82 0xAC.
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

std::string fromUtf8(std::string_view utf8) {
    const ReverseMap& map = reverseMap();
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    const std::size_t n = utf8.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // Gives the number of continuation bytes. Stray continuation bytes and the leads 0xC0 and
        // 0xC1, which could only start overlong forms, give -1. Bytes from 0xF5 up fall into the
        // 0xE0 case and are caught by the second test below.
        int extra = c >= 0xF0 && c <= 0xF4 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : -1;
        if (extra < 0 || (c >= 0xF5)) {
            out += '?';
            ++i;
            continue;
        }
        // Keeps only the lead byte's payload: the mask is 0x1F, 0x0F or 0x07 for one, two or three
        // continuation bytes.
        char32_t u = c & (0x3F >> extra);
        std::size_t j = 1;
        for (; j <= static_cast<std::size_t>(extra); ++j) {
            if (i + j >= n) break;
            unsigned char d = static_cast<unsigned char>(utf8[i + j]);
            if ((d & 0xC0) != 0x80) break;
            u = (u << 6) | (d & 0x3F);
        }
        if (j <= static_cast<std::size_t>(extra)) {
            // Truncated or broken sequence: one '?' for the lead byte, the
            // rest is read again on its own.
            out += '?';
            ++i;
            continue;
        }
        // Two-byte forms need no overlong test because leads below 0xC2 were refused earlier. A
        // complete sequence that is overlong, a surrogate or above U+10FFFF yields a single '?'
        // and is skipped whole.
        const bool overlong = (extra == 2 && u < 0x800) || (extra == 3 && u < 0x10000);
        const bool invalid = overlong || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF);
        int b = invalid ? -1 : map.find(u);
        out += b < 0 ? '?' : static_cast<char>(b);
        i += extra + 1;
    }
    return out;
}

}  // namespace kz::codepage
