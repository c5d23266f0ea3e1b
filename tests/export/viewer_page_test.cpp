// The viewer-control pages: the full page's text, the short page of a
// mailed file, the address check and the percentages as stored.
#include <gtest/gtest.h>

#include "export/export_run.h"
#include "export/viewer_page.h"
#include "tests/support/test_support.h"

namespace kz {
namespace {

// The page is a link to the viewer file: nothing in it loads a control,
// whatever the settings hold.
TEST(ViewerPage, FullPageText) {
    ViewerPageSettings s;
    s.inputAddress = "http://host/r/sales";  // ".pdi" is added
    s.widthPercent = 90;
    s.heightPercent = 70;
    auto text = BuildViewerPageText(s);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text,
              "<HTML><HEAD>\r\n<TITLE>Report Viewer Control Document</TITLE>\r\n</HEAD><BODY>\r\n"
              "<P><A HREF=\"http://host/r/sales.pdi\">http://host/r/sales.pdi</A></P>\r\n</BODY>\r\n</HTML>");
    s.inputAddress = "r/a\"><SCRIPT>x</SCRIPT>.pdi";
    s.imageAddress = "img/a.cab";
    text = BuildViewerPageText(s);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("<A HREF=\"r/a&quot;&gt;&lt;SCRIPT&gt;x&lt;/SCRIPT&gt;.pdi\">"), std::string::npos) << *text;
    for (const char* tag : {"<OBJECT", "<EMBED", "<SCRIPT", "CLASSID", "CODEBASE", "img/a.cab"})
        EXPECT_EQ(text->find(tag), std::string::npos) << tag;
}

TEST(ViewerPage, AddressCheck) {
    ViewerPageSettings s;
    s.controlAddress = "http://x/KZPRVIEW.CAB";
    s.inputAddress = "r.pdi";
    EXPECT_EQ(CheckViewerUrls(s), 0u);
    EXPECT_EQ(s.inputAddress, "r.pdi");
    s.inputAddress = "x";
    EXPECT_EQ(CheckViewerUrls(s), kStrViewerUrlRequired);
    s.controlAddress = "viewer.cab";
    EXPECT_EQ(CheckViewerUrls(s), kStrViewerControlUrl);
    EXPECT_FALSE(BuildViewerPageText(s));
}

TEST(ViewerPage, PercentagesAsStored) {
    const std::pair<const char*, int> cases[] = {{"85", 85},  {"10", 10}, {"95", 95}, {"9", 85},  {"96", 85},
                                                 {"100", 85}, {"", 85},   {"5x", 85}, {"50%", 50}};
    for (auto [stored, want] : cases) EXPECT_EQ(viewerPercent(stored), want) << stored;
}

TEST(ViewerPage, ShortPageBesideTheMailedFile) {
    const auto p = quickViewerPage(" /srv/Out/Sales.PDI ");
    EXPECT_EQ(p.pageName, "/srv/Out/Sales.html");
    EXPECT_EQ(p.text,
              "<HTML><HEAD><TITLE>Report Viewer Control Document</TITLE></HEAD><BODY><CENTER>"
              "<A HREF=\"Sales.PDI\">Sales.PDI</A></CENTER></BODY></HTML>");
    EXPECT_EQ(quickViewerPage("report").pageName, "report.html");
}

// The short page is written beside the viewer file; an existing page is
// replaced only on a yes, and the question names it.
TEST(ViewerPage, ShortPageWrittenAndReplacedOnlyOnYes) {
    struct Host : ExportRunHost {
        bool answer = false;
        std::vector<std::string> asked;
        bool askYesNo(const std::string& text, const std::string&) override {
            asked.push_back(text);
            return answer;
        }
    } host;
    test::TempDir dir;
    const std::string viewerFile = (dir / "Sales.pdi").string();
    ASSERT_TRUE(WriteQuickViewerPage(viewerFile, host));
    EXPECT_TRUE(host.asked.empty());
    EXPECT_EQ(test::readFile(dir / "Sales.html"), quickViewerPage(viewerFile).text);

    test::writeFile(dir / "Sales.html", "mine");
    EXPECT_FALSE(WriteQuickViewerPage(viewerFile, host));
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_NE(host.asked[0].find("Sales.html' already exists"), std::string::npos) << host.asked[0];
    EXPECT_EQ(test::readFile(dir / "Sales.html"), "mine");
    host.answer = true;
    EXPECT_TRUE(WriteQuickViewerPage(viewerFile, host));
    EXPECT_EQ(test::readFile(dir / "Sales.html"), quickViewerPage(viewerFile).text);
}

}  // namespace
}  // namespace kz
