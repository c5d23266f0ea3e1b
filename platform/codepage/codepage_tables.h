#pragma once
// Byte tables of the code pages (generated into codepage_tables.cpp).

namespace kz::codepage::detail {

// Class bits of a byte of an ANSI page.
enum : unsigned char { kAlpha = 1, kUpperBit = 2, kLowerBit = 4, kDigit = 8 };

#define KZ_ANSI_PAGE_TABLES(page)                 \
    extern const unsigned char kUpper##page[256]; \
    extern const unsigned char kLower##page[256]; \
    extern const unsigned char kClass##page[256]; \
    extern const char16_t kUnicode##page[256];
KZ_ANSI_PAGE_TABLES(1252)
KZ_ANSI_PAGE_TABLES(1250)
KZ_ANSI_PAGE_TABLES(1251)
#undef KZ_ANSI_PAGE_TABLES

#define KZ_OEM_PAGE_TABLES(oem)                            \
    extern const unsigned char kOem##oem##ToAnsi1252[256]; \
    extern const unsigned char kAnsi1252ToOem##oem[256];   \
    extern const unsigned char kOem##oem##ToAnsi1250[256]; \
    extern const unsigned char kAnsi1250ToOem##oem[256];   \
    extern const unsigned char kOem##oem##ToAnsi1251[256]; \
    extern const unsigned char kAnsi1251ToOem##oem[256];
KZ_OEM_PAGE_TABLES(437)
KZ_OEM_PAGE_TABLES(850)
KZ_OEM_PAGE_TABLES(852)
KZ_OEM_PAGE_TABLES(866)
#undef KZ_OEM_PAGE_TABLES

// The tables of the ANSI page in use.
struct AnsiPage {
    int number;
    int defaultOem;
    const unsigned char* upper;
    const unsigned char* lower;
    const unsigned char* cls;
    const char16_t* unicode;
};
extern const AnsiPage* currentPage;

}  // namespace kz::codepage::detail
