// The Text, Options and Font pages' decisions.
#include "dialogs/chart/chart_page_models.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <utility>

namespace kz::chartsheet {

// Converts between stored chart settings and what the Text, Options and Font pages show.
// OptionsPage is a snapshot: of() turns the settings into texts, and storeInto() reads the texts
// back when the page is left. FontPage instead works on the settings directly, writing the shown
// element's size and face at each choice. Sizes are stored in hundredths, so 250 is shown as
// "2.50".
int directionButton(int& d) {
    // A negative direction counts as button 0 but stays as stored, while an unknown positive one
    // such as 5 is rewritten to 0 below.
    if (d <= 0) return 0;
    if (d == 10 || d == 8) {
        d = 10;
        return 1;
    }
    if (d == 6 || d == 4) {
        d = 6;
        return 2;
    }
    d = 0;
    return 0;
}

// Gives the settled values back: a stored 8 reads as button 1, which returns 10.
int directionOfButton(int button) { return button == 1 ? 10 : button == 2 ? 6 : 0; }

namespace {

// A range value the page can show as it is (a blank number is not).
bool showable(double v) { return std::isfinite(v) && std::fabs(v) < 1e15; }

std::string twoDecimals(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

}  // namespace

std::string sizeText(double hundredths) { return twoDecimals(hundredths / 100.0); }

// Reads the number at the start of the text: with ',' as the mark "1,5" gives 1.5, and "3abc"
// gives 3. Empty text, no number or an infinite result gives 0.
double numberOfText(const std::string& text, char decimal) {
    std::string t;
    for (char c : text) t += c == decimal ? '.' : c;
    double v = 0;
    if (std::sscanf(t.c_str(), "%lf", &v) != 1 || !std::isfinite(v)) return 0;
    return v;
}

double hundredthsOfText(const std::string& text, char decimal) {
    // Rounding removes the binary error of the product: 0.29 * 100 comes out just below 29.
    return std::round(numberOfText(text, decimal) * 100.0);
}

std::string rangeText(double value) {
    if (!showable(value)) return "0.00";
    // Truncation goes toward zero: 2.999 becomes "2.99" and -1.239 becomes "-1.23".
    return twoDecimals(std::trunc(value * 100.0) / 100.0);
}

std::string stepSizeText(const std::string& text, int direction, char decimal) {
    if (direction == 0) return text;
    // "1.00" up gives 110, so "1.10"; "0.10" down gives 0, below the minimum of 10, so the text
    // stays. Empty text counts as 0 and steps up to "0.10".
    const double next = hundredthsOfText(text, decimal) + (direction > 0 ? 10 : -10);
    if (next < kMinSizeHundredths || next > kMaxSizeHundredths) return text;
    std::string out = sizeText(next);
    if (decimal != '.') std::replace(out.begin(), out.end(), '.', decimal);
    return out;
}

OptionsPage OptionsPage::of(const chart::CChartData& s, char decimal) {
    OptionsPage p;
    p.decimal = decimal;
    auto local = [decimal](std::string t) {
        if (decimal != '.') std::replace(t.begin(), t.end(), '.', decimal);
        return t;
    };
    p.widthText = local(sizeText(s.width));
    p.heightText = local(sizeText(s.height));
    // Text and shown text start out equal; storeInto() compares them to tell whether the user
    // edited the value.
    p.minText = p.shownMinText = local(rangeText(s.rangeMin));
    p.maxText = p.shownMaxText = local(rangeText(s.rangeMax));
    p.anchor = s.anchor ? 1 : 0;
    p.rangeMode = s.rangeMode ? 1 : 0;  // a stored 2 counts as user defined
    return p;
}

void OptionsPage::storeInto(chart::CChartData& s) const {
    s.anchor = anchor;
    s.rangeMode = rangeMode;
    const double h = hundredthsOfText(heightText, decimal), w = hundredthsOfText(widthText, decimal);
    // A difference in either direction stores both sizes and marks the size as changed.
    if (h != s.initialHeight || w != s.initialWidth) {
        s.height = h;
        s.width = w;
        s.sizeChanged = 1;
    }
    // A blank or huge value shown as "0.00" becomes what the text says.
    auto range = [this](double stored, const std::string& text, const std::string& shown) {
        // A stored 1.239 is shown as "1.23"; left alone it stays 1.239, while typing "1.24" stores
        // 1.24.
        return text == shown && showable(stored) ? stored : numberOfText(text, decimal);
    };
    s.rangeMin = range(s.rangeMin, minText, shownMinText);
    s.rangeMax = range(s.rangeMax, maxText, shownMaxText);
}

const std::vector<std::string>& fontSizeNames() {
    static const std::vector<std::string> kNames{"Smallest", "Smaller", "Small",  "Normal",
                                                 "Large",    "Larger",  "Largest"};
    return kNames;
}

const std::vector<std::string>& paletteNames() {
    static const std::vector<std::string> kNames{
        "16-Color",        "Shades of gray", "Pastels",        "Shades of RGBCMY",  "Rainbow",         "Shades of red",
        "Shades of green", "Shades of blue", "Shades of cyan", "Shades of magenta", "Shades of yellow"};
    return kNames;
}

const char* elementCaption(int element) {
    static constexpr const char* kCaptions[] = {"Title Font", "Axis Title Font", "Data Label Font", "Legend Font"};
    return element >= 0 && element <= 3 ? kCaptions[element] : "";
}

FontPage::FontPage(chart::CChartData& settings, std::vector<std::string> faces)
    : s_(settings), faces_(std::move(faces)) {
    // An element number outside 0 to 3 in the settings opens the page on the title.
    show(s_.fontElement >= 0 && s_.fontElement <= 3 ? s_.fontElement : 0);
}

// Returns a reference into the settings, so show() reads and store() writes through the same
// mapping; faceOf() does likewise for the face.
int& FontPage::sizeOf(int e) {
    switch (e) {
    case 1: return s_.axisSize;
    case 2: return s_.labelSize;
    case 3: return s_.legendSize;
    default: return s_.titleSize;
    }
}

std::string& FontPage::faceOf(int e) {
    switch (e) {
    case 1: return s_.axisFont;
    case 2: return s_.labelFont;
    case 3: return s_.legendFont;
    default: return s_.titleFont;
    }
}

void FontPage::show(int e) {
    element_ = e;
    sizeChoice_ = chart::boundedFontSizePosition(sizeOf(e));
    // The first face that begins with the element's face, case ignored; a
    // face no longer listed keeps the selection the list had.
    // An element without a face of its own is drawn in the base face.
    const std::string face = !faceOf(e).empty() ? faceOf(e) : !s_.baseFont.empty() ? s_.baseFont : "Arial";
    for (std::size_t i = 0; i < faces_.size(); ++i) {
        const std::string& f = faces_[i];
        // A listed name shorter than the face cannot begin with it, and skipping it keeps
        // std::equal from reading past its end.
        if (f.size() < face.size()) continue;
        if (std::equal(face.begin(), face.end(), f.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            })) {
            nameChoice_ = static_cast<int>(i);
            return;
        }
    }
}

// Writes the shown choices to the current element, both or neither: without a listed face or a
// size the element keeps what it had.
void FontPage::store() {
    if (nameChoice_ < 0 || nameChoice_ >= static_cast<int>(faces_.size()) || sizeChoice_ < 0) return;
    // The list has positions 0 to 6; anything beyond falls back to 3, "Normal".
    sizeOf(element_) = sizeChoice_ >= 7 ? 3 : sizeChoice_;
    faceOf(element_) = faces_[static_cast<std::size_t>(nameChoice_)];
}

void FontPage::chooseElement(int e) {
    if (e < 0 || e > 3) return;
    // Must come before show(), which changes element_; otherwise the old element's choices would
    // be written to the new one.
    store();
    show(e);
    s_.modified = 1;
}

void FontPage::chooseName(int line) {
    // A line outside the list becomes -1, which makes store() leave the element untouched.
    nameChoice_ = line >= 0 && line < static_cast<int>(faces_.size()) ? line : -1;
    store();
    s_.modified = 1;
}

void FontPage::chooseSize(int position) {
    sizeChoice_ = position;
    store();
    s_.modified = 1;
}

void FontPage::choosePalette(int palette) {
    // The bounds match the eleven entries of paletteNames(). The palette belongs to the whole
    // chart, so store() is not needed.
    if (palette < 0 || palette > 10) return;
    s_.palette = palette;
    s_.modified = 1;
}

std::string FontPage::shownFace() const {
    return nameChoice_ >= 0 && nameChoice_ < static_cast<int>(faces_.size())
               ? faces_[static_cast<std::size_t>(nameChoice_)]
               : std::string();
}

}  // namespace kz::chartsheet
