// The HTML export options: the links from the page to its files, the driver
// block, the comparison and the stored form.
#include <gtest/gtest.h>

#include "export/html_options.h"
#include "tests/support/test_support.h"

namespace kz {
namespace {

// Checks the links an HTML page uses to reach its files, and the options object behind the export.
// The link functions compare two names part by part and write the result to a string. The options
// hold members the user sets and a driver block partly worked out from them, so the tests change
// members, refill the block and look at both. Encoding and decoding carry the members through
// bytes, and decoding also brings the block up to date.
struct LinkCase {
    const char* base;
    const char* target;
    const char* link;
    bool relative;
};

TEST(HtmlLinks, FileLinksOnWindowsAndLinuxNames) {
    // The base's last part is the page itself and is dropped, then the shared leading parts go and
    // each folder left in the base becomes one step up: from C:\out\web\report.htm to
    // C:\out\img\pic.jpg, "web" gives "..\" and "img\pic.jpg" remains. Windows names match without
    // regard to case, Linux names exactly. With another drive, share or first Linux folder, the
    // whole target follows a file prefix. A target with folders but no root is passed on unchanged
    // and answers false, while a bare file name answers true.
    const LinkCase cases[] = {
        {R"(C:\out\report.htm)", R"(C:\out\images\pic.jpg)", R"(images\pic.jpg)", true},
        {R"(C:\out\report.htm)", R"(C:\out\pic.jpg)", "pic.jpg", true},
        {R"(C:\out\web\report.htm)", R"(C:\out\img\pic.jpg)", R"(..\img\pic.jpg)", true},
        {R"(c:\OUT\report.htm)", R"(C:\out\img\pic.jpg)", R"(img\pic.jpg)", true},
        {R"(C:\out\report.htm)", R"(D:\img\pic.jpg)", R"(file:///D:\img\pic.jpg)", false},
        {R"(C:\out\report.htm)", R"(\\srv\share\img\pic.jpg)", R"(file:///\\srv\share\img\pic.jpg)", false},
        {R"(\\srv\share\web\r.htm)", R"(\\SRV\share\img\pic.jpg)", R"(..\img\pic.jpg)", true},
        {R"(\\srv\share\r.htm)", R"(\\other\share\pic.jpg)", R"(file:///\\other\share\pic.jpg)", false},
        {R"(C:\x\r.htm)", R"(img\pic.jpg)", R"(img\pic.jpg)", false},
        {R"(C:\x\r.htm)", "pic.jpg", "pic.jpg", true},
        {"  C:\\out\\report.htm ", " C:\\out\\images\\pic.jpg\t", R"(images\pic.jpg)", true},
        // Linux names: "/" separators, exact components, file:// otherwise.
        {"/srv/out/report.htm", "/srv/out/images/pic.jpg", "images/pic.jpg", true},
        {"/srv/out/web/report.htm", "/srv/out/img/pic.jpg", "../img/pic.jpg", true},
        {"/srv/Out/report.htm", "/srv/out/pic.jpg", "../out/pic.jpg", true},
        {"/srv/out/report.htm", "/tmp/pic.jpg", "file:///tmp/pic.jpg", false},
        {"/srv/out/report.htm", "img/pic.jpg", "img/pic.jpg", false},
    };
    for (const auto& c : cases) {
        // The old text must be replaced in every case, also when the answer is false.
        std::string link = "stale";
        EXPECT_EQ(makeRelativeLink(c.base, c.target, &link), c.relative) << c.base << " -> " << c.target;
        EXPECT_EQ(link, c.link) << c.base << " -> " << c.target;
    }
}

TEST(HtmlLinks, FolderLinks) {
    std::string link;
    // Here the base is a folder, so its last part counts: "b" is left by one step up.
    EXPECT_TRUE(makeRelativeFolderLink(R"(C:\a\b\)", R"(C:\a\c\)", &link));
    EXPECT_EQ(link, R"(..\c\)");
    // Neither name ends in a separator, yet the link does.
    EXPECT_TRUE(makeRelativeFolderLink(R"(C:\a)", R"(C:\a\b\c)", &link));
    EXPECT_EQ(link, R"(b\c\)");
    // An empty target succeeds and clears the link left by the call before.
    EXPECT_TRUE(makeRelativeFolderLink(R"(C:\a)", "", &link));
    EXPECT_EQ(link, "");
}

TEST(HtmlOptions, DriverBlockFollowsTheMembers) {
    HtmlExportOptions o;
    EXPECT_EQ(o.block.backgroundKind, 1);
    EXPECT_EQ(o.block.red, 255);
    o.backgroundColour = 0xFF8040;  // red 0x40, green 0x80, blue 0xFF
    // The setting is only remembered while the border is off: the width is 0 after the first fill
    // and 7 once borderOn is set and the block filled again.
    o.block.borderSetting = 7;
    // Longer than the block takes; the first 260 characters reach it.
    o.backgroundImage = std::string(300, 'x');
    o.FillDriverBlock();
    EXPECT_EQ(o.block.red, 0x40);
    EXPECT_EQ(o.block.green, 0x80);
    EXPECT_EQ(o.block.blue, 0xFF);
    EXPECT_EQ(o.block.borderWidth, 0);
    EXPECT_EQ(std::string(o.block.backgroundPath), std::string(260, 'x'));
    o.block.borderOn = 1;
    o.FillDriverBlock();
    EXPECT_EQ(o.block.borderWidth, 7);
}

TEST(HtmlOptions, CopyAndCompare) {
    HtmlExportOptions a, b;
    EXPECT_FALSE(a.IsDifferent(b));
    b.imageFormat = "jpg";
    EXPECT_TRUE(a.IsDifferent(b));
    b.block.red = 3;  // not a member the user sets
    a.CopyFrom(b);
    // The blocks still differ in red, as the next lines show, so the comparison passes over values
    // derived from the members.
    EXPECT_FALSE(a.IsDifferent(b));
    EXPECT_EQ(a.imageFormat, "jpg");
    EXPECT_NE(a.block.red, 3);
}

TEST(HtmlOptions, PathInFolder) {
    test::TempDir dir;
    test::writeFile(dir / "a.jpg", "x");
    HtmlExportOptions o;
    std::string path;
    // The result tells whether the file exists. With no image folder the path is the bare name,
    // and the file lies in the temporary folder, not here.
    EXPECT_FALSE(o.PathInFolder("a.jpg", &path));
    EXPECT_EQ(path, "a.jpg");
    o.imageFolder = R"(C:\img)";
    o.PathInFolder("a.jpg", &path);
    EXPECT_EQ(path, R"(C:\img\a.jpg)");
    // A folder already ending in a separator gets no second one.
    o.imageFolder = R"(C:\img\)";
    o.PathInFolder("a.jpg", &path);
    EXPECT_EQ(path, R"(C:\img\a.jpg)");
    o.imageFolder = dir.path().string();
    EXPECT_TRUE(o.PathInFolder("a.jpg", &path));
    EXPECT_EQ(path, (dir / "a.jpg").string());
}

TEST(HtmlOptions, EnsureFolderMakesTheLastLevelOnly) {
    test::TempDir dir;
    HtmlExportOptions o;
    o.imageFolder = (dir / "img").string() + "/";
    o.EnsureFolder();
    EXPECT_TRUE(std::filesystem::is_directory(dir / "img"));
    // "a" is missing, so making "b" would take two levels and nothing is made.
    o.imageFolder = (dir / "a" / "b").string();
    o.EnsureFolder();
    EXPECT_FALSE(std::filesystem::exists(dir / "a"));
}

TEST(HtmlOptions, StoredFormRoundTripsAndRefusesDamage) {
    HtmlExportOptions o;
    o.block.backgroundKind = 0;
    o.block.borderOn = 1;
    o.block.borderSetting = 4;
    o.backgroundImage = std::string(300, 'b');  // a string in the 16-bit counted form
    o.backgroundColour = 0x123456;
    o.exportFile = R"(C:\out\r.htm)";
    o.exportFolder = R"(C:\out\)";
    o.sameFolder = 1;
    o.imageFolder = R"(C:\out\img)";
    o.openInBrowser = 0;
    o.copyImages = 0;
    o.imageFormat = "GIF";
    // The argument becomes the first byte. Three integers of four bytes follow, so the first
    // string starts at 1 + 12 = 13.
    const auto bytes = o.Encode(8);
    EXPECT_EQ(bytes[0], 8);
    EXPECT_EQ(bytes[13], 0xFF);  // the long string's marker after the type and three integers

    HtmlExportOptions read;
    ASSERT_EQ(read.Decode(bytes), std::optional<std::uint8_t>(8));
    EXPECT_FALSE(read.IsDifferent(o));
    // The width is not a stored member: it comes from borderOn 1 and borderSetting 4. Red is
    // likewise the low byte of 0x123456.
    EXPECT_EQ(read.block.borderWidth, 4);
    EXPECT_EQ(read.block.red, 0x56);

    auto cut = bytes;
    // The damage is at the very end, after the earlier members could be read, and still none of
    // them may remain.
    cut.resize(cut.size() - 2);
    read.exportFile = "kept?";
    EXPECT_FALSE(read.Decode(cut));
    EXPECT_FALSE(read.IsDifferent(HtmlExportOptions{}));  // defaults after a damaged record
}

}  // namespace
}  // namespace kz
