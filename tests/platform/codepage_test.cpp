#include "platform/codepage/codepage.h"
#include "platform/codepage/outside_text.h"

#include <gtest/gtest.h>

#include <string>

namespace cp = kz::codepage;

namespace {

std::string allHighBytes() {
    std::string s;
    for (int b = 0x80; b < 0x100; ++b) s += static_cast<char>(b);
    return s;
}

class PageGuard {
public:
    explicit PageGuard(int page) : saved_(cp::ansiCodePage()) { EXPECT_TRUE(cp::setAnsiCodePage(page)); }
    ~PageGuard() { cp::setAnsiCodePage(saved_); }

private:
    int saved_;
};

}  // namespace

TEST(Codepage, CaseMappingOf1252) {
    struct Pair {
        unsigned char lower, upper;
    };
    const Pair pairs[] = {{'a', 'A'},   {'z', 'Z'},   {0xE9, 0xC9}, {0xFF, 0x9F}, {0x9A, 0x8A},
                          {0x9C, 0x8C}, {0x9E, 0x8E}, {0xE0, 0xC0}, {0xFE, 0xDE}, {0xF0, 0xD0}};
    for (auto p : pairs) {
        EXPECT_EQ(cp::toUpper(p.lower), p.upper) << int(p.lower);
        EXPECT_EQ(cp::toLower(p.upper), p.lower) << int(p.upper);
        EXPECT_TRUE(cp::isLower(p.lower) && cp::isUpper(p.upper) && cp::isAlpha(p.lower) && cp::isAlpha(p.upper));
    }
    // Letters without a partner in the page keep their byte.
    for (unsigned char c : {0xDF /* sharp s */, 0xB5 /* micro */, 0x83 /* f hook */}) {
        EXPECT_EQ(cp::toUpper(c), c);
        EXPECT_TRUE(cp::isAlpha(c));
    }
    // Signs are neither letters nor cased.
    for (int c : {0xD7, 0xF7, 0x80, 0x81, 0x8D, 0xA0, 0xB7, int('1'), int(' '), int('_')}) {
        EXPECT_FALSE(cp::isAlpha(c)) << int(c);
        EXPECT_EQ(cp::toUpper(c), c);
        EXPECT_EQ(cp::toLower(c), c);
    }
    EXPECT_TRUE(cp::isAlnum('7'));
    EXPECT_FALSE(cp::isAlnum('-'));
    EXPECT_EQ(cp::upper("caf\xE9 \xFF\xDF"), "CAF\xC9 \x9F\xDF");
    EXPECT_EQ(cp::lower("\xC0LA \x8A"), "\xE0la \x9A");
}

// Names compare without case by the page in force: accented letters too,
// and a byte in one page is another letter in the next.
TEST(Codepage, EqualNoCaseFollowsThePage) {
    EXPECT_TRUE(cp::equalNoCase("caf\xE9", "CAF\xC9"));
    EXPECT_TRUE(cp::equalNoCase("", ""));
    EXPECT_FALSE(cp::equalNoCase("CAFE", "CAF"));
    EXPECT_FALSE(cp::equalNoCase("CAFE", "CAF\xC9"));
    EXPECT_FALSE(cp::equalNoCase(std::string_view("A\0B", 3), std::string_view("A\0C", 3)));
    PageGuard cyrillic(1251);
    // 0xE9/0xC9 are Cyrillic short i in 1251, still a case pair; 0xFF/0x9F are not.
    EXPECT_TRUE(cp::equalNoCase("\xE9", "\xC9"));
    EXPECT_FALSE(cp::equalNoCase("\xFF", "\x9F"));
}

TEST(Codepage, UpperHalfOf1252AgainstItsDefinition) {
    // Upper case of 0x80..0xFF and the letters among them, as the page's
    // characters are defined in Unicode.
    std::string text = allHighBytes();
    EXPECT_EQ(cp::toUtf8(cp::upper(text)),
              "\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u008D\u017D\u008F"
              "\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0160\u203A\u0152\u009D\u017D\u0178"
              "\u00A0¡¢£¤¥¦§¨©ª«¬\u00AD®¯°±²³´µ¶·¸¹º»¼½¾¿ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖ×ØÙÚÛÜÝÞß"
              "ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖ÷ØÙÚÛÜÝÞŸ");
    std::string letters;
    for (unsigned char c : text)
        if (cp::isAlpha(c)) letters += static_cast<char>(c);
    EXPECT_EQ(cp::toUtf8(letters), "ƒˆŠŒŽšœžŸªµºÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞßàáâãäåæçèéêëìíîïðñòóôõöøùúûüýþÿ");
}

TEST(Codepage, CaseRulesHoldForEveryByteOfEveryPage) {
    for (int page : {1252, 1250, 1251}) {
        PageGuard guard(page);
        for (int b = 0; b < 256; ++b) {
            unsigned char c = static_cast<unsigned char>(b);
            unsigned char u = cp::toUpper(c), l = cp::toLower(c);
            if (u != c) {
                EXPECT_TRUE(cp::isLower(c) && cp::isUpper(u)) << page << ' ' << b;
                EXPECT_EQ(cp::toLower(u), c) << page << ' ' << b;
            }
            if (l != c) {
                EXPECT_EQ(cp::toUpper(l), c) << page << ' ' << b;
            }
            if (b < 0x80) {
                EXPECT_EQ(u, (b >= 'a' && b <= 'z') ? b - 32 : b);
                EXPECT_EQ(cp::isAlpha(c), (b | 32) >= 'a' && (b | 32) <= 'z');
            }
        }
    }
    PageGuard guard(1251);
    EXPECT_EQ(cp::toUpper(0xE0), 0xC0);  // Cyrillic a
    EXPECT_EQ(cp::toUpper(0xB8), 0xA8);  // yo
}

TEST(Codepage, Utf8RoundTripOfEveryByte) {
    for (int page : {1252, 1250, 1251}) {
        PageGuard guard(page);
        std::string all;
        for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
        EXPECT_EQ(cp::fromUtf8(cp::toUtf8(all)), all) << page;
    }
    EXPECT_EQ(cp::toUtf8("\x80\xE9\x9F\x81"), "\u20AC\u00E9\u0178\u0081");
}

TEST(Codepage, FromUtf8ReplacesWhatThePageLacks) {
    const struct {
        const char* utf8;
        const char* ansi;
    } cases[] = {
        {"\u20AC5 caf\u00E9",
         "\x80"
         "5 caf\xE9"},
        {"\u4E2D", "?"},              // not in the page
        {"\xF0\x9F\x98\x80!", "?!"},  // four-byte character
        {"a\xC3", "a?"},              // cut sequence at the end
        {"\xC3(", "?("},              // lead byte without its trail
        {"\xC0\xAF", "??"},           // overlong form
        {"\xED\xA0\x80x", "?x"},      // surrogate
        {"\xFF", "?"},
    };
    for (auto c : cases) EXPECT_EQ(cp::fromUtf8(c.utf8), c.ansi) << c.utf8;
}

// Text from outside: well-formed UTF-8 is read as UTF-8, anything else
// (what Windows programs write) is ANSI already and stays as it is.
TEST(Codepage, OutsideTextIsUtf8WhenItIsWellFormed) {
    const struct {
        const char* text;
        bool utf8;
        const char* ansi;
    } cases[] = {
        {"C:\\DATA\\SALES.KZD", true, "C:\\DATA\\SALES.KZD"},
        {"/home/z/Z\u00FCrich/sales.kzd", true, "/home/z/Z\xFCrich/sales.kzd"},
        {"\u00DCn\u00EFc\u00F6d\u00E9", true,
         "\xDCn\xEF"
         "c\xF6"
         "d\xE9"},
        {"\u20AC \u4E2D", true, "\x80 ?"},                                      // a character the page lacks
        {"/home/z/Z\xFCrich/sales.kzd", false, "/home/z/Z\xFCrich/sales.kzd"},  // Windows-1252
        {"\xDCn\xEF"
         "c\xF6"
         "d\xE9",
         false,
         "\xDCn\xEF"
         "c\xF6"
         "d\xE9"},
        {"\xC3(", false, "\xC3("},                        // a lead byte without its trail
        {"a\xC3", false, "a\xC3"},                        // cut at the end
        {"\xC0\xAF", false, "\xC0\xAF"},                  // overlong
        {"\xED\xA0\x80", false, "\xED\xA0\x80"},          // a surrogate
        {"\xF4\x90\x80\x80", false, "\xF4\x90\x80\x80"},  // above U+10FFFF
        {"\xF0\x9F\x98\x80", true, "?"},
    };
    for (auto c : cases) {
        EXPECT_EQ(cp::isUtf8(c.text), c.utf8) << c.text;
        EXPECT_EQ(cp::ansiFromOutside(c.text), c.ansi) << c.text;
    }
}

TEST(Codepage, OemPagesToAnsi) {
    // What each OEM page's upper half reads as in 1252: letters where 1252
    // has them, best-fit look-alikes for box drawings and Greek, '_' else.
    const struct {
        int page;
        const char* utf8;
    } cases[] = {
        {437,
         "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥PƒáíóúñÑªº¿¬¬½¼¡«»¦¦¦¦¦¦¦++¦¦++++++--+-+¦¦++--¦-+----++++++++¦_¦¦¯"
         "aßGpSsµtFTOd8fen=±==()÷˜°··vn²¦\u00A0"},
        {850,
         "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜø£Ø×ƒáíóúñÑªº¿®¬½¼¡«»¦¦¦¦¦ÁÂÀ©¦¦++¢¥++--+-+ãÃ++--¦-+¤ðÐÊËÈ_ÍÎÏ++¦_¦Ì¯"
         "ÓßÔÒõÕµþÞÚÛÙýÝ¯´\u00AD±=¾¶§÷¸°¨·¹³²¦\u00A0"},
    };
    for (auto c : cases) {
        std::string text = allHighBytes();
        cp::oemToAnsi(c.page, text.data(), text.size());
        EXPECT_EQ(cp::toUtf8(text), c.utf8) << c.page;
    }
    std::string ascii = "Plain text 123 ~";
    EXPECT_EQ(cp::oemToAnsi(437, ascii), ascii);
    EXPECT_EQ(cp::oemToAnsi(12345, "\x82"), "\xE9");  // unknown page: the default OEM page
    EXPECT_EQ(cp::resolveOemCodePage(12345), 437);
    EXPECT_EQ(cp::resolveOemCodePage(850), 850);
    // The table a reader looks up once converts as the page does, whether
    // the one byte above 0x7F lies in a whole word or in the tail.
    const unsigned char* table = cp::oemToAnsiTable(850);
    for (std::size_t at : {0u, 7u, 8u, 16u, 18u}) {
        std::string text(19, 'a');
        text[at] = '\x9B';
        std::string expected = text;
        expected[at] = '\xF8';
        cp::convertWithTable(table, text.data(), text.size());
        EXPECT_EQ(text, expected) << at;
    }
}

TEST(Codepage, AnsiToOemRoundTripsWhatBothPagesHold) {
    for (int oem : {437, 850}) {
        std::string ansi = allHighBytes();
        std::string there = cp::ansiToOem(oem, ansi);
        std::string back = cp::oemToAnsi(oem, there);
        for (std::size_t i = 0; i < ansi.size(); ++i) {
            unsigned char a = static_cast<unsigned char>(ansi[i]);
            if (static_cast<unsigned char>(there[i]) >= 0x80) {  // a real OEM character, no fallback
                EXPECT_EQ(static_cast<unsigned char>(back[i]), a) << oem << ' ' << int(a);
            }
        }
    }
    EXPECT_EQ(cp::ansiToOem(437, "\xE9\xC0\xE0"),
              "\x82"
              "A\x85");  // A grave is not in 437
    PageGuard guard(1251);
    EXPECT_EQ(cp::oemToAnsi(866, "\x80\xA0\xF0"), "\xC0\xE0\xA8");
    EXPECT_EQ(cp::ansiToOem(866, "\xC0\xE0\xA8"), "\x80\xA0\xF0");
}

TEST(Codepage, OnlyKnownAnsiPagesAreTaken) {
    EXPECT_FALSE(cp::setAnsiCodePage(932));
    EXPECT_EQ(cp::ansiCodePage(), 1252);
    EXPECT_EQ(cp::defaultOemCodePage(), 437);
}
