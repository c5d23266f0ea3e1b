// The HTML export's page-object entry: defaults, the size and colour
// rules, the flag bits and the data block.
#include <gtest/gtest.h>

#include <cstdlib>

#include "export/table_entry.h"
#include "tests/support/test_support.h"

namespace kz {
namespace {

// Exercises CTableEntry with no export around it: most tests build a fresh entry, change it
// through setters that can be chained and read it back through its getters. The last test calls
// defaultEntryFaceName instead, which reads settings files under the folder an environment
// variable names.
TEST(TableEntry, NewEntryDefaultsAndRuntimeClass) {
    CTableEntry e;
    EXPECT_EQ(e.GetLeft(), -1);
    EXPECT_EQ(e.GetHtmlSize(), 2);
    EXPECT_EQ(e.GetFlags(), 0);
    EXPECT_EQ(e.GetAlignment(), 0);
    EXPECT_EQ(e.GetColor(), "#000000");
    EXPECT_EQ(e.HasContent(), 0);
    EXPECT_STREQ(e.GetRuntimeClass()->className, "CTableEntry");
    EXPECT_EQ(e.GetRuntimeClass()->schema, 0xFFFFu);
    std::unique_ptr<TableObject> made(e.GetRuntimeClass()->createObject());
    EXPECT_EQ(made->GetRuntimeClass(), &CTableEntry::kRuntimeClass);
}

TEST(TableEntry, PointSizeToHtmlSize) {
    const CTableEntry e;
    // Pairs sit on both sides of each step: 80 still gives 1, but 140 already gives 3, so only the
    // first bound belongs to the smaller size. Sizes outside the steps end at 1 and 7.
    const std::pair<int, int> cases[] = {{-5, 1},  {0, 1},   {80, 1},  {81, 2},  {139, 2}, {140, 3}, {249, 3},
                                         {250, 4}, {360, 5}, {469, 5}, {470, 6}, {569, 6}, {570, 7}, {9000, 7}};
    for (auto [size, html] : cases) EXPECT_EQ(e.PointSizeToHtmlSize(size), html) << size;
}

TEST(TableEntry, ColourTextIsRedGreenBlue) {
    CTableEntry e;
    // Red is the low byte: 0xFF8040 splits into red 40, green 80 and blue FF.
    EXPECT_EQ(e.SetColor(0xFF8040).GetColor(), "#4080FF");
    EXPECT_EQ(e.SetColor(0).GetColor(), "#000000");
}

TEST(TableEntry, FlagGettersAnswerTheirMaskedBit) {
    CTableEntry e;
    e.SetFlags(0x3F);
    EXPECT_EQ(e.IsBold(), 1);
    EXPECT_EQ(e.IsItalic(), 2);
    EXPECT_EQ(e.IsStrikeOut(), 4);
    EXPECT_EQ(e.IsUnderline(), 8);
    EXPECT_EQ(e.IsWordWrap(), 16);
    EXPECT_EQ(e.IsRawHtml(), 32);
    int v = 0;
    e.IsUnderline(v);
    EXPECT_EQ(v, 8);
    // The queries read; nothing changes.
    e.QueryBold(0);
    e.QueryItalic(0);
    e.QueryWordWrap(0);
    EXPECT_EQ(e.GetFlags(), 0x3F);
    // Any non-zero argument sets the whole bit, so 7 leaves underline on; 0x3F without 0x01 and
    // 0x20 is 0x1E.
    e.SetBold(0).SetRawHtml(0).SetUnderline(7);
    EXPECT_EQ(e.GetFlags(), 0x3F & ~0x01 & ~0x20);
}

TEST(TableEntry, ContentAndDataBlock) {
    CTableEntry e;
    e.AppendContent("<td>").AppendContent("x");
    EXPECT_EQ(e.HasContent(), 1);
    EXPECT_EQ(e.GetContent(), "<td>x");
    e.EmptyContent();
    EXPECT_EQ(e.HasContent(), 0);

    void* p = nullptr;
    int n = -1;
    e.FreeData();  // nothing held: nothing happens
    // Both outputs are overwritten even when nothing is held, so n goes from -1 to 0.
    e.GetData(p, n);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(n, 0);
    e.SetData("abcd", 4);
    e.SetData("xyz", 3);  // the first block is released, not lost
    e.GetData(p, n);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(static_cast<char*>(p), static_cast<std::size_t>(n)), "xyz");
    e.FreeData();
    e.GetData(p, n);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(n, 0);
}

TEST(TableEntry, FaceNameFromTheSettings) {
    test::TempDir dir;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied because setenv may invalidate the text getenv returned; old then serves only to tell
    // unset from empty.
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    EXPECT_EQ(defaultEntryFaceName(Edition::Xbase), "Arial");
    std::filesystem::create_directories(dir / "kzreport");
    test::writeFile(dir / "kzreport" / "kzd.ini", "[Defaults]\nFaceName=" + std::string(40, 'F') + "\n");
    test::writeFile(dir / "kzreport" / "kqd.ini", "[Defaults]\nFaceName=Times New Roman\n");
    // The 40 letters written are cut to 32.
    EXPECT_EQ(defaultEntryFaceName(Edition::Xbase), std::string(32, 'F'));
    EXPECT_EQ(defaultEntryFaceName(Edition::Sql), "Times New Roman");
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace kz
