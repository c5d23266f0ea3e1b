// Fuzz target: the input opened as an index file of every kind (the kind
// follows the extension), each tag walked forwards and backwards, and a
// seek of a key taken from the middle of the walk.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "xbase/index/index_engine.h"

namespace {

// Stops each loop of a walk on an input whose keys never run out, such as pages that link back to
// one another.
constexpr std::size_t kMaxSteps = 20000;

// Walks the current tag forwards from a low seek, back again, then backwards from a high seek.
// Only the first part depends on its seek; the high seek and key information are tried on any tag
// that opened.
void walk(kz::IndexEngine& engine, kz::IndexHandle* h) {
    std::uint32_t recno = 0;
    std::string key;
    std::vector<std::string> seen;
    const std::string low;
    int rc = engine.SeekIndex(h, low, recno, 0);
    if (rc == kz::kNavFound || rc == kz::kNavNotEqual) {
        rc = engine.GetCurrentIndexKey(h, key, recno);
        for (std::size_t i = 0; rc == kz::kNavFound && i < kMaxSteps; ++i) {
            // The first 64 keys are enough to pick from: after a long walk the seeks below take
            // seen[32], the 33rd key.
            if (seen.size() < 64) seen.push_back(key);
            rc = engine.NextIndexKey(h, key, recno);
        }
        for (std::size_t i = 0; i < kMaxSteps; ++i)
            if (engine.PrevIndexKey(h, key, recno) != kz::kNavFound) break;
    }
    // A key length outside 1 to 511 gives eight bytes instead, so a damaged length cannot ask for
    // a huge string: 10 gives ten bytes, 600 gives eight.
    const std::string high(static_cast<std::size_t>(h->keyLength > 0 && h->keyLength < 512 ? h->keyLength : 8), '\xFF');
    engine.SeekIndex(h, high, recno, 0);
    for (std::size_t i = 0; i < kMaxSteps; ++i)
        if (engine.PrevIndexKey(h, key, recno) != kz::kNavFound) break;
    if (!seen.empty()) {
        engine.SeekIndexKey(h, seen[seen.size() / 2], recno);
        engine.SeekIndex(h, seen[seen.size() / 2], recno, 1);
    }
    kz::IndexKeyInfo info;
    engine.ReadIndexKeyInfo(h, info);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kz::fuzz::quietMessages();
    for (const char* ext : {"NDX", "NTX", "MDX", "CDX", "IDX", "NSX", "WDX"}) {
        const std::string path = kz::fuzz::writeInput(std::string("FUZZ.") + ext, data, size).string();
        kz::IndexEngine engine;
        std::vector<kz::IndexTag> tags;
        // Starts with one name, so the file is opened once even when listing its tags fails.
        std::vector<std::string> names = {""};
        if (!engine.ListIndexTags(path, tags))
            for (const auto& t : tags) names.push_back(t.name);
        if (names.size() > 16) names.resize(16);
        for (const auto& name : names) {
            kz::IndexHandle* h = nullptr;
            if (engine.OpenIndexFile(path, h, name) != 0 || !h) continue;
            // The same tag is walked twice, its keys taken as character and then as numeric.
            for (const char letter : {'C', 'N'}) {
                kz::IndexEngine::SetKeyTypeLetter(h, letter);
                walk(engine, h);
            }
            engine.CloseIndexFile(h);
        }
    }
    return 0;
}
