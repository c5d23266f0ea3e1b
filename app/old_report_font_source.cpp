/*
 * Collects one face name for each font family the Qt provider reports, in the provider's order.
 */
#include "app/old_report_font_source.h"

#include "platform/gdi/qt_font_provider.h"

namespace kz {

std::vector<std::string> MachineOldReportFonts::installedFaces() const {
    std::vector<std::string> faces;
    for (const fonts::FontFamily& f : gdi::QtFontProvider().families()) faces.push_back(f.face);
    return faces;
}

}  // namespace kz
