/*
 * Paints the start-up title screen. The constructor chooses between the built-in drawing and a
 * picture, sizes the window to match and centres it on the primary screen. paintEvent follows that
 * stored choice; the built-in drawing uses fixed positions within 500 by 300 pixels.
 */
#include "app/splash_window.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

#include "platform/ui/text.h"

namespace kz {

namespace {

constexpr int kWidth = 500;
constexpr int kHeight = 300;
constexpr int kTextLeft = 320;

QFont splashFont(int points, bool bold) {
    QFont font(QStringLiteral("Sans Serif"), points);
    font.setStyleHint(QFont::SansSerif);
    font.setBold(bold);
    return font;
}

}  // namespace

SplashWindow::SplashWindow(const std::string& titleScreen, SplashTexts texts, QWidget* owner)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), texts_(std::move(texts)) {
    setObjectName("CSplashWnd");
    // Closing only hides the window, so pointers to it stay valid until it is deleted explicitly
    // or with its owner.
    setAttribute(Qt::WA_DeleteOnClose, false);
    QSize size(kWidth, kHeight);
    // An empty setting is treated as a picture path that cannot be loaded, and so ends as the 1 x
    // 1 window.
    if (titleScreen.empty() || titleScreen[0] != '*') {
        ownDrawing_ = false;
        if (!picture_.load(ui::toQt(titleScreen)) || picture_.isNull()) picture_ = QImage();
        size = picture_.isNull() ? QSize(1, 1) : picture_.size();
    }
    resize(size);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
}

// Drops one character at a time and measures again, because characters differ in width. The test
// for empty text ends the loop even when the width is negative.
QString SplashWindow::fitted(const QString& text, const QFontMetrics& metrics, int width) {
    QString out = text;
    while (!out.isEmpty() && metrics.horizontalAdvance(out) > width) out.chop(1);
    return out;
}

void SplashWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!ownDrawing_) {
        if (!picture_.isNull()) p.drawImage(0, 0, picture_);
        return;
    }
    // Our own title screen: a dark band with the product's mark on the
    // left, the texts on the light right part.
    QLinearGradient band(0, 0, 0, kHeight);
    band.setColorAt(0, QColor(0x2b, 0x3a, 0x55));
    band.setColorAt(1, QColor(0x1b, 0x26, 0x3b));
    // The band ends at 320 - 20 = 300 and the light part fills the other 200 pixels, which leaves
    // the texts a margin of 20.
    p.fillRect(0, 0, kTextLeft - 20, kHeight, band);
    p.fillRect(kTextLeft - 20, 0, kWidth - kTextLeft + 20, kHeight, QColor(0xf4, 0xf1, 0xea));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xf4, 0xf1, 0xea), 6, Qt::SolidLine, Qt::RoundCap));
    // The strokes lie at y = 90, 118, 146, 174 and 202, the second and fourth being shorter. The
    // coloured block is painted afterwards to cover the end of the middle one.
    for (int i = 0; i < 5; ++i) p.drawLine(60, 90 + i * 28, i % 2 ? 170 : 240, 90 + i * 28);
    p.fillRect(200, 140, 40, 14, QColor(0xe2, 0xa9, 0x3b));
    p.setFont(splashFont(26, true));
    p.drawText(QRect(40, 24, 240, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("kzreport"));

    p.setPen(Qt::black);
    const QFont small = splashFont(8, false);
    p.setFont(small);
    const QFontMetrics m(small);
    const int h = m.height();
    // y is a text baseline: with a line height of 13 the user's name stands at 32 + 13 + 6 = 51
    // and the company at 64. An empty name still takes up its line.
    int y = 32 + h + h / 2;
    for (const std::string* line : {&texts_.user, &texts_.company}) {
        p.drawText(kTextLeft, y, fitted(ui::toQt(*line), m, kNameWidth));
        y += h;
    }
    p.drawText(kTextLeft, 226 + 3 * h, ui::toQt(texts_.build));
    p.setFont(splashFont(10, true));
    p.drawText(kTextLeft, 190, ui::toQt(texts_.edition));
    p.drawText(kTextLeft, 206, ui::toQt(texts_.version));
}

}  // namespace kz
