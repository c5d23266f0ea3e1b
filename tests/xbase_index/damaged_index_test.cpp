// Damaged and unusable index files end in an index error state with its
// engine code: never a crash, an endless walk or a read outside a page.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/xbase_index/index_test_support.h"
#include "xbase/index/index_engine.h"
#include "xbase/index/key_forms.h"

namespace kz {
namespace {

// Breaks index files on purpose, or builds small ones by hand, and checks that IndexEngine refuses
// or survives them with the right state. Most tests read a sound fixture into a string, change a
// few bytes, write the result to a TempDir and open it from there. The engine leaves its last
// state in indexError, so a check of that field has to come before the next call that could change
// it. The later tests cover the slot table, the sharing of cache pages and seeks in a hand-built
// NSX tree.
std::string fixture(const std::string& rel) { return test::sharedFixture("xbase/" + rel).string(); }

// Walks the whole index; answers the first result that is neither a key
// nor the clean end.
int walkResult(IndexEngine& engine, IndexHandle* h) {
    int end = 0;
    test::walkIndex(engine, h, &end);
    return end;
}

TEST(DamagedIndexes, LoopsCutPagesAndLinksOutOfTheFile) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    const std::string ntx = test::readFile(fixture("dbd-xbase/ntx-char.ntx"));
    // The root page offset belongs to this fixture, at 7 * 1024; another NTX file would need its
    // own value.
    const std::uint32_t root = 7168;
    // Bytes 2 and 3 of the page give the offset of its first entry, low byte first. The casts
    // matter where char is signed: a byte 0x8C would otherwise widen to 0xFFFFFF8C and spoil the
    // sum.
    const unsigned firstSlot =
        static_cast<unsigned char>(ntx[root + 2]) | (static_cast<unsigned char>(ntx[root + 3]) << 8);
    // The cut keeps 8192 bytes, so the root page at 7168 to 8191 is still whole and only what
    // follows it is gone.
    struct {
        const char* what;
        std::string bytes;
        int state;
    } cases[] = {
        // The root's first child is the root itself: the descent would never end.
        {"loop", ntx, kIndexInvalid},
        // A child beyond the end of the file.
        {"link out of file", ntx, kIndexReadError},
        // The last pages are cut off.
        {"cut", ntx.substr(0, 8192), kIndexReadError},
        // A key count larger than the page holds.
        {"count", ntx, kIndexInvalid},
    };
    // The patches address the cases by position: 0, 1 and 3 are changed here, while case 2 was
    // already cut by substr. A case inserted above them shifts these numbers.
    test::putLe32(cases[0].bytes, root + firstSlot, root);
    // The link is a multiple of 1024, so it is wrong for its distance and not for its alignment.
    test::putLe32(cases[1].bytes, root + firstSlot, 0x7FFFFC00u);
    // The count sits at the start of the page at 1024. Even at one byte per entry, 2000 entries
    // could not fit into 1024 bytes.
    test::putLe16(cases[3].bytes, 1024, 2000);
    test::TempDir dir;
    for (auto& c : cases) {
        const auto path = (dir / "bad.ntx").string();
        test::writeFile(path, c.bytes);
        IndexEngine engine;
        IndexHandle* h = nullptr;
        // Opening has to succeed, because the damage lies in the pages and should show up when
        // they are walked or sought.
        ASSERT_EQ(engine.OpenIndexFile(path, h, ""), 0) << c.what;
        // Seek every key of the sound file, and walk all of it.
        bool sawError = walkResult(engine, h) == kNavError;
        const auto sound = test::walkIndex(engine, h);
        // The probes are spread over the key range, since a descent can miss the damaged page. One
        // error from the walk or from these seeks is enough.
        for (const auto& probe : {std::string("A"), std::string("M"), std::string("z")}) {
            std::uint32_t recno = 0;
            if (engine.SeekIndex(h, probe, recno, 1) == kNavError) sawError = true;
        }
        EXPECT_TRUE(sawError) << c.what;
        // This reads the state after the last seek, so it must still be there whichever call met
        // the damage.
        EXPECT_EQ(engine.indexError, c.state) << c.what;
        // The table holds two states, and the conditional maps just those; a case with a third
        // state needs its own code here.
        EXPECT_EQ(indexOpenEngineCode(engine.indexError, true),
                  c.state == kIndexInvalid ? EngineError::InvalidIndex : EngineError::CannotReadIndex);
        engine.CloseIndexFile(h);
    }
}

TEST(DamagedIndexes, CompoundTagDirectoryWhoseSiblingsLoop) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    std::string cdx = test::readFile(fixture("dbd-xbase/rooms.cdx"));
    // The directory is a single leaf at 1024: make it its own right sibling.
    test::putLe32(cdx, 1024 + 8, 1024);
    test::TempDir dir;
    test::writeFile(dir / "loop.cdx", cdx);
    IndexEngine engine;
    std::vector<IndexTag> tags;
    // ListIndexTags answers true for failure, the reverse of what the name of the call may
    // suggest.
    EXPECT_TRUE(engine.ListIndexTags((dir / "loop.cdx").string(), tags));
    EXPECT_EQ(engine.indexError, kIndexInvalid);
    IndexHandle* h = nullptr;
    // Opening by tag has to go through the same looping directory. It must fail too, leave the
    // handle null and hold no slot.
    EXPECT_EQ(engine.OpenIndexFile((dir / "loop.cdx").string(), h, "ROOMNAME"), 1);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(engine.openSlotCount(), 0);

    // A compact leaf whose entry size is zero cannot be decoded.
    cdx = test::readFile(fixture("dbd-xbase/rooms.cdx"));
    // The fixture was read afresh above, so the sibling loop is gone and the zero entry size is
    // the one fault left.
    cdx[1024 + 23] = 0;
    test::writeFile(dir / "zero.cdx", cdx);
    EXPECT_TRUE(engine.ListIndexTags((dir / "zero.cdx").string(), tags));
    EXPECT_EQ(engine.indexError, kIndexInvalid);
}

TEST(OpeningIndexes, RefusedFilesGiveTheirStates) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    test::TempDir dir;
    const std::string mdx = test::readFile(fixture("sci/sci2000/test3.mdx"));
    const std::string ndx = test::readFile(fixture("dbd-xbase/ndx-num.ndx"));
    // The WDX strings pass their length of 24 because they contain zero bytes; without it the
    // string would end at the first zero, after one byte.
    struct {
        const char* name;
        std::string bytes;
        const char* tag;
        int state;
    } cases[] = {
        {"none.mdx", mdx, "LNAME", kIndexInvalid},     // 0 tags
        {"many.mdx", mdx, "LNAME", kIndexInvalid},     // 48 tags
        {"small.mdx", mdx, "LNAME", kIndexBlockSize},  // 512-byte blocks
        {"empty.mdx", mdx, "", kIndexNoTag},
        {"other.mdx", mdx, "FNAME", kIndexNoTag},
        {"tail2.ndx", ndx + "\x1A\x1A", "", kIndexInvalid},
        {"short.ndx", ndx.substr(0, 700), "", kIndexReadError},
        {"bad.wdx", std::string("\x34\0\0\1NUMS\0\0\0\0\0\0T\0\0\0\0\0\0\0\0\0", 24), "T", kIndexInvalid},
        {"escape.wdx", std::string("\x33\0\0\1../x\0\0\0\0\0\0T\0\0\0\0\0\0\0\0\0", 24), "T", kIndexCannotOpen},
    };
    // Byte 28 holds the tag count, and both 0 and 48 must be refused. As above, the cases are
    // reached by position.
    cases[0].bytes[28] = 0;
    cases[1].bytes[28] = 48;
    // The block size is the 16-bit value at byte 22. The tag name asked for is a valid one, so the
    // size is what gets the file refused.
    test::putLe16(cases[2].bytes, 22, 512);
    for (auto& c : cases) {
        test::writeFile(dir / c.name, c.bytes);
        IndexEngine engine;
        IndexHandle* h = nullptr;
        EXPECT_EQ(engine.OpenIndexFile((dir / c.name).string(), h, c.tag), 1) << c.name;
        EXPECT_EQ(engine.indexError, c.state) << c.name;
        EXPECT_EQ(h, nullptr);
        // A refused open must give back its slot, or repeated failures would use up the table.
        EXPECT_EQ(engine.openSlotCount(), 0);
    }
    // The WDX base name must not lead out of its folder, even to a real file.
    test::writeFile(dir / "x.W00", ndx);
    IndexEngine engine;
    IndexHandle* h = nullptr;
    test::writeFile(dir / "sub.wdx", std::string("\x33\0\0\1../x\0\0\0\0\0\0T\0\0\0\0\0\0\0\0\0", 24));
    EXPECT_EQ(engine.OpenIndexFile((dir / "sub.wdx").string(), h, "T"), 1);
    // A single trailing end-of-file byte is accepted.
    test::writeFile(dir / "tail1.ndx", ndx + "\x1A");
    EXPECT_EQ(engine.OpenIndexFile((dir / "tail1.ndx").string(), h, ""), 0);
    engine.CloseIndexFile(h);
    EXPECT_EQ(engine.OpenIndexFile((dir / "missing.ndx").string(), h, ""), 1);
    EXPECT_EQ(engine.indexError, kIndexCannotOpen);
    // By now h names no open index: the earlier one was closed and the last open failed. Closing
    // replaces kIndexCannotOpen with kIndexNoHandle, so the order of these checks matters.
    EXPECT_EQ(engine.CloseIndexFile(h), 1);
    EXPECT_EQ(engine.indexError, kIndexNoHandle);
}

// Single-key kinds are told apart by their headers, whatever the extension.
TEST(OpeningIndexes, KindsByContentWhateverTheExtension) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    test::TempDir dir;
    struct {
        const char* source;
        const char* name;
        IndexKind kind;
    } cases[] = {
        {"dbd-xbase/ndx-num.ndx", "num.key", NdxIndex},
        {"dbd-xbase/ntx-char.ntx", "char.dat", NtxIndex},
        {"dbd-xbase/ndx-char.ndx", "char.NTX", NdxIndex},
    };
    // One engine serves the whole table, so each case closes its handle before the next one opens.
    IndexEngine engine;
    for (const auto& c : cases) {
        test::writeFile(dir / c.name, test::readFile(fixture(c.source)));
        IndexHandle* h = nullptr;
        ASSERT_EQ(engine.OpenIndexFile((dir / c.name).string(), h, ""), 0) << c.name << " " << engine.indexError;
        // The telling case is char.NTX, which holds NDX content: going by the extension would give
        // NtxIndex here.
        EXPECT_EQ(h->kind, c.kind) << c.name;
        std::vector<IndexTag> tags;
        // False means success, and a single-key file succeeds with an empty list. The call is made
        // while h still has the same file open.
        EXPECT_FALSE(engine.ListIndexTags((dir / c.name).string(), tags));
        EXPECT_TRUE(tags.empty());
        engine.CloseIndexFile(h);
    }
}

// The second argument changes the outcome for one state of this table: kIndexNoTag gives
// IndexTagMissing with true and CannotOpenIndex with false.
TEST(OpeningIndexes, StatesBecomeEngineCodes) {
    struct {
        int state;
        EngineError related, other;
    } cases[] = {
        {kIndexNoMemory, EngineError::NoMemory, EngineError::NoMemory},
        {kIndexInvalid, EngineError::InvalidIndex, EngineError::InvalidIndex},
        {kIndexReadError, EngineError::CannotReadIndex, EngineError::CannotReadIndex},
        {kIndexNoSlot, EngineError::CannotOpenIndex, EngineError::CannotOpenIndex},
        {kIndexCannotOpen, EngineError::CannotOpenIndex, EngineError::CannotOpenIndex},
        {kIndexNoTag, EngineError::IndexTagMissing, EngineError::CannotOpenIndex},
        {kIndexBlockSize, EngineError::IndexBlockSize, EngineError::IndexBlockSize},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(indexOpenEngineCode(c.state, true), c.related) << c.state;
        EXPECT_EQ(indexOpenEngineCode(c.state, false), c.other) << c.state;
    }
}

TEST(OpeningIndexes, OneHundredSlots) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    IndexEngine engine;
    std::vector<IndexHandle*> handles(100, nullptr);
    // The same file may be open many times at once; every open takes a slot of its own.
    for (auto& h : handles) ASSERT_EQ(engine.OpenIndexFile(fixture("dbd-xbase/ndx-num.ndx"), h, ""), 0);
    IndexHandle* extra = nullptr;
    EXPECT_EQ(engine.OpenIndexFile(fixture("dbd-xbase/ndx-num.ndx"), extra, ""), 1);
    EXPECT_EQ(engine.indexError, kIndexNoSlot);
    EXPECT_EQ(engine.openSlotCount(), 100);
    // With the table full, this frees the one slot there is, so the next open must land in 37. The
    // pointer in handles[37] must not be used after this.
    engine.CloseIndexFile(handles[37]);
    EXPECT_EQ(engine.OpenIndexFile(fixture("dbd-xbase/ndx-num.ndx"), extra, ""), 0);
    EXPECT_EQ(extra->slot, 37);
}

TEST(PageCache, BudgetIsSharedInListOrder) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    IndexEngine engine;
    std::vector<IndexHandle*> handles(21, nullptr);
    for (auto& h : handles) ASSERT_EQ(engine.OpenIndexFile(fixture("dbd-xbase/ntx-char.ntx"), h, ""), 0);
    ASSERT_EQ(engine.ShareIndexCachePages({handles[0], handles[1], handles[2]}), 0);
    // The allowances add up to 20 pages. Three handles get 6 each, and the 2 left over go to the
    // first two: 7, 7, 6.
    EXPECT_EQ(handles[0]->pageAllowance, 7);
    EXPECT_EQ(handles[1]->pageAllowance, 7);
    EXPECT_EQ(handles[2]->pageAllowance, 6);
    ASSERT_EQ(engine.ShareIndexCachePages(handles), 0);
    // With 21 handles the 20 pages give one each to the first twenty, and the last handle goes
    // without.
    EXPECT_EQ(handles[19]->pageAllowance, 1);
    EXPECT_EQ(handles[20]->pageAllowance, 0);
    // Walking with and without own buffers gives the same keys.
    const auto cached = test::walkIndex(engine, handles[0]);
    const auto shared = test::walkIndex(engine, handles[20]);
    ASSERT_EQ(cached.size(), shared.size());
    for (std::size_t i = 0; i < cached.size(); ++i) EXPECT_EQ(cached[i].recno, shared[i].recno);
    engine.FreeIndexCachePages(handles);
    for (auto& h : handles) engine.CloseIndexFile(h);
}

// The ancestor step of the NSX B-tree compares binary keys as bytes: the
// separator 1.0 + 2 ulp and the sought 1.0 + 1 ulp share every byte up to
// a zero byte, and a text comparison would take them for equal.
TEST(NsxBuilt, AncestorStepComparesBinaryKeysAsBytes) {
    // This handle is never opened. It just carries the kind, length and type that keyFromValue
    // needs to bring a number into stored form.
    IndexHandle form;
    form.kind = NsxIndex;
    form.keyLength = 8;
    form.keyType = 'N';
    auto stored = [&](double v) {
        std::string key = numberKey(v);
        bool inexact = false;
        keyFromValue(key, form, inexact);
        return key;
    };
    const double one = 1.0;
    // As doubles the two end in ...01 and ...02 and differ from each other in the last byte alone.
    const double up1 = std::nextafter(one, 2.0), up2 = std::nextafter(up1, 2.0);
    test::TempDir dir;
    // The middle argument is the separator between the two leaves. It is a key with its own
    // record, so the walk yields five keys and the separator is the third.
    test::writeFile(dir / "b.nsx", test::buildNsx({{stored(0.5), 1}, {stored(one), 2}}, {stored(up2), 3},
                                                  {{stored(4.0), 4}, {stored(5.0), 5}}, 8, 8));
    IndexEngine engine;
    IndexHandle* h = nullptr;
    ASSERT_EQ(engine.OpenIndexFile((dir / "b.nsx").string(), h, "t"), 0);
    ASSERT_EQ(h->typeLetter(), 'N');
    const auto walked = test::walkIndex(engine, h);
    ASSERT_EQ(walked.size(), 5u);
    EXPECT_EQ(keyNumber(walked[2].key), up2);
    std::uint32_t recno = 0;
    std::string key;
    // The sought value lies between record 2 (1.0) and record 3 (up2). Without an equal key the
    // seek stops on the next greater one, which is the separator above the left leaf.
    EXPECT_EQ(engine.SeekIndexKey(h, numberKey(up1), recno), kNavNotEqual);
    ASSERT_EQ(engine.GetCurrentIndexKey(h, key, recno), kNavFound);
    EXPECT_EQ(recno, 3u);
    EXPECT_EQ(engine.SeekIndexKey(h, numberKey(up2), recno), kNavFound);
    EXPECT_EQ(recno, 3u);
    EXPECT_EQ(engine.SeekIndexKey(h, numberKey(4.5), recno), kNavNotEqual);
    // 6.0 lies beyond the last key, 5.0, so there is no next key to stop on and the answer is
    // kNavEmpty, not kNavNotEqual.
    EXPECT_EQ(engine.SeekIndexKey(h, numberKey(6.0), recno), kNavEmpty);
    engine.CloseIndexFile(h);

    // The same tree marked descending walks the other way.
    test::writeFile(dir / "d.nsx", test::buildNsx({{stored(0.5), 1}, {stored(one), 2}}, {stored(up2), 3},
                                                  {{stored(4.0), 4}, {stored(5.0), 5}}, 8, 8, true));
    ASSERT_EQ(engine.OpenIndexFile((dir / "d.nsx").string(), h, "T"), 0);
    const auto down = test::walkIndex(engine, h);
    ASSERT_EQ(down.size(), 5u);
    EXPECT_EQ(keyNumber(down.front().key), 5.0);
    EXPECT_EQ(keyNumber(down.back().key), 0.5);
    // In a descending tree the next key is the smaller one: a seek for 4.5 passes 5.0 and stops on
    // 4.0.
    EXPECT_EQ(engine.SeekIndexKey(h, numberKey(4.5), recno), kNavNotEqual);
    ASSERT_EQ(engine.GetCurrentIndexKey(h, key, recno), kNavFound);
    EXPECT_EQ(keyNumber(key), 4.0);
    // This mirrors the seek for 6.0 above: 0.1 comes after 0.5, the last key in this direction.
    EXPECT_EQ(engine.SeekIndexKey(h, numberKey(0.1), recno), kNavEmpty);
    engine.CloseIndexFile(h);
}

}  // namespace
}  // namespace kz
