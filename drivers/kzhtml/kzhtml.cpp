// The HTML export driver: the report's pages as one HTML page
// (positioned texts in the report's fonts and colours, lines and boxes,
// the HTML options' background and border). Measures with the machine's fonts when
// the program has its graphical application, else with a fixed model.
#include "drivers/kzhtml/chart_image_files.h"
#include "drivers/writers/export_driver_table.h"
#include "drivers/writers/html_page_writer.h"
#include "drivers/writers/module_fonts.h"

#define KZ_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The charts' images go beside the page.
struct ChartImagesOf {
    kz::exportw::ChartImageFiles images;
    explicit ChartImagesOf(const KzPageContext& ctx) : images(ctx.outputName ? ctx.outputName : "", {}) {}
};

class HtmlOutput : private ChartImagesOf, public kz::exportw::HtmlPageOutput {
public:
    explicit HtmlOutput(KzPageContext& ctx)
        : ChartImagesOf(ctx), HtmlPageOutput(ctx, kz::exportw::moduleFontProvider(), images) {}
};

std::unique_ptr<kz::exportw::ExportPageOutput> makeOutput(KzPageContext& ctx) {
    return std::make_unique<HtmlOutput>(ctx);
}

}  // namespace

KZ_DRIVER_EXPORT int getAPIVersion() { return 2; }
KZ_DRIVER_EXPORT const KzDriverTable* kzDriverTable() { return kz::exportw::exportDriverTable(makeOutput); }
