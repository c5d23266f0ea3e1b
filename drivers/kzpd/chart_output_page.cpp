// The page output's chart record (ordinal 29).
#include "drivers/kzpd/chart_output.h"
#include "drivers/kzpd/qt_page_output.h"
#include "platform/gdi/chart_record_picture.h"

namespace kz::kzpd {

bool QtPageOutput::chart(const KzChartRecord& record) {
    constexpr double kPerLayoutPixel = kPdfDpi / 96.0;
    constexpr double kPer720 = kPdfDpi / 720.0;
    if (!pageOpen()) return false;
    const std::optional<QRectF> place = chartPlace(record, leftMargin_, kPerLayoutPixel, kPer720);
    if (!place) return false;
    if (!drawing()) return true;
    if (preview_) {
        // The page being held is the next one.
        return heldCharts_.add(held_ ? held_->count() : 0, *place, record.picture->drawing);
    }
    paintChartAt(*target_, *place, record.picture->drawing, kPerLayoutPixel);
    return !deviceFailed();
}

}  // namespace kz::kzpd
