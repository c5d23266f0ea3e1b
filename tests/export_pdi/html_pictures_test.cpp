// Pictures of an HTML export: written as image files by the driver module,
// converted by the export's rules, named by their shown size and linked
// from the page.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <cstring>
#include <set>

#include "platform/dynlib/dynlib.h"
#include "platform/gdi/image_store.h"
#include "run/output/driver_page_output.h"
#include "tests/support/test_support.h"

namespace kz {
namespace {

KzImage g_picture;

std::size_t distinctColours(const QImage& image) {
    std::set<QRgb> seen;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) seen.insert(image.pixel(x, y));
    return seen.size();
}
const KzImage* imageOf(std::int32_t handle) { return handle == 7 ? &g_picture : nullptr; }

// Exports one page holding the picture at 120 x 60 pixels; the page's text.
std::string exportPicture(const std::filesystem::path& page, const char* format) {
    auto lib = dynlib::Library::openByName("kzhtml.so");
    EXPECT_TRUE(lib);
    if (!lib) return {};
    const KzImageFuncs funcs{imageOf};
    EXPECT_EQ(lib->function<KzImageFuncsFn>("pwImgFuncs")(&funcs), 1);
    auto module = drivers::DriverModule::fromExport(lib->function<KzDriverTableFn>("kzDriverTable"), kKzPageDriver);
    EXPECT_TRUE(module);
    if (!module) return {};
    KzFontFace arial{};
    std::snprintf(arial.face, sizeof arial.face, "Arial");
    KzHtmlOptions options{};
    std::snprintf(options.imageFolder, sizeof options.imageFolder, "%s", (page.parent_path() / "images").c_str());
    std::snprintf(options.imageFormat, sizeof options.imageFormat, "%s", format);
    const std::string name = page.string();
    KzPageContext ctx{};
    ctx.size = sizeof ctx;
    ctx.fonts = &arial;
    ctx.fontCount = 1;
    ctx.pageLength = 7920;
    ctx.htmlOptions = &options;
    ctx.outputName = name.c_str();
    ctx.outputFd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    {
        run::DriverPageOutput out(*module, ctx);
        EXPECT_EQ(out.startExport(KzExportPage{}, "", "kzhtml"), 0);
        EXPECT_TRUE(out.startPage(720, true));
        KzPictureRecord p{};
        p.image = 7;
        p.x = 10;
        p.y = 1440;
        p.width = 120;
        p.height = 450;  // 60 pixels
        p.fileName = "logo.bmp";
        EXPECT_TRUE(out.picture(p));
        p.image = 8;  // not in the store: left out
        EXPECT_TRUE(out.picture(p));
        EXPECT_GT(out.endPage(true), 0);
        const KzDriverEntry end = module->entry(kKzOrdEndOutput);
        EXPECT_EQ(end.endOutput(&ctx, 0), 1);
    }
    if (ctx.driverState && ctx.freeDriverState) ctx.freeDriverState(ctx.driverState);
    return test::readFile(page);
}

TEST(HtmlPictures, WrittenBesideThePageByTheConversionRules) {
    struct Case {
        QImage::Format source;
        const char* format;
        int depth;  // of the written file
    };
    // 4 bits to JPG: promoted to 24; 24 bits to GIF and BMP: 256 colours;
    // 24 bits to JPG: as it is.
    const Case cases[] = {{QImage::Format_Mono, "JPG", 24},
                          {QImage::Format_RGB888, "GIF", 8},
                          {QImage::Format_RGB888, "BMP", 8},
                          {QImage::Format_RGB888, "JPG", 24}};
    for (const Case& c : cases) {
        test::TempDir dir;
        QImage image(100, 50, QImage::Format_RGB888);
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 100; ++x) image.setPixelColor(x, y, QColor(x * 2, y * 5, (x + y) % 256));
        g_picture.image = image.convertToFormat(c.source);
        g_picture.crop = g_picture.image.rect();
        if (c.source == QImage::Format_RGB888) {
            ASSERT_GT(distinctColours(g_picture.image), 256u);
        }
        const std::string page = exportPicture(dir / "pics.htm", c.format);
        const std::string file = std::string("logo Zoom 120 x 60.") + c.format;
        const auto written = dir / "images" / file;
        ASSERT_TRUE(std::filesystem::exists(written)) << c.format;
        EXPECT_NE(page.find("src=\"images/logo%20Zoom%20120%20x%2060." + std::string(c.format) + "\""),
                  std::string::npos)
            << page;
        EXPECT_EQ(page.find("<img", page.find("<img") + 1), std::string::npos) << "one picture, the other left out";
        QImageReader reader(QString::fromStdString(written.string()));
        const QImage back = reader.read();
        ASSERT_FALSE(back.isNull()) << c.format;
        EXPECT_EQ(back.size(), QSize(120, 60));
        // Reduced to at most 256 colours (the source has more).
        if (c.depth == 8) {
            EXPECT_LE(distinctColours(back), 256u) << c.format;
        }
    }
}

}  // namespace
}  // namespace kz
