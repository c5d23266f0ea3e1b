// Pictures of a rich-text export: each a picture frame placed on the page
// holding the PNG of its shown part at its shown size; a reader of rich
// text still takes the document.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>

#include "platform/dynlib/dynlib.h"
#include "platform/gdi/image_store.h"
#include "run/output/driver_page_output.h"
#include "tests/support/test_support.h"

namespace kz {
namespace {

KzImage g_logo;
const KzImage* logoOf(std::int32_t handle) { return handle == 3 ? &g_logo : nullptr; }

// The bytes of the hexadecimal digits after a control word, to the group's end.
std::string hexAfter(const std::string& rtf, const std::string& word) {
    std::size_t at = rtf.find(word);
    if (at == std::string::npos) return {};
    at = rtf.find('\n', at);
    std::string bytes;
    int high = -1;
    for (; at < rtf.size() && rtf[at] != '}'; ++at) {
        const char c = rtf[at];
        const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            bytes += static_cast<char>(high * 16 + v);
            high = -1;
        }
    }
    return bytes;
}

TEST(RtfPictures, APictureFrameHoldingThePng) {
    auto lib = dynlib::Library::openByName("kzrtfx.so");
    ASSERT_TRUE(lib);
    const KzImageFuncs funcs{logoOf};
    ASSERT_EQ(lib->function<KzImageFuncsFn>("pwImgFuncs")(&funcs), 1);
    auto module = drivers::DriverModule::fromExport(lib->function<KzDriverTableFn>("kzDriverTable"), kKzPageDriver);
    ASSERT_TRUE(module);
    // A 40 x 20 picture, its left half red, shown cropped to that half and
    // stretched to 120 x 60 pixels.
    g_logo.image = QImage(40, 20, QImage::Format_RGB32);
    g_logo.image.fill(Qt::blue);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) g_logo.image.setPixelColor(x, y, Qt::red);
    g_logo.crop = g_logo.image.rect();

    test::TempDir dir;
    const std::string name = (dir / "pic.rtf").string();
    KzFontFace arial{};
    std::snprintf(arial.face, sizeof arial.face, "Arial");
    KzPageContext ctx{};
    ctx.size = sizeof ctx;
    ctx.fonts = &arial;
    ctx.fontCount = 1;
    ctx.pageLength = 7920;
    ctx.outputName = name.c_str();
    ctx.outputFd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    {
        run::DriverPageOutput out(*module, ctx);
        ASSERT_EQ(out.startExport(KzExportPage{}, "", "kzrtfx"), 0);
        ASSERT_TRUE(out.startPage(720, true));
        KzPictureRecord p{};
        p.image = 3;
        p.x = 10;
        p.y = 1440;
        p.width = 120;
        p.height = 450;  // 60 pixels
        p.cropWidth = 20;
        p.cropHeight = 20;
        p.fileName = "logo.bmp";
        EXPECT_TRUE(out.picture(p));
        p.image = 4;  // not in the store: left out
        EXPECT_TRUE(out.picture(p));
        EXPECT_GT(out.endPage(true), 0);
        EXPECT_EQ(module->entry(kKzOrdEndOutput).endOutput(&ctx, 0), 1);
    }
    if (ctx.driverState && ctx.freeDriverState) ctx.freeDriverState(ctx.driverState);
    const std::string rtf = test::readFile(name);
    // One picture frame, 1/10 inch from the left edge, an inch from the top.
    std::size_t frames = 0;
    for (std::size_t at = rtf.find("\\pngblip"); at != std::string::npos; at = rtf.find("\\pngblip", at + 1)) ++frames;
    EXPECT_EQ(frames, 1u);
    EXPECT_NE(rtf.find("\\shpleft150\\shptop1980\\shpright1950\\shpbottom2880"), std::string::npos) << rtf;
    const std::string png = hexAfter(rtf, "\\pngblip");
    const QImage image = QImage::fromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(120, 60));
    EXPECT_EQ(image.pixelColor(60, 30), QColor(Qt::red)) << "the crop's part, not the whole picture";

    FILE* p = ::popen(("unrtf --text '" + name + "' >/dev/null 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(::pclose(p), 0);
}

}  // namespace
}  // namespace kz
