// The rich-text export driver: the report's pages as a rich-text document
// (positioned texts in the report's fonts and colours, lines and boxes as
// shapes, a page break per page). Measures with the machine's fonts when
// the program has its graphical application, else with a fixed model.
#include "drivers/writers/export_driver_table.h"
#include "drivers/writers/module_fonts.h"
#include "drivers/writers/rtf_page_writer.h"

#define KZ_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::unique_ptr<kz::exportw::ExportPageOutput> makeOutput(KzPageContext& ctx) {
    return std::make_unique<kz::exportw::RtfPageOutput>(ctx, kz::exportw::moduleFontProvider());
}

}  // namespace

KZ_DRIVER_EXPORT int getAPIVersion() { return 1; }
KZ_DRIVER_EXPORT const KzDriverTable* kzDriverTable() { return kz::exportw::exportDriverTable(makeOutput); }
