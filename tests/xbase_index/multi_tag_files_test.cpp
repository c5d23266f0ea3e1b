// Multi-tag files with more tags than their first block holds: MDX tag
// tables that run on past byte 1024 and WDX directories with three-digit
// tag file names.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/xbase_index/index_test_support.h"
#include "xbase/index/index_engine.h"

namespace kz {
namespace {

constexpr int kKeyLength = 10;
constexpr int kEntrySize = 16;  // record number and key, rounded to 4

// An MDX of `tags` character tags named T0, T1, ...; tag i holds the keys
// "A<i>", "B<i>", "C<i>" for records 3, 1, 2 in one leaf. The file header
// keeps its tag table from byte 544 in 32-byte entries (from 555 in 43-byte
// entries for the long table of version 3); each tag has a header block and
// a two-block leaf after the first four blocks.
std::string buildMdx(int tags, bool longTable = false) {
    const std::size_t start = longTable ? 555 : 544, size = longTable ? 43 : 32;
    std::string file(static_cast<std::size_t>((4 + 3 * tags) * 512), '\0');
    file[0] = longTable ? 3 : 2;
    test::putLe16(file, 22, 1024);
    file[25] = 32;
    file[28] = static_cast<char>(tags);
    for (int i = 0; i < tags; ++i) {
        const std::uint32_t headerBlock = 4 + 3 * static_cast<std::uint32_t>(i), leafBlock = headerBlock + 1;
        const std::size_t entry = start + size * static_cast<std::size_t>(i);
        test::putLe32(file, entry, headerBlock);
        const std::string name = "T" + std::to_string(i);
        std::memcpy(file.data() + entry + 4, name.data(), name.size());
        const std::size_t h = headerBlock * 512;
        test::putLe32(file, h, leafBlock);
        file[h + 9] = 'C';
        test::putLe16(file, h + 12, kKeyLength);
        test::putLe16(file, h + 18, kEntrySize);
        std::memcpy(file.data() + h + 24, "NAME", 4);
        const std::size_t leaf = leafBlock * 512;
        const char* letters = "ABC";
        const std::uint32_t recnos[] = {3, 1, 2};
        test::putLe32(file, leaf, 3);
        for (int k = 0; k < 3; ++k) {
            const std::size_t at = leaf + 8 + static_cast<std::size_t>(k) * kEntrySize;
            test::putLe32(file, at, recnos[k]);
            std::string key = letters[k] + std::to_string(i);
            key.resize(kKeyLength, ' ');
            std::memcpy(file.data() + at + 4, key.data(), key.size());
        }
    }
    return file;
}

TEST(MultiTagFiles, MdxTagTablePastTheFirstBlock) {
    test::TempDir dir;
    const int tagCount = 40;
    test::writeFile(dir / "many.mdx", buildMdx(tagCount));
    IndexEngine engine;
    std::vector<IndexTag> tags;
    ASSERT_FALSE(engine.ListIndexTags((dir / "many.mdx").string(), tags)) << "state " << engine.indexError;
    ASSERT_EQ(tags.size(), static_cast<std::size_t>(tagCount));
    EXPECT_EQ(tags.front().name, "T39");  // the reverse of the file's order
    EXPECT_EQ(tags.back().name, "T0");

    // The last tags' entries lie wholly past byte 1024.
    for (const char* tag : {"T0", "T15", "t39"}) {
        IndexHandle* h = nullptr;
        ASSERT_EQ(engine.OpenIndexFile((dir / "many.mdx").string(), h, tag), 0) << tag << " " << engine.indexError;
        const std::string n = std::string(tag).substr(1);
        const auto walked = test::walkIndex(engine, h);
        ASSERT_EQ(walked.size(), 3u) << tag;
        EXPECT_EQ(walked[0].key.substr(0, 1 + n.size()), "A" + n);
        EXPECT_EQ(walked[0].recno, 3u);
        EXPECT_EQ(walked[2].key.substr(0, 1 + n.size()), "C" + n);
        IndexKeyInfo info;
        ASSERT_EQ(engine.ReadIndexKeyInfo(h, info), 0);
        EXPECT_EQ(info.expression, "NAME");
        EXPECT_EQ(info.keyLength, kKeyLength);
        engine.CloseIndexFile(h);
    }

    // The long table of version 3 runs past the first block as well.
    test::writeFile(dir / "long.mdx", buildMdx(30, true));
    ASSERT_FALSE(engine.ListIndexTags((dir / "long.mdx").string(), tags)) << "state " << engine.indexError;
    ASSERT_EQ(tags.size(), 30u);
    EXPECT_EQ(tags.front().name, "T29");
    IndexHandle* last = nullptr;
    ASSERT_EQ(engine.OpenIndexFile((dir / "long.mdx").string(), last, "T29"), 0);
    EXPECT_EQ(test::walkIndex(engine, last).size(), 3u);
    engine.CloseIndexFile(last);

    // A tag table cut short by the end of the file cannot be read.
    std::string cut = buildMdx(2);
    cut[28] = 47;
    test::writeFile(dir / "cut.mdx", cut.substr(0, 1024 + 512));
    IndexHandle* h = nullptr;
    EXPECT_EQ(engine.OpenIndexFile((dir / "cut.mdx").string(), h, "T1"), 1);
    EXPECT_EQ(engine.indexError, kIndexReadError);
    EXPECT_EQ(engine.openSlotCount(), 0);
}

// Another tag is read from the file already open: the file may be gone
// from its folder by then. A tag that is not there closes the file.
TEST(MultiTagFiles, AnotherTagOfTheOpenFile) {
    test::TempDir dir;
    test::writeFile(dir / "four.mdx", buildMdx(4));
    IndexEngine engine;
    IndexHandle* h = nullptr;
    ASSERT_EQ(engine.OpenIndexFile((dir / "four.mdx").string(), h, "T0"), 0) << engine.indexError;
    ASSERT_EQ(test::walkIndex(engine, h).size(), 3u);
    std::filesystem::remove(dir / "four.mdx");

    ASSERT_EQ(engine.OpenOtherTag(h, "T2"), 0) << engine.indexError;
    const auto walked = test::walkIndex(engine, h);
    ASSERT_EQ(walked.size(), 3u);
    EXPECT_EQ(walked[0].key.substr(0, 2), "A2");
    EXPECT_EQ(walked[0].recno, 3u);
    EXPECT_EQ(engine.openSlotCount(), 1);

    EXPECT_EQ(engine.OpenOtherTag(h, "T9"), 1);
    EXPECT_EQ(engine.indexError, kIndexNoTag);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(engine.openSlotCount(), 0);
}

// Tag names match without regard to case in the program's character set,
// accented letters too, whatever the process locale.
TEST(MultiTagFiles, TagNamesMatchAccentedLettersInEitherCase) {
    test::TempDir dir;
    std::string mdx = buildMdx(2);
    std::memcpy(mdx.data() + 544 + 32 + 4, "\xC9TAT\0", 5);  // tag 1 named "ÉTAT" (Windows-1252)
    test::writeFile(dir / "names.mdx", mdx);
    IndexEngine engine;
    ComparisonRules ansi;
    ansi.dbCharsAnsi = 1;
    engine.useSettings(ansi);
    IndexHandle* h = nullptr;
    ASSERT_EQ(engine.OpenIndexFile((dir / "names.mdx").string(), h, "\xE9tat"), 0) << engine.indexError;
    const auto walked = test::walkIndex(engine, h);
    ASSERT_EQ(walked.size(), 3u);
    EXPECT_EQ(walked[0].key.substr(0, 2), "A1");
    engine.CloseIndexFile(h);
}

TEST(MultiTagFiles, WdxTagsFromTheHundredthOnHaveThreeDigitFiles) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    test::TempDir dir;
    const int tagCount = 102;
    std::string wdx(14 + 10 * tagCount, '\0');
    wdx[0] = 0x33;
    wdx[3] = static_cast<char>(tagCount);
    std::memcpy(wdx.data() + 4, "BIG", 3);
    for (int i = 0; i < tagCount; ++i) {
        const std::string name = "T" + std::to_string(i);
        std::memcpy(wdx.data() + 14 + 10 * i, name.data(), name.size());
    }
    test::writeFile(dir / "big.wdx", wdx);
    const std::string ndx = test::readFile(test::sharedFixture("xbase/dbd-xbase/ndx-char.ndx"));
    test::writeFile(dir / "BIG.W07", ndx);
    test::writeFile(dir / "BIG.W101", ndx);

    IndexEngine engine;
    IndexHandle* h = nullptr;
    ASSERT_EQ(engine.OpenIndexFile(test::sharedFixture("xbase/dbd-xbase/ndx-char.ndx").string(), h, ""), 0);
    const auto want = test::walkIndex(engine, h);
    engine.CloseIndexFile(h);
    for (const char* tag : {"T7", "T101"}) {
        ASSERT_EQ(engine.OpenIndexFile((dir / "big.wdx").string(), h, tag), 0) << tag << " " << engine.indexError;
        EXPECT_EQ(h->kind, WdxIndex);
        const auto got = test::walkIndex(engine, h);
        ASSERT_EQ(got.size(), want.size()) << tag;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].recno, want[i].recno);
        engine.CloseIndexFile(h);
    }
    // A tag whose file is missing (BIG.W100) cannot be opened.
    EXPECT_EQ(engine.OpenIndexFile((dir / "big.wdx").string(), h, "T100"), 1);
    EXPECT_EQ(engine.indexError, kIndexCannotOpen);
}

}  // namespace
}  // namespace kz

namespace kz {
namespace {

// A level-7 MDX tag over an autoincrement field keeps the field's 4 stored
// bytes as its key (big-endian, top bit inverted: 80 00 00 01 is 1). Walks
// give the numbers and a seek with a number, as a link passes it, finds them.
TEST(MultiTagFiles, LevelSevenIntegerKeysSeekByNumber) {
    const std::vector<double> values = {-5, 1, 2, 3, 1000};
    test::TempDir dir;
    for (char letter : {'N', 'I', '+'}) {
        std::string file(8 * 512, '\0');
        file[0] = 2;
        test::putLe16(file, 22, 1024);
        file[25] = 32;
        file[28] = 1;
        test::putLe32(file, 544, 4);
        std::memcpy(file.data() + 548, "ID", 2);
        const std::size_t h = 4 * 512, leaf = 5 * 512;
        test::putLe32(file, h, 5);
        file[h + 9] = letter;
        test::putLe16(file, h + 12, 4);
        test::putLe16(file, h + 18, 8);
        std::memcpy(file.data() + h + 24, "ID", 2);
        test::putLe32(file, leaf, static_cast<std::uint32_t>(values.size()));
        for (std::size_t i = 0; i < values.size(); ++i) {
            const std::size_t at = leaf + 8 + i * 8;
            test::putLe32(file, at, static_cast<std::uint32_t>(i + 1));
            test::putBe32(file, at + 4, static_cast<std::uint32_t>(static_cast<std::int32_t>(values[i])) ^ 0x80000000u);
        }
        const std::string path = (dir / "auto.mdx").string();
        test::writeFile(path, file);
        IndexEngine engine;
        IndexHandle* tag = nullptr;
        ASSERT_EQ(engine.OpenIndexFile(path, tag, "ID"), 0) << letter << " " << engine.indexError;
        EXPECT_EQ(tag->typeLetter(), 'N');
        const auto walked = test::walkIndex(engine, tag);
        ASSERT_EQ(walked.size(), values.size()) << letter;
        for (std::size_t i = 0; i < values.size(); ++i) {
            EXPECT_EQ(keyNumber(walked[i].key), values[i]) << letter;
            std::uint32_t recno = 0;
            EXPECT_EQ(engine.SeekIndexKey(tag, numberKey(values[i]), recno), kNavFound) << letter << values[i];
            EXPECT_EQ(recno, i + 1) << letter;
        }
        std::uint32_t recno = 0;
        EXPECT_EQ(engine.SeekIndexKey(tag, numberKey(2.5), recno), kNavNotEqual);
        std::string key;
        ASSERT_EQ(engine.GetCurrentIndexKey(tag, key, recno), kNavFound);
        EXPECT_EQ(keyNumber(key), 3);
        EXPECT_EQ(engine.SeekIndexKey(tag, numberKey(5000), recno), kNavEmpty);
        engine.CloseIndexFile(tag);
    }
}

}  // namespace
}  // namespace kz
