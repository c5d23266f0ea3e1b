#pragma once
// What the formatter and the word wrap ask the output driver about text:
// its functions 1 (adjust a font's style bits), 3 (width of one character)
// and 4 (a width in hundredths of an inch in the driver's measure). The run
// binds this to the loaded driver; a driver that lacks a function answers
// false to its has...() and text is then counted in characters instead.
#include <cstdint>

namespace kz::run {

class TextMeasure {
public:
    virtual ~TextMeasure() = default;

    // Which of the three functions the driver offers.
    virtual bool hasStyleAdjust() const { return false; }
    virtual bool hasCharWidth() const { return false; }
    virtual bool hasWidthToUnits() const { return false; }

    // Driver function 1: the style bits a font can show (bold, italic,
    // underline, strike-out), adjusted in place.
    virtual void adjustStyle(int /*font*/, std::uint32_t& /*style*/) {}
    // Driver function 3: the width of one character (Windows-1252) in the
    // driver's measure; size in tenths of a point.
    virtual int charWidth(unsigned char /*c*/, int /*font*/, int /*style*/, int /*size*/) { return 0; }
    // Driver function 4: a width in hundredths of an inch in the driver's
    // measure.
    virtual int widthToUnits(int /*hundredthsOfInch*/) { return 0; }

    // All three, as measured character fields need them.
    bool measuresText() const { return hasStyleAdjust() && hasCharWidth() && hasWidthToUnits(); }
};

// The shared instance of an output without these functions.
TextMeasure& noTextMeasure();

}  // namespace kz::run
