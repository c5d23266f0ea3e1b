// The rich-text export driver: the report's pages as a rich-text document
// (positioned texts in the report's fonts and colours, lines and boxes as
// shapes, pictures and embedded documents as PNG pictures placed on the
// page, a page break per page). Measures with the machine's fonts when the
// program has its graphical application, else with a fixed model.
#include <QBuffer>
#include <QImageWriter>
#include <algorithm>

#include "drivers/writers/export_driver_table.h"
#include "drivers/writers/module_fonts.h"
#include "drivers/writers/rtf_page_writer.h"
#include "platform/gdi/chart_image.h"
#include "platform/gdi/chart_record_picture.h"
#include "platform/gdi/embedded_item.h"
#include "platform/gdi/image_store.h"

#define KZ_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

KzImageFuncs g_imageFuncs{};

// The pictures from the host's image store: the shown part (crop mode shows
// the top-left part of the crop rectangle) at the shown size, as PNG.
class StorePictures : public kz::exportw::RtfPictures {
public:
    std::optional<std::string> pngOf(const KzPictureRecord& r) override {
        if (!g_imageFuncs.imageOf || r.image < 0) return std::nullopt;
        const KzImage* stored = g_imageFuncs.imageOf(r.image);
        const int width = r.width;
        const int height = static_cast<int>((static_cast<long long>(r.height) * 96 + 360) / 720);
        if (!stored || stored->image.isNull() || width <= 0 || height <= 0) return std::nullopt;
        QRect part = stored->crop.intersected(stored->image.rect());
        if (part.isEmpty()) part = stored->image.rect();
        if (r.cropWidth > 0 && r.cropHeight > 0)
            part.setSize(QSize(std::min(r.cropWidth, part.width()), std::min(r.cropHeight, part.height())));
        QImage shown = part == stored->image.rect() ? stored->image : stored->image.copy(part);
        if (shown.size() != QSize(width, height))
            shown = shown.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return png(shown);
    }
    // The item as its frame shows it, on white.
    std::optional<std::string> pngOf(const KzEmbeddedRecord& r) override {
        const int height = static_cast<int>((static_cast<long long>(r.height) * 96 + 360) / 720);
        if (!r.item || r.width <= 0 || height <= 0) return std::nullopt;
        return png(kz::gdi::embeddedFramePicture(r, QSize(r.width, height), Qt::white));
    }
    // The chart drawn at its place's size, as the printed page shows it.
    std::optional<std::string> pngOf(const KzChartRecord& r) override {
        const int height = static_cast<int>((static_cast<long long>(r.height) * 96 + 360) / 720);
        if (!r.picture || r.width <= 0 || height <= 0) return std::nullopt;
        const QImage image = kz::gdi::drawChartImage(r.picture->drawing, r.width, height);
        if (image.isNull()) return std::nullopt;
        return png(image);
    }

private:
    static std::optional<std::string> png(const QImage& image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!QImageWriter(&buffer, "PNG").write(image)) return std::nullopt;
        return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
};

struct PicturesFirst {
    StorePictures pictures;
};

class RtfOutput : private PicturesFirst, public kz::exportw::RtfPageOutput {
public:
    explicit RtfOutput(KzPageContext& ctx) : RtfPageOutput(ctx, kz::exportw::moduleFontProvider(), pictures) {}
};

std::unique_ptr<kz::exportw::ExportPageOutput> makeOutput(KzPageContext& ctx) {
    return std::make_unique<RtfOutput>(ctx);
}

}  // namespace

KZ_DRIVER_EXPORT int getAPIVersion() { return 1; }

// The image routines the pictures are read with; nonzero when taken.
KZ_DRIVER_EXPORT int pwImgFuncs(const KzImageFuncs* funcs) {
    if (!funcs || !funcs->imageOf) return 0;
    g_imageFuncs = *funcs;
    return 1;
}

KZ_DRIVER_EXPORT const KzDriverTable* kzDriverTable() { return kz::exportw::exportDriverTable(makeOutput); }
