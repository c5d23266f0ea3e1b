// The viewer-file export driver: the report's composed pages kept in a
// viewer file (".pdi") that the viewer control shows again (lines, graphics
// and pictures by name). Measures with the machine's fonts when
// the program has its graphical application, else with a fixed model.
#include "drivers/writers/export_driver_table.h"
#include "drivers/writers/module_fonts.h"
#include "drivers/writers/viewer_file.h"

#define KZ_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::unique_ptr<kz::exportw::ExportPageOutput> makeOutput(KzPageContext& ctx) {
    return std::make_unique<kz::exportw::ViewerFileOutput>(ctx, kz::exportw::moduleFontProvider());
}

}  // namespace

KZ_DRIVER_EXPORT int getAPIVersion() { return 1; }
KZ_DRIVER_EXPORT const KzDriverTable* kzDriverTable() { return kz::exportw::exportDriverTable(makeOutput); }
