// Index files with bytes changed at random (a fixed seed) open or are
// refused, and every walk and seek on them ends: no crash, no read outside
// a page, no endless walk. Run under the sanitizers to see the difference.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/support/test_support.h"
#include "tests/xbase_index/index_test_support.h"
#include "xbase/index/index_engine.h"
#include "xbase/index/key_forms.h"

namespace kz {
namespace {

TEST(MutatedIndexes, EveryOperationEnds) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    struct {
        const char* file;
        const char* tag;
        const char* ext;
    } sources[] = {
        {"dbd-xbase/ntx-char.ntx", "", "ntx"},      {"dbd-xbase/ndx-num.ndx", "", "ndx"},
        {"dbd-xbase/rooms.cdx", "ROOMNAME", "cdx"}, {"codebase/DATA/DATA1.CDX", "AGE_TAG", "cdx"},
        {"sci/sci2000/test3.mdx", "LNAME", "mdx"},  {"openminigui/BASIC/BROWSE_SEARCH/MUSIC.NSX", "MUSIC3", "nsx"},
    };
    std::mt19937 rng(20261213);
    test::TempDir dir;
    int opened = 0;
    for (const auto& s : sources) {
        const std::string original = test::readFile(test::sharedFixture(std::string("xbase/") + s.file));
        for (int round = 0; round < 60; ++round) {
            std::string bytes = original;
            const int changes = 1 + static_cast<int>(rng() % 8);
            for (int c = 0; c < changes; ++c) {
                std::size_t at = rng() % bytes.size();
                // Most changes hit the pages, some the headers.
                if (rng() % 4 == 0) at %= std::min<std::size_t>(bytes.size(), 1024);
                bytes[at] = static_cast<char>(rng() & 0xFF);
            }
            const std::string path = (dir / (std::string("m.") + s.ext)).string();
            test::writeFile(path, bytes);
            IndexEngine engine;
            std::vector<IndexTag> tags;
            engine.ListIndexTags(path, tags);
            IndexHandle* h = nullptr;
            if (engine.OpenIndexFile(path, h, s.tag) != 0) continue;
            ++opened;
            if (h->kind == CdxIndex) IndexEngine::SetKeyTypeLetter(h, std::string(s.tag) == "AGE_TAG" ? 'N' : 'C');
            IndexKeyInfo info;
            engine.ReadIndexKeyInfo(h, info);
            const auto walked = test::walkIndex(engine, h);
            EXPECT_LE(walked.size(), bytes.size());
            test::walkIndexBackward(engine, h);
            std::uint32_t recno = 0;
            for (const auto& w : walked) {
                engine.SeekIndexKey(h, w.key, recno);
                if (&w - walked.data() > 50) break;
            }
            engine.CloseIndexFile(h);
        }
    }
    EXPECT_GT(opened, 0);
}

}  // namespace
}  // namespace kz
