/*
 * Measures characters for text layout, asking the font provider once per font, style and size for
 * all 256 widths and answering later calls from that table.
 */
#include "run/font_measure.h"

namespace kz::run {

void FontTableMeasure::adjustStyle(int /*font*/, std::uint32_t& style) { style &= 0x0F; }

int FontTableMeasure::charWidth(unsigned char c, int font, int style, int size) {
    // Underline and strike-out do not change widths.
    const Key key{font, style & static_cast<int>(fonts::kStyleBold | fonts::kStyleItalic), size};
    // Runs of text repeat one key, so the map search is skipped; last_ stays valid because
    // std::map insertions do not move elements.
    if (!last_ || key != lastKey_) {
        auto it = widths_.find(key);
        if (it == widths_.end()) {
            std::array<int, 256> w{};
            if (const ReportFontEntry* e = fonts_.entryAt(font))
                fonts_.provider().charWidths(e->family, static_cast<std::uint32_t>(std::get<1>(key)), size, w);
            it = widths_.emplace(key, w).first;
        }
        lastKey_ = key;
        last_ = &it->second;
    }
    return (*last_)[c];
}

int FontTableMeasure::widthToUnits(int hundredthsOfInch) {
    // Rounds to the nearest unit: at 1440 per inch, 4 gives 5810 / 100 = 58.
    const long long units = (static_cast<long long>(hundredthsOfInch) * fonts::kDriverUnitsPerInch + 50) / 100;
    return units > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(units);
}

}  // namespace kz::run
