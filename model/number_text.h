#pragma once
// The rule for the text of a stored number: blanks, then at most one sign
// before any digit or point, digits and at most one point. Anything else
// makes the value unreadable (it reads as 0 and blank).
namespace kz {

inline bool isNumberTextSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Whether [p, end) breaks the rule.
inline bool isInvalidNumberText(const char* p, const char* end) {
    while (p < end && isNumberTextSpace(*p)) ++p;
    bool digit = false, dot = false, sign = false;
    for (; p < end; ++p) {
        char c = *p;
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.' && !dot)
            dot = true;
        else if ((c == '+' || c == '-') && !sign && !digit && !dot)
            sign = true;
        else
            return true;
    }
    return false;
}

}  // namespace kz
