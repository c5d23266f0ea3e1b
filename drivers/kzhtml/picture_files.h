#pragma once
// The pictures of an HTML export as image files: each picture the run
// draws is written once per shown size into the options' image folder
// (beside the page without one) in the options' format, named after its
// file with " Zoom " or " Crop " and its size ("logo Zoom 120 x 60.JPG"),
// and linked from the page; a picture file shown whole at its own size in
// zoom mode keeps its own name ("logo.JPG"), or is linked where it is when
// it is in the format already and not every picture is copied. JPG
// promotes an image of another depth to 24 bits; GIF and BMP reduce a
// true-colour image to 256 colours. Embedded
// documents are written alike as their pictures, named after the item.
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "drivers/writers/html_page_writer.h"

namespace kz::kzhtml {

class PictureFiles : public exportw::HtmlPictureFiles {
public:
    // images: the host's image store (may be filled later; null entries:
    // pictures are left out).
    PictureFiles(const KzPageContext& ctx, const KzImageFuncs* images) : ctx_(&ctx), images_(images) {}
    std::optional<std::string> pictureFile(const KzPictureRecord& record) override;
    // Converted when every picture is copied or its extension is not the
    // format's; a picture that does not decode keeps its own file.
    std::optional<std::string> backgroundFile(const std::string& path) override;
    // The item's picture at its frame's size, named after the item
    // ("Embedding 1.JPG"), once per item and size.
    std::optional<std::string> embeddedFile(const KzEmbeddedRecord& record) override;

private:
    const KzPageContext* ctx_;
    const KzImageFuncs* images_;
    // Links of the pictures written, by image, size and crop.
    std::map<std::tuple<int, int, int, int>, std::optional<std::string>> written_;
    // The file names given, by the image they hold.
    std::map<std::string, std::tuple<int, int, int, int>> names_;
    // Links of the embedded documents' pictures, by item and size; the
    // names given to them, by item and size.
    using EmbeddedKey = std::tuple<const KzEmbeddedItem*, int, int>;
    std::map<EmbeddedKey, std::optional<std::string>> embeddedWritten_;
    std::map<std::string, EmbeddedKey> embeddedNames_;
};

// The image file's bytes in a format ("GIF", "JPG", "BMP"; another is
// written as PNG), converted by the export's rules; empty when it cannot be
// encoded.
std::string encodeExportImage(const struct KzImage& image, int width, int height, const std::string& format);

}  // namespace kz::kzhtml
