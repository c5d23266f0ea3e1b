/*
 * Packs a chart into one run of bytes and rebuilds it, Out appending fields and In consuming them
 * from the front. Nothing in the bytes names a field, so both functions must handle the same
 * fields in the same order and widths. In remembers its first failure and hands out zeros and
 * empty texts from then on, which lets the reader run through many fields and settle the matter
 * with done() at the end.
 */
#include "platform/gdi/chart_drawing_bytes.h"

#include <cstdint>
#include <cstring>

namespace kz::gdi {

namespace {

// Written first and compared for equality when reading; a change to the fields, their order or
// their widths needs a new number, or older bytes would be misread.
constexpr std::uint32_t kFormat = 2;

class Out {
public:
    // Numbers go out in the machine's own byte order, so the bytes suit readers of the same byte
    // order.
    void u32(std::uint32_t v) { bytes_.append(reinterpret_cast<const char*>(&v), sizeof v); }
    void i32(int v) { u32(static_cast<std::uint32_t>(v)); }
    void flag(bool v) { bytes_.push_back(v ? '\1' : '\0'); }
    void real(double v) { bytes_.append(reinterpret_cast<const char*>(&v), sizeof v); }
    // A four-byte length and then the characters without a terminator: "Pie" takes seven bytes.
    void text(const std::string& s) {
        u32(static_cast<std::uint32_t>(s.size()));
        bytes_ += s;
    }
    void font(const ChartFontSpec& f) {
        text(f.face);
        i32(f.percent);
    }
    void texts(const std::vector<std::string>& v) {
        u32(static_cast<std::uint32_t>(v.size()));
        for (const auto& s : v) text(s);
    }
    std::string take() { return std::move(bytes_); }

private:
    std::string bytes_;
};

class In {
public:
    explicit In(std::string_view bytes) : rest_(bytes) {}
    bool good() const { return good_; }
    bool done() const { return good_ && rest_.empty(); }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        take(&v, sizeof v);
        return v;
    }
    int i32() { return static_cast<int>(u32()); }
    bool flag() {
        char c = 0;
        take(&c, 1);
        if (c != 0 && c != 1) good_ = false;
        return c == 1;
    }
    double real() {
        double v = 0;
        take(&v, sizeof v);
        return v;
    }
    std::string text() {
        const std::uint32_t n = u32();
        if (!good_ || n > rest_.size()) {
            good_ = false;
            return {};
        }
        std::string s(rest_.substr(0, n));
        rest_.remove_prefix(n);
        return s;
    }
    ChartFontSpec font() {
        ChartFontSpec f;
        f.face = text();
        f.percent = i32();
        return f;
    }
    // A count of items each at least `least` bytes long: never more than
    // the bytes left could hold.
    std::size_t count(std::size_t least) {
        const std::uint32_t n = u32();
        // Dividing keeps the test from overflowing, as n * least might: with 10 bytes left and
        // least 4, a count of 3 is refused before anything is allocated.
        if (!good_ || n > rest_.size() / least) {
            good_ = false;
            return 0;
        }
        return n;
    }
    std::vector<std::string> texts() {
        // 4 is the length prefix, the least an empty text takes.
        std::vector<std::string> v(count(4));
        for (auto& s : v) s = text();
        return v;
    }

private:
    // On failure the target stays untouched, so callers set it to zero first.
    void take(void* to, std::size_t n) {
        if (!good_ || rest_.size() < n) {
            good_ = false;
            return;
        }
        std::memcpy(to, rest_.data(), n);
        rest_.remove_prefix(n);
    }
    // Views the caller's bytes, which must outlive the reader.
    std::string_view rest_;
    bool good_ = true;
};

// Holds for enums numbered from 0 without holes; `last` must be the highest enumerator, so one
// added at the end has to be named in the call.
template <typename E>
bool enumIn(int v, E last) {
    return v >= 0 && v <= static_cast<int>(last);
}

}  // namespace

std::string chartDrawingBytes(const ChartDrawing& c) {
    Out o;
    o.u32(kFormat);
    o.i32(static_cast<int>(c.shape));
    o.i32(static_cast<int>(c.stacking));
    o.i32(static_cast<int>(c.highLow));
    for (bool b : {c.threeD, c.horizontalBars, c.horizontalGrid, c.verticalGrid, c.legend, c.pieLabels, c.pieLines,
                   c.pieLabelsColoured, c.piePercent, c.userRange})
        o.flag(b);
    for (const std::string* s : {&c.title, &c.categoryTitle, &c.valueTitle, &c.depthTitle}) o.text(*s);
    o.i32(c.valueTitleDirection);
    for (const ChartFontSpec* f : {&c.titleFont, &c.axisFont, &c.labelFont, &c.legendFont}) o.font(*f);
    o.i32(static_cast<int>(c.dataLabels));
    o.u32(static_cast<std::uint32_t>(c.colours.size()));
    for (std::uint32_t colour : c.colours) o.u32(colour);
    o.real(c.axisMin);
    o.real(c.axisMax);
    o.i32(c.divisions);
    o.i32(c.points);
    o.i32(c.series);
    o.u32(static_cast<std::uint32_t>(c.values.size()));
    for (double v : c.values) o.real(v);
    o.texts(c.pointLabels);
    o.texts(c.seriesLabels);
    return o.take();
}

std::optional<ChartDrawing> chartDrawingFromBytes(std::string_view bytes) {
    In in(bytes);
    // Empty input reads as 0 and is refused here as well.
    if (in.u32() != kFormat) return std::nullopt;
    ChartDrawing c;
    const int shape = in.i32(), stacking = in.i32(), highLow = in.i32();
    if (!enumIn(shape, ChartShape::Bubble) || !enumIn(stacking, ChartStacking::Floating) ||
        !enumIn(highLow, HighLowStyle::HighLow))
        return std::nullopt;
    c.shape = static_cast<ChartShape>(shape);
    c.stacking = static_cast<ChartStacking>(stacking);
    c.highLow = static_cast<HighLowStyle>(highLow);
    for (bool* b : {&c.threeD, &c.horizontalBars, &c.horizontalGrid, &c.verticalGrid, &c.legend, &c.pieLabels,
                    &c.pieLines, &c.pieLabelsColoured, &c.piePercent, &c.userRange})
        *b = in.flag();
    for (std::string* s : {&c.title, &c.categoryTitle, &c.valueTitle, &c.depthTitle}) *s = in.text();
    c.valueTitleDirection = in.i32();
    for (ChartFontSpec* f : {&c.titleFont, &c.axisFont, &c.labelFont, &c.legendFont}) *f = in.font();
    const int labels = in.i32();
    if (!enumIn(labels, ChartDataLabels::ValuesButZeros)) return std::nullopt;
    c.dataLabels = static_cast<ChartDataLabels>(labels);
    c.colours.resize(in.count(4));
    for (auto& colour : c.colours) colour = in.u32();
    c.axisMin = in.real();
    c.axisMax = in.real();
    c.divisions = in.i32();
    c.points = in.i32();
    c.series = in.i32();
    c.values.resize(in.count(8));
    for (double& v : c.values) v = in.real();
    c.pointLabels = in.texts();
    c.seriesLabels = in.texts();
    // The painter reads within the arrays; counts beyond any chart would
    // only make it loop.
    constexpr int kMostPoints = 1 << 20;
    // done() refuses both a failed read and bytes left over. points and series are not compared
    // with the number of values; the painter treats a missing value as a gap.
    if (!in.done() || c.points < 0 || c.points > kMostPoints || c.series < 1 || c.series > kMostPoints)
        return std::nullopt;
    return c;
}

}  // namespace kz::gdi
