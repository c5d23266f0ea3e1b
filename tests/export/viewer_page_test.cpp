// The viewer-control pages: the full page's text, the short page of a
// mailed file, the address check and the percentages as stored.
#include <gtest/gtest.h>

#include "export/viewer_page.h"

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

}  // namespace
}  // namespace kz
