/*
 * Converts measures with integer arithmetic and no shared state. Each converter picks a formula by
 * target, then by source, and routes that need two factors pass through hundredths of an inch. A
 * page code as source ignores the value and takes the size from the tables, turned for landscape.
 */
#include "document/measure.h"

#include <algorithm>

namespace kz::doc {

namespace {

// Rows are indexed by page code minus 3, so both tables must keep the same order.
constexpr PageSize kHundredths[4] = {{850, 1100}, {850, 1400}, {725, 1050}, {830, 1170}};
constexpr PageSize kTenthsMm[4] = {{2159, 2794}, {2159, 3556}, {1840, 2670}, {2100, 2970}};

std::uint16_t clamp16(std::int64_t v) { return static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, 0, 65535)); }

bool isPage(int code) { return code >= 3 && code <= 6; }

}  // namespace

// A code outside 3..6 gives 0 by 0 instead of indexing past the table.
PageSize pageSizeHundredths(int code, bool landscape) {
    PageSize p = isPage(code) ? kHundredths[code - 3] : PageSize{0, 0};
    if (landscape) std::swap(p.width, p.height);
    return p;
}

PageSize pageSizeTenthsMm(int code, bool landscape) {
    PageSize p = isPage(code) ? kTenthsMm[code - 3] : PageSize{0, 0};
    if (landscape) std::swap(p.width, p.height);
    return p;
}

std::uint16_t convertHorzMeasure(std::uint16_t value, int target, int source, int pitch, bool landscape) {
    if (target == source) return value;
    const std::int64_t v = value;
    // Pitch times 100, with a zero pitch taken as 10 so the divisions by c cannot fail. At pitch
    // 10, 850 hundredths become 1000 * 850 / 10000 = 85 characters.
    const std::int64_t c = static_cast<std::int64_t>(pitch == 0 ? 10 : pitch) * 100;
    // Adding half the divisor rounds to nearest: 254 tenths of a millimetre give 100 hundredths.
    const std::int64_t g = (v * 3937 + 5000) / 10000;
    switch (target) {
    case 0:
        if (source == 1) return clamp16((c * v + 5000) / 10000);
        if (source == 2) return clamp16(c * g / 10000);
        break;
    case 1:
        if (source == 0) return clamp16((v * 10000 + c / 2) / c);
        if (source == 2) return clamp16(g);
        if (isPage(source)) return clamp16(pageSizeHundredths(source, landscape).width);
        break;
    case 2:
        // Rounds to whole hundredths first, then truncates, so a round trip may not restore the
        // value.
        if (source == 0) return clamp16(((v * 10000 + c / 2) / c) * 10000 / 3937);
        if (source == 1) return clamp16((v * 10000 + 1968) / 3937);
        if (isPage(source)) return clamp16(pageSizeTenthsMm(source, landscape).width);
        break;
    default: break;
    }
    // A pair without a formula, such as source 3 to target 0, returns the value unconverted.
    return value;
}

std::uint16_t convertVertMeasure(std::uint16_t value, int target, int source, bool landscape) {
    if (target == source) return value;
    const std::int64_t v = value;
    const std::int64_t g = (v * 3937 + 5000) / 10000;
    // Lines to hundredths, rounded: 1 line gives 103 / 6 = 17.
    const std::int64_t m = (v * 100 + 3) / 6;
    const auto pageH = [&](int code) { return static_cast<std::int64_t>(pageSizeHundredths(code, landscape).height); };
    switch (target) {
    case 0:
        if (source == 1) return clamp16(m);
        if (source == 2) return clamp16(g);
        if (isPage(source)) return clamp16(pageH(source));
        if (source == 10) return clamp16((v * 10 + 36) / 72);
        break;
    case 1:
        if (source == 0) return clamp16((v * 6 + 50) / 100);
        if (source == 2) return clamp16((g * 6 + 50) / 100);
        if (isPage(source)) return clamp16((pageH(source) * 6 + 50) / 100);
        break;
    case 2:
        if (source == 0) return clamp16((v * 10000 + 1968) / 3937);
        if (source == 1) return clamp16(m * 10000 / 3937);
        if (isPage(source)) return clamp16(pageSizeTenthsMm(source, landscape).height);
        // The inner division drops the fraction before scaling: 720 gives 100, then 254.
        if (source == 10) return clamp16(((v * 10 / 72) * 10000 + 1968) / 3937);
        break;
    case 3:
    case 4:
    case 5:
    // The target alone decides here; the value is ignored.
    case 6: return clamp16(pageH(target));
    case 10:
        if (source == 0) return clamp16(v * 72 / 10);
        if (source == 2) return clamp16(g * 72 / 10);
        break;
    default: break;
    }
    return value;
}

}  // namespace kz::doc
