// The image store: picture files of the common formats decode to handles
// that stay 32-bit and are never reused; anything that is not a regular
// picture file within the limits is refused with the library's code before
// a pixel is made. And the placing of a picture in its frame.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include "platform/gdi/image_store.h"
#include "platform/imaging/image_errors.h"
#include "platform/imaging/field_images.h"
#include "tests/support/test_support.h"

namespace kz::gdi {

// A 40 x 20 image: red on the left half, blue on the right (also for the
// picture-field test below).
QImage twoColours() {
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter(&image).fillRect(0, 0, 20, 20, Qt::red);
    return image;
}

namespace {

using imaging::CropRect;

TEST(ImageStore, DecodesTheCommonFormats) {
    test::TempDir dir;
    ImageStore store;
    std::vector<int> handles;
    for (const char* format : {"PNG", "BMP", "JPG"}) {
        const std::string path = (dir / (std::string("picture.") + format)).string();
        ASSERT_TRUE(twoColours().save(QString::fromStdString(path), format)) << format;
        const int handle = store.decompressFile(path);
        ASSERT_GE(handle, 0) << format;
        const auto info = store.bitmapInfo(handle);
        ASSERT_TRUE(info) << format;
        EXPECT_EQ(info->width, 40) << format;
        EXPECT_EQ(info->height, 20) << format;
        // The pixels are the file's (JPEG within its loss).
        const KzImage* image = store.imageOf(handle);
        ASSERT_NE(image, nullptr);
        EXPECT_GT(image->image.pixelColor(5, 10).red(), 200) << format;
        EXPECT_GT(image->image.pixelColor(35, 10).blue(), 200) << format;
        EXPECT_EQ(image->crop, QRect(0, 0, 40, 20)) << format;
        handles.push_back(handle);
    }
    // A freed handle is gone and never handed out again.
    EXPECT_EQ(store.deleteBitmap(handles[0]), 0);
    EXPECT_EQ(store.imageOf(handles[0]), nullptr);
    EXPECT_LT(store.deleteBitmap(handles[0]), 0);
    const int next = store.add(twoColours());
    for (int h : handles) EXPECT_NE(next, h);
    EXPECT_EQ(store.count(), 3);
}

TEST(ImageStore, RefusesWhatIsNoPictureFile) {
    test::TempDir dir;
    const std::string png = (dir / "good.png").string();
    ASSERT_TRUE(twoColours().save(QString::fromStdString(png)));
    const std::string whole = test::readFile(png);
    test::writeFile(dir / "text.png", "this is no picture at all\n");
    test::writeFile(dir / "cut.png", whole.substr(0, whole.size() / 2));
    test::writeFile(dir / "empty.png", "");
    ASSERT_EQ(::mkfifo((dir / "fifo.png").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder.png");

    struct Row {
        const char* name;
        int code;
    };
    const Row rows[] = {
        {"missing.png", imaging::kImgCannotRead}, {"folder.png", imaging::kImgCannotRead},
        {"fifo.png", imaging::kImgCannotRead},  // refused, never waited on
        {"text.png", imaging::kImgBadFormat},     {"empty.png", imaging::kImgBadFormat},
    };
    ImageStore store;
    for (const Row& r : rows) EXPECT_EQ(store.decompressFile((dir / r.name).string()), r.code) << r.name;
    // A cut file decodes to nothing usable, whichever code says so.
    EXPECT_LT(store.decompressFile((dir / "cut.png").string()), 0);
    EXPECT_EQ(store.count(), 0);

    // Past the limits: too many pixels, too large a file.
    ImageStore fewPixels(ImageLimits{1 << 20, 799});
    EXPECT_EQ(fewPixels.decompressFile(png), imaging::kImgNoMemory);
    ImageStore smallFiles(ImageLimits{static_cast<std::int64_t>(whole.size()) - 1, 1 << 20});
    EXPECT_EQ(smallFiles.decompressFile(png), imaging::kImgNoMemory);
    ImageStore enough(ImageLimits{static_cast<std::int64_t>(whole.size()), 800});
    EXPECT_GE(enough.decompressFile(png), 0);
}

TEST(ImageStore, ReadsGifAndNamesTheKindsItCannotRead) {
    test::TempDir dir;
    ImageStore store;
    // A 1 x 1 red GIF, written byte by byte (Qt writes none).
    static const char kGif[] =
        "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\xff"
        "!\xf9\x04\x00\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"
        "D\x01\x00;";
    const std::string gif(kGif, sizeof kGif - 1);
    test::writeFile(dir / "dot.gif", gif);
    const int dot = store.decompressFile((dir / "dot.gif").string());
    ASSERT_GE(dot, 0);
    EXPECT_EQ(store.imageOf(dot)->image.pixelColor(0, 0), QColor(Qt::red));  // the first colour of its table

    // Kinds no reader here decodes are named as such, by their first
    // bytes or their extension; other files that do not decode are bad.
    struct Row {
        const char* name;
        std::string bytes;
        int code;
    };
    const Row rows[] = {
        {"fax.dcx", std::string("\xB1\x68\xDE\x3A\x10\x00\x00\x00", 8), imaging::kImgFormatNotHere},
        {"logo.bin", "%!PS-Adobe-3.0 EPSF-3.0\n", imaging::kImgFormatNotHere},
        {"art.eps", std::string("\xC5\xD0\xD3\xC6\x20\x00", 6), imaging::kImgFormatNotHere},
        {"clip.wpg", std::string("\xFFWPC\x10\x00", 6), imaging::kImgFormatNotHere},
        {"mac.PCT", std::string(600, '\0'), imaging::kImgFormatNotHere},
        {"noise.png", "not a picture", imaging::kImgBadFormat},
    };
    for (const Row& r : rows) {
        test::writeFile(dir / r.name, r.bytes);
        EXPECT_EQ(store.decompressFile((dir / r.name).string()), r.code) << r.name;
    }
    EXPECT_EQ(imaging::imageErrorText(imaging::kImgFormatNotHere, "fax.dcx"),
              "Cannot read fax.dcx:\nDCX, EPS, PCT and WPG pictures cannot be read here.  Convert the picture to BMP, "
              "GIF, JPEG, PNG or TIFF.");
}

// The pictures kept beside the tests, written by another program: 40 x 20,
// orange on the left half and blue on the right, as RGB TIFF, as 8-bit
// paletted TIFF, BMP and PNG whose two colours are palette entries 5 and 9,
// and as a 1-bit PNG whose two palette entries are the two colours.
TEST(ImageStore, ReadsTiffAndPalettedPicturesWithTheirColours) {
    struct Row {
        const char* name;
        int bits;
    };
    const Row rows[] = {
        {"halves-rgb.tif", 32},     {"halves-palette.tif", 8}, {"halves-palette.bmp", 8},
        {"halves-palette.png", 8}, {"halves-1bit.png", 1},
    };
    ImageStore store;
    for (const Row& r : rows) {
        const int handle = store.decompressFile(test::sourceFile(std::string("tests/pictures/") + r.name).string());
        ASSERT_GE(handle, 0) << r.name << ": " << imaging::imageErrorText(handle, r.name);
        const auto info = store.bitmapInfo(handle);
        ASSERT_TRUE(info) << r.name;
        EXPECT_EQ(info->width, 40) << r.name;
        EXPECT_EQ(info->height, 20) << r.name;
        // A paletted picture stays paletted: its colours come from its table.
        EXPECT_EQ(info->bitsPerPixel, r.bits) << r.name;
        const QImage& image = store.imageOf(handle)->image;
        if (r.bits == 8) {
            EXPECT_EQ(image.format(), QImage::Format_Indexed8) << r.name;
        }
        if (r.bits <= 8) {
            EXPECT_EQ(image.pixelIndex(3, 3), r.bits == 8 ? 5 : 0) << r.name;
        }
        EXPECT_EQ(image.pixelColor(3, 3), QColor(230, 120, 20)) << r.name;
        EXPECT_EQ(image.pixelColor(35, 17), QColor(40, 90, 200)) << r.name;
    }

    // The kinds only Qt's optional image-format plugins read.
    EXPECT_EQ(imaging::optionalReaderKind("scan.bin", std::string("II*\0\x08\0", 6)), "tiff");
    EXPECT_EQ(imaging::optionalReaderKind("scan.bin", std::string("MM\0*\0\0", 6)), "tiff");
    EXPECT_EQ(imaging::optionalReaderKind("SCAN.TIF", "junk"), "tiff");
    EXPECT_EQ(imaging::optionalReaderKind("logo.tga", ""), "tga");
    EXPECT_EQ(imaging::optionalReaderKind("logo.png", "\x89PNG"), "");
}

// A machine without Qt's image-format plugins: a TIFF is said to need them,
// in a child whose Qt looks for plugins nowhere before any picture is read.
TEST(ImageStore, WithoutItsPluginATiffIsSaidToNeedIt) {
    const std::string tiff = test::sourceFile("tests/pictures/halves-rgb.tif").string();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QCoreApplication::setLibraryPaths({});
            ImageStore store;
            std::exit(store.decompressFile(tiff) == imaging::kImgReaderMissing && store.count() == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(imaging::imageErrorText(imaging::kImgReaderMissing, "scan.tif"),
              "Cannot decode scan.tif:\nTIFF and TGA pictures need Qt's image-format plugins "
              "(qt6-image-formats-plugins), which are not installed here.");
}

TEST(ImageStore, CropRectangleStaysWithinTheImage) {
    ImageStore store;
    const int h = store.add(twoColours());
    EXPECT_EQ(store.setCropRect(h, CropRect{0, 0, 20, 10}), 0);
    EXPECT_EQ(store.imageOf(h)->crop, QRect(0, 0, 20, 10));
    EXPECT_EQ(store.setCropRect(h, CropRect{30, 5, 100, 100}), 0);
    EXPECT_EQ(store.imageOf(h)->crop, QRect(30, 5, 10, 15));
    EXPECT_LT(store.setCropRect(h + 1, CropRect{0, 0, 1, 1}), 0);
    EXPECT_LT(store.add(QImage()), 0);
    // The shared library without images answers "not available".
    EXPECT_EQ(imaging::noImageLibrary().decompressFile("any.png"), imaging::kImgNoLibrary);
}

TEST(PlaceImage, ByDisplayMode) {
    struct Row {
        int mode, w, h, bw, bh;
        int width, height;
        std::optional<CropRect> crop;
    };
    const Row rows[] = {
        {0, 200, 100, 100, 100, 100, 50, CropRect{0, 0, 200, 100}},   // the width fills
        {0, 200, 100, 300, 100, 200, 100, CropRect{0, 0, 200, 100}},  // the height fills
        {0, 100, 100, 50, 50, 50, 50, CropRect{0, 0, 100, 100}},      // equal shapes: the height fills
        {0, 3, 2, 100, 100, 100, 67, CropRect{0, 0, 3, 2}},           // 66.67 rounds up
        {1, 50, 40, 100, 100, 50, 40, CropRect{0, 0, 50, 40}},
        {1, 500, 400, 100, 100, 100, 100, CropRect{0, 0, 100, 100}},
        {2, 50, 40, 100, 100, 100, 100, CropRect{0, 0, 50, 40}},
        {7, 50, 40, 100, 100, 25, 25, std::nullopt},
    };
    for (const Row& r : rows) {
        const imaging::Placement p = imaging::placeImage(r.mode, r.w, r.h, r.bw, r.bh);
        EXPECT_EQ(p.width, r.width) << r.mode << " " << r.w << "x" << r.h;
        EXPECT_EQ(p.height, r.height) << r.mode << " " << r.w << "x" << r.h;
        EXPECT_EQ(p.crop, r.crop) << r.mode << " " << r.w << "x" << r.h;
    }
}

}  // namespace
}  // namespace kz::gdi

namespace kz::imaging {
namespace {

// Picture fields: each value found as its own path or in the folders given,
// Windows-made names and case matched; a value naming no picture prints the
// placeholder; one image per file for the whole run, all freed at its end.
TEST(FieldImages, FindLoadShareAndFree) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "report");
    std::filesystem::create_directories(dir / "pictures" / "Staff");
    const std::string anne = (dir / "pictures" / "Staff" / "anne.png").string();
    ASSERT_TRUE(gdi::twoColours().save(QString::fromStdString(anne)));
    ASSERT_TRUE(gdi::twoColours().save(QString::fromStdString((dir / "report" / "logo.bmp").string()), "BMP"));
    test::writeFile(dir / "report" / "notes.png", "not a picture");
    std::filesystem::create_directories(dir / "report" / "folder.png");

    const std::vector<std::filesystem::path> folders{dir / "report", dir / "pictures"};
    struct Row {
        std::string value;
        bool found;
    };
    const Row rows[] = {
        {"logo.bmp", true},
        {"logo.bmp      ", true},  // a padded field value
        {"STAFF\\ANNE.PNG", true},
        {anne, true},
        {"missing.png", false},
        {"folder.png", false},
        {"", false},
        {"   ", false},
    };
    for (const Row& r : rows) EXPECT_EQ(resolvePicturePath(r.value, folders).has_value(), r.found) << r.value;

    gdi::ImageStore store;
    const int placeholder = store.add(gdi::twoColours());
    {
        FieldImages images(store, folders);
        const int first = images.load("STAFF\\ANNE.PNG", placeholder);
        EXPECT_GE(first, 0);
        EXPECT_NE(first, placeholder);
        EXPECT_EQ(images.load(anne, placeholder), first);  // the same file: the same image
        EXPECT_EQ(images.load("missing.png", placeholder), placeholder);
        EXPECT_EQ(images.load("notes.png", placeholder), placeholder);
        EXPECT_GE(images.load("logo.bmp", placeholder), 0);
        EXPECT_EQ(images.count(), 2);
        EXPECT_EQ(store.count(), 3);
        images.freeAll();
        EXPECT_EQ(images.count(), 0);
        EXPECT_EQ(store.count(), 1);  // the placeholder stays
        EXPECT_EQ(store.imageOf(first), nullptr);
        EXPECT_GE(images.load("logo.bmp", placeholder), 0);
    }
    EXPECT_EQ(store.count(), 1);  // freed with the run
}

}  // namespace
}  // namespace kz::imaging
