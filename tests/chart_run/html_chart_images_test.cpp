// The HTML export's chart images follow the HTML options: written into
// their image folder (a relative one from the page's folder, made when
// missing) in their image format, and linked from the page.
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <cstring>

#include "platform/gdi/chart_record_picture.h"
#include "tests/support/module_page_export.h"

namespace kz {
namespace {

// Exports one page holding a bar chart of 200 x 100 pixels; the page's text.
std::string exportChart(const std::filesystem::path& page, const char* folder, const char* format) {
    KzHtmlOptions options{};
    std::snprintf(options.imageFolder, sizeof options.imageFolder, "%s", folder);
    std::snprintf(options.imageFormat, sizeof options.imageFormat, "%s", format);
    KzChartPicture picture;
    picture.drawing.shape = gdi::ChartShape::Bar;
    picture.drawing.points = 2;
    picture.drawing.values = {1, 2};
    picture.drawing.colours = {0xFF0000};
    return test::exportModulePage("kzhtml.so", page, &options, [&](run::DriverPageOutput& out) {
        KzChartRecord r{};
        r.picture = &picture;
        r.x = 10;
        r.width = 200;
        r.height = 750;  // 100 pixels
        r.y = 1440 + r.height;
        EXPECT_TRUE(out.chart(r));
    });
}

TEST(HtmlChartImages, InTheOptionsFolderAndFormat) {
    struct Case {
        const char* folder;  // as the options give it
        const char* format;
        const char* under;  // the folder the image lands in, from the page's
    };
    const Case cases[] = {{"charts", "bmp", "charts"}, {"", "GIF", ""}, {"a/b", "JPG", "a/b"}};
    for (const Case& c : cases) {
        test::TempDir dir;
        const std::string page = exportChart(dir / "sales.htm", c.folder, c.format);
        const std::filesystem::path folder = c.under[0] ? dir / c.under : dir.path();
        std::string upper(c.format);
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        std::filesystem::path image;
        for (const auto& f : std::filesystem::directory_iterator(folder))
            if (f.path().filename().string().rfind("Chart ", 0) == 0) image = f.path();
        ASSERT_FALSE(image.empty()) << c.format;
        EXPECT_EQ(image.extension().string(), "." + upper);
        std::string link = (c.under[0] ? std::string(c.under) + "/" : "") + image.filename().string();
        for (std::size_t p; (p = link.find(' ')) != std::string::npos;) link.replace(p, 1, "%20");
        EXPECT_NE(page.find("src=\"" + link + "\""), std::string::npos) << page;
        QImageReader reader(QString::fromStdString(image.string()));
        const QImage back = reader.read();
        ASSERT_FALSE(back.isNull()) << c.format;
        EXPECT_EQ(back.size(), QSize(200, 100));
        // The bytes are of the format: its signature.
        const std::string bytes = test::readFile(image);
        const std::string signature = upper == "BMP" ? "BM" : upper == "GIF" ? "GIF8" : "\xFF\xD8";
        EXPECT_EQ(bytes.compare(0, signature.size(), signature), 0) << upper;
    }
}

}  // namespace
}  // namespace kz
