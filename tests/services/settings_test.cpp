// Settings-file keys with their defaults and clamps, and the write-back.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "services/settings.h"
#include "tests/support/test_support.h"

namespace {

using kz::Edition;
using kz::SettingsFile;

// Member order matters: the path for ini is built from dir, so dir has to be declared first. It is
// also destroyed last, after ini.
struct IniFixture {
    kz::test::TempDir dir;
    SettingsFile ini;
    explicit IniFixture(const std::string& text) : ini((dir / "kzd.ini").string()) {
        // The text reaches the disk only after ini has been constructed, so the tests rely on the
        // settings being read from the file later than that.
        kz::test::writeFile(dir / "kzd.ini", text);
    }
};

// Runs one reading of an Xbase settings file holding just the given text. The folder is gone on
// return, so the result must not depend on the file any more; pass out to see which problems were
// reported.
kz::DefaultSettings read(const std::string& text, int intlMeasure = 1, kz::SettingsProblems* out = nullptr) {
    IniFixture f(text);
    kz::SettingsProblems p;
    auto d = kz::readDefaultSettings(f.ini, Edition::Xbase, intlMeasure, p);
    if (out) *out = p;
    return d;
}

// A file that does not exist is no problem to report: each key falls back to its default and the
// message list stays empty.
TEST(DefaultSettings, MissingFileGivesEveryDefault) {
    kz::test::TempDir dir;
    SettingsFile ini((dir / "absent.ini").string());
    kz::SettingsProblems p;
    auto d = kz::readDefaultSettings(ini, Edition::Xbase, 1, p);
    EXPECT_EQ(d.allowW, 1);
    EXPECT_EQ(d.measure, 1);
    EXPECT_EQ(d.topM, 50);
    EXPECT_EQ(d.pts, 120);
    EXPECT_EQ(d.faceName, "Arial");
    EXPECT_EQ(d.logT, "T");
    EXPECT_EQ(d.logF, "F");
    EXPECT_EQ(d.handles, 55);
    EXPECT_EQ(d.sortPoolSize, 524288);
    EXPECT_EQ(d.floatCompCount, 3);
    EXPECT_EQ(d.pdfDriver, 1);
    EXPECT_TRUE(p.messages.empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "absent.ini"));  // reading writes nothing
}

TEST(DefaultSettings, ClampsAndCuts) {
    // DefMeas absent and a metric intl setting: margins in tenths of a mm.
    auto metric = read("", 0);
    EXPECT_EQ(metric.measure, 0);
    // 127 tenths of a millimetre is 12.7 mm, or half an inch, the same length as 50 hundredths of
    // an inch.
    EXPECT_EQ(metric.leftM, 127);
    // DefMeas in the file wins over the regional measure, in both directions. A margin that is
    // present is taken as written, without conversion: 99 stays 99.
    EXPECT_EQ(read("[Defaults]\nDefMeas=1\n", 0).leftM, 50);
    EXPECT_EQ(read("[Defaults]\nDefMeas=0\nLeftM=99\n").leftM, 99);

    // Colours are clamped to the ends of the range 0 to 15, so 20 gives 15 and -3 gives 0; neither
    // returns to the default.
    EXPECT_EQ(read("[Defaults]\nColor=20\n").color, 15);
    EXPECT_EQ(read("[Defaults]\nColor=-3\n").color, 0);
    // Text that is too long is cut, not refused: "ndxx" keeps three characters, and a face name of
    // 40 characters keeps 31.
    EXPECT_EQ(read("[Defaults]\nIndExt=ndxx\nImgExt=jpeg\n").indExt, "ndx");
    EXPECT_EQ(read("[Defaults]\nFaceName=" + std::string(40, 'f') + "\n").faceName.size(), 31u);

    EXPECT_EQ(read("[Special]\nKZDHANDLES=300\n").handles, 255);
    // 40 is below the default of 55 and still accepted, so the default is no lower limit.
    EXPECT_EQ(read("[Special]\nKZDHANDLES=40\n").handles, 40);
    // Zero is not clamped to some smallest pool; it brings back the default size.
    EXPECT_EQ(read("[Special]\nSortPoolSize=0\n").sortPoolSize, 524288);
}

TEST(DefaultSettings, FloatCompTolerance) {
    struct Case {
        int stored;
        int count;
        double relative;
    };
    // The stored number can be a power of ten: -12 gives a relative tolerance of 1e-12, and both
    // -10 and -30 still work that way. The other values shown give no relative tolerance, and the
    // count keeps the stored number, except that 0 becomes 1.
    const Case cases[] = {{-12, -12, 1e-12}, {-30, -30, 1e-30}, {-10, -10, 1e-10}, {0, 1, 0},
                          {-5, -5, 0},       {-31, -31, 0},     {7, 7, 0}};
    for (const auto& c : cases) {
        auto d = read("[Defaults]\nFloatCompTolerance=" + std::to_string(c.stored) + "\n");
        EXPECT_EQ(d.floatCompCount, c.count) << c.stored;
        EXPECT_DOUBLE_EQ(d.floatCompRelative, c.relative) << c.stored;
    }
}

TEST(DefaultSettings, LongFolderKeysAreReportedAndNotUsed) {
    // Six characters plus 120 make a path of 126, which is more than a folder key accepts.
    const std::string longDir = "/data/" + std::string(120, 'x');
    kz::SettingsProblems p;
    auto d = read("[Defaults]\nDataDir=" + longDir + "\nLibDir=/lib/reports\n", 1, &p);
    EXPECT_EQ(d.dataDir, "");
    EXPECT_EQ(d.imgDir, "");  // the default follows the (refused) data folder
    EXPECT_EQ(d.libDir, "/lib/reports");
    // One message for one bad key: the image folder that ends up empty as a consequence is not
    // reported as well.
    EXPECT_EQ(p.messages, std::vector<unsigned>{3595});

    auto ok = read("[Defaults]\nDataDir=/data\n");
    EXPECT_EQ(ok.imgDir, "/data");
    // The library folder follows the data folder too when it has no key of its own; above, its
    // explicit key kept it apart from the refused one.
    EXPECT_EQ(ok.libDir, "/data");
}

TEST(DefaultSettings, SqlEditionKeys) {
    IniFixture f("[Special]\nKQDHANDLES=30\nKZDHANDLES=300\n[Database]\nQueryTimeout=45\n");
    kz::SettingsProblems p;
    auto d = kz::readDefaultSettings(f.ini, Edition::Sql, 1, p);
    // The SQL edition reads its own handle key. Had the other key been used, 300 would have been
    // cut to 255.
    EXPECT_EQ(d.handles, 30);
    EXPECT_EQ(d.queryTimeout, 45);
    EXPECT_EQ(d.datetimeCompatibility, 1);
}

TEST(AppSettings, TitleLibrarianAndUser) {
    IniFixture f("[Defaults]\nWindowTitle=A&B&C\nLibrarian=OFF\n[User Info]\nUserName=" + std::string(80, 'u') +
                 "\n[Preferences]\nSplash=0\n");
    auto a = kz::readAppSettings(f.ini, Edition::Xbase);
    EXPECT_EQ(a.windowTitle, "A&B&C");
    EXPECT_FALSE(a.librarian);
    EXPECT_EQ(a.userName.size(), 63u);
    // Splash=0 turns off only the long form; showSplash stays true.
    EXPECT_TRUE(a.showSplash);
    EXPECT_FALSE(a.longSplash);
    // Only the first ampersand is doubled.
    EXPECT_EQ(kz::helpMenuText(a.windowTitle), "&Help Topics for A&&B&C... F1");
    EXPECT_EQ(kz::aboutMenuText(a.windowTitle), "&About A&&B&C...           Ctrl+F1");
    // The finished menu text is limited to 79 characters, whatever the length of the title.
    EXPECT_EQ(kz::aboutMenuText(std::string(100, 't')).size(), 79u);

    kz::test::TempDir dir;
    auto def = kz::readAppSettings(SettingsFile((dir / "none.ini").string()), Edition::Xbase);
    EXPECT_EQ(def.windowTitle, "K&Z Xbase");
    EXPECT_TRUE(def.librarian);
    EXPECT_EQ(def.userName, "");
    EXPECT_EQ(kz::readAppSettings(SettingsFile((dir / "none.ini").string()), Edition::Sql).windowTitle, "K&Z SQL");
}

TEST(UiSettings, WrittenBackKeepingTheRest) {
    IniFixture f("; own comment\n[Save List]\nActionBar=0\nShGrd=0\n[Other]\nKeep=1\n");
    auto u = kz::readUiSettings(f.ini, Edition::Xbase);
    EXPECT_EQ(u.actionBar, 0);
    // FormatBar is absent from the file, so its 1 is the default. Changing it to 0 below makes the
    // later check prove that a write took place.
    EXPECT_EQ(u.formatBar, 1);
    u.formatBar = 0;
    kz::writeUiSettings(f.ini, u, "", "");
    SettingsFile& ini = f.ini;
    EXPECT_EQ(ini.getInt("Save List", "ActionBar", -1), 0);
    EXPECT_EQ(ini.getInt("Save List", "FormatBar", -1), 0);
    // IVer was not in the file; writeUiSettings adds it by itself.
    EXPECT_EQ(ini.getInt("Save List", "IVer", -1), 2);
    EXPECT_FALSE(ini.find("Save List", "Library32"));  // empty: not written
    EXPECT_EQ(ini.getInt("Other", "Keep", -1), 1);
    // This reads the raw file, because a comment line cannot be seen through the key lookups.
    EXPECT_NE(kz::test::readFile(f.dir / "kzd.ini").find("; own comment"), std::string::npos);

    kz::writeUiSettings(f.ini, u, "/lib/sales.qv5", "Sales");
    EXPECT_EQ(ini.getString("Save List", "Library32", ""), "/lib/sales.qv5");
    EXPECT_EQ(ini.getString("Save List", "Report32", ""), "Sales");
}

TEST(UiSettings, LastLibraryFallsBackToTheStandardLibrary) {
    kz::test::TempDir dir;
    // The existence check is passed in, so resolveLastLibrary can be tried against any set of
    // files; here it asks the real temporary folder.
    auto exists = [](const std::string& p) { return std::filesystem::exists(p); };
    std::string libDir = dir.path().string();
    EXPECT_EQ(kz::resolveLastLibrary("", libDir, Edition::Xbase, exists), "");
    // Without a standard library in the folder, a vanished last library gives an empty path and
    // not the stale name.
    EXPECT_EQ(kz::resolveLastLibrary((dir / "gone.qv5").string(), libDir, Edition::Xbase, exists), "");
    kz::test::writeFile(dir / "STANDARD.QV5", "x");
    EXPECT_EQ(kz::resolveLastLibrary((dir / "gone.qv5").string(), libDir, Edition::Xbase, exists),
              (dir / "STANDARD.QV5").string());
    kz::test::writeFile(dir / "mine.qv5", "x");
    // The standard library exists by now as well, so this shows that a last library that is still
    // there takes precedence.
    EXPECT_EQ(kz::resolveLastLibrary((dir / "mine.qv5").string(), libDir, Edition::Xbase, exists),
              (dir / "mine.qv5").string());
}

}  // namespace
