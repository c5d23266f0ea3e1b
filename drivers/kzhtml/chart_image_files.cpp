#include "drivers/kzhtml/chart_image_files.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <system_error>

#include "drivers/kzhtml/picture_files.h"
#include "export/html_options.h"
#include "platform/files/file_ops.h"
#include "platform/files/path_names.h"
#include "platform/gdi/chart_image.h"
#include "platform/gdi/chart_record_picture.h"
#include "platform/gdi/image_store.h"

namespace kz::exportw {

namespace {

// FNV-1a over the bytes of the page's file name: pages exported into one
// image folder keep their charts apart.
std::uint32_t nameHash(const std::string& name) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

}  // namespace

std::string ChartImageFiles::imageName(const std::filesystem::path& page, int number, const std::string& format) {
    char name[64];
    std::snprintf(name, sizeof name, "Chart %08x %d.", nameHash(page.filename().string()), number);
    return name + format;
}

std::optional<std::string> ChartImageFiles::chartImage(const KzChartRecord& r, int number) {
    if (!r.picture || r.width <= 0 || r.height <= 0 || !ctx_->outputName) return std::nullopt;
    const int width = r.width;                                    // layout pixels, 96 an inch
    const int height = std::max(1, (r.height * 96 + 360) / 720);  // 1/720 inch
    const std::filesystem::path page = files::toNativePath(ctx_->outputName);
    const HtmlImageTarget target = htmlImageTarget(ctx_->htmlOptions, ctx_->outputName);
    const QImage image = gdi::drawChartImage(r.picture->drawing, width, height);
    if (image.isNull()) return std::nullopt;
    // Encoded by the export's rules for its pictures (JPG, GIF, BMP; PNG otherwise).
    const std::string bytes = kzhtml::encodeExportImage(KzImage{image, image.rect()}, width, height, target.format);
    if (bytes.empty()) return std::nullopt;
    std::error_code ec;
    std::filesystem::create_directories(target.folder, ec);
    const std::filesystem::path file = target.folder / imageName(page, number, target.format);
    if (!files::writeFileAtomic(file, bytes)) return std::nullopt;
    // Relative to the page's folder when the image lies within reach of it.
    std::filesystem::path from = page.parent_path();
    if (from.empty()) from = ".";
    const std::filesystem::path relative = std::filesystem::relative(file, from, ec);
    if (!ec && !relative.empty()) return relative.generic_string();
    return "file://" + std::filesystem::absolute(file, ec).generic_string();
}

}  // namespace kz::exportw
