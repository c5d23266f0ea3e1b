/*
 * Checks the summary stream's encoder byte by byte and its decoder by what it reads back. The
 * layout test reads fixed offsets with at32(), then decodes the same bytes. The second test covers
 * the longest title still read and streams that are refused.
 */
#include <gtest/gtest.h>

#include "platform/storage/summary_info.h"

using namespace kz::storage;

namespace {
std::uint32_t at32(const std::vector<std::uint8_t>& b, std::size_t i) {
    return b[i] | (b[i + 1] << 8) | (b[i + 2] << 16) | (static_cast<std::uint32_t>(b[i + 3]) << 24);
}
}  // namespace

TEST(SummaryInfo, LayoutAndRoundTrip) {
    SummaryProperties p;
    p.title = "T";
    p.author = "Ann";
    p.revision = "12";
    p.created = p.lastSaved = 0x01D9000012345678ull;
    const auto b = encodeSummary(p);
    EXPECT_EQ(at32(b, 44), 48u);
    EXPECT_EQ(at32(b, 52), 10u);
    // The section starts with 8 bytes of size and count, then ten pairs of 8 bytes: 8 + 80 = 88.
    EXPECT_EQ(at32(b, 60), 88u);  // first value at section offset 88
    EXPECT_EQ(at32(b, 48), b.size() - 48);
    // Title "T": type 30, count 4, "T" and three zeros.
    EXPECT_EQ(at32(b, 48 + 88), 30u);
    // One letter and its closing zero make 2, rounded up to a multiple of 4.
    EXPECT_EQ(at32(b, 48 + 92), 4u);
    // Empty subject: count 4, four zero bytes; empty comments: count 0.
    EXPECT_EQ(at32(b, 48 + 88 + 12 + 4), 4u);
    // The pairs start at 56; this takes the offset half of the fifth, counted from the section
    // start at 48.
    const std::uint32_t commentsOffset = at32(b, 56 + 8 * 4 + 4);
    EXPECT_EQ(at32(b, 48 + commentsOffset + 4), 0u);

    SummaryProperties q;
    bool timeOk = false;
    ASSERT_TRUE(decodeSummary(b, &q, &timeOk));
    EXPECT_EQ(q.title, "T");
    EXPECT_EQ(q.author, "Ann");
    EXPECT_EQ(q.revision, "12");
    EXPECT_TRUE(timeOk);
    EXPECT_EQ(q.created, p.created);
}

TEST(SummaryInfo, LongTitlesAndForeignStreams) {
    SummaryProperties p;
    p.title = std::string(1019, 'a');  // count 1020: read back
    SummaryProperties q;
    ASSERT_TRUE(decodeSummary(encodeSummary(p), &q));
    EXPECT_EQ(q.title.size(), 1019u);

    p.title = std::string(1020, 'b');  // count 1024: not read, reading ends
    // The author is valid but comes after the title, so it keeps its default although decoding
    // still succeeds.
    p.author = "kept";
    SummaryProperties r;
    r.title = "default";
    r.author = "default";
    ASSERT_TRUE(decodeSummary(encodeSummary(p), &r));
    EXPECT_EQ(r.title, "default");
    EXPECT_EQ(r.author, "default");

    auto foreign = encodeSummary(p);
    foreign[8] ^= 0xFF;  // another class identifier: ignored as a whole
    SummaryProperties s;
    EXPECT_FALSE(decodeSummary(foreign, &s));
    auto cut = encodeSummary(p);
    // 60 bytes end inside the first pair of the property table.
    cut.resize(60);
    EXPECT_FALSE(decodeSummary(cut, &s));
}
