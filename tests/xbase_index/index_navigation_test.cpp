// Seeking and stepping over real index files and over files built here for
// the kinds no program on this system writes (plain and compact IDX, the
// 8410 kind, WDX tag directories).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "tests/support/test_support.h"
#include "tests/xbase/cdx_builder.h"
#include "tests/xbase/ndx_builder.h"
#include "tests/xbase_index/index_test_support.h"
#include "xbase/index/index_bytes.h"
#include "xbase/index/index_engine.h"
#include "xbase/index/key_forms.h"
#include "platform/codepage/codepage.h"
#include "platform/files/xb_file.h"

namespace kz {
namespace {

std::string fixture(const std::string& rel) { return test::sharedFixture("xbase/" + rel).string(); }

bool isText(const IndexHandle& h) {
    return h.typeLetter() == 'C' || h.kind == NtxIndex || (h.kind == Sig8410Index && h.typeCode() == 1);
}

// Compares two value-form keys as the index orders them (ascending).
int orderOf(const IndexHandle& h, const std::string& a, const std::string& b) {
    if (isText(h)) return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    const double x = keyNumber(a), y = keyNumber(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Every key present is found on its first occurrence; a key between two
// keys lands on the later one with 8; a key above all gives 7.
void checkSeeks(IndexEngine& engine, IndexHandle* h, const std::vector<test::WalkedKey>& walked) {
    ASSERT_FALSE(walked.empty());
    for (std::size_t i = 0; i < walked.size(); ++i) {
        if (i > 0 && walked[i].key == walked[i - 1].key) continue;
        std::uint32_t recno = 0;
        ASSERT_EQ(engine.SeekIndexKey(h, walked[i].key, recno), kNavFound) << "key " << i;
        EXPECT_EQ(recno, walked[i].recno) << "key " << i;
        std::string key;
        ASSERT_EQ(engine.GetCurrentIndexKey(h, key, recno), kNavFound);
        EXPECT_EQ(key, walked[i].key);
        // A probe just above this key.
        std::string probe;
        if (isText(*h)) {
            probe = walked[i].key;
            probe.back() = static_cast<char>(static_cast<unsigned char>(probe.back()) + 1);
        } else {
            const double v = keyNumber(walked[i].key);
            probe = numberKey(v + std::max(1e-6, std::abs(v) * 1e-9));
        }
        auto next = std::find_if(walked.begin(), walked.end(),
                                 [&](const test::WalkedKey& w) { return orderOf(*h, w.key, probe) > 0; });
        const int rc = engine.SeekIndexKey(h, probe, recno);
        if (next == walked.end()) {
            EXPECT_EQ(rc, kNavEmpty) << "probe above key " << i;
        } else {
            ASSERT_EQ(rc, kNavNotEqual) << "probe above key " << i;
            ASSERT_EQ(engine.GetCurrentIndexKey(h, key, recno), kNavFound);
            EXPECT_EQ(key, next->key);
            EXPECT_EQ(recno, next->recno);
        }
    }
}

struct SeekCase {
    const char* file;
    const char* tag;
    char letter;
};

void PrintTo(const SeekCase& c, std::ostream* os) { *os << c.file << (c.tag[0] ? " " : "") << c.tag; }

class FixtureSeek : public ::testing::TestWithParam<SeekCase> {};

TEST_P(FixtureSeek, FindsEveryKeyAndPlacesAbsentOnes) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    IndexEngine engine;
    IndexHandle* h = nullptr;
    ASSERT_EQ(engine.OpenIndexFile(fixture(GetParam().file), h, GetParam().tag), 0);
    if (GetParam().letter) IndexEngine::SetKeyTypeLetter(h, GetParam().letter);
    const auto walked = test::walkIndex(engine, h);
    checkSeeks(engine, h, walked);
    // The same within a pass, where seeks near the last one stay in its leaf.
    ASSERT_EQ(engine.ShareIndexCachePages({h}), 0);
    checkSeeks(engine, h, walked);
    engine.FreeIndexCachePages({h});
    // Backward walks give the same keys in reverse.
    int end = 0;
    auto back = test::walkIndexBackward(engine, h, &end);
    EXPECT_EQ(end, kNavBeforeStart);
    std::reverse(back.begin(), back.end());
    ASSERT_EQ(back.size(), walked.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].key, walked[i].key);
        EXPECT_EQ(back[i].recno, walked[i].recno);
    }
    engine.CloseIndexFile(h);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureSeek,
                         ::testing::Values(SeekCase{"dbd-xbase/ndx-char.ndx", "", 0},
                                           SeekCase{"dbd-xbase/ndx-num.ndx", "", 0},
                                           SeekCase{"dbd-xbase/ntx-char.ntx", "", 0},
                                           SeekCase{"sci/sci2000/test3.mdx", "LNAME", 0},
                                           SeekCase{"codebase/DATA/DATA1.CDX", "AGE_TAG", 'N'},
                                           SeekCase{"codebase/DATA/PEOPLE.CDX", "PPL_NAME", 'C'},
                                           SeekCase{"go-dbase/database/employees.CDX", "PRIMARYKEY", 'N'},
                                           SeekCase{"openminigui/BASIC/BROWSE_SEARCH/MUSIC.NSX", "MUSIC2", 0}),
                         [](const ::testing::TestParamInfo<SeekCase>& info) {
                             return test::fixtureCaseName(info.param.file, info.param.tag);
                         });

// Another program's lock just past the pages a walk reads must not make the
// walk wait or ask: reading ahead stops short of locked ranges.
TEST(IndexNavigation, WalkDoesNotWaitForLocksItNeverReads) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    test::TempDir dir;
    const std::string bytes = test::readFile(fixture("dbd-xbase/ndx-num.ndx"));
    test::writeFile(dir / "num.ndx", bytes);
    const int fd = ::open((dir / "num.ndx").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(bytes.size() + 512);
    lock.l_len = 16;
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);

    ReadGuard& guard = readGuard();
    const ReadGuard saved = guard;
    int asked = 0;
    guard.mode = ReadGuard::kAsk;
    guard.askRetry = [&](std::string_view) {
        ++asked;
        return false;
    };
    IndexEngine engine;
    IndexHandle* h = nullptr;
    ASSERT_EQ(engine.OpenIndexFile(fixture("dbd-xbase/ndx-num.ndx"), h, ""), 0);
    const auto want = test::walkIndex(engine, h);
    engine.CloseIndexFile(h);
    ASSERT_EQ(engine.OpenIndexFile((dir / "num.ndx").string(), h, ""), 0);
    const auto got = test::walkIndex(engine, h);
    engine.CloseIndexFile(h);
    guard = saved;
    ::close(fd);
    EXPECT_EQ(asked, 0);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].recno, want[i].recno);
}

TEST(IndexNavigation, StepsAroundBothEnds) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    IndexEngine engine;
    IndexHandle* h = nullptr;
    ASSERT_EQ(engine.OpenIndexFile(fixture("dbd-xbase/ntx-char.ntx"), h, ""), 0);
    std::string key;
    std::uint32_t recno = 0;
    // A fresh handle has no position: every scan starts with a seek.
    EXPECT_EQ(engine.NextIndexKey(h, key, recno), kNavPastEnd);
    const auto walked = test::walkIndex(engine, h);
    ASSERT_GT(walked.size(), 20u);
    EXPECT_EQ(engine.NextIndexKey(h, key, recno), kNavPastEnd);
    ASSERT_EQ(engine.PrevIndexKey(h, key, recno), kNavFound);
    EXPECT_EQ(key, walked.back().key);
    ASSERT_EQ(engine.SeekIndex(h, "", recno, 0), kNavFound);
    EXPECT_EQ(engine.PrevIndexKey(h, key, recno), kNavBeforeStart);
    ASSERT_EQ(engine.NextIndexKey(h, key, recno), kNavFound);
    EXPECT_EQ(key, walked.front().key);
    EXPECT_EQ(recno, walked.front().recno);
    engine.CloseIndexFile(h);
}

TEST(IndexNavigation, PartialCharacterSeekAndCaseCombined) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    IndexEngine engine;
    IndexHandle* h = nullptr;
    ASSERT_EQ(engine.OpenIndexFile(fixture("sci/sci2000/test3.mdx"), h, "LNAME"), 0);
    const auto walked = test::walkIndex(engine, h);
    ASSERT_FALSE(walked.empty());
    const std::string first3 = walked[2].key.substr(0, 3);
    std::uint32_t recno = 0;
    ASSERT_EQ(engine.SeekIndex(h, first3 + "zzz", recno, 3), kNavFound);
    EXPECT_EQ(recno, walked[2].recno);
    // Lower case finds the stored mixed case only with case combined.
    std::string lower = walked[2].key;
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(engine.SeekIndexKey(h, lower, recno), kNavFound);
    ComparisonRules caseCombined;
    caseCombined.indexCaseCombined = 1;
    engine.useSettings(caseCombined);
    EXPECT_EQ(engine.SeekIndexKey(h, lower, recno), kNavFound);
    EXPECT_EQ(recno, walked[2].recno);
    engine.CloseIndexFile(h);
}

TEST(IndexNavigation, TwoHandlesKeepTheirPositions) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    IndexEngine engine;
    IndexHandle* a = nullptr;
    IndexHandle* b = nullptr;
    ASSERT_EQ(engine.OpenIndexFile(fixture("dbd-xbase/ntx-char.ntx"), a, ""), 0);
    ASSERT_EQ(engine.OpenIndexFile(fixture("dbd-xbase/ndx-num.ndx"), b, ""), 0);
    ASSERT_EQ(engine.ShareIndexCachePages({a, b}), 0);
    std::string ka, kb, key;
    std::uint32_t ra = 0, rb = 0, recno = 0;
    ASSERT_EQ(engine.SeekIndex(a, "", recno, 0), kNavFound);
    ASSERT_EQ(engine.SeekIndexKey(b, numberKey(kBlankNumber), recno), kNavNotEqual);
    for (int i = 0; i < 25; ++i) {
        ASSERT_EQ(engine.NextIndexKey(a, ka, ra), kNavFound);
        ASSERT_EQ(engine.NextIndexKey(b, kb, rb), kNavFound);
    }
    ASSERT_EQ(engine.GetCurrentIndexKey(a, key, recno), kNavFound);
    EXPECT_EQ(key, ka);
    EXPECT_EQ(recno, ra);
    ASSERT_EQ(engine.GetCurrentIndexKey(b, key, recno), kNavFound);
    EXPECT_EQ(key, kb);
    engine.FreeIndexCachePages({a, b});
    engine.CloseIndexFile(a);
    engine.CloseIndexFile(b);
}

TEST(IndexNavigation, NtxSeparatorKeysComeBetweenLeaves) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    // In the B-tree of an NTX file the keys of the root are keys of
    // records: a walk must deliver each exactly once and in order.
    IndexEngine engine;
    IndexHandle* h = nullptr;
    ASSERT_EQ(engine.OpenIndexFile(fixture("dbd-xbase/ntx-char.ntx"), h, ""), 0);
    const auto walked = test::walkIndex(engine, h);
    std::vector<std::uint32_t> recnos;
    for (const auto& w : walked) recnos.push_back(w.recno);
    std::sort(recnos.begin(), recnos.end());
    EXPECT_TRUE(std::adjacent_find(recnos.begin(), recnos.end()) == recnos.end());
    EXPECT_EQ(walked.size(), 68u);  // every record of the table once
    for (std::size_t i = 1; i < walked.size(); ++i) EXPECT_LE(walked[i - 1].key, walked[i].key);
    engine.CloseIndexFile(h);
}

TEST(IndexNavigation, DescendingCdxSeeks) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    IndexEngine engine;
    IndexHandle* h = nullptr;
    ASSERT_EQ(engine.OpenIndexFile(fixture("codebase/DATA/EXAMPLE.CDX"), h, "CLASS_LIST"), 0);
    IndexEngine::SetKeyTypeLetter(h, 'N');
    ASSERT_TRUE(h->descending);
    const auto walked = test::walkIndex(engine, h);
    ASSERT_GT(walked.size(), 2u);
    for (std::size_t i = 1; i < walked.size(); ++i) EXPECT_GE(keyNumber(walked[i - 1].key), keyNumber(walked[i].key));
    std::uint32_t recno = 0;
    std::string key;
    // Above every key: the greatest, first in index order.
    int rc = engine.SeekIndexKey(h, numberKey(1e9), recno);
    EXPECT_TRUE(rc == kNavNotEqual) << rc;
    ASSERT_EQ(engine.GetCurrentIndexKey(h, key, recno), kNavFound);
    EXPECT_EQ(keyNumber(key), keyNumber(walked.front().key));
    // Below every key of a descending tag: nothing at or after it.
    EXPECT_EQ(engine.SeekIndexKey(h, numberKey(-1e9), recno), kNavEmpty);
    // Each key present is found; a key between lands on the next smaller one.
    for (std::size_t i = 0; i + 1 < walked.size(); ++i) {
        if (walked[i].key == walked[i + 1].key) continue;
        EXPECT_EQ(engine.SeekIndexKey(h, walked[i].key, recno), kNavFound);
        const double mid = (keyNumber(walked[i].key) + keyNumber(walked[i + 1].key)) / 2;
        ASSERT_EQ(engine.SeekIndexKey(h, numberKey(mid), recno), kNavNotEqual);
        ASSERT_EQ(engine.GetCurrentIndexKey(h, key, recno), kNavFound);
        EXPECT_EQ(keyNumber(key), keyNumber(walked[i + 1].key));
    }
    engine.CloseIndexFile(h);
}

// Kinds without a writer here, built from the keys of real files.
TEST(BuiltIndexes, PlainIdxCompactIdxSig8410AndWdxWalkLikeTheirSources) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    test::TempDir dir;
    IndexEngine engine;
    IndexHandle* src = nullptr;
    ASSERT_EQ(engine.OpenIndexFile(fixture("dbd-xbase/ndx-char.ndx"), src, ""), 0);
    const auto charKeys = test::walkIndex(engine, src);
    const int charLength = src->keyLength;
    engine.CloseIndexFile(src);
    ASSERT_EQ(engine.OpenIndexFile(fixture("dbd-xbase/ndx-num.ndx"), src, ""), 0);
    const auto numKeys = test::walkIndex(engine, src);
    engine.CloseIndexFile(src);

    auto expectSame = [&](const std::string& path, const char* tag, char letter,
                          const std::vector<test::WalkedKey>& want, IndexKind kind) {
        IndexHandle* h = nullptr;
        ASSERT_EQ(engine.OpenIndexFile(path, h, tag), 0) << path << " state " << engine.indexError;
        EXPECT_EQ(h->kind, kind);
        if (letter) IndexEngine::SetKeyTypeLetter(h, letter);
        const auto got = test::walkIndex(engine, h);
        ASSERT_EQ(got.size(), want.size()) << path;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].recno, want[i].recno) << path << " " << i;
            if (isText(*h))
                EXPECT_EQ(got[i].key.substr(0, want[i].key.size()), want[i].key);
            else
                EXPECT_EQ(keyNumber(got[i].key), keyNumber(want[i].key));
        }
        checkSeeks(engine, h, got);
        engine.CloseIndexFile(h);
    };

    // Plain IDX with character keys, several leaves under one root.
    std::vector<test::BuiltKey> built;
    for (const auto& k : charKeys) built.push_back({k.key, k.recno});
    test::writeFile(dir / "plain.idx", test::buildPlainIdx(built, charLength, 5));
    ComparisonRules ansi;
    ansi.dbCharsAnsi = 1;
    engine.useSettings(ansi);
    expectSame((dir / "plain.idx").string(), "", 'C', charKeys, IdxIndex);

    // Plain IDX with numeric keys in the FoxPro byte form.
    IndexHandle fox;
    fox.kind = IdxIndex;
    fox.keyLength = 8;
    fox.keyType = 'N';
    built.clear();
    for (const auto& k : numKeys) {
        std::string stored = k.key;
        bool inexact = false;
        keyFromValue(stored, fox, inexact);
        built.push_back({stored, k.recno});
    }
    test::writeFile(dir / "num.idx", test::buildPlainIdx(built, 8, 40));
    expectSame((dir / "num.idx").string(), "", 'N', numKeys, IdxIndex);

    // The 8410 kind with double keys (type code 5) and with character keys.
    built.clear();
    for (const auto& k : numKeys) built.push_back({k.key, k.recno});
    test::writeFile(dir / "num.x84", test::buildSig8410(built, 8, 5, 50));
    expectSame((dir / "num.x84").string(), "", 0, numKeys, Sig8410Index);
    built.clear();
    for (const auto& k : charKeys) built.push_back({k.key, k.recno});
    test::writeFile(dir / "char.x84", test::buildSig8410(built, charLength, 1, 6));
    expectSame((dir / "char.x84").string(), "", 0, charKeys, Sig8410Index);

    // A compact IDX: one tag of a real CDX file as a single-tag file.
    IndexHandle* tag = nullptr;
    ASSERT_EQ(engine.OpenIndexFile(fixture("codebase/DATA/PEOPLE.CDX"), tag, "PPL_NAME"), 0);
    IndexEngine::SetKeyTypeLetter(tag, 'C');
    const auto tagKeys = test::walkIndex(engine, tag);
    const std::uint32_t tagAt = tag->tagPosition;
    engine.CloseIndexFile(tag);
    test::writeFile(dir / "people.idx",
                    test::compactIdxFromCdxTag(test::readFile(fixture("codebase/DATA/PEOPLE.CDX")), tagAt));
    expectSame((dir / "people.idx").string(), "", 'C', tagKeys, CompactIdxIndex);
    // A compact IDX reads ascending even when its descending bit is set.
    std::string flagged = test::readFile(dir / "people.idx");
    flagged[502] = 1;
    test::writeFile(dir / "flagged.idx", flagged);
    expectSame((dir / "flagged.idx").string(), "", 'C', tagKeys, CompactIdxIndex);

    // An MDX file of the long tag table (version byte 3: 43-byte entries from 555).
    std::string mdx = test::readFile(fixture("sci/sci2000/test3.mdx"));
    std::string entry = mdx.substr(544, 32);
    std::fill(mdx.begin() + 544, mdx.begin() + 544 + 32, '\0');
    mdx[0] = 3;
    std::copy(entry.begin(), entry.end(), mdx.begin() + 555);
    test::writeFile(dir / "long.mdx", mdx);
    IndexHandle* mdxSource = nullptr;
    ASSERT_EQ(engine.OpenIndexFile(fixture("sci/sci2000/test3.mdx"), mdxSource, "LNAME"), 0);
    const auto mdxKeys = test::walkIndex(engine, mdxSource);
    engine.CloseIndexFile(mdxSource);
    expectSame((dir / "long.mdx").string(), "lname", 0, mdxKeys, MdxIndex);

    // A WDX directory whose second tag file is a real NDX file.
    std::string wdx(14 + 20, '\0');
    wdx[0] = 0x33;
    wdx[3] = 2;
    std::memcpy(wdx.data() + 4, "NUMS", 4);
    std::memcpy(wdx.data() + 14, "FIRST", 5);
    std::memcpy(wdx.data() + 24, "SECOND", 6);
    test::writeFile(dir / "nums.wdx", wdx);
    test::writeFile(dir / "NUMS.W00", test::readFile(fixture("dbd-xbase/ndx-char.ndx")));
    test::writeFile(dir / "NUMS.W01", test::readFile(fixture("dbd-xbase/ndx-num.ndx")));
    expectSame((dir / "nums.wdx").string(), "second", 0, numKeys, WdxIndex);
    expectSame((dir / "nums.wdx").string(), "FIRST", 0, charKeys, WdxIndex);
}

TEST(BuiltIndexes, FourByteKeysPlaceTruncatedValuesBetweenIntegers) {
    // NSX-style binary keys of 4 bytes: 5.5 lies between 5 and 6, -5.5
    // between -6 and -5; the keys sit in one compact-free IDX leaf here.
    test::TempDir dir;
    IndexHandle form;
    form.kind = IdxIndex;
    form.keyLength = 4;
    form.keyType = 'N';
    std::vector<test::BuiltKey> built;
    std::uint32_t recno = 1;
    for (double v : {-6.0, -5.0, 5.0, 6.0}) {
        std::string stored = numberKey(v);
        bool inexact = false;
        keyFromValue(stored, form, inexact);
        built.push_back({stored, recno++});
    }
    test::writeFile(dir / "ints.idx", test::buildPlainIdx(built, 4, 10));
    IndexEngine engine;
    IndexHandle* h = nullptr;
    ASSERT_EQ(engine.OpenIndexFile((dir / "ints.idx").string(), h, ""), 0);
    IndexEngine::SetKeyTypeLetter(h, 'N');
    std::string key;
    struct {
        double sought;
        int result;
        double landsOn;
    } cases[] = {{5.5, kNavNotEqual, 6}, {-5.5, kNavNotEqual, -5}, {5.0, kNavFound, 5},
                 {-6.0, kNavFound, -6},  {6.5, kNavEmpty, 0},      {-7.0, kNavNotEqual, -6}};
    for (const auto& c : cases) {
        EXPECT_EQ(engine.SeekIndexKey(h, numberKey(c.sought), recno), c.result) << c.sought;
        if (c.result == kNavEmpty) continue;
        ASSERT_EQ(engine.GetCurrentIndexKey(h, key, recno), kNavFound);
        EXPECT_EQ(keyNumber(key), c.landsOn) << c.sought;
    }
    engine.CloseIndexFile(h);
}

}  // namespace
}  // namespace kz

namespace kz {
namespace {

// A descending NTX stores its keys in descending order and is searched with
// the comparison turned round; three levels of small pages.
TEST(BuiltIndexes, DescendingNtx) {
    std::vector<test::BuiltKey> keys;
    for (int i = 199; i >= 0; --i) {
        char text[8];
        std::snprintf(text, sizeof text, "K%03d", i * 2);  // K000 .. K398, even numbers only
        keys.push_back({text, static_cast<std::uint32_t>(i + 1)});
    }
    test::TempDir dir;
    test::writeFile(dir / "down.ntx", test::buildNtx(keys, 4, 4, true));
    IndexEngine engine;
    IndexHandle* h = nullptr;
    ASSERT_EQ(engine.OpenIndexFile((dir / "down.ntx").string(), h, ""), 0);
    ASSERT_TRUE(h->descending);
    IndexKeyInfo info;
    ASSERT_EQ(engine.ReadIndexKeyInfo(h, info), 0);
    EXPECT_TRUE(info.descending);
    // Walk from the greatest key.
    std::uint32_t recno = 0;
    ASSERT_EQ(engine.SeekIndexKey(h, "K398", recno), kNavFound);
    std::vector<std::string> walked;
    std::string key;
    int rc = engine.GetCurrentIndexKey(h, key, recno);
    while (rc == kNavFound) {
        walked.push_back(key);
        rc = engine.NextIndexKey(h, key, recno);
    }
    EXPECT_EQ(rc, kNavPastEnd);
    ASSERT_EQ(walked.size(), 200u);
    for (std::size_t i = 0; i < walked.size(); ++i) EXPECT_EQ(walked[i], keys[i].stored);
    // Present keys are found; an absent one lands on the next smaller key.
    for (int v = 0; v < 400; ++v) {
        char text[8];
        std::snprintf(text, sizeof text, "K%03d", v);
        rc = engine.SeekIndexKey(h, text, recno);
        if (v % 2 == 0) {
            ASSERT_EQ(rc, kNavFound) << text;
            EXPECT_EQ(recno, static_cast<std::uint32_t>(v / 2 + 1));
        } else {
            ASSERT_EQ(rc, kNavNotEqual) << text;
            ASSERT_EQ(engine.GetCurrentIndexKey(h, key, recno), kNavFound);
            char want[8];
            std::snprintf(want, sizeof want, "K%03d", v - 1);
            EXPECT_EQ(key, want);
        }
    }
    // Stepping back from the greatest key.
    ASSERT_EQ(engine.SeekIndexKey(h, "K398", recno), kNavFound);
    EXPECT_EQ(engine.PrevIndexKey(h, key, recno), kNavBeforeStart);
    engine.CloseIndexFile(h);
}

}  // namespace
}  // namespace kz

namespace kz {
namespace {

// Another program rewrites an index between two passes (same size, other
// record numbers): the second pass reads the new pages, none kept from the
// first pass's read-ahead.
TEST(IndexNavigation, RewrittenBetweenPassesReadsTheNewFile) {
    test::TempDir dir;
    const std::string path = (dir / "t.ntx").string();
    auto build = [&](std::uint32_t base) {
        std::vector<test::BuiltKey> keys;
        for (int i = 0; i < 300; ++i) {
            char k[8];
            std::snprintf(k, sizeof k, "K%03d", i);
            keys.push_back({k, base + static_cast<std::uint32_t>(i)});
        }
        return test::buildNtx(keys, 4, 20, false);
    };
    test::writeFile(path, build(1));
    IndexEngine engine;
    IndexHandle* h = nullptr;
    ASSERT_EQ(engine.OpenIndexFile(path, h, ""), 0);
    for (std::uint32_t base : {1u, 1001u}) {
        if (base != 1) {
            // In place, as a program that keeps the file open would.
            const std::string bytes = build(base);
            const int fd = ::open(path.c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
            ::close(fd);
        }
        ASSERT_EQ(engine.ShareIndexCachePages({h}), 0);
        const auto walked = test::walkIndex(engine, h);
        ASSERT_EQ(walked.size(), 300u);
        int stale = 0;
        for (std::size_t i = 0; i < walked.size(); ++i) stale += walked[i].recno != base + i;
        EXPECT_EQ(stale, 0) << "pass with records from " << base;
        engine.FreeIndexCachePages({h});
    }
    engine.CloseIndexFile(h);
}

}  // namespace
}  // namespace kz

namespace kz {
namespace {

// Accented keys: pages are ordered by the stored bytes (OEM 437: ü 81, ä 84,
// ö 94; in ANSI ä E4 < ö F6 < ü FC). Every key is found and an absent one
// lands on the key that follows it in the file's order, in OEM and in ANSI
// indexes of the kinds built here.
TEST(IndexNavigation, AccentedKeysFoundInTheStoredOrder) {
    struct Kind {
        const char* file;
        bool ansi;
    } kinds[] = {{"oem.ntx", false}, {"ansi.ntx", true}, {"oem.idx", false},
                 {"ansi.idx", true}, {"oem.ndx", false}, {"ansi.ndx", true}};
    // ANSI texts of the keys, in OEM byte order; absent "Mé" (OEM 82) comes
    // between ü and ä there, and before ä in ANSI order too (E9 > E4: after ä).
    const std::vector<std::string> oemOrder = {"MA", "MZ", "M\xFC", "M\xE4", "M\xF6"};
    const std::vector<std::string> ansiOrder = {"MA", "MZ", "M\xE4", "M\xF6", "M\xFC"};
    test::TempDir dir;
    for (const Kind& k : kinds) {
        const auto& order = k.ansi ? ansiOrder : oemOrder;
        std::vector<test::BuiltKey> keys;
        for (std::size_t i = 0; i < order.size(); ++i) {
            std::string stored = k.ansi ? order[i] : codepage::ansiToOem(437, order[i]);
            keys.push_back({stored, static_cast<std::uint32_t>(i + 1)});
        }
        const std::string path = (dir / k.file).string();
        const bool ntx = std::string(k.file).ends_with(".ntx"), ndx = std::string(k.file).ends_with(".ndx");
        std::vector<test::NdxKey> ndxKeys;
        for (const auto& key : keys) ndxKeys.push_back({key.stored, 0, key.recno});
        test::writeFile(path, ntx   ? test::buildNtx(keys, 2, 2, false)
                              : ndx ? test::buildNdx(ndxKeys, 2, false)
                                    : test::buildPlainIdx(keys, 2, 2));
        IndexEngine engine;
        ComparisonRules rules;
        rules.oemCodePage = 437;
        rules.dbCharsAnsi = k.ansi ? 1 : 0;
        engine.useSettings(rules);
        IndexHandle* h = nullptr;
        ASSERT_EQ(engine.OpenIndexFile(path, h, ""), 0) << k.file;
        if (!ntx && !ndx) IndexEngine::SetKeyTypeLetter(h, 'C');
        for (std::size_t i = 0; i < order.size(); ++i) {
            std::uint32_t recno = 0;
            EXPECT_EQ(engine.SeekIndexKey(h, order[i], recno), kNavFound) << k.file << " key " << i;
            EXPECT_EQ(recno, i + 1) << k.file << " key " << i;
        }
        std::uint32_t recno = 0;
        EXPECT_EQ(engine.SeekIndexKey(h, "M\xE9", recno), kNavNotEqual) << k.file;
        std::string key;
        ASSERT_EQ(engine.GetCurrentIndexKey(h, key, recno), kNavFound) << k.file;
        EXPECT_EQ(key, k.ansi ? "M\xF6" : "M\xE4") << k.file;
        EXPECT_EQ(engine.SeekIndexKey(h, "M\xFF", recno), kNavEmpty) << k.file;
        // A walk hands every key back in ANSI, in the file's order, across
        // leaves and the separators between them.
        std::vector<std::string> walked;
        int rc = engine.SeekIndex(h, "", recno, 0);
        for (rc = engine.GetCurrentIndexKey(h, key, recno); rc == kNavFound; rc = engine.NextIndexKey(h, key, recno))
            walked.push_back(key);
        EXPECT_EQ(walked, order) << k.file;
        engine.CloseIndexFile(h);
    }
}

// A character key ends at its first zero byte and comes back blank-padded,
// whether its bytes are ASCII or not.
TEST(IndexNavigation, KeysCutAtAZeroByte) {
    test::TempDir dir;
    const std::string path = (dir / "zero.ntx").string();
    test::writeFile(path, test::buildNtx({{std::string("AB\0D", 4), 1}, {"ABCD", 2}, {std::string("A\x84\0D", 4), 3}},
                                         4, 2, false));
    IndexEngine engine;
    IndexHandle* h = nullptr;
    ASSERT_EQ(engine.OpenIndexFile(path, h, ""), 0);
    std::uint32_t recno = 0;
    std::string key;
    std::vector<std::string> walked;
    engine.SeekIndex(h, "", recno, 0);
    for (int rc = engine.GetCurrentIndexKey(h, key, recno); rc == kNavFound; rc = engine.NextIndexKey(h, key, recno))
        walked.push_back(key);
    EXPECT_EQ(walked, (std::vector<std::string>{"AB  ", "ABCD", "A\xE4  "}));
    engine.CloseIndexFile(h);
}

}  // namespace
}  // namespace kz

namespace kz {
namespace {

// During a pass, seeks whose keys rise stay in the leaf the last one ended
// in: what they find (the first of equal keys, the key after an absent one,
// the end) is what a seek from the root finds, across leaves, in any order.
TEST(IndexNavigation, SeeksInAnyOrderWithinAPassFindWhatSeeksFromTheRootFind) {
    test::TempDir dir;
    // K000, K002, ... K398, each twice: 400 keys over thirteen leaves.
    std::vector<test::NdxKey> keys;
    for (std::uint32_t i = 0; i < 200; ++i) {
        char k[8];
        std::snprintf(k, sizeof k, "K%03u", 2 * i);
        keys.push_back({k, 0, 2 * i + 1});
        keys.push_back({k, 0, 2 * i + 2});
    }
    const std::string path = (dir / "k.ndx").string();
    test::writeFile(path, test::buildNdx(keys, 4, false));
    // What a seek must give for each sought value: the code, then the key and
    // record number it stands on.
    auto expected = [&](int v) {
        char k[8];
        std::snprintf(k, sizeof k, "K%03d", v);
        const auto at = std::find_if(keys.begin(), keys.end(), [&](const test::NdxKey& e) { return e.text >= k; });
        if (at == keys.end()) return std::string("empty");
        return std::string(at->text == k ? "found " : "after ") + at->text + " " + std::to_string(at->recno);
    };
    std::vector<int> ascending(402), descending, twice, shuffled;
    for (int v = 0; v < 402; ++v) ascending[static_cast<std::size_t>(v)] = v;
    descending.assign(ascending.rbegin(), ascending.rend());
    for (int v : ascending) twice.insert(twice.end(), {v, v});
    shuffled = ascending;
    for (std::size_t i = 0; i < shuffled.size(); ++i) std::swap(shuffled[i], shuffled[(i * 7919) % shuffled.size()]);
    IndexEngine engine;
    IndexHandle* h = nullptr;
    ASSERT_EQ(engine.OpenIndexFile(path, h, ""), 0);
    ASSERT_EQ(engine.ShareIndexCachePages({h}), 0);
    const struct {
        const char* name;
        const std::vector<int>& values;
    } orders[] = {{"ascending", ascending}, {"descending", descending}, {"each twice", twice}, {"shuffled", shuffled}};
    for (const auto& order : orders) {
        int wrong = 0;
        for (int v : order.values) {
            char k[8];
            std::snprintf(k, sizeof k, "K%03d", v);
            std::uint32_t recno = 0;
            const int r = engine.SeekIndexKey(h, k, recno);
            std::string got = "empty";
            std::string key;
            if (r == kNavFound || r == kNavNotEqual) {
                EXPECT_EQ(engine.GetCurrentIndexKey(h, key, recno), kNavFound);
                got = std::string(r == kNavFound ? "found " : "after ") + key + " " + std::to_string(recno);
            } else {
                EXPECT_EQ(r, kNavEmpty);
            }
            if (got != expected(v)) {
                ADD_FAILURE() << order.name << ": " << k << " gave " << got << ", wanted " << expected(v);
                if (++wrong == 5) break;
            }
        }
    }
    // Stepping on from a seek served in the leaf crosses into the next leaf.
    std::uint32_t recno = 0;
    ASSERT_EQ(engine.SeekIndexKey(h, "K020", recno), kNavFound);
    ASSERT_EQ(engine.SeekIndexKey(h, "K021", recno), kNavNotEqual);
    std::string key;
    for (int i = 0; i < 40; ++i) ASSERT_EQ(engine.NextIndexKey(h, key, recno), kNavFound);
    EXPECT_EQ(key, "K062");
    EXPECT_EQ(recno, 63u);
    engine.FreeIndexCachePages({h});
    engine.CloseIndexFile(h);
}

}  // namespace
}  // namespace kz

namespace kz {
namespace {

// Seeks in key order within a pass compare the keys of the leaf they stay
// in where they stand, except keys that read otherwise (cut at a zero byte,
// turned from OEM): every key a walk hands back is found on its record, as
// a seek from the root finds it, whether the file holds OEM or ANSI texts.
TEST(IndexNavigation, SeeksInKeyOrderFindKeysThatReadOtherwise) {
    // The stored forms in an OEM file (437: ä 84, ü 81) and in an ANSI one.
    const std::vector<std::pair<std::string, std::string>> specials = {
        {std::string("K05\0", 4), std::string("K05\0", 4)},
        {std::string("K1\0X", 4), std::string("K1\0X", 4)},
        {"K06\x84", "K06\xE4"},
        {"K03\x81", "K03\xFC"},
        {std::string("K\x84\0A", 4), std::string("K\xE4\0A", 4)}};
    for (const bool ansi : {false, true}) {
        std::vector<test::NdxKey> keys;
        for (std::uint32_t i = 0; i < 120; ++i) {
            char k[8];
            std::snprintf(k, sizeof k, "K%03u", i);
            keys.push_back({k, 0, i + 1});
        }
        std::uint32_t recno = 200;
        for (const auto& [oem, inAnsi] : specials) keys.push_back({ansi ? inAnsi : oem, 0, ++recno});
        test::TempDir dir;
        const std::string path = (dir / "k.ndx").string();
        test::writeFile(path, test::buildNdx(keys, 4, false));
        ComparisonRules rules;
        rules.oemCodePage = 437;
        rules.dbCharsAnsi = ansi ? 1 : 0;
        // The walk, by an engine that only walks.
        std::vector<std::pair<std::string, std::uint32_t>> walked;
        {
            IndexEngine engine;
            engine.useSettings(rules);
            IndexHandle* h = nullptr;
            ASSERT_EQ(engine.OpenIndexFile(path, h, ""), 0);
            std::string key;
            std::uint32_t r = 0;
            engine.SeekIndex(h, "", r, 0);
            for (int rc = engine.GetCurrentIndexKey(h, key, r); rc == kNavFound; rc = engine.NextIndexKey(h, key, r))
                walked.emplace_back(key, r);
            engine.CloseIndexFile(h);
        }
        ASSERT_EQ(walked.size(), keys.size());
        // Read back cut at the zero byte and in ANSI.
        for (const auto& read :
             {std::make_pair(std::string("K05 "), 201u), std::make_pair(std::string("K\xE4  "), 205u)})
            EXPECT_NE(std::find(walked.begin(), walked.end(), read), walked.end()) << read.first;
        IndexEngine engine;
        engine.useSettings(rules);
        IndexHandle* h = nullptr;
        ASSERT_EQ(engine.OpenIndexFile(path, h, ""), 0);
        ASSERT_EQ(engine.ShareIndexCachePages({h}), 0);
        for (const auto& [key, expected] : walked) {
            std::uint32_t r = 0;
            EXPECT_EQ(engine.SeekIndexKey(h, key, r), kNavFound) << (ansi ? "ANSI " : "OEM ") << key;
            EXPECT_EQ(r, expected) << (ansi ? "ANSI " : "OEM ") << key;
        }
        engine.FreeIndexCachePages({h});
        engine.CloseIndexFile(h);
    }
}

}  // namespace
}  // namespace kz

namespace kz {
namespace {

// Character keys compare as texts that end at their first zero byte: a key
// that differs from a stored one only after such a byte finds it, whether
// the byte lies in the first eight or after them; a difference past the
// first eight bytes with no zero byte before it orders the keys.
TEST(IndexNavigation, KeysCompareAsTextsEndingAtAZeroByte) {
    using namespace std::string_literals;
    test::CdxTagSpec tag{"T", "K", 12, {}};
    tag.keys = {{"AB\0CCCCCCCCC"s, 1}, {"ABCDEFGHIJ\0A"s, 2}, {"ABCDEFGHIJ\0B"s, 3}, {"ABCDEFGHIK  "s, 4}};
    test::TempDir dir;
    const std::string path = (dir / "z.cdx").string();
    test::writeFile(path, test::CdxBuilder().bytes({tag}));
    IndexEngine engine;
    IndexHandle* h = nullptr;
    ASSERT_EQ(engine.OpenIndexFile(path, h, "T"), 0);
    IndexEngine::SetKeyTypeLetter(h, 'C');
    const struct {
        std::string sought;
        int result;
        std::uint32_t recno;
    } cases[] = {{"AB\0ZZZZZZZZZ"s, kNavFound, 1},
                 {"AB\0CCCCCZZZZ"s, kNavFound, 1},
                 {"ABCDEFGHIJ\0Z"s, kNavFound, 2},
                 {"ABCDEFGHIJK "s, kNavNotEqual, 4},
                 {"ABCDEFGHIJ  "s, kNavNotEqual, 4}};
    for (const auto& c : cases) {
        std::uint32_t recno = 0;
        std::string key;
        const int result = engine.SeekIndexKey(h, c.sought, recno);
        EXPECT_EQ(result, c.result) << c.sought;
        ASSERT_EQ(engine.GetCurrentIndexKey(h, key, recno), kNavFound) << c.sought;
        EXPECT_EQ(recno, c.recno) << c.sought;
    }
    engine.CloseIndexFile(h);
}

}  // namespace
}  // namespace kz
