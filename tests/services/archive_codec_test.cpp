// The class library's archive form: counted strings in their three widths,
// wide strings, and reads past the end.
#include <gtest/gtest.h>

#include "services/archive_codec.h"

namespace kz {
namespace {

TEST(ArchiveCodec, CountedStringsInEveryWidth) {
    for (std::size_t n : {0u, 254u, 255u, 0xFFFDu, 0xFFFEu, 70000u}) {
        const std::string text(n, 'a');
        ArchiveWriter w;
        w.str(text).i32(-2);
        const auto& b = w.bytes();
        const std::size_t head = n < 0xFF ? 1 : n < 0xFFFE ? 3 : 7;
        EXPECT_EQ(b.size(), head + n + 4) << n;
        ArchiveReader r(b);
        EXPECT_EQ(r.str(), text) << n;
        EXPECT_EQ(r.i32(), -2);
        EXPECT_FALSE(r.bad());
        EXPECT_EQ(r.left(), 0u);
    }
}

TEST(ArchiveCodec, WideStringsAndShortData) {
    const std::vector<std::uint8_t> wide{0xFF, 0xFE, 0xFF, 2, 'h', 0, 0x42, 0x26};
    ArchiveReader r(wide);
    EXPECT_EQ(r.str(), "h?");
    EXPECT_FALSE(r.bad());

    const std::vector<std::uint8_t> cut{5, 'a', 'b'};
    ArchiveReader s(cut);
    EXPECT_EQ(s.str(), "");
    EXPECT_TRUE(s.bad());
    EXPECT_EQ(s.u32(), 0u);  // stays bad
}

}  // namespace
}  // namespace kz
