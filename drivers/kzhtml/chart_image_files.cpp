#include "drivers/kzhtml/chart_image_files.h"

#include <cstdint>
#include <cstdio>
#include <system_error>

#include "platform/gdi/chart_image.h"
#include "platform/gdi/chart_record_picture.h"

namespace kz::exportw {

namespace {

// FNV-1a over the bytes of the page's file name.
std::uint32_t nameHash(const std::string& name) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

}  // namespace

ChartImageFiles::ChartImageFiles(std::filesystem::path page, std::filesystem::path imageFolder)
    : page_(std::move(page)), folder_(std::move(imageFolder)) {
    if (folder_.empty()) folder_ = page_.parent_path();
    if (folder_.empty()) folder_ = ".";
}

std::string ChartImageFiles::imageName(const std::filesystem::path& page, int number) {
    char name[64];
    std::snprintf(name, sizeof name, "Chart %08x %d.png", nameHash(page.filename().string()), number);
    return name;
}

std::optional<std::string> ChartImageFiles::chartImage(const KzChartRecord& r, int number) {
    if (!r.picture || r.width <= 0 || r.height <= 0) return std::nullopt;
    const int width = r.width;                       // layout pixels, 96 an inch
    const int height = (r.height * 96 + 360) / 720;  // 1/720 inch
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    const std::filesystem::path file = folder_ / imageName(page_, number);
    if (!gdi::writeChartImage(r.picture->drawing, width, std::max(height, 1), file)) return std::nullopt;
    // Relative to the page's folder when the image lies within reach of it.
    std::filesystem::path from = page_.parent_path();
    if (from.empty()) from = ".";
    const std::filesystem::path relative = std::filesystem::relative(file, from, ec);
    if (!ec && !relative.empty()) return relative.generic_string();
    return "file://" + std::filesystem::absolute(file, ec).generic_string();
}

}  // namespace kz::exportw
