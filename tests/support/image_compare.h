#pragma once
// Images compared with a tolerance, for the tests that hold snapshots:
// anti-aliasing may shift a pixel by a level or two, a moved line or a lost
// text changes many by far more.
#include <QImage>
#include <algorithm>
#include <cstdlib>

namespace kz::test {

// The largest difference of two pixels in one colour channel.
inline int channelDistance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The share of pixels that differ by more than `levels`; 1 when the sizes differ.
inline double differentShare(const QImage& a, const QImage& b, int levels) {
    if (a.size() != b.size()) return 1;
    long different = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (channelDistance(a.pixel(x, y), b.pixel(x, y)) > levels) ++different;
    return static_cast<double>(different) / (static_cast<double>(a.width()) * a.height());
}

}  // namespace kz::test
