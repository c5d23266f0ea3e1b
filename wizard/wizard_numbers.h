#pragma once
// Numbers as the wizard reads and writes them: texts with the user's
// decimal separator, halves rounded to the even number, and the one-decimal
// inch texts of the script.
#include <optional>
#include <string>
#include <string_view>

namespace kz::wiz {

// Halves go to the even number (2.5 gives 2, 3.5 gives 4); a value beyond
// a long gives the nearest long, one that is no number 0.
long roundHalfEven(double value);

// The number a text holds in the user's format: blanks around it skipped,
// the separator (or ".") as the decimal point. Nothing when the text is no
// number.
std::optional<double> parseUserNumber(std::string_view text, std::string_view decimalSeparator);

// The leading number of a text with "." as the only decimal point; 0 when
// the text does not start with one.
double leadingNumber(std::string_view text);

// The shortest text of a number with the user's separator ("7.5", "7,5",
// "12").
std::string userNumberText(double value, std::string_view decimalSeparator);

// A number with a fixed count of decimals and the user's separator.
std::string fixedText(double value, int decimals, std::string_view decimalSeparator);

// The text with its first occurrence of one character replaced by another.
std::string replaceFirst(std::string_view text, char find, std::string_view replacement);

// InchesText: a position in inches with exactly one decimal ("3.4", "0.0");
// the digit is rounded from the 32-bit value.
std::string inchesText(float inches);

}  // namespace kz::wiz
