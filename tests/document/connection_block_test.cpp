// Query-definition files: the block's stored form, its file name and its
// file, which holds a connect string and so is taken only when private.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "document/connection_block.h"
#include "tests/support/test_support.h"

namespace kz::doc {
namespace {

TEST(ConnectionBlock, StoredFormInvertedAndReadBack) {
    ConnectionBlock b{"N", "D", "Q", "C"};
    const std::string s = b.stored();
    ASSERT_EQ(s.size(), 40u);
    EXPECT_EQ(b.GetStoredLength(), 40u);
    std::string plain = s;
    for (char& c : plain) c = static_cast<char>(~static_cast<unsigned char>(c));
    EXPECT_EQ(plain, std::string("NAME=N\0DATA_SOURCE=D\0CONNECT=C\0QUERY=Q\0\0", 40));
    const auto back = ConnectionBlock::fromStored(s);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, "N");
    EXPECT_EQ(back->dataSource, "D");
    EXPECT_EQ(back->query, "Q");
    EXPECT_EQ(back->connect, "C");

    // Any text empty: nothing stored, and a stored form missing one is not a block.
    for (const ConnectionBlock& partial : {ConnectionBlock{"", "D", "Q", "C"}, ConnectionBlock{"N", "D", "", "C"}}) {
        EXPECT_EQ(partial.GetStoredLength(), 0u);
        EXPECT_TRUE(partial.stored().empty());
    }
    std::string three("NAME=N\0DATA_SOURCE=D\0QUERY=Q\0\0", 30);
    for (char& c : three) c = static_cast<char>(~static_cast<unsigned char>(c));
    EXPECT_FALSE(ConnectionBlock::fromStored(three));
}

TEST(ConnectionBlock, QueryDefinitionNames) {
    for (const char* yes : {"orders.rwq", "ORDERS.RWQ", "a.RwQ", "dir/x.rwq"}) EXPECT_TRUE(isQueryDefinitionName(yes)) << yes;
    for (const char* no : {"orders.rwqx", "orders", "rwq", "orders.rw", "orders.kqd"})
        EXPECT_FALSE(isQueryDefinitionName(no)) << no;
}

// Deleted only after a good read; a file others may read, or one that holds
// no block, stays where it is and gives nothing.
TEST(ConnectionBlock, AFileIsTakenOnlyWhenPrivateAndGoodThenDeleted) {
    test::TempDir dir;
    const std::string good = ConnectionBlock{"orders", "KzSample", "select * from orders", "DSN=KzSample"}.stored();
    struct Case {
        const char* name;
        std::string bytes;
        mode_t mode;
        BlockFileResult want;
        bool gone;
    } cases[] = {
        {"good.rwq", good, 0600, BlockFileResult::Read, true},
        {"shared.rwq", good, 0644, BlockFileResult::NotPrivate, false},
        {"bad.rwq", "not a block", 0600, BlockFileResult::Invalid, false},
    };
    for (const Case& c : cases) {
        const auto path = dir / c.name;
        test::writeFile(path, c.bytes);
        ::chmod(path.c_str(), c.mode);
        ConnectionBlock b;
        EXPECT_EQ(loadConnectionBlockFile(path, b), c.want) << c.name;
        EXPECT_EQ(!std::filesystem::exists(path), c.gone) << c.name;
        if (c.want == BlockFileResult::Read) {
            EXPECT_EQ(b.query, "select * from orders");
        }
    }
    ConnectionBlock b;
    EXPECT_EQ(loadConnectionBlockFile(dir / "missing.rwq", b), BlockFileResult::NotOpened);
}

}  // namespace
}  // namespace kz::doc
