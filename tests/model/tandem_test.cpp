// Tandem index names in the private work folder and the viewer's index
// going with its slot.
#include <gtest/gtest.h>

#include <filesystem>

#include "model/tandem.h"
#include "platform/files/file_ops.h"
#include "tests/model/model_test_support.h"

namespace kz {
namespace {

namespace fs = std::filesystem;

// Checks that index file names are built only from harmless-looking parts, and that closing a
// table deletes the index made for the viewer. TandemIndexPath joins folder, alias and optional
// suffix, or returns nothing; MakeTandemSuffix supplies the suffix from a seed. The second test
// puts such a path into a slot and closes it, with and without giving up the slot.
TEST(Tandem, OnlyPlainAliasesNameAFileInTheWorkFolder) {
    const fs::path work = "/run/user/1/kzreport";
    struct {
        const char* alias;
        const char* suffix;
        const char* file;  // null: refused
    } cases[] = {
        {"ORDERS", "", "ORDERS.kzx"}, {"a_1", "", "a_1.kzx"}, {"ORDERS", "Ab3dEf7hI0", "ORDERS_Ab3dEf7hI0.kzx"},
        {"../x", "", nullptr},        {"A/B", "", nullptr},   {"", "", nullptr},
        {"ABCDEFGHI", "", nullptr},   {"A B", "", nullptr},   {"ORDERS", "../../etc0", nullptr},
        {"ORDERS", "short", nullptr},
    };
    for (const auto& c : cases) {
        const auto path = TandemIndexPath(work, c.alias, c.suffix);
        // "../../etc0" has ten characters like the accepted suffix, so it is refused for its
        // characters, while "short" is refused for its length.
        if (!c.file) {
            EXPECT_FALSE(path) << c.alias << " " << c.suffix;
            continue;
        }
        ASSERT_TRUE(path) << c.alias;
        EXPECT_EQ(*path, work / c.file);
    }
    for (std::uint32_t seed : {1u, 77u, 123456789u}) {
        const std::string s = MakeTandemSuffix(seed);
        // Whatever the generator makes has to pass the name check.
        EXPECT_TRUE(TandemIndexPath(work, "ORDERS", s)) << s;
        EXPECT_EQ(s, MakeTandemSuffix(seed));
    }
    EXPECT_NE(MakeTandemSuffix(1), MakeTandemSuffix(2));
}

TEST(Tandem, TheViewersIndexGoesWithItsSlotAndNothingElseDoes) {
    const auto work = files::privateWorkFolder();
    ASSERT_TRUE(work);
    test::TableModel t;
    t.open("M.DBF", test::table({{"K", 'N', 4}}));
    const int related = t.open("ORDERS.DBF", test::table({{"K", 'N', 4}}));
    const int other = t.open("OTHER.DBF", test::table({{"K", 'N', 4}}));
    const auto viewerIndex = TandemIndexPath(*work, "ORDERS", MakeTandemSuffix(42));
    ASSERT_TRUE(viewerIndex);
    test::writeFile(*viewerIndex, "index");
    // The name has the form of a viewer index, so the folder is what tells it apart.
    const fs::path outside = t.dir / "ORDERS_0123456789.kzx";
    test::writeFile(outside, "index");

    CKzComposite& m = t.model;
    m.Slot(other)->tandem = kTandemViewerIndex;
    m.Slot(other)->indexPath = outside.string();  // not of the work folder: kept
    m.CloseTable(other, true);
    EXPECT_TRUE(fs::exists(outside));

    m.Slot(related)->tandem = kTandemViewerIndex;
    m.Slot(related)->indexPath = viewerIndex->string();
    m.CloseTable(related, false);  // the slot stays: so does its index
    EXPECT_TRUE(fs::exists(*viewerIndex));
    // Set again so that the last close has a path to delete, whatever the first one left in the
    // slot.
    m.Slot(related)->indexPath = viewerIndex->string();
    m.CloseTable(related, true);
    EXPECT_FALSE(fs::exists(*viewerIndex));
    EXPECT_EQ(m.Slot(related), nullptr);
}

}  // namespace
}  // namespace kz
