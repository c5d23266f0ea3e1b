/*
 * Drives the profile functions and the registry store through real files in temporary folders,
 * checking both the values read back and the exact bytes left on disk. The fixture gives a test
 * its own file and clears the profile cache after rewriting it, so reads start from the new text.
 * The folder test redirects XDG_CONFIG_HOME for its own duration, as bare file names are looked up
 * below it. The registry test ends by opening a second store on the same file to show that values
 * persist.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/profile/profile.h"
#include "platform/profile/registry.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
namespace profile = kz::profile;
using kz::test::TempDir;

namespace {

class ProfileFile : public ::testing::Test {
protected:
    // Order matters here: members are initialised top to bottom, path is built from tmp and file
    // from path.
    TempDir tmp;
    fs::path path = tmp / "kzd.ini";
    std::string file = path.string();

    // The text is replaced without going through the profile functions, so the cache is cleared;
    // otherwise a rewrite of the same size might go unnoticed.
    void write(const std::string& text) {
        kz::test::writeFile(path, text);
        profile::clearCache();
    }
    // Reads the raw file rather than asking the profile functions, so line ends, comments and
    // blank lines can be compared too.
    std::string text() const { return kz::test::readFile(path); }
};

// Points the profile folder at a test folder while it lives.
class ConfigHome {
public:
    explicit ConfigHome(const fs::path& dir) {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        had_ = old != nullptr;
        // Copied at once, because the setenv below may invalidate the text getenv returned.
        if (had_) old_ = old;
        ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    }
    // Puts back the former state exactly: a variable that was not set is removed, not left as an
    // empty string.
    ~ConfigHome() {
        if (had_)
            ::setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }

private:
    bool had_ = false;
    std::string old_;
};

}  // namespace

TEST_F(ProfileFile, ReadingRules) {
    write(
        "top=ignored\n"
        "[Defaults]\n"
        "DataDir = C:\\DATA \n"
        "IndExt=NDX\n"
        "indext=MDX\n"
        "Quoted=\" padded \"\n"
        "Single='x'\n"
        "Half=\"x\n"
        "; Comment=1\n"
        "NoEquals\n"
        "Empty=\n"
        "[defaults]\n"
        "Later=1\n"
        "[Other]\n"
        "IndExt=NTX");  // no newline at the end
    const struct {
        const char* section;
        const char* key;
        const char* def;
        const char* want;
    } cases[] = {
        {"Defaults", "DataDir", "", "C:\\DATA"},  // blanks around the value cut
        {"DEFAULTS", "indext", "", "NDX"},        // case ignored, the first key wins
        {"Defaults", "Quoted", "", " padded "},   // one pair of quotes taken off
        {"Defaults", "Single", "", "x"},         {"Defaults", "Half", "", "\"x"},
        {"Defaults", "; Comment", "d", "d"},  // comments are not keys
        {"Defaults", "NoEquals", "d", "d"},      {"Defaults", "Empty", "d", ""},
        {"Defaults", "Later", "d", "d"},     // only the first section of a name counts
        {"Defaults", "top", "d", "d"},       // lines before any section belong to none
        {"Other", "IndExt", "", "NTX"},      // last line without a line end
        {"Missing", "x", "dflt  ", "dflt"},  // default's trailing blanks cut
    };
    for (auto c : cases)
        EXPECT_EQ(profile::getString(file, c.section, c.key, c.def), c.want) << c.section << "/" << c.key;
    // A line without an equals sign counts as a key that is present, although getString above
    // still gives the default for it.
    EXPECT_TRUE(profile::hasKey(file, "defaults", "NOEQUALS"));
    EXPECT_FALSE(profile::hasKey(file, "defaults", "Later"));
    // Keys come in file order and in the file's spelling. The second indext is folded into IndExt,
    // and the comment line is left out.
    EXPECT_EQ(profile::keysOf(file, "Defaults"),
              (std::vector<std::string>{"DataDir", "IndExt", "Quoted", "Single", "Half", "NoEquals", "Empty"}));
    EXPECT_EQ(profile::sectionsOf(file), (std::vector<std::string>{"Defaults", "Other"}));
}

TEST_F(ProfileFile, LengthCuts) {
    write("[S]\nK=abcdef\n");
    // The last argument is a buffer size that includes the closing NUL: 4 leaves three characters,
    // 7 just fits all six, and 1 leaves none.
    EXPECT_EQ(profile::getString(file, "S", "K", "", 4), "abc");
    EXPECT_EQ(profile::getString(file, "S", "K", "", 7), "abcdef");
    EXPECT_EQ(profile::getString(file, "S", "K", "", 1), "");
    EXPECT_EQ(profile::getString(file, "S", "K", "", 0), "");
    // The default is cut by the same rule: size 3 leaves "12".
    EXPECT_EQ(profile::getString(file, "S", "none", "12345", 3), "12");

    char buf[16];
    // The count returned leaves out the closing NUL.
    EXPECT_EQ(profile::getStringBuffer(file, "S", "K", "", buf, 4), 3u);
    EXPECT_STREQ(buf, "abc");
    write("[A]\nx=1\nyy=2\n[B]\n");
    // A null key asks for the section's key names, each ended by a NUL, with one more NUL after
    // the last. "x" and "yy" take 2 + 3 = 5 bytes, and the extra NUL is not counted.
    EXPECT_EQ(profile::getStringBuffer(file, "A", nullptr, "", buf, sizeof buf), 5u);
    EXPECT_EQ(std::string(buf, 6), std::string("x\0yy\0\0", 6));
    // A null section lists the section names in the same form: "A" and "B" take 2 + 2 = 4 bytes.
    EXPECT_EQ(profile::getStringBuffer(file, nullptr, nullptr, "", buf, sizeof buf), 4u);
    EXPECT_EQ(std::string(buf, 5), std::string("A\0B\0\0", 5));
    // With 4 bytes, two are kept for the closing NULs, so only "x" and its own NUL remain and the
    // result is 2.
    EXPECT_EQ(profile::getStringBuffer(file, "A", nullptr, "", buf, 4), 2u);  // cut list keeps two NULs
    EXPECT_EQ(std::string(buf, 4), std::string("x\0\0\0", 4));
    EXPECT_EQ(profile::getStringBuffer(file, "B", nullptr, "", buf, sizeof buf), 0u);
    EXPECT_EQ(buf[0], '\0');
}

TEST_F(ProfileFile, Numbers) {
    // An empty value takes the default 5, as a missing key does, but text that does not start with
    // a number gives 0. Leading blanks are skipped and reading stops at the first character that
    // does not belong, so "12 34" gives 12. Values out of range stop at the limits of int.
    write("[N]\na=42\nb= -17x\nc=abc\nd=\ne=0x1F\nf=+8\ng=99999999999\nh=-99999999999\ni=  12 34\n");
    const struct {
        const char* key;
        int want;
    } cases[] = {
        {"a", 42}, {"b", -17},     {"c", 0}, {"d", 5}, {"e", 31}, {"f", 8}, {"g", 2147483647}, {"h", -2147483647 - 1},
        {"i", 12}, {"missing", 5},
    };
    for (auto c : cases) EXPECT_EQ(profile::getInt(file, "N", c.key, 5), c.want) << c.key;
}

TEST_F(ProfileFile, WritingKeepsTheRestOfTheFile) {
    write("; settings\r\n[Defaults]\r\nDataDir=C:\\DATA\r\n; note\r\nIndExt=NDX\r\n\r\n[Special]\r\nA=1\r\n");
    // The line is replaced in place and keeps the file's spelling IndExt, not the caller's.
    ASSERT_TRUE(profile::writeString(file, "DEFAULTS", "indext", "MDX"));
    // A new key goes after the section's last key, before the blank line that parts it from the
    // next section.
    ASSERT_TRUE(profile::writeString(file, "Defaults", "MemExt", "TXT"));
    // A new section goes to the end after a blank line, with the CRLF line ends the file already
    // uses.
    ASSERT_TRUE(profile::writeString(file, "New", "K", "v"));
    EXPECT_EQ(text(),
              "; settings\r\n[Defaults]\r\nDataDir=C:\\DATA\r\n; note\r\nIndExt=MDX\r\nMemExt=TXT\r\n\r\n"
              "[Special]\r\nA=1\r\n\r\n[New]\r\nK=v\r\n");
    EXPECT_EQ(profile::getString(file, "defaults", "memext"), "TXT");  // the cache saw the write

    // Writing nullopt removes the whole key line; the comment that followed it stays.
    ASSERT_TRUE(profile::writeString(file, "Defaults", "DataDir", std::nullopt));
    ASSERT_TRUE(profile::deleteSection(file, "special"));
    EXPECT_EQ(text(), "; settings\r\n[Defaults]\r\n; note\r\nIndExt=MDX\r\nMemExt=TXT\r\n\r\n[New]\r\nK=v\r\n");
    EXPECT_TRUE(profile::deleteKey(file, "Nothing", "x"));  // nothing to delete is no failure

    // Texts that would break the file's lines are refused and change nothing.
    EXPECT_FALSE(profile::writeString(file, "New", "K", "a\nb"));
    EXPECT_FALSE(profile::writeString(file, "New", "a=b", "1"));
    EXPECT_FALSE(profile::writeString(file, "Ne]w", "K", "1"));
    EXPECT_EQ(profile::getString(file, "New", "K"), "v");
}

TEST_F(ProfileFile, WritingANewFileAndAFileWithoutFinalNewline) {
    // The file does not exist yet: the write creates it, with plain newlines and no blank line
    // before the first section.
    ASSERT_TRUE(profile::writeString(file, "S", "K", "1"));
    EXPECT_EQ(text(), "[S]\nK=1\n");
    write("[S]\nK=1");
    // The unfinished last line gets its newline first, so the new key does not run on from K=1.
    ASSERT_TRUE(profile::writeString(file, "S", "L", "2"));
    EXPECT_EQ(text(), "[S]\nK=1\nL=2\n");
    // A missing folder makes the write fail; it is not created.
    EXPECT_FALSE(profile::writeString((tmp / "no" / "x.ini").string(), "S", "K", "1"));
}

TEST_F(ProfileFile, FileSavedAsUtf8WithMark) {
    write("\xEF\xBB\xBF[Defaults]\nName=caf\u00E9\n");
    // The two UTF-8 bytes of the accented letter come back as the single byte E9, and the mark
    // does not hide the first section.
    EXPECT_EQ(profile::getString(file, "Defaults", "Name"), "caf\xE9");
    // The way back: byte C0 is stored as its two-byte UTF-8 form, and the mark is kept.
    ASSERT_TRUE(profile::writeString(file, "Defaults", "Other", "\xC0"));
    EXPECT_EQ(text(), "\xEF\xBB\xBF[Defaults]\nName=caf\u00E9\nOther=\u00C0\n");
}

TEST_F(ProfileFile, ChangesByOthersAreSeen) {
    write("[S]\nK=one\n");
    EXPECT_EQ(profile::getString(file, "S", "K"), "one");
    kz::test::writeFile(path, "[S]\nK=three\n");  // other size, so seen without clearing
    EXPECT_EQ(profile::getString(file, "S", "K"), "three");
    fs::remove(path);
    EXPECT_EQ(profile::getString(file, "S", "K", "gone"), "gone");
}

TEST(Profile, BareNamesLiveInTheProfileFolder) {
    TempDir tmp;
    ConfigHome home(tmp.path());
    EXPECT_EQ(profile::profileFolder(), tmp / "kzreport");
    // Asking for the folder is enough to create it; nothing has been written yet.
    EXPECT_TRUE(fs::is_directory(tmp / "kzreport"));
    ASSERT_TRUE(profile::writeString("kzd.ini", "Defaults", "IndExt", "NDX"));
    EXPECT_TRUE(fs::exists(tmp / "kzreport" / "kzd.ini"));
    // The name finds kzd.ini whatever its case, even where the file system tells cases apart.
    EXPECT_EQ(profile::getString("KZD.INI", "Defaults", "IndExt"), "NDX");
    ASSERT_TRUE(profile::writeProfileString("intl", "sDecimal", ","));
    EXPECT_EQ(profile::getProfileString("INTL", "sdecimal", "."), ",");
    EXPECT_EQ(profile::getProfileInt("intl", "iDate", 3), 3);
    EXPECT_EQ(profile::winIniPath(), tmp / "kzreport" / "win.ini");
}

TEST(Registry, ValuesUnderKeys) {
    TempDir tmp;
    kz::registry::Store reg(tmp / "registry.ini");
    const std::string app = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\kzd.exe";
    ASSERT_TRUE(reg.setString(app, "", "/opt/kz/bin/kzd"));
    // Blanks at the ends, a semicolon, an equals sign and a newline would be cut or refused in a
    // plain profile value, so the store has to encode them.
    ASSERT_TRUE(reg.setString(app, "Path", "  /opt/kz;x=y  \n%"));
    // The trailing backslash is ignored: Flags is found under app below.
    ASSERT_TRUE(reg.setDword(app + "\\", "Flags", 0xDEADBEEF));
    EXPECT_EQ(reg.getString(app, "").value_or("?"), "/opt/kz/bin/kzd");
    EXPECT_EQ(
        reg.getString("hkey_local_machine\\SOFTWARE\\\\microsoft\\windows\\currentversion\\app paths\\KZD.EXE", "path")
            .value_or("?"),
        "  /opt/kz;x=y  \n%");  // every byte kept, names without case
    EXPECT_EQ(reg.getDword(app, "Flags").value_or(0), 0xDEADBEEFu);
    EXPECT_FALSE(reg.getDword(app, "Path"));  // a text is no number
    EXPECT_FALSE(reg.getString(app, "None"));
    EXPECT_EQ(reg.valueNames(app), (std::vector<std::string>{"", "Path", "Flags"}));

    ASSERT_TRUE(reg.setString("HKEY_CLASSES_ROOT\\.rep", "", "KzReport.Report"));
    ASSERT_TRUE(reg.setString("HKEY_CLASSES_ROOT\\KzReport.Report\\shell\\open\\command", "", "kzd \"%1\""));
    ASSERT_TRUE(reg.setString("HKEY_CLASSES_ROOT\\KzReport.Report\\DefaultIcon", "", "kzd,1"));
    // Only direct children are listed. KzReport.Report has no value of its own and exists through
    // the keys below it.
    EXPECT_EQ(reg.subKeys("HKEY_CLASSES_ROOT"), (std::vector<std::string>{".rep", "KzReport.Report"}));
    EXPECT_EQ(reg.subKeys("HKEY_CLASSES_ROOT\\KzReport.Report"), (std::vector<std::string>{"shell", "DefaultIcon"}));
    EXPECT_TRUE(reg.keyExists("HKEY_CLASSES_ROOT\\KzReport.Report\\shell"));
    // Deleting a key takes its whole subtree, while the sibling .rep stays.
    ASSERT_TRUE(reg.deleteKey("HKEY_CLASSES_ROOT\\KzReport.Report"));
    EXPECT_FALSE(reg.keyExists("HKEY_CLASSES_ROOT\\KzReport.Report\\shell\\open\\command"));
    EXPECT_TRUE(reg.keyExists("HKEY_CLASSES_ROOT\\.rep"));
    ASSERT_TRUE(reg.deleteValue(app, "Path"));
    EXPECT_FALSE(reg.getString(app, "Path"));

    kz::registry::Store again(tmp / "registry.ini");  // what was written is in the file
    EXPECT_EQ(again.getDword(app, "flags").value_or(0), 0xDEADBEEFu);
}
