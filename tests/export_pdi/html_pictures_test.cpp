// Pictures of an HTML export: written as image files by the driver module,
// converted by the export's rules, named by their shown size and linked
// from the page.
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <cstring>
#include <set>

#include "platform/gdi/image_store.h"
#include "tests/support/module_page_export.h"

namespace kz {
namespace {

KzImage g_picture, g_other;

std::size_t distinctColours(const QImage& image) {
    std::set<QRgb> seen;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) seen.insert(image.pixel(x, y));
    return seen.size();
}
const KzImage* imageOf(std::int32_t handle) { return handle == 7 ? &g_picture : handle == 9 ? &g_other : nullptr; }

// Exports one page holding the picture at 120 x 60 pixels; the page's text.
// background: the page's background picture (none: a colour).
// second: the image of a second picture of the same name and size.
std::string exportPicture(const std::filesystem::path& page, const char* format, const std::string& background = {},
                          int copyAll = 1, int second = 8, int displayMode = 0) {
    KzHtmlOptions options{};
    std::snprintf(options.imageFolder, sizeof options.imageFolder, "%s", (page.parent_path() / "images").c_str());
    std::snprintf(options.imageFormat, sizeof options.imageFormat, "%s", format);
    options.backgroundKind = background.empty() ? 1 : 0;
    std::snprintf(options.backgroundPath, sizeof options.backgroundPath, "%s", background.c_str());
    options.copyImages = copyAll;
    const KzImageFuncs funcs{imageOf};
    return test::exportModulePage(
        "kzhtml.so", page, &options,
        [&](run::DriverPageOutput& out) {
            KzPictureRecord p{};
            p.image = 7;
            p.x = 10;
            p.y = 1440;
            p.width = 120;
            p.height = 450;  // 60 pixels
            p.fileName = "logo.bmp";
            p.displayMode = displayMode;
            EXPECT_TRUE(out.picture(p));
            p.image = second;  // 8: not in the store, left out
            EXPECT_TRUE(out.picture(p));
        },
        &funcs);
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

// The background picture: converted into the image folder when its
// extension is not the format's or every picture is copied, else linked
// where it is; one that does not decode keeps its own file.
TEST(HtmlPictures, TheBackgroundPictureByTheSameRules) {
    struct Case {
        const char* file;
        const char* format;
        int copyAll;
        const char* link;  // the body's background link
    };
    const Case cases[] = {{"back.png", "GIF", 0, "images/back.GIF"},
                          {"back.jpg", "JPG", 1, "images/back.JPG"},
                          {"back.jpg", "JPG", 0, "back.jpg"},
                          {"broken.png", "BMP", 1, "broken.png"}};
    for (const Case& c : cases) {
        test::TempDir dir;
        QImage back(16, 16, QImage::Format_RGB32);
        back.fill(Qt::green);
        if (std::string(c.file) == "broken.png")
            test::writeFile(dir / c.file, "not a picture");
        else
            ASSERT_TRUE(back.save(QString::fromStdString((dir / c.file).string())));
        g_picture.image = back;
        g_picture.crop = back.rect();
        const std::string page = exportPicture(dir / "back.htm", c.format, (dir / c.file).string(), c.copyAll);
        EXPECT_NE(page.find("background-image:url(&quot;" + std::string(c.link) + "&quot;)"), std::string::npos)
            << c.file << " " << c.format << "\n"
            << page.substr(0, page.find("<div"));
        const QImage linked(QString::fromStdString((dir / c.link).string()));
        if (std::string(c.file) != "broken.png") {
            const QColor centre = linked.pixelColor(8, 8);  // green, within the formats' loss
            EXPECT_TRUE(centre.green() > 200 && centre.red() < 60 && centre.blue() < 60) << c.link;
        }
    }
}

// Two images under one name (a picture field's records name their
// placeholder): each its own file.
TEST(HtmlPictures, TwoImagesOfOneNameGetTwoFiles) {
    test::TempDir dir;
    g_picture.image = QImage(10, 10, QImage::Format_RGB32);
    g_picture.image.fill(Qt::red);
    g_picture.crop = g_picture.image.rect();
    g_other.image = QImage(10, 10, QImage::Format_RGB32);
    g_other.image.fill(Qt::blue);
    g_other.crop = g_other.image.rect();
    const std::string page = exportPicture(dir / "two.htm", "BMP", {}, 1, 9);
    const QImage first(QString::fromStdString((dir / "images" / "logo Zoom 120 x 60.BMP").string()));
    const QImage second(QString::fromStdString((dir / "images" / "logo (2) Zoom 120 x 60.BMP").string()));
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(first.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(second.pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_NE(page.find("logo%20%282%29%20Zoom"), std::string::npos);
}

// A stretched picture's file and link say Stretch, as the page's entry does.
TEST(HtmlPictures, AStretchedPictureIsNamedStretch) {
    test::TempDir dir;
    g_picture.image = QImage(10, 10, QImage::Format_RGB32);
    g_picture.image.fill(Qt::red);
    g_picture.crop = g_picture.image.rect();
    const std::string page = exportPicture(dir / "stretch.htm", "BMP", {}, 1, 8, 2);
    EXPECT_TRUE(std::filesystem::exists(dir / "images" / "logo Stretch 120 x 60.BMP"));
    EXPECT_NE(page.find("logo%20Stretch%20120%20x%2060.BMP"), std::string::npos) << page;
}

// A picture file shown whole at its own size in zoom mode passes as its own
// file: linked where it is when it is in the format and not every picture is
// copied, else converted under its own name; never written over itself.
TEST(HtmlPictures, APictureAtItsOwnSizeKeepsItsOwnFile) {
    struct Case {
        const char* format;
        int copyAll, width, height, mode;
        bool folderIsThePictures;  // the image folder is where the picture lives
        const char* link;          // from the page, beside the picture's folder "pics"
    };
    const Case cases[] = {{"BMP", 0, 100, 50, 0, false, "pics/logo.BMP"},
                          {"BMP", 1, 100, 50, 0, false, "images/logo.BMP"},
                          {"JPG", 0, 100, 50, 0, false, "images/logo.JPG"},
                          {"BMP", 0, 120, 60, 0, false, "images/logo%20Zoom%20120%20x%2060.BMP"},
                          {"BMP", 0, 100, 50, 2, false, "images/logo%20Stretch%20100%20x%2050.BMP"},
                          {"BMP", 1, 100, 50, 0, true, "pics/logo.BMP"}};
    for (const Case& c : cases) {
        test::TempDir dir;
        std::filesystem::create_directory(dir / "pics");
        const std::filesystem::path own = dir / "pics" / "logo.BMP";
        QImage image(100, 50, QImage::Format_RGB888);
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 100; ++x) image.setPixelColor(x, y, QColor(x * 2, y * 5, (x + y) % 256));
        ASSERT_TRUE(image.save(QString::fromStdString(own.string()), "BMP"));
        const std::string before = test::readFile(own);
        g_picture.image = image;
        g_picture.crop = image.rect();
        KzHtmlOptions options{};
        const auto folder = dir / (c.folderIsThePictures ? "pics" : "images");
        std::snprintf(options.imageFolder, sizeof options.imageFolder, "%s", folder.c_str());
        std::snprintf(options.imageFormat, sizeof options.imageFormat, "%s", c.format);
        options.backgroundKind = 1;
        options.copyImages = c.copyAll;
        const KzImageFuncs funcs{imageOf};
        const std::string label = std::string(c.format) + " " + std::to_string(c.copyAll) + " " +
                                  std::to_string(c.width) + " " + std::to_string(c.mode);
        const std::string page = test::exportModulePage(
            "kzhtml.so", dir / "page.htm", &options,
            [&](run::DriverPageOutput& out) {
                KzPictureRecord p{};
                p.image = 7;
                p.y = 1440;
                p.width = c.width;
                p.height = c.height * 720 / 96;
                p.fileName = "logo.BMP";
                p.path = own.c_str();
                p.displayMode = c.mode;
                EXPECT_TRUE(out.picture(p));
            },
            &funcs);
        EXPECT_NE(page.find("src=\"" + std::string(c.link) + "\""), std::string::npos) << label << "\n" << page;
        EXPECT_EQ(test::readFile(own), before) << label << ": the picture's own file is kept as it was";
        if (std::string(c.link).starts_with("images/")) {
            std::string file = std::string(c.link).substr(7);
            for (std::size_t at; (at = file.find("%20")) != std::string::npos;) file.replace(at, 3, " ");
            EXPECT_TRUE(std::filesystem::exists(dir / "images" / file)) << label;
        } else {
            EXPECT_FALSE(std::filesystem::exists(dir / "images")) << label << ": nothing written";
        }
    }
}

}  // namespace
}  // namespace kz
