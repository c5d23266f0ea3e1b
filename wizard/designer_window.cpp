/*
 * Turns the designer's pixel rectangle into twips in the wizard state, and places windows from
 * that state. ReadDesignerRect has to run before CenterOnDesigner for the designer's position to
 * count; a width or height of 0 in the state is the sign that it is unknown, and the screen then
 * takes its place.
 */
#include "wizard/designer_window.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace kz::wiz {

namespace {

std::int32_t toTwips(long long pixels, int pixelsPerInch) {
    // An inch is 1440 twips, so 100 pixels at 96 to the inch give 1500. The clamp is done in
    // double because converting an out-of-range value to an integer is undefined.
    const double t = std::round(static_cast<double>(pixels) * 1440.0 / pixelsPerInch);
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(t, lowest, highest));
}

}  // namespace

void ReadDesignerRect(WizardState& state, const std::string& value) {
    // Emptied first, so that every early return below leaves the rectangle unknown; the state is
    // filled only once the whole text has been accepted.
    state.designerLeft = state.designerTop = state.designerWidth = state.designerHeight = 0;
    const int pixelsPerInch = state.screenDpi;
    if (pixelsPerInch <= 0) return;
    std::array<int, 4> n{};
    const char* at = value.data();
    const char* end = value.data() + value.size();
    for (std::size_t i = 0; i < n.size(); ++i) {
        while (at < end && *at == ' ') ++at;
        // from_chars skips no blanks itself, hence the loops around it, and reports a number
        // beyond an int as an error.
        const auto [next, ec] = std::from_chars(at, end, n[i]);
        if (ec != std::errc()) return;
        at = next;
        while (at < end && *at == ' ') ++at;
        if (i + 1 < n.size()) {
            if (at == end || *at != ',') return;
            ++at;
        }
    }
    if (at != end || n[2] <= 0 || n[3] <= 0) return;
    state.designerLeft = toTwips(n[0], pixelsPerInch);
    state.designerTop = toTwips(n[1], pixelsPerInch);
    state.designerWidth = toTwips(n[2], pixelsPerInch);
    state.designerHeight = toTwips(n[3], pixelsPerInch);
}

WindowPlace CenterOnDesigner(const WizardState& state, std::int32_t width, std::int32_t height,
                             std::int32_t screenWidth, std::int32_t screenHeight) {
    const bool known = state.designerWidth > 0 && state.designerHeight > 0;
    const float designerLeft = known ? static_cast<float>(state.designerLeft) : 0.0f;
    const float designerTop = known ? static_cast<float>(state.designerTop) : 0.0f;
    const float designerWidth = static_cast<float>(known ? state.designerWidth : screenWidth);
    const float designerHeight = static_cast<float>(known ? state.designerHeight : screenHeight);
    const auto w = static_cast<float>(width), h = static_cast<float>(height);
    float left = (designerWidth - w) / 2 + designerLeft;
    float top = (designerHeight - h) / 2 + designerTop;
    left = std::max(left, 0.0f);
    top = std::max(top, 0.0f);
    // The far edges are checked after the clamp to 0, so they win: a window 1000 twips taller than
    // the screen ends at top -1000.
    if (top + h > static_cast<float>(screenHeight)) top = static_cast<float>(screenHeight) - h;
    if (left + w > static_cast<float>(screenWidth)) left = static_cast<float>(screenWidth) - w;
    return {static_cast<std::int32_t>(std::lround(left)), static_cast<std::int32_t>(std::lround(top))};
}

}  // namespace kz::wiz
