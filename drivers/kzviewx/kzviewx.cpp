// The viewer-file export driver: the report's composed pages kept in a
// viewer file (".pdi") that the viewer control shows again (lines, graphics
// and pictures by name; embedded documents as image files of their
// pictures beside it). Measures with the machine's fonts when the program
// has its graphical application, else with a fixed model.
#include <QBuffer>
#include <QImageWriter>
#include <map>
#include <tuple>

#include "drivers/writers/export_driver_table.h"
#include "drivers/writers/module_fonts.h"
#include "drivers/writers/viewer_file.h"
#include "platform/files/file_ops.h"
#include "platform/files/path_names.h"
#include "platform/gdi/chart_image.h"
#include "platform/gdi/chart_record_picture.h"
#include "platform/gdi/embedded_item.h"

#define KZ_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Each embedded document's picture as a PNG file beside the viewer file,
// named after it and the item ("sales Embedding 1.png"), once per item and
// size.
class EmbeddedFiles : public kz::exportw::ViewerFilePictures {
public:
    explicit EmbeddedFiles(const KzPageContext& ctx) : ctx_(&ctx) {}
    std::optional<std::string> embeddedFile(const KzEmbeddedRecord& r) override {
        const int height = static_cast<int>((static_cast<long long>(r.height) * 96 + 360) / 720);
        if (!r.item || r.width <= 0 || height <= 0 || !ctx_->outputName || !*ctx_->outputName) return std::nullopt;
        const Key key{r.item, r.width, height};
        if (const auto it = written_.find(key); it != written_.end()) return it->second;
        std::optional<std::string>& written = written_[key];
        const std::filesystem::path page(ctx_->outputName);
        // The viewer file's name is the system's; the item's Windows-1252.
        std::string item = r.item->itemName.empty() ? std::string("Object") : r.item->itemName.substr(0, 260);
        for (char& c : item)
            if (c == '/' || c == '\\') c = '_';
        const std::string stem = page.stem().string() + " " + kz::files::toNativePath(item).string();
        std::string name = stem + ".png";
        for (int n = 2; !names_.emplace(name, key).second && names_[name] != key; ++n)
            name = stem + " (" + std::to_string(n) + ").png";
        const QImage image = kz::gdi::embeddedFramePicture(r, QSize(r.width, height), Qt::white);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!QImageWriter(&buffer, "PNG").write(image)) return written;
        const std::filesystem::path file = page.parent_path() / name;
        if (!kz::files::writeFileAtomic(file,
                                        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))))
            return written;
        written = kz::files::fromNativePath(name);
        return written;
    }
    // The chart drawn at its place's size as a PNG file beside the viewer
    // file ("sales Chart 1.png"): each record draws its chart anew.
    std::optional<std::string> chartFile(const KzChartRecord& r, int number) override {
        const int height = static_cast<int>((static_cast<long long>(r.height) * 96 + 360) / 720);
        if (!r.picture || r.width <= 0 || height <= 0 || !ctx_->outputName || !*ctx_->outputName) return std::nullopt;
        const std::filesystem::path page(ctx_->outputName);
        const std::string name = page.stem().string() + " Chart " + std::to_string(number) + ".png";
        if (!kz::gdi::writeChartImage(r.picture->drawing, r.width, height, page.parent_path() / name))
            return std::nullopt;
        return kz::files::fromNativePath(name);
    }

private:
    using Key = std::tuple<const KzEmbeddedItem*, int, int>;
    const KzPageContext* ctx_;
    std::map<Key, std::optional<std::string>> written_;
    std::map<std::string, Key> names_;
};

struct FilesFirst {
    EmbeddedFiles files;
    explicit FilesFirst(const KzPageContext& ctx) : files(ctx) {}
};

class ViewerOutput : private FilesFirst, public kz::exportw::ViewerFileOutput {
public:
    explicit ViewerOutput(KzPageContext& ctx)
        : FilesFirst(ctx), ViewerFileOutput(ctx, kz::exportw::moduleFontProvider(), files) {}
};

std::unique_ptr<kz::exportw::ExportPageOutput> makeOutput(KzPageContext& ctx) {
    return std::make_unique<ViewerOutput>(ctx);
}

}  // namespace

KZ_DRIVER_EXPORT int getAPIVersion() { return 1; }
KZ_DRIVER_EXPORT const KzDriverTable* kzDriverTable() { return kz::exportw::exportDriverTable(makeOutput); }
