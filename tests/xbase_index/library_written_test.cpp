// NDX files written by the Xbase DBMS library read back through our engine,
// and the mend that the library needs on 64-bit machines to write them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <xbase64/xbase64.h>

#include "platform/xbase64/xbase64_shim.h"
#include "tests/support/test_support.h"
#include "tests/xbase_index/index_test_support.h"
#include "xbase/index/index_engine.h"

namespace kz {
namespace {

TEST(Xbase64Shim, LibraryReadsFourByteIntegersWithTheirSign) {
    // Without the mend the library's readers leave the upper half of its
    // 8-byte long undefined and take 0xFFFFFFFF for 4294967295.
    xbXBase x;
    const char minusOne[4] = {'\xFF', '\xFF', '\xFF', '\xFF'};
    const char big[4] = {'\x00', '\x00', '\x00', '\x80'};
    const char small[4] = {'\x2A', '\x00', '\x00', '\x00'};
    EXPECT_EQ(x.GetLong(minusOne), -1);
    EXPECT_EQ(x.GetLong(big), -2147483648L);
    EXPECT_EQ(x.GetLong(small), 42);
    EXPECT_EQ(x.GetULong(minusOne), 4294967295UL);
    EXPECT_EQ(xbase64_shim::readULong(big), 2147483648UL);
}

TEST(LibraryWrittenNdx, EveryKeyInOrderWithItsRecord) {
    test::TempDir dir;
    const long n = 3000;
    {
        xbXBase x;
        xbDbf d(&x);
        xbSchema schema[] = {{"NUM", XB_NUMERIC_FLD, 10, 0}, {"", 0, 0, 0}};
        ASSERT_EQ(d.CreateDatabase((dir / "t.dbf").string().c_str(), schema, XB_OVERLAY), XB_NO_ERROR);
        char buf[32];
        for (long i = 0; i < n; ++i) {
            d.BlankRecord();
            std::snprintf(buf, sizeof buf, "%ld", (i * 7919) % n - 1000);
            d.PutField("NUM", buf);
            ASSERT_EQ(d.AppendRecord(), XB_NO_ERROR) << i;
        }
        xbNdx index(&d);
        ASSERT_EQ(index.CreateIndex((dir / "t.ndx").string().c_str(), "NUM", XB_NOT_UNIQUE, XB_OVERLAY), XB_NO_ERROR);
        ASSERT_EQ(index.ReIndex(), XB_NO_ERROR);
        d.CloseDatabase();
    }
    IndexEngine engine;
    IndexHandle* h = nullptr;
    ASSERT_EQ(engine.OpenIndexFile((dir / "t.ndx").string(), h, ""), 0);
    int end = 0;
    const auto walked = test::walkIndex(engine, h, &end);
    EXPECT_EQ(end, kNavPastEnd);
    ASSERT_EQ(walked.size(), static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < walked.size(); ++i) {
        EXPECT_EQ(keyNumber(walked[i].key), static_cast<double>(i) - 1000);
        EXPECT_EQ(static_cast<long>((walked[i].recno - 1) * 7919 % n) - 1000, static_cast<long>(i) - 1000);
        if (HasFailure()) break;
    }
    engine.CloseIndexFile(h);
}

}  // namespace
}  // namespace kz
