// The viewer-control pages: the full page's text, the short page of a
// mailed file, the address check and the percentages as stored.
#include <gtest/gtest.h>

#include "export/export_run.h"
#include "export/viewer_page.h"
#include "tests/support/test_support.h"

namespace kz {
namespace {

const std::string kClass = "\"CLSID:" + std::string(kViewerControlClassId) + "\"";

TEST(ViewerPage, FullPageText) {
    ViewerPageSettings s;
    s.inputAddress = "http://host/r/sales";  // ".pdi" is added
    s.widthPercent = 90;
    s.heightPercent = 70;
    auto text = BuildViewerPageText(s);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text,
              "<HTML><HEAD>\r\n<TITLE>Report Viewer Control Document</TITLE>\r\n</HEAD><BODY>\r\n"
              "<OBJECT WIDTH=90% HEIGHT=70%\r\n  CLASSID=" +
                  kClass +
                  "\r\n  CODEBASE=\"kzprview.cab#Version=2,0,0,5\">\r\n"
                  "  <PARAM NAME=\"LanguageID\" VALUE=\"0409\">\r\n"
                  "  <PARAM NAME=\"ReportURL\" VALUE=\"http://host/r/sales.pdi\">\r\n"
                  "<EMBED WIDTH=90% HEIGHT=70%\r\n  CLASSID=" +
                  kClass +
                  "\r\n  CODEBASE=\"kzprview.cab#Version=2,0,0,5\"\r\n  TYPE=\"application/oleobject\"\r\n"
                  "  PARAM_ReportURL=\"http://host/r/sales.pdi\">\r\n</OBJECT>\r\n</BODY>\r\n</HTML>");
    s.imageAddress = "img/a\"b";
    text = BuildViewerPageText(s);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("  <PARAM NAME=\"ImagePath\" VALUE=\"img/a&quot;b\">\r\n<EMBED"), std::string::npos);
    EXPECT_NE(text->find("PARAM_ReportURL=\"http://host/r/sales.pdi\"\r\n  PARAM_ImagePath=\"img/a&quot;b\">\r\n"),
              std::string::npos);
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
              "<OBJECT WIDTH=85% HEIGHT=85% CLASSID=" +
                  kClass +
                  " CODEBASE=\"kzprview.cab#Version=2,0,0,5\"><PARAM NAME=\"LanguageID\" VALUE=\"0409\">"
                  "<PARAM NAME=\"ReportURL\" VALUE=\"/srv/Out/Sales.pdi\"><EMBED WIDTH=85% HEIGHT=85% CLASSID=" +
                  kClass +
                  " CODEBASE=\"kzprview.cab#Version=2,0,0,5\" TYPE=\"application/oleobject\" "
                  "PARAM_ReportURL=\"/srv/Out/Sales.pdi\"></OBJECT></CENTER></BODY></HTML>");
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
