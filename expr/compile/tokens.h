#pragma once
// Tokens of the expression language: what the tokenizer hands the parser.
#include <cstdint>

namespace kz::expr {

// Token codes (also the parse-stack symbols of the operators).
enum TokenCode : int {
    TokEmptyBraces = 0,
    TokPlus = 1,
    TokMinus = 2,
    TokDivide = 3,
    TokMultiply = 4,
    TokPower = 5,
    TokPercent = 6,
    TokOpenParen = 7,
    TokCloseParen = 8,
    TokComma = 9,
    TokStart = 10,  // parse-stack symbol only
    TokEnd = 11,
    TokUnrecognized = 12,
    TokNumber = 13,
    TokFunction = 14,
    TokField = 15,
    TokAlias = 16,
    TokEqual = 17,
    TokNotEqual = 18,
    TokLessEqual = 19,
    TokGreaterEqual = 20,
    TokLess = 21,
    TokGreater = 22,
    TokAnd = 23,
    TokOr = 24,
    TokNot = 25,
    TokTrue = 26,
    TokFalse = 27,
    TokContains = 30,
    TokString = 31,
    TokDate = 33,
    TokAmbiguousField = 36,
    TokDateTime = 39,
    TokTime = 40,
    TokKeyword = 41,
};

// Operand classes of keywords (also their parse-stack classes).
constexpr int kClassDatePart = 42;
constexpr int kClassTimePart = 43;
constexpr int kClassTimePicture = 45;

// The value a token carries. Text of a string literal is kept with its
// terminating zero; blanks inside it are already space-dot characters.
struct TokenValue {
    std::uint8_t decimals = 0;  // number literal: 0 no point, else 1 + digits after it
    double number = 0;          // number literal
    std::int32_t code = 0;      // function code (negative: minus a user function's id),
                                // field number, table number, day number
    double time = 0;            // date-time and time literals
    int keywordClass = 0;       // 42, 43 or 45
    int keywordKind = 0;        // 24, 25 or 27
    int keywordCode = 0;
    int textLength = 0;  // string literal, without its terminator
    char text[516] = {};
};

// Keyword lookup: class, kind and code of an interval or time-picture
// keyword (compared exactly; the text is already upper-cased), or code 0.
struct KeywordInfo {
    int keywordClass;
    int kind;
    int code;
};
// Finds a keyword of the date-time functions by its name.
KeywordInfo lookupIntervalKeyword(const char* name);

}  // namespace kz::expr
