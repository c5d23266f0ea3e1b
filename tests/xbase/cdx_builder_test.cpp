// The compound index the tests and benchmarks write (tests/xbase/cdx_builder.h)
// read back by an independent reader, the Perl XBase module: every tag
// lists its keys in order with their records, through several leaf pages
// and interior levels, with equal keys, keys of trailing blanks and an
// empty tag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/xbase/cdx_builder.h"
#include "tests/xbase_index/index_test_support.h"

namespace kz {
namespace {

using Keys = std::vector<std::pair<std::string, std::uint32_t>>;

std::string trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

TEST(CdxBuilderReadBack, ThePerlReaderListsEveryTagInOrder) {
    test::TempDir dir;
    // A dictionary-like tag of 3,000 keys (three equal keys a name, blank
    // padded parts) over many leaves and two interior levels; a short tag
    // of one page; an empty tag.
    test::CdxTagSpec fields{"DICTFLD", "OWNER+TABLE_NAME+FIELD_NAME", 33, {}};
    for (std::uint32_t r = 1; r <= 3000; ++r) {
        char key[64];
        std::snprintf(key, sizeof key, "ADMIN   T%03u.DBF    F%03u", (r * 7919u) % 1000u, r % 997u);
        fields.keys.emplace_back(key, r);
    }
    test::CdxTagSpec names{"NAME", "NAME", 10, {{"Smith", 4}, {"Adams", 9}, {"", 2}, {"Smith", 1}, {"Zed", 3}}};
    test::CdxTagSpec none{"EMPTY", "CODE", 6, {}};
    const auto path = dir / "D.CDX";
    test::writeFile(path, test::CdxBuilder().bytes({fields, names, none}));

    for (const test::CdxTagSpec* tag : {&fields, &names, &none}) {
        SCOPED_TRACE(tag->name);
        Keys expected;
        for (auto [key, recno] : tag->keys) {
            key.resize(static_cast<std::size_t>(tag->keyLength), ' ');
            expected.emplace_back(trimmed(key), recno);
        }
        // Equal keys in record order, as the builder stores them.
        std::sort(expected.begin(), expected.end());
        bool ran = false;
        Keys listed = test::perlIndexKeys(path.string(), tag->name, "C", &ran);
        ASSERT_TRUE(ran) << "the Perl XBase module did not read the file";
        for (auto& [key, recno] : listed) key = trimmed(key);
        EXPECT_EQ(listed, expected);
    }
}

}  // namespace
}  // namespace kz
