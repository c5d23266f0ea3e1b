// The viewer-file export driver: the report's composed pages kept in a
// viewer file (".pdi") that the viewer control shows again (lines, graphics
// and pictures by name). Measures with the machine's fonts when
// the program has its graphical application, else with a fixed model.
#include <QGuiApplication>

#include "drivers/writers/export_driver_table.h"
#include "drivers/writers/viewer_file.h"
#include "platform/gdi/qt_font_provider.h"

#define KZ_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

const kz::fonts::FontProvider* fontProvider() {
    if (!QGuiApplication::instance()) return nullptr;
    static const kz::gdi::QtFontProvider provider;
    return &provider;
}

std::unique_ptr<kz::exportw::ExportPageOutput> makeOutput(KzPageContext& ctx) {
    return std::make_unique<kz::exportw::ViewerFileOutput>(ctx, fontProvider());
}

}  // namespace

KZ_DRIVER_EXPORT int getAPIVersion() { return 1; }
KZ_DRIVER_EXPORT const KzDriverTable* kzDriverTable() { return kz::exportw::exportDriverTable(makeOutput); }
