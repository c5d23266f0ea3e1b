// A picture field in a print job: each record's picture is the file its
// value names, decoded by the image store and drawn by the page driver; a
// value that names no picture draws the placeholder. Checked in the PDF
// with poppler's pdfimages.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

#include "platform/gdi/image_store.h"
#include "run/job/page_job.h"
#include "tests/kzpd/kzpd_support.h"
#include "tests/support/test_support.h"

namespace kz::run {
namespace {

// NAME C8, PIC C12: the picture each record shows.
std::string picturesTable(const std::vector<std::pair<std::string, std::string>>& rows) {
    std::vector<std::string> records;
    for (const auto& [name, pic] : rows) {
        char row[32];
        std::snprintf(row, sizeof row, "%-8s%-12s", name.c_str(), pic.c_str());
        records.emplace_back(row);
    }
    return kzpdtest::tableOf({{"NAME", 'C', 8, 0}, {"PIC", 'C', 12, 0}}, records);
}

void writeImage(const std::filesystem::path& path, int width, int height, Qt::GlobalColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
}

// The sizes ("WxH") of the images pdfimages -list finds in the PDF.
std::multiset<std::string> imageSizes(const std::string& pdf) {
    // "page num type width height ...", after two header lines.
    const std::string list = kzpdtest::command("pdfimages -list '" + pdf + "'");
    std::multiset<std::string> sizes;
    static const std::regex row(R"(^\s*\d+\s+\d+\s+\w+\s+(\d+)\s+(\d+))");
    std::istringstream lines(list);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, row)) sizes.insert(m[1].str() + "x" + m[2].str());
    }
    return sizes;
}

// The PDF's first page drawn at 96 dots an inch; null when it could not be.
QImage firstPage(const std::string& pdf, const std::filesystem::path& dir) {
    const std::string png = (dir / "page").string();
    kzpdtest::command("pdftoppm -r 96 -png -singlefile '" + pdf + "' '" + png + "'");
    return QImage(QString::fromStdString(png + ".png"));
}

// How many pixels of the image are of the colour.
int pixelsOf(const QImage& image, const std::function<bool(const QColor&)>& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += colour(image.pixelColor(x, y));
    return count;
}

TEST(PictureFieldJob, EachRecordPrintsThePictureItsValueNames) {
    kz::test::TempDir dir;
    kzpdtest::QuietMessages quiet;
    writeImage(dir / "wide.png", 30, 10, Qt::red);
    writeImage(dir / "tall.png", 10, 30, Qt::blue);
    writeImage(dir / "blank.png", 5, 5, Qt::white);
    kz::test::writeFile(dir / "PICS.DBF",
                        picturesTable({{"one", "wide.png"}, {"two", "tall.png"}, {"three", "nowhere.png"}}));
    ASSERT_NO_FATAL_FAILURE(
        kzpdtest::saveInstantReport(dir / "PICS.DBF", dir / "pics.kzd", [&](CKzDoc& doc, CKzComposite& model) {
            int pic = -1;
            for (std::size_t i = 0; i < model.fields.size(); ++i)
                if (model.fields[i]->name == "PIC") pic = static_cast<int>(i);
            ASSERT_GE(pic, 0);
            doc::PictureObject p;
            p.line = 5;  // the record line
            p.left = 500;
            p.xinch = p.yinch = 30;  // a third of an inch square
            p.option = 2;            // stretched
            p.path = (dir / "blank.png").string();
            p.field = pic;
            doc.pictures.push_back(p);
        }));
    const auto report = kzpdtest::openReport(dir / "pics.kzd");
    ASSERT_EQ(report->doc.pictures.size(), 1u);
    PageJobRequest request;
    request.outputFile = (dir / "pics.pdf").string();
    request.images = &gdi::ImageStore::instance();
    const int held = gdi::ImageStore::instance().count();
    const PageJobResult r = RunPageJob(report->doc, report->model, kzpdtest::kzpdModule(), request);
    ASSERT_EQ(r.runState, kRunning) << r.error;
    ASSERT_TRUE(r.written);
    // The run's images are freed with it.
    EXPECT_EQ(gdi::ImageStore::instance().count(), held);

    EXPECT_EQ(imageSizes(request.outputFile), (std::multiset<std::string>{"30x10", "10x30", "5x5"}));

    // Each record's picture fills the same frame: red for the first
    // record, blue for the second, as many pixels of each.
    const QImage page = firstPage(request.outputFile, dir.path());
    ASSERT_FALSE(page.isNull());
    const int red = pixelsOf(page, [](const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; });
    const int blue = pixelsOf(page, [](const QColor& c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; });
    EXPECT_GT(red, 400);
    EXPECT_NEAR(blue, red, red / 10);
}

// Pictures of the kinds only a plugin reads (TIFF) and paletted ones (8-bit
// TIFF, BMP, PNG; a 1-bit PNG) keep their own colours on the PDF: each record's picture
// is orange on its left half and blue on its right. Drawn without its
// palette a paletted picture would show two near-black greys.
TEST(PictureFieldJob, TiffAndPalettedPicturesPrintInTheirColours) {
    kz::test::TempDir dir;
    kzpdtest::QuietMessages quiet;
    const std::pair<const char*, const char*> files[] = {{"halves-rgb.tif", "rgb.tif"},
                                                         {"halves-palette.tif", "pal.tif"},
                                                         {"halves-palette.bmp", "pal.bmp"},
                                                         {"halves-palette.png", "pal.png"},
                                                         {"halves-1bit.png", "bit.png"}};
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& [from, to] : files) {
        std::filesystem::copy_file(kz::test::sourceFile(std::string("tests/pictures/") + from), dir / to);
        rows.emplace_back(to, to);
    }
    writeImage(dir / "blank.png", 5, 5, Qt::white);
    kz::test::writeFile(dir / "PICS.DBF", picturesTable(rows));
    ASSERT_NO_FATAL_FAILURE(
        kzpdtest::saveInstantReport(dir / "PICS.DBF", dir / "pics.kzd", [&](CKzDoc& doc, CKzComposite& model) {
            doc::PictureObject p;
            p.line = 5;
            p.left = 500;
            p.xinch = 80, p.yinch = 40;  // twice as wide as high, as the pictures are
            p.option = 2;
            p.path = (dir / "blank.png").string();
            for (std::size_t i = 0; i < model.fields.size(); ++i)
                if (model.fields[i]->name == "PIC") p.field = static_cast<int>(i);
            doc.pictures.push_back(p);
        }));
    const auto report = kzpdtest::openReport(dir / "pics.kzd");
    PageJobRequest request;
    request.outputFile = (dir / "pics.pdf").string();
    request.images = &gdi::ImageStore::instance();
    const PageJobResult r = RunPageJob(report->doc, report->model, kzpdtest::kzpdModule(), request);
    ASSERT_EQ(r.runState, kRunning) << r.error;
    ASSERT_TRUE(r.written);

    EXPECT_EQ(imageSizes(request.outputFile).count("40x20"), 5u);

    const QImage page = firstPage(request.outputFile, dir.path());
    ASSERT_FALSE(page.isNull());
    const auto near = [](int r, int g, int b) {
        return [=](const QColor& c) {
            return std::abs(c.red() - r) < 12 && std::abs(c.green() - g) < 12 && std::abs(c.blue() - b) < 12;
        };
    };
    const int orange = pixelsOf(page, near(230, 120, 20));
    const int blue = pixelsOf(page, near(40, 90, 200));
    // Five frames of 0.8 by 0.4 inch at 96 dots an inch, half of each orange.
    EXPECT_GT(orange, 5 * 600);
    EXPECT_NEAR(blue, orange, orange / 10);
}

}  // namespace
}  // namespace kz::run
