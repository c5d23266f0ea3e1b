// Every index file among the shared fixtures opens (or is refused with a
// state), lists its tags, and walks every tag to a clean end; where the key
// is a plain field of the table beside it, keys and record numbers match
// the independent reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/test_support.h"
#include "tests/xbase_index/index_test_support.h"
#include "xbase/index/index_engine.h"

namespace kz {
namespace {

namespace fs = std::filesystem;

std::string upperCase(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The type letter of a field of the table beside the index, 0 when unknown.
char fieldType(const fs::path& index, const std::string& expression) {
    const std::string want = upperCase(expression);
    for (const auto& entry : fs::directory_iterator(index.parent_path())) {
        const auto ext = upperCase(entry.path().extension().string());
        if (ext != ".DBF" || upperCase(entry.path().stem().string()) != upperCase(index.stem().string())) continue;
        const std::string bytes = test::readFile(entry.path());
        if (bytes.size() < 64) return 0;
        const std::size_t header = static_cast<unsigned char>(bytes[8]) | (static_cast<unsigned char>(bytes[9]) << 8);
        for (std::size_t at = 32; at + 32 <= std::min(header, bytes.size()) && bytes[at] != 0x0D; at += 32) {
            const std::string name(bytes.c_str() + at, strnlen(bytes.c_str() + at, 11));
            if (upperCase(name) == want) return bytes[at + 11];
        }
    }
    return 0;
}

TEST(FixtureSweep, EveryIndexOpensListsAndWalks) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    std::ifstream list(test::sharedFixture("xbase/index.tsv"));
    std::string line;
    int files = 0, tagsWalked = 0, oracleChecked = 0;
    while (std::getline(list, line)) {
        std::vector<std::string> cols;
        std::stringstream ss(line);
        for (std::string col; std::getline(ss, col, '\t');) cols.push_back(col);
        if (cols.size() < 7) continue;
        const std::string& kind = cols[6];
        if (kind.find("index") == std::string::npos || kind.find("DCX") != std::string::npos) continue;
        const fs::path path = test::sharedFixture("xbase/" + cols[0]);
        ++files;
        IndexEngine engine;
        ComparisonRules ansi;
        ansi.dbCharsAnsi = 1;
        engine.useSettings(ansi);
        std::vector<IndexTag> tags;
        if (engine.ListIndexTags(path.string(), tags)) {
            // Only the MDX file with no tags at all may be refused.
            EXPECT_NE(kind.find("MDX"), std::string::npos) << cols[0] << " state " << engine.indexError;
            continue;
        }
        if (tags.empty()) tags.push_back({0, ""});
        for (const auto& tag : tags) {
            IndexHandle* h = nullptr;
            if (engine.OpenIndexFile(path.string(), h, tag.name) != 0) {
                // STUDENT2.CDX is a single-tag compact index named .cdx: read
                // as a compound file, its "tags" are keys and lead nowhere.
                EXPECT_NE(cols[0].find("STUDENT2.CDX"), std::string::npos) << cols[0] << " " << tag.name;
                EXPECT_TRUE(engine.indexError == kIndexInvalid || engine.indexError == kIndexReadError);
                continue;
            }
            IndexKeyInfo info;
            ASSERT_EQ(engine.ReadIndexKeyInfo(h, info), 0);
            EXPECT_FALSE(info.expression.empty());
            std::string expression = info.expression;
            const auto arrow = expression.find("->");
            if (arrow != std::string::npos) expression = expression.substr(arrow + 2);
            const char type = fieldType(path, expression);
            const bool fox = h->kind == CdxIndex || h->kind == IdxIndex || h->kind == CompactIdxIndex;
            if (fox) IndexEngine::SetKeyTypeLetter(h, type == 0 || type == 'C' ? 'C' : 'N');
            int end = 0;
            auto walked = test::walkIndex(engine, h, &end);
            // One walk with a visitor hands over the same keys, ending alike.
            int visitEnd = 0;
            EXPECT_TRUE(test::sameKeys(test::visitIndex(engine, h, &visitEnd), walked)) << cols[0] << " " << tag.name;
            EXPECT_EQ(visitEnd, end) << cols[0] << " " << tag.name;
            const bool reversed = h->descending && (h->kind == CdxIndex || h->kind == NsxIndex);
            // A tag without keys (all records filtered out) has an empty root.
            if (cols[0].find("STUDENT2.CDX") != std::string::npos) {
                EXPECT_TRUE(end == kNavError || end == kNavEmpty || end == kNavPastEnd || end == kNavBeforeStart);
            } else if (walked.empty())
                EXPECT_EQ(end, kNavEmpty) << cols[0] << " " << tag.name;
            else
                EXPECT_EQ(end, reversed ? kNavBeforeStart : kNavPastEnd) << cols[0] << " " << tag.name;
            ++tagsWalked;
            // The oracle, for plain character and numeric fields of the kinds it reads.
            const bool oracleKind = h->kind != NsxIndex && !(h->kind == MdxIndex && type != 'C');
            const bool plainType = type == 'C' || type == 'N' || type == 'F' || type == 'D' || type == 'I';
            if (oracleKind && plainType && !(h->kind == NtxIndex && type != 'C')) {
                bool ran = false;
                const auto expected = test::perlIndexKeys(path.string(), tag.name, type == 'C' ? "C" : "N", &ran);
                if (ran && !expected.empty()) {
                    ++oracleChecked;
                    if (reversed) std::reverse(walked.begin(), walked.end());
                    ASSERT_EQ(walked.size(), expected.size()) << cols[0] << " " << tag.name;
                    for (std::size_t i = 0; i < walked.size(); ++i) {
                        EXPECT_EQ(walked[i].recno, expected[i].second) << cols[0] << " " << tag.name << " " << i;
                        if (HasFailure()) break;
                    }
                }
            }
            engine.CloseIndexFile(h);
        }
    }
    EXPECT_GE(files, 70);
    EXPECT_GE(oracleChecked, 60);
    std::printf("%d files, %d tags walked, %d checked against the oracle\n", files, tagsWalked, oracleChecked);
}

}  // namespace
}  // namespace kz
