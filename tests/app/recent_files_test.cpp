// The recent-file list and the point-size box's reading of sizes: plain
// logic, no window.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/format_sizes.h"
#include "app/recent_files.h"
#include "platform/files/path_names.h"
#include "services/settings_file.h"
#include "tests/support/test_support.h"

namespace {

TEST(RecentFiles, KeepsSixNewestFirstAndMovesAReopenedFileUp) {
    kz::RecentFileList list(false);
    for (int i = 1; i <= 7; ++i) list.Add("/r/report" + std::to_string(i) + ".kzd");
    ASSERT_EQ(list.entries().size(), 6u);
    EXPECT_EQ(list.entries().front(), "/r/report7.kzd");
    EXPECT_EQ(list.entries().back(), "/r/report2.kzd");
    list.Add("/r/report4.kzd");
    EXPECT_EQ(list.entries()[0], "/r/report4.kzd");
    EXPECT_EQ(list.entries().size(), 6u);
    EXPECT_EQ(std::count(list.entries().begin(), list.entries().end(), "/r/report4.kzd"), 1);
    // Tables and other files never enter; a library does.
    list.Add("/r/orders.dbf");
    list.Add("/r/notes.txt");
    EXPECT_EQ(list.entries()[0], "/r/report4.kzd");
    list.Add("/r/LIB.QV5");
    EXPECT_EQ(list.entries()[0], "/r/LIB.QV5");
}

// The list holds files that exist: one removed since it was listed (the
// in-use copy "Copy of held (2).kzd" goes when the designer ends) is
// neither saved nor offered again.
TEST(RecentFiles, HoldsOnlyFilesThatExist) {
    kz::test::TempDir dir;
    const std::string profile = (dir / "kzd.ini").string();
    kz::RecentFileList list(false);
    for (const char* name : {"a.kzd", "Copy of held (2).kzd", "LIB.QV5"}) {
        kz::test::writeFile(dir / name, "x");
        list.Add((dir / name).string());
    }
    list.Save(profile);
    kz::RecentFileList again(false);
    again.Load(profile);
    EXPECT_EQ(again.entries(), list.entries());

    std::filesystem::remove(dir / "Copy of held (2).kzd");
    kz::RecentFileList loaded(false);
    loaded.Load(profile);
    const std::vector<std::string> kept = {(dir / "LIB.QV5").string(), (dir / "a.kzd").string()};
    EXPECT_EQ(loaded.entries(), kept);
    list.Save(profile);  // the list of a designer still running
    EXPECT_EQ(kz::SettingsFile(profile).getString("Recent File List", "File3", "", 4096), "");
    loaded.Load(profile);
    EXPECT_EQ(loaded.entries(), kept);
}

TEST(RecentFiles, MenuTextsAndShortenedPaths) {
    kz::RecentFileList list(false);
    list.Add("/home/mary/Sales & Costs.kzd");
    list.Add("/data/very/long/folder/names/that/go/on/and/on/report.kzd");
    // An '&' of a name shows as itself; the current folder's files by name.
    EXPECT_EQ(list.MenuText(1, "/home/mary"), "&2 Sales && Costs.kzd");
    EXPECT_EQ(list.MenuText(1, "/elsewhere"), "&2 /home/mary/Sales && Costs.kzd");
    EXPECT_EQ(list.MenuText(0, "/"), "&1 /data/.../that/go/on/and/on/report.kzd");
    EXPECT_LE(list.DisplayName(0, "/").size(), kz::RecentFileList::kDisplayLength);
    EXPECT_EQ(kz::abbreviatePath("/a/" + std::string(50, 'x') + ".kzd", 40), std::string(37, 'x') + "...");
    EXPECT_TRUE(kz::isReportFileName("/r/a.KZD", false));
    EXPECT_FALSE(kz::isReportFileName(".kzd", false));
    EXPECT_TRUE(kz::isReportFileName("/r/a.kqd", true));
    EXPECT_FALSE(kz::isReportFileName("/r/a.kzd", true));
}

// Names are ANSI; a relative one is made whole with the current folder
// taken into ANSI too, so that the menu knows it as the folder's own.
TEST(RecentFiles, ARelativeNameIsMadeWholeInAnsi) {
    kz::test::TempDir dir;
    const std::filesystem::path folder = dir / "Zürich";
    std::filesystem::create_directories(folder);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const std::string here = kz::files::fromNativePath(std::filesystem::current_path());
    kz::RecentFileList list(false);
    const std::string name = "\334n\357c\366d\351.kzd";  // "Ünïcödé.kzd" in Windows-1252
    list.Add(name);
    std::filesystem::current_path(previous);
    ASSERT_EQ(list.entries().size(), 1u);
    EXPECT_EQ(list.entries()[0], here + "/" + name);
    EXPECT_EQ(list.MenuText(0, here), "&1 " + name);
}

TEST(FormatSizes, ReadsTypedSizesInTenths) {
    struct Case {
        const char* text;
        char separator;
        std::optional<int> tenths;
    };
    const Case cases[] = {{"10", '.', 100},
                          {"  10.5", '.', 105},
                          {"10,5", ',', 105},
                          {"10.5", ',', std::nullopt},
                          {"4", '.', 40},
                          {"12.", '.', 120},
                          {"", '.', std::nullopt},
                          {"x", '.', std::nullopt},
                          {"1.25", '.', std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(kz::readSizeTenths(c.text, c.separator), c.tenths) << c.text;
    EXPECT_TRUE(kz::sizeAccepted(40, {}));
    EXPECT_FALSE(kz::sizeAccepted(39, {}));
    EXPECT_FALSE(kz::sizeAccepted(5010, {}));
    EXPECT_TRUE(kz::sizeAccepted(120, {10, 12}));
    EXPECT_FALSE(kz::sizeAccepted(125, {10, 12}));
}

TEST(FormatSizes, TheBoxListsUsualReportAndCurrentSizesOnce) {
    const auto scalable = kz::sizeBoxEntries({}, {90, 105, 30}, 105);
    EXPECT_EQ(scalable.front(), "  8");
    EXPECT_EQ(scalable[2], " 10");
    EXPECT_EQ(scalable.back(), " 10.5");  // once, though both the report and the selection use it
    EXPECT_EQ(scalable.size(), 17u);      // 16 usual sizes; 9 is one of them and 3 is too small
    EXPECT_EQ(kz::sizeBoxEntries({10, 12}, {140}, 140), (std::vector<std::string>{" 10", " 12"}));
}

}  // namespace
