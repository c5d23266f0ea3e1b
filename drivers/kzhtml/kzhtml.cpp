// The HTML export driver: the report's pages as one HTML page
// (positioned texts in the report's fonts and colours, lines and boxes,
// pictures and charts as image files in the options' image folder, the HTML options'
// background and border). Measures with the machine's fonts when the
// program has its graphical application, else with a fixed model.
#include "drivers/kzhtml/chart_image_files.h"
#include "drivers/kzhtml/picture_files.h"
#include "drivers/writers/export_driver_table.h"
#include "drivers/writers/html_page_writer.h"
#include "drivers/writers/module_fonts.h"

#define KZ_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

KzImageFuncs g_imageFuncs{};

// The charts' images and the picture files are made before the output
// that links them; both go into the options' image folder.
struct ImageFilesFirst {
    kz::exportw::ChartImageFiles charts;
    kz::kzhtml::PictureFiles pictures;
    explicit ImageFilesFirst(const KzPageContext& ctx) : charts(ctx), pictures(ctx, &g_imageFuncs) {}
};

class HtmlOutput : private ImageFilesFirst, public kz::exportw::HtmlPageOutput {
public:
    explicit HtmlOutput(KzPageContext& ctx)
        : ImageFilesFirst(ctx), HtmlPageOutput(ctx, kz::exportw::moduleFontProvider(), charts, pictures) {}
};

std::unique_ptr<kz::exportw::ExportPageOutput> makeOutput(KzPageContext& ctx) {
    return std::make_unique<HtmlOutput>(ctx);
}

}  // namespace

KZ_DRIVER_EXPORT int getAPIVersion() { return 2; }

// The image routines the pictures are read with; nonzero when taken.
KZ_DRIVER_EXPORT int pwImgFuncs(const KzImageFuncs* funcs) {
    if (!funcs || !funcs->imageOf) return 0;
    g_imageFuncs = *funcs;
    return 1;
}

KZ_DRIVER_EXPORT const KzDriverTable* kzDriverTable() { return kz::exportw::exportDriverTable(makeOutput); }
