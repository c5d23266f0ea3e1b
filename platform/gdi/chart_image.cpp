/*
 * Draws a chart onto a white RGB image, or encodes that image as PNG for a file. writeChartImage
 * goes through drawChartImage and takes its null image as the sign of a refused size.
 */
#include "platform/gdi/chart_image.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>

#include "platform/files/file_ops.h"
#include "platform/gdi/chart_painter.h"

namespace kz::gdi {

QImage drawChartImage(const ChartDrawing& chart, int width, int height) {
    if (width < 1 || height < 1 || width > kMaxChartImageSide || height > kMaxChartImageSide) return {};
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    paintChart(painter, QRectF(0, 0, width, height), chart);
    return image;
}

bool writeChartImage(const ChartDrawing& chart, int width, int height, const std::filesystem::path& file,
                     std::string* error) {
    const QImage image = drawChartImage(chart, width, height);
    if (image.isNull()) {
        if (error) *error = "chart image size out of range";
        return false;
    }
    // The PNG is built in memory first, so a failed encoding returns before the file is touched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        if (error) *error = "the chart image could not be encoded";
        return false;
    }
    return files::writeFileAtomic(file, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                  error);
}

}  // namespace kz::gdi
