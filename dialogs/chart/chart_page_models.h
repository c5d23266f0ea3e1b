#pragma once
// The decisions of the chart sheet's Text, Options and Font pages: the
// direction of the value title, the size and range texts with their steps
// and limits, and the font page's elements with their faces and sizes.
// Plain C++ over the sheet's settings.
#include <string>
#include <vector>

#include "chart/chart_data.h"

namespace kz::chartsheet {

// ---- Text page ----------------------------------------------------------
// The direction button (0 "Left to Right", 1 "Top to Bottom", 2 "Bottom to
// Top") of a stored direction, which is settled on the way: 8 reads as 10,
// 4 as 6, and any other unknown value as 0.
int directionButton(int& valueTitleDirection);
int directionOfButton(int button);
inline constexpr int kChartTitleLimit = 100;
inline constexpr int kAxisTitleLimit = 50;

// ---- Options page -------------------------------------------------------
// Sizes are shown and typed in inches ("Chart Size (Inches)"), two decimals,
// and kept within 0.10 and 25.70.
inline constexpr int kMinSizeHundredths = 10;
inline constexpr int kMaxSizeHundredths = 2570;
inline constexpr int kSizeTextLimit = 6;
inline constexpr int kRangeTextLimit = 16;
// "%.2f" of hundredths.
std::string sizeText(double hundredths);
// A typed number (a point or the given separator as its decimal mark), in
// hundredths; 0 for no number.
double hundredthsOfText(const std::string& text, char decimal = '.');
// A range value as shown: cut (not rounded) to two decimals; "0.00" for a
// value no edit can show (the blank number, the largest double).
std::string rangeText(double value);
double numberOfText(const std::string& text, char decimal = '.');
// One step of an up-down control: up (+1) adds 0.10, down takes it off,
// within the limits; the text unchanged when it would leave them.
std::string stepSizeText(const std::string& text, int direction, char decimal = '.');

// What the Options page holds while it is shown.
struct OptionsPage {
    std::string widthText, heightText, minText, maxText;
    // The range texts as the page first showed them: a text left as shown
    // keeps the stored value, which may hold more than two decimals.
    std::string shownMinText, shownMaxText;
    int anchor = 0;     // 0 Top, 1 Bottom
    int rangeMode = 0;  // 0 Automatic, 1 User Defined
    char decimal = '.';
    static OptionsPage of(const chart::CChartData& s, char decimal = '.');
    // Leaving: anchor and range mode, the range values whatever the mode
    // (a text left as shown keeps its value), and the size only when it
    // differs from the size the sheet opened with.
    void storeInto(chart::CChartData& s) const;
};

// ---- Font page ----------------------------------------------------------
enum class FontElement { Title = 0, AxisTitles = 1, Label = 2, Legend = 3 };
// The size list: names and percent values, "Smallest" 25 to "Largest" 300.
const std::vector<std::string>& fontSizeNames();
// The palette list, 0 "16-Color" to 10 "Shades of yellow".
const std::vector<std::string>& paletteNames();
// The group box caption of an element ("Title Font"...).
const char* elementCaption(int element);

class FontPage {
public:
    // faces: the Name list, sorted.
    FontPage(chart::CChartData& settings, std::vector<std::string> faces);
    const std::vector<std::string>& faces() const { return faces_; }
    int element() const { return element_; }
    int sizeChoice() const { return sizeChoice_; }
    int nameChoice() const { return nameChoice_; }
    // An element button: the shown element's Name and Size stored, the new
    // element's caption, size and face shown.
    void chooseElement(int element);
    void chooseName(int line);
    void chooseSize(int position);
    void choosePalette(int palette);
    // The face of the element shown ("" when its face is not listed).
    std::string shownFace() const;

private:
    void show(int element);
    void store();
    int& sizeOf(int element);
    std::string& faceOf(int element);
    chart::CChartData& s_;
    std::vector<std::string> faces_;
    int element_ = 0;
    int sizeChoice_ = 3;
    int nameChoice_ = -1;
};

}  // namespace kz::chartsheet
