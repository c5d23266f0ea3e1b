/*
 * Builds a sorted table of font families and resolves each object's request to an entry, a size
 * and its line metrics. LoadPrinterFonts fills and sorts the table, then CreateDefaultFonts picks
 * the default that later lookups fall back to. ResolveObjectFont chains FindFontEntry,
 * NearestFontSize and Metrics, and returns the default font when the table is empty or no height
 * can be measured. Table indexes are part of the metrics cache's keys, so the cache is emptied
 * whenever the table or the units change.
 */
#include "run/report_fonts.h"

#include <algorithm>

#include "document/measure.h"
#include "platform/codepage/codepage.h"
#include "services/text_helpers.h"

namespace kz::run {

namespace {

// Object flags of graphic objects, which carry no font.
constexpr std::uint32_t kGraphicObjectFlags = 0x10 | 0x40 | 0x100 | 0x200 | 0x400;
// Styles that take an object off the default font. A request with only other style bits can still
// resolve to the default, and keeps those bits in its style.
constexpr std::uint32_t kShownStyles = fonts::kStyleBold | fonts::kStyleItalic | fonts::kStyleStrikeOut;
constexpr std::uint32_t kStyleBits = 0x0F;

// Case-blind order of face names, by the code page's upper case.
int compareFaces(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int x = codepage::toUpper(static_cast<unsigned char>(a[i]));
        const int y = codepage::toUpper(static_cast<unsigned char>(b[i]));
        if (x != y) return x - y;
    }
    // When one name begins the other, the shorter sorts first: "Arial" against "Arial Narrow"
    // gives 5 - 12 = -7.
    return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

ReportFontEntry entryOf(const fonts::FontFamily& family) {
    ReportFontEntry e;
    e.regularWeight = family.regular ? 400 : 0;
    e.boldWeight = family.boldWeight;
    e.italicWeight = family.italicWeight > 0 ? family.italicWeight : 400;
    e.face = family.face.substr(0, 31);
    e.fixedPitch = family.fixedPitch;
    e.charset = family.charset;
    e.flags = static_cast<std::uint8_t>((family.printerFont ? kFontPrinterDevice : 0) |
                                        (family.trueType ? kFontTrueType : 0));
    for (int size : family.sizes) {
        if (e.sizes.size() == kMaxListedSizes) break;
        if (std::find(e.sizes.begin(), e.sizes.end(), size) == e.sizes.end()) e.sizes.push_back(size);
    }
    e.family = family;
    // The provider is later asked with the same shortened name that the table lists.
    e.family.face = e.face;
    return e;
}

}  // namespace

void ReportFonts::setUnitMetrics(const UnitMetrics& metrics) {
    units_ = metrics;
    // Cached heights were measured in the old units. The default line height and descent are set
    // by CreateDefaultFonts, so the units belong before that call.
    metrics_.clear();
}

void ReportFonts::LoadPrinterFonts(const fonts::FontProvider& provider, std::string_view defaultFace, int wantedSize) {
    // Only the address is kept, so the provider must outlive this table or be replaced by another
    // load.
    provider_ = &provider;
    entries_.clear();
    metrics_.clear();
    for (const fonts::FontFamily& family : provider.families()) {
        // A raster family that is not the printer's own cannot print.
        if (!family.trueType && !family.printerFont && !family.sizes.empty()) continue;
        // Faces are compared after the cut to 31 characters, without regard to case; of two that
        // then match, the first one listed stays.
        if (family.face.empty() || FindFontFace(family.face.substr(0, 31)) >= 0) continue;
        entries_.push_back(entryOf(family));
    }
    // Sorting moves entries, so it has to come before the default index is chosen.
    shellSort(entries_.data(), entries_.size(),
              [](const ReportFontEntry& a, const ReportFontEntry& b) { return compareFaces(a.face, b.face); });
    CreateDefaultFonts(defaultFace, wantedSize);
}

void ReportFonts::CreateDefaultFonts(std::string_view defaultFace, int wantedSize) {
    // Set before the search below, because FindFontEntry falls back to this index when the
    // report's face is absent.
    defaultIndex_ = DefaultFontIndex();
    defaultSize_ = wantedSize > 0 ? wantedSize : 120;
    defaultLineHeight_ = kStockLineHeight;
    defaultDescent_ = kStockDescent;
    if (empty()) return;
    if (!defaultFace.empty()) defaultIndex_ = FindFontEntry(defaultFace, true);
    defaultSize_ = NearestFontSize(defaultIndex_, wantedSize > 0 ? wantedSize : 120);
    const fonts::FontLineMetrics m = Metrics(defaultIndex_, 0, defaultSize_);
    // Without a measured height the stock line height and descent stay in force.
    if (m.height > 0) {
        defaultLineHeight_ = m.height + m.externalLeading;
        defaultDescent_ = m.descent;
    }
}

int ReportFonts::FindFontEntry(std::string_view face, bool useDefault) const {
    for (int i = 0; i < count(); ++i)
        if (codepage::equalNoCase(entries_[static_cast<std::size_t>(i)].face, face)) return i;
    return useDefault ? defaultIndex_ : -1;
}

int ReportFonts::DefaultFontIndex() const {
    for (int i = 0; i < count(); ++i)
        if (entries_[static_cast<std::size_t>(i)].flags & kFontPrinterDevice) return i;
    // Also the answer for an empty table, so callers check empty() before using it as an index.
    return 0;
}

int ReportFonts::FixedPitchFontIndex() const {
    if (const int i = FindFontFace("Courier New"); i >= 0) return i;
    for (int i = 0; i < count(); ++i) {
        const ReportFontEntry& e = entries_[static_cast<std::size_t>(i)];
        if (e.fixedPitch && (e.charset == fonts::kAnsiCharset || e.charset == fonts::kOemCharset)) return i;
    }
    return 0;
}

int ReportFonts::NearestFontSize(int index, int wanted) const {
    const int fallback = defaultSize_ > 0 ? defaultSize_ : 120;
    if (empty()) return fallback;
    const ReportFontEntry* e = entryAt(index);
    if (wanted > 0 && e && !e->sizes.empty()) {
        const int w = wanted / 10;  // whole points
        int below = 0, above = 10000;
        for (int s : e->sizes) {
            if (s == w) return w * 10;
            if (s < w && s > below) below = s;
            if (s > w && s < above) above = s;
        }
        // For wanted 115, w is 11; with 10 and 12 listed both are one point away, and the tie
        // gives 10, returned as 100.
        return (w - below <= above - w ? below : above) * 10;
    }
    return wanted > 0 ? wanted : fallback;
}

bool ReportFonts::IsLineDrawFont(int index) const {
    const ReportFontEntry* e = entryAt(index);
    // The flags must equal kFontTrueType exactly, so a printer's own font of this name does not
    // count.
    return e && e->flags == kFontTrueType && e->face == kLineDrawFace;
}

fonts::FontLineMetrics ReportFonts::Metrics(int index, std::uint32_t style, int size) const {
    const ReportFontEntry* e = entryAt(index);
    if (!e) return {};
    // Masked before the key is made, so requests that differ only in higher bits share one cached
    // entry.
    style &= kStyleBits;
    const auto key = std::make_tuple(index, style, size);
    if (auto it = metrics_.find(key); it != metrics_.end()) return it->second;
    // A font of size s (1/720 inch) is s in layout pixels high.
    const int pixels = std::max(1, units720ToPixels(units_, size));
    const fonts::FontLineMetrics m = provider_->lineMetrics(e->family, style, pixels);
    metrics_.emplace(key, m);
    return m;
}

ResolvedFont ReportFonts::ResolveObjectFont(const FontRequest& request, bool onlyStyled) const {
    ResolvedFont r;
    r.style = request.style & kStyleBits;
    auto useDefault = [&] {
        r.index = defaultIndex_;
        r.size = defaultSize_;
        r.lineHeight = defaultLineHeight_;
        r.descent = defaultDescent_;
        r.isDefault = true;
        return r;
    };
    if (empty() || (onlyStyled && !(request.style & kShownStyles))) return useDefault();

    // An empty face stands for the default entry's own name, so such a request needs no text
    // conversion.
    const std::string_view face =
        !request.face.empty() ? std::string_view(request.face) : std::string_view(entries_[defaultIndex_].face);
    const int index = FindFontEntry(face, true);
    const int size = NearestFontSize(index, request.size > 0 ? request.size : defaultSize_);
    const std::string& found = entries_[static_cast<std::size_t>(index)].face;
    if (request.textObject) {
        const bool wantLineDraw = face == kLineDrawFace;
        const bool gotLineDraw = found == kLineDrawFace;
        if (wantLineDraw && !gotLineDraw) r.conversion = TextConversion::FromOem;
        if (!wantLineDraw && gotLineDraw) r.conversion = TextConversion::BlankMarkTo250;
    }
    // The default font was measured already, so its stored metrics are used. useDefault leaves the
    // style alone, and the conversion found above is kept.
    if (index == defaultIndex_ && size == defaultSize_ && !(request.style & kShownStyles)) {
        const TextConversion conversion = r.conversion;
        useDefault();
        r.conversion = conversion;
        return r;
    }
    const fonts::FontLineMetrics m = Metrics(index, r.style, size);
    r.index = index;
    r.size = size;
    r.lineHeight = m.height + m.externalLeading;
    r.descent = m.descent;
    r.isDefault = false;
    if (m.height <= 0) {
        // No font to be had: the default font.
        const TextConversion conversion = r.conversion;
        useDefault();
        r.conversion = conversion;
    }
    return r;
}

int TallestObjectOnLine(std::span<const LineObjectSize> objects, int line, int heightUnit, bool landscape) {
    int tallest = 0;
    for (const LineObjectSize& o : objects)
        if (o.line == line && !(o.objectFlags & kGraphicObjectFlags)) tallest = std::max(tallest, o.pointSize);
    // The clamp keeps the size within 16 bits before the cast: 70000 becomes 65535 instead of
    // wrapping to 4464. A line without text or field objects converts a size of 0.
    return doc::convertVertMeasure(static_cast<std::uint16_t>(std::clamp(tallest, 0, 65535)), heightUnit, 10,
                                   landscape);
}

}  // namespace kz::run
