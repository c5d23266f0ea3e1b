// The sort-order file: settings, character rules, their messages, and the
// comparisons it installs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "services/collation.h"
#include "platform/dialogs/message_sink.h"
#include "tests/support/test_support.h"
#include "model/composite.h"
#include "xbase/index/index_engine.h"
#include "xbase/index/sort_order_file.h"
#include "xbase/xbase_tables.h"

namespace kz {
namespace {

class SortOrderFile : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = setMessageHandler([this](int, std::string_view text) {
            shown.emplace_back(text);
            return 1;
        });
    }
    void TearDown() override {
        // The reader keeps its messages for the program to say: it shows none.
        EXPECT_TRUE(shown.empty());
        setMessageHandler(previous_);
        restoreDefaultComparisonHooks();
        setKeyCompare(KeyCompare::Bytes);
    }
    std::vector<std::string> shown;

private:
    MessageHandler previous_;
};

TEST_F(SortOrderFile, NoFileKeepsEveryDefault) {
    test::TempDir dir;
    const SortOrder order = readSortOrderFile({dir.path().string()});
    EXPECT_FALSE(order.fileFound);
    EXPECT_EQ(order.settings.identicalComparisons, 0);
    EXPECT_EQ(order.settings.compareCaseCombined, 1);
    EXPECT_EQ(order.settings.sortCaseCombined, 1);
    EXPECT_EQ(order.settings.indexCaseCombined, 0);
    EXPECT_EQ(order.settings.indexUsesSortOrder, 0);
    EXPECT_EQ(order.settings.indexCompareWindows, 0);
    EXPECT_EQ(order.settings.dbCharsAnsi, 0);
    EXPECT_EQ(order.settings.spaceDotChar, 183);
    installSortOrder(order);
    EXPECT_LT(textCompareLen("ABC", "abc", 3, false, false), 0);  // bytes
    EXPECT_TRUE(order.messages.empty());
}

TEST_F(SortOrderFile, SettingsAndTheirMessages) {
    struct {
        const char* file;
        std::vector<std::string> messages;
    } cases[] = {
        {" index case = combined \r\n", {}},
        {"CASE=DISTINCT\r\nSORTCASE=COMBINED\r\n", {"Multiple SORTCASE settings in KZD.SRT"}},
        {"CASE=DISTINCT\r\nCOMPARECASE=COMBINED\r\n", {}},
        {"SPACEDOT=32\r\n", {"Invalid setting for SPACEDOT (32) in KZD.SRT"}},
        {"COLOUR=BLUE\r\n", {"Invalid setting (COLOUR) on line 1 of KZD.SRT"}},
        {"; a comment\r\na=b\r\n", {"Invalid 'equivalence' on line 2 of KZD.SRT"}},
        // Lines that end in LF alone are counted too.
        {"; a comment\na=b\n\nab=c\n",
         {"Invalid 'equivalence' on line 2 of KZD.SRT", "Invalid 'expansion' on line 4 of KZD.SRT"}},
        {"\f1<a\r", {"Invalid 'inequality' on line 2 of KZD.SRT"}},
        // A statement longer than the reader's room is refused, not cut.
        {"COMPARISONS=APPROXIMATEAPPROXIMATEAPPROXIMATE\r\n",
         {"Invalid setting for COMPARISONS (APPROXIMATEAPPROXIMATEAPPROXI) in KZD.SRT"}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseSortOrder(c.file).messages, c.messages) << c.file;
    EXPECT_EQ(parseSortOrder(" index case = combined \r\n").settings.indexCaseCombined, 1);
    const SortOrder a = parseSortOrder("CASE=DISTINCT\r\nSORTCASE=COMBINED\r\n");
    EXPECT_EQ(a.settings.sortCaseCombined, 0);
    const SortOrder b = parseSortOrder("CASE=DISTINCT\r\nCOMPARECASE=COMBINED\r\n");
    EXPECT_EQ(b.settings.compareCaseCombined, 1);
    EXPECT_EQ(b.settings.sortCaseCombined, 0);
    EXPECT_EQ(parseSortOrder("SPACEDOT=32\r\n").settings.spaceDotChar, 183);
    EXPECT_EQ(parseSortOrder("SPACEDOT=126\r\n").settings.spaceDotChar, 126);
    // The last line applies without a line end; the end-of-file mark stops.
    EXPECT_EQ(parseSortOrder("DBCHARS=ANSI").settings.dbCharsAnsi, 1);
    EXPECT_EQ(parseSortOrder("\x1A"
                             "DBCHARS=ANSI\r\n")
                  .settings.dbCharsAnsi,
              0);
    // The SQL edition knows fewer keywords and names its own file.
    EXPECT_EQ(parseSortOrder("INDEXCASE=COMBINED\r\n", true).messages,
              std::vector<std::string>{"Invalid setting (INDEXCASE) on line 1 of KQD.SRT"});
}

TEST_F(SortOrderFile, RulesBecomeTablesAndComparisons) {
    // e-acute (233) and e-grave (232) are equivalents of e; ae-ligature
    // (230) expands to ae; o-slash (248) follows o. SRTCHARS=ANSI: the rule
    // characters are ANSI already.
    const std::string text = "SRTCHARS=ANSI\r\ne=\xE9=\xE8\r\nae=\xE6\r\no<\xF8\r\nINDEXSRT=USESRT\r\n";
    const SortOrder order = parseSortOrder(text);
    ASSERT_TRUE(order.hasRules);
    ASSERT_EQ(order.tables.secondary.size(), 2u);
    EXPECT_EQ(order.tables.secondary[0].ch, 0xE9);
    EXPECT_EQ(order.tables.secondary[0].mapped, 'e');
    EXPECT_EQ(order.tables.secondaryNoCase, 2u);
    ASSERT_EQ(order.tables.expansions.size(), 1u);
    EXPECT_EQ(order.tables.expansions[0].second, 'e');
    ASSERT_EQ(order.tables.primary.size(), 1u);
    EXPECT_EQ(order.tables.primary[0].mapped, 'o');
    EXPECT_TRUE(order.messages.empty());
    installSortOrder(order);
    // Index keys now compare through the collation: o-slash after o, before p.
    EXPECT_GT(textCompareLen("\xF8", "o", 1, false, false), 0);
    EXPECT_LT(textCompareLen("\xF8", "p", 1, false, false), 0);

    // The 129th rule of a kind is dropped with its message.
    std::string many;
    for (int i = 0; i < 129; ++i) many += "e=\xE9\r\n";
    const SortOrder full = parseSortOrder(many);
    EXPECT_EQ(full.tables.secondary.size(), 128u);
    EXPECT_EQ(full.messages, std::vector<std::string>{"Too many 'equivalences' in KZD.SRT"});
}

TEST_F(SortOrderFile, FoundInTheFolderListWhateverItsCase) {
    test::TempDir first, second;
    test::writeFile(second / "KZD.SRT", "INDEXCOMP=WINDOWS\r\nINDEXCASE=COMBINED");
    const SortOrder order = readSortOrderFile({first.path().string(), second.path().string()});
    EXPECT_TRUE(order.fileFound);
    EXPECT_EQ(order.settings.indexCompareWindows, 1);
    EXPECT_EQ(order.settings.indexCaseCombined, 1);
}

TEST_F(SortOrderFile, SettingsReachTheRecordModelAndItsIndexes) {
    CKzComposite model;
    XbaseTables& tables = XbaseTables::attach(model);
    applySortOrder(parseSortOrder("INDEXCASE=COMBINED\r\nDBCHARS=ANSI\r\nCASE=DISTINCT\r\n"
                                  "COMPARISONS=IDENTICAL\r\nSPACEDOT=126\r\nINDEXCOMP=WINDOWS\r\n"),
                   model);
    EXPECT_EQ(model.compare.indexCaseCombined, 1);
    EXPECT_EQ(model.compare.dbCharsAnsi, 1);
    EXPECT_EQ(model.compare.caseCombined, 0);
    EXPECT_EQ(model.compare.sortCaseCombined, 0);
    EXPECT_EQ(model.compare.identicalComparisons, 1);
    EXPECT_EQ(model.compare.spaceDotChar, 126);
    EXPECT_EQ(model.compare.indexCompareWindows, 1);
    EXPECT_TRUE(tables.indexEngine().settings().indexCaseCombined);
    EXPECT_TRUE(tables.indexEngine().settings().dbCharsAnsi);
    // No file: every default again.
    applySortOrder(SortOrder{}, model);
    EXPECT_EQ(model.compare.indexCaseCombined, 0);
    EXPECT_EQ(model.compare.caseCombined, 1);
    EXPECT_EQ(model.compare.spaceDotChar, 183);
    EXPECT_FALSE(tables.indexEngine().settings().dbCharsAnsi);
}

// The file is read with writers refused; one that another program holds for
// writing counts as absent rather than being read half-written.
TEST_F(SortOrderFile, FileHeldForWritingCountsAsAbsent) {
    test::TempDir dir;
    test::writeFile(dir / "kzd.srt", "INDEXCASE=COMBINED\r\n");
    const int fd = ::open((dir / "kzd.srt").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
    EXPECT_FALSE(readSortOrderFile({dir.path().string()}).fileFound);
    ::close(fd);
    const SortOrder order = readSortOrderFile({dir.path().string()});
    EXPECT_TRUE(order.fileFound);
    EXPECT_EQ(order.settings.indexCaseCombined, 1);
}

}  // namespace
}  // namespace kz
