#pragma once
// The pivot program's command line: the data file the host's export wrote,
// how many of its columns are row, column and value fields, the function
// of each value field, where the export dialog stood and what to do with
// the finished pivot table. Read once at start; a line that cannot be read
// stops the program with an error number and text.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kz::pivot {

// The spreadsheet functions of value fields, by the codes the consolidation
// functions have always had (0: none chosen).
enum class ValueFunction : std::int16_t {
    None = 0,
    Count = -4112,
    Sum = -4157,
    Average = -4106,
    Min = -4139,
    Max = -4136,
    StdDev = -4155,
    Var = -4164,
};

constexpr int kMaxValueFields = 101;

struct DialogRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct PivotArguments {
    std::string dataFileName;
    std::int16_t rowFieldCount = 0;
    std::int16_t columnFieldCount = 0;
    std::int16_t valueFieldCount = 0;
    DialogRect dialogRect;
    std::string exportMode;  // "Detail" or "Summary" (the value columns are group totals)
    std::array<ValueFunction, kMaxValueFields> valueFunctions{};
    std::string actionCode;  // "P" print, "N" save under a name, "I" leave it open
    std::string saveAsName;
};

// A reading failure: the error's number and text.
struct ArgumentError {
    int number = 0;
    std::string text;
};

// Where the tokens come from.
class TokenSource {
public:
    virtual ~TokenSource() = default;
    // The first token; nothing when the source cannot give one.
    virtual std::optional<std::string> first() = 0;
    virtual std::string next() = 0;
};

// The tokens of one command line: every single blank separates (two blanks
// give an empty token, quotes mean nothing); once the blanks run out every
// further token is the same remaining text.
class LineTokens : public TokenSource {
public:
    explicit LineTokens(std::string line) : line_(std::move(line)) {}
    std::optional<std::string> first() override;
    std::string next() override;

private:
    std::string line_;
    std::size_t pos_ = 0;  // index of the blank the last token ended at
};

// The tokens of an argument vector as the host starts the program (the
// data file's name whole, an empty function token as an empty argument);
// past the end every token is empty.
class ArgumentTokens : public TokenSource {
public:
    explicit ArgumentTokens(std::vector<std::string> args) : args_(std::move(args)) {}
    std::optional<std::string> first() override;
    std::string next() override;

private:
    std::vector<std::string> args_;
    std::size_t next_ = 0;
};

// ParseArguments: fills the settings from the tokens; the error when a
// number overflows its width, there are too many value fields or the
// first token cannot be cut off.
std::optional<PivotArguments> ParseArguments(TokenSource& tokens, ArgumentError* error);

// The code of a function token ("Su", any case), None when it is none.
ValueFunction valueFunctionOf(std::string_view token);

// The leading-number rule of the counts and edges: blanks skipped, a sign,
// digits with a decimal point; no leading number reads 0.
double leadingNumber(std::string_view text);

}  // namespace kz::pivot
