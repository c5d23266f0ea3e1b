#pragma once
// The line writer every section of the specification listing prints
// through: a line of at most 128 characters built a character at a time
// (what does not fit is dropped), ended by newLine. Lines are collected in
// order; the file and the page output take them afterwards. The helpers
// below it cut long texts, print numbers with implied decimals and dates
// in the report's date order.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kz::listing {

inline constexpr std::size_t kSpecLineLimit = 128;
// The column at which unwrapped labelled texts continue on a new line.
inline constexpr int kSpecWrapColumn = 75;
// The widest line the listing's sections print: what its page holds.
inline constexpr std::size_t kSpecPageColumns = 80;

class SpecWriter {
public:
    explicit SpecWriter(char spaceDot = static_cast<char>(183)) : spaceDot_(spaceDot) {}

    void putChars(char c, int count);
    void putChar(char c);
    void putString(std::string_view text);
    // printf into the line; answers the characters formatted.
    int print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // n blanks when n is 0 or more; answers n.
    int padBlanks(int n);
    // Ends the current line (an empty one when nothing was put).
    void newLine();
    // 3 blanks, the title, new line.
    void sectionTitle(std::string_view title);
    // A label and a text that may run over several lines: see the .cpp.
    void labelledText(std::optional<std::string_view> label, std::optional<std::string_view> text, int labelIndent,
                      bool breakFirst, int continuationIndent, bool wordWrap);
    // The characters in the current line.
    std::size_t column() const { return line_.size(); }
    char spaceDot() const { return spaceDot_; }

    // The finished lines (the current one once ended).
    const std::vector<std::string>& lines() const { return lines_; }
    std::vector<std::string> takeLines();

private:
    std::string line_;
    std::vector<std::string> lines_;
    char spaceDot_;
};

// Where a text is cut for a line of `width` characters: the piece, and
// where the rest starts (npos: nothing follows). A line break (CR LF or LF) ends
// the piece; otherwise the cut is at the last blank (or hard blank), else
// after the last comma, else after width characters. Tabs read as blanks.
struct TextPiece {
    std::string piece;
    std::size_t rest = std::string_view::npos;
};
TextPiece breakText(std::string_view text, std::size_t width, char spaceDot);

// A number with implied decimals: 1234 with width 2 and 2 decimals gives
// "12.34"; no decimals gives the plain number.
std::string formatImplied(std::uint32_t value, int width, int decimals);
// A date in the report's date order (0 month-day-year, 1 day-month-year,
// 2 year-month-day, 3 the fourth layout); a year of the 1900s shows two
// digits, any other four.
std::string formatDate(int month, int day, int year, int dateOrder);

}  // namespace kz::listing
