// Walking a key range with a visitor: the keys and record numbers the steps
// of NextIndexKey would give, in value form, with the handle left on the
// last key handed over; and the one look at an index file that a short run
// of calls shares, given up when the run ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "tests/support/test_support.h"
#include "tests/xbase/cdx_builder.h"
#include "tests/xbase_index/index_test_support.h"
#include "xbase/index/index_engine.h"

namespace kz {
namespace {

// Keeps every key handed over; stops after `stopAfter` keys (0: never).
class Keeper final : public IndexKeyVisitor {
public:
    explicit Keeper(std::size_t stopAfter) : stopAfter_(stopAfter) {}
    bool visitKey(std::string_view key, std::uint32_t recno) override {
        keys.push_back({std::string(key), recno});
        return stopAfter_ == 0 || keys.size() < stopAfter_;
    }
    std::vector<test::WalkedKey> keys;

private:
    std::size_t stopAfter_;
};

void rewriteInPlace(const std::string& path, const std::string& bytes) {
    // As a program that keeps the file open would.
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// A compound file of OEM keys that share their leading bytes, accented
// letters among them (within the shared part and after it), over many
// leaves; record numbers in the reverse of the key order.
std::string accentedCdx(std::vector<std::pair<std::string, std::uint32_t>>& keys) {
    const char* stems[] = {"ALPHA", "M\x81LLER", "M\x81LLERS", "\216BERG", "ZETA"};
    for (const char* stem : stems)
        for (int i = 0; i < 60; ++i) {
            char key[24];
            std::snprintf(key, sizeof key, "%s%03d%s", stem, i, i % 7 == 0 ? "\x84" : "");
            keys.emplace_back(key, 0);
        }
    std::sort(keys.begin(), keys.end());
    for (std::size_t i = 0; i < keys.size(); ++i) keys[i].second = static_cast<std::uint32_t>(keys.size() - i);
    test::CdxBuilder builder;
    builder.packLeadingBytes = true;
    return builder.bytes({{"NAME", "NAME", 14, keys}});
}

// From the first key and from a seek into the middle, stopping at once, in
// a leaf, or never: the walk hands over what the steps give, turned into
// ANSI where the key is not plain ASCII, and the step after a stop goes on
// from the key the visitor stopped at.
TEST(KeyWalk, HandsOverWhatTheStepsGive) {
    std::vector<std::pair<std::string, std::uint32_t>> keys;
    test::TempDir dir;
    const std::string path = (dir / "names.cdx").string();
    test::writeFile(path, accentedCdx(keys));
    IndexEngine engine;
    ComparisonRules oem;
    oem.oemCodePage = 437;
    engine.useSettings(oem);
    IndexHandle* h = nullptr;
    ASSERT_EQ(engine.OpenIndexFile(path, h, "NAME"), 0) << engine.indexError;
    IndexEngine::SetKeyTypeLetter(h, 'C');
    ASSERT_EQ(engine.ShareIndexCachePages({h}), 0);
    const auto stepped = test::walkIndex(engine, h);
    ASSERT_EQ(stepped.size(), keys.size());
    std::string accented = keys[60].first;
    accented.resize(14, ' ');
    EXPECT_EQ(stepped[60].key, codepage::oemToAnsi(437, accented));
    EXPECT_NE(stepped[60].key, accented);

    struct Case {
        const char* from;  // sought (ANSI), compared over its length
        std::size_t stopAfter;
    } cases[] = {{"", 0}, {"", 1}, {"", 37}, {"M\xFCLLERS", 0}, {"M\xFCLLERS", 45}, {"ZETA059", 0}, {"ZZ", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " stop " + std::to_string(c.stopAfter));
        const std::string sought = c.from;
        std::uint32_t recno = 0;
        const int seek = engine.SeekIndex(h, sought, recno, static_cast<int>(sought.size()));
        std::size_t first = 0;
        while (first < stepped.size() && stepped[first].key.compare(0, sought.size(), sought) < 0) ++first;
        if (first == stepped.size()) {
            EXPECT_EQ(seek, kNavEmpty);
            continue;
        }
        Keeper keeper(c.stopAfter);
        const int end = engine.WalkIndexKeys(h, keeper);
        const std::size_t last = c.stopAfter == 0 ? stepped.size() : first + c.stopAfter;
        EXPECT_EQ(end, c.stopAfter == 0 ? kNavPastEnd : kNavFound);
        EXPECT_TRUE(test::sameKeys(keeper.keys, {stepped.begin() + static_cast<std::ptrdiff_t>(first),
                                                 stepped.begin() + static_cast<std::ptrdiff_t>(last)}));
        std::string key;
        if (c.stopAfter != 0) {
            ASSERT_EQ(engine.NextIndexKey(h, key, recno), kNavFound);
            EXPECT_EQ(key, stepped[last].key);
            EXPECT_EQ(recno, stepped[last].recno);
        } else {
            EXPECT_EQ(engine.NextIndexKey(h, key, recno), kNavPastEnd);
        }
    }
    engine.CloseIndexFile(h);
}

// A damaged leaf entry ends the walk with an index error after the keys
// before it, as the step that meets it does.
TEST(KeyWalk, ADamagedEntryIsAnIndexError) {
    std::vector<std::pair<std::string, std::uint32_t>> keys;
    std::string bytes = accentedCdx(keys);
    test::TempDir dir;
    const std::string path = (dir / "names.cdx").string();
    test::writeFile(path, bytes);
    IndexEngine engine;
    IndexHandle* h = nullptr;
    ASSERT_EQ(engine.OpenIndexFile(path, h, "NAME"), 0);
    IndexEngine::SetKeyTypeLetter(h, 'C');
    const auto stepped = test::walkIndex(engine, h);
    engine.CloseIndexFile(h);
    // The fourth entry of the first leaf counts more duplicate bytes than a
    // key holds (the first leaf is the first page after the tag's header).
    const std::size_t leaf = 2048;
    ASSERT_EQ(bytes[leaf], 2) << "not a leaf";
    bytes[leaf + 24 + 3 * 6 + 4] = static_cast<char>(200);
    test::writeFile(path, bytes);
    ASSERT_EQ(engine.OpenIndexFile(path, h, "NAME"), 0);
    IndexEngine::SetKeyTypeLetter(h, 'C');
    int end = 0;
    EXPECT_TRUE(test::sameKeys(test::visitIndex(engine, h, &end), {stepped.begin(), stepped.begin() + 3}));
    EXPECT_EQ(end, kNavError);
    EXPECT_EQ(engine.indexError, kIndexInvalid);
    engine.CloseIndexFile(h);
}

// Another tag of an open file is read from the tags its open listed while
// the file is unchanged; rewritten by another program meanwhile (the tags
// elsewhere), its directory is read again.
TEST(KeyWalk, AnotherTagOfARewrittenFileReadsItsDirectoryAgain) {
    auto cdx = [](int firstTagKeys, const char* second) {
        test::CdxTagSpec a{"FIRST", "A", 8, {}}, b{"SECOND", "B", 8, {}};
        for (int i = 0; i < firstTagKeys; ++i) a.keys.emplace_back("A" + std::to_string(i), i + 1);
        for (int i = 0; i < 3; ++i) b.keys.emplace_back(second + std::to_string(i), i + 1);
        return test::CdxBuilder().bytes({a, b});
    };
    test::TempDir dir;
    const std::string path = (dir / "two.cdx").string();
    test::writeFile(path, cdx(10, "OLD"));
    IndexEngine engine;
    IndexHandle* h = nullptr;
    ASSERT_EQ(engine.OpenIndexFile(path, h, "FIRST"), 0);
    rewriteInPlace(path, cdx(400, "NEW"));
    ASSERT_EQ(engine.OpenOtherTag(h, "SECOND"), 0) << engine.indexError;
    IndexEngine::SetKeyTypeLetter(h, 'C');
    const auto walked = test::walkIndex(engine, h);
    ASSERT_EQ(walked.size(), 3u);
    EXPECT_EQ(walked[0].key, "NEW0    ");
    engine.CloseIndexFile(h);
}

// While a look lasts, the file opened under it is looked at once; once it
// ends, the next pass sees what another program wrote since.
TEST(KeyWalk, APassAfterTheLookSeesTheRewrittenFile) {
    auto cdx = [](std::uint32_t base) {
        test::CdxTagSpec tag{"T", "K", 8, {}};
        for (std::uint32_t i = 0; i < 200; ++i) tag.keys.emplace_back("K" + std::to_string(1000 + i), base + i);
        return test::CdxBuilder().bytes({tag});
    };
    test::TempDir dir;
    const std::string path = (dir / "t.cdx").string();
    test::writeFile(path, cdx(1));
    IndexEngine engine;
    IndexHandle* h = nullptr;
    {
        IndexEngine::OneLook look(engine);
        ASSERT_EQ(engine.OpenIndexFile(path, h, "T"), 0);
        IndexEngine::SetKeyTypeLetter(h, 'C');
        ASSERT_EQ(engine.ShareIndexCachePages({h}), 0);
        ASSERT_EQ(test::walkIndex(engine, h).front().recno, 1u);
    }
    rewriteInPlace(path, cdx(5001));
    ASSERT_EQ(engine.ShareIndexCachePages({h}), 0);
    const auto walked = test::walkIndex(engine, h);
    ASSERT_EQ(walked.size(), 200u);
    EXPECT_EQ(walked.front().recno, 5001u);
    EXPECT_EQ(walked.back().recno, 5200u);
    engine.CloseIndexFile(h);
}

// What the open of a file and a run of calls under a look read is not
// served again once they end outside a pass: a seek after another program
// rewrote the file finds the new record numbers.
TEST(KeyWalk, ASeekAfterTheRunSeesTheRewrittenFile) {
    auto cdx = [](std::uint32_t base) {
        test::CdxTagSpec tag{"T", "K", 8, {}};
        for (std::uint32_t i = 0; i < 100; ++i) tag.keys.emplace_back("K" + std::to_string(1000 + i), base + i);
        return test::CdxBuilder().bytes({tag});
    };
    for (const bool underLook : {false, true}) {
        SCOPED_TRACE(underLook ? "a seek under a look" : "the open alone");
        test::TempDir dir;
        const std::string path = (dir / "t.cdx").string();
        test::writeFile(path, cdx(1));
        IndexEngine engine;
        IndexHandle* h = nullptr;
        std::uint32_t recno = 0;
        {
            std::optional<IndexEngine::OneLook> look;
            if (underLook) look.emplace(engine);
            ASSERT_EQ(engine.OpenIndexFile(path, h, "T"), 0);
            IndexEngine::SetKeyTypeLetter(h, 'C');
            if (underLook) {
                ASSERT_EQ(engine.SeekIndexKey(h, "K1050   ", recno), kNavFound);
                EXPECT_EQ(recno, 51u);
            }
        }
        rewriteInPlace(path, cdx(7001));
        ASSERT_EQ(engine.SeekIndexKey(h, "K1050   ", recno), kNavFound);
        EXPECT_EQ(recno, 7051u);
        engine.CloseIndexFile(h);
    }
}

}  // namespace
}  // namespace kz
