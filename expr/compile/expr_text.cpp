/*
 * Turns the raw characters of an expression into an upper-cased, marked copy of the same length,
 * so an offset in the copy is also an offset in the source. The pre-scan makes two passes: the
 * first copies the text and records where quotes open and close, the second marks operator words
 * and needs those regions to leave literals alone. The stored form reuses the pre-scan for its
 * regions but rewrites the source itself. The number and date helpers work on plain strings, and
 * the operator words sit in one cached set filled from the string table.
 */
#include "expr/compile/expr_text.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#include "expr/compile/typed_year.h"
#include "expr/definitions/definition_errors.h"
#include "expr/expr_strings.h"
#include "platform/codepage/codepage.h"
#include "platform/strings/string_table.h"

namespace kz::expr {

namespace {

ExpressionWords g_words;
bool g_wordsLoaded = false;

// An entry that is present but empty also falls back to the shipped text, so a language resource
// cannot blank out a word.
std::string textOr(unsigned id, const char* shipped) {
    if (auto t = stringTableText(id); t && !t->empty()) return std::string(*t);
    return shipped;
}

bool isBlankChar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

void loadExpressionWords() {
    static const char* const kOperator[5] = {".AND.", ".OR.", ".NOT.", ".T.", ".F."};
    static const char* const kPlain[9] = {"TRUE", "YES", "ON", "FALSE", "NO", "OFF", "AND", "OR", "NOT"};
    for (int i = 0; i < 5; ++i) {
        g_words.operatorWords[i] = textOr(kStrFirstOperatorWord + i, kOperator[i]);
        // For .AND. this is 5 - 2 = 3; a word shorter than its two dots gets 0 instead of a
        // negative length.
        int inner = int(g_words.operatorWords[i].size()) - 2;
        g_words.innerLength[i] = inner > 0 ? inner : 0;
    }
    for (int i = 0; i < 9; ++i) g_words.plainWords[i] = textOr(kStrFirstPlainLogical + i, kPlain[i]);
    g_words.trueText = textOr(kStrTrueText, "True");
    g_words.falseText = textOr(kStrFalseText, "False");
    g_wordsLoaded = true;
}

const ExpressionWords& expressionWords() {
    if (!g_wordsLoaded) loadExpressionWords();
    return g_words;
}

// The terminator needs room too, so with the default limit of 1024 at most 1023 characters pass.
// On kErrTextOverflow the copy is left empty; on kErrUnterminatedString it keeps its text and
// regions, but no operator word has been marked yet.
int prescanExpression(std::string_view text, PrescannedText& out, bool sqlEdition, int limit) {
    // Texts beyond the work block's text area are refused rather than cut.
    if (text.size() >= std::size_t(std::min(limit, kFilterTextLimit))) {
        out.length = 0;
        out.text[0] = 0;
        out.regionCount = 0;
        return kErrTextOverflow;
    }
    const auto& words = expressionWords();
    int n = int(text.size());
    char closer = 0;
    bool escaped = false;
    int regionCount = 0;
    for (int i = 0; i < n; ++i) {
        char c = text[i];
        if (closer) {
            if (c == closer) {
                // The end offset is inclusive: 'AB' at offset 0 gives 1 and 2, while '' gives 1
                // and 0, an empty range that a loop over the region skips by itself.
                out.regions[2 * regionCount - 1] = std::int16_t(i - 1);
                closer = 0;
            }
            out.text[i] = c;
            continue;
        }
        out.text[i] = char(codepage::toUpper(static_cast<unsigned char>(c)));
        // The character after a backslash is upper-cased like the rest but cannot open a quoted
        // region. Inside a region this point is not reached, so a backslash there is an ordinary
        // character and does not protect the closer.
        if (escaped) {
            escaped = false;
            continue;
        }
        if (c == '\\') {
            out.text[i] = c;
            escaped = true;
            continue;
        }
        if (c == '\'' || c == '"' || c == '[') {
            if (regionCount >= kMaxQuotedRegions) {
                out.length = 0;
                out.text[0] = 0;
                out.regionCount = 0;
                return kErrTextOverflow;
            }
            closer = c == '[' ? ']' : c;
            out.regions[2 * regionCount] = std::int16_t(i + 1);
            out.regions[2 * regionCount + 1] = std::int16_t(i);  // empty until closed
            ++regionCount;
        }
    }
    out.text[n] = 0;
    out.length = n;
    out.regionCount = regionCount;
    if (closer) return kErrUnterminatedString;

    // Marks operator words and "->" outside the quoted regions. A region's
    // opener and closer are outside it, but no word holds a quote character.
    auto insideRegion = [&](int pos) {
        for (int r = 0; r < regionCount; ++r)
            if (pos >= out.regions[2 * r] - 1 && pos <= out.regions[2 * r + 1] + 1) return true;
        return false;
    };
    for (int i = 0; i < n; ++i) {
        if (insideRegion(i)) continue;
        bool replaced = false;
        for (int w = 0; w < 5 && !replaced; ++w) {
            const std::string& word = words.operatorWords[w];
            int len = int(word.size());
            // At least two characters are needed because the first and the last are each
            // overwritten with a mark.
            if (len < 2 || i + len > n) continue;
            if (std::memcmp(out.text + i, word.data(), std::size_t(len)) != 0) continue;
            if (insideRegion(i + len - 1)) continue;
            out.text[i] = '!';
            out.text[i + len - 1] = '!';
            // Together with the loop's own step this moves past the closing mark, so .T. becomes
            // !T! and its characters are not tried again.
            i += len - 1;
            replaced = true;
        }
        if (!replaced && !sqlEdition && out.text[i] == '-' && i + 1 < n && out.text[i + 1] == '>') {
            // Two characters replace two, which keeps the recorded region offsets valid.
            out.text[i] = ':';
            out.text[i + 1] = ':';
            ++i;
        }
    }
    return 0;
}

// Works from the original text rather than the working copy, so the ! and :: marks do not reach
// the stored form. The pre-scan runs with the default limit, so a text of 1024 characters or more
// also comes back unchanged.
std::string storedExpressionText(std::string_view text, unsigned char spaceDot, bool sqlEdition) {
    PrescannedText p;
    if (prescanExpression(text, p, sqlEdition) != 0) return std::string(text);
    std::string out(text);
    std::vector<bool> inside(out.size(), false);
    for (int r = 0; r < p.regionCount; ++r)
        for (int i = p.regions[2 * r]; i <= p.regions[2 * r + 1] && i < int(out.size()); ++i)
            inside[std::size_t(i)] = true;
    for (std::size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (inside[i])
            out[i] = c == ' ' ? char(spaceDot) : char(c);
        else
            out[i] = char(codepage::toUpper(c));
    }
    return out;
}

bool parseNumberLiteral(std::string_view name, std::uint8_t& decimals, double& value) {
    if (name.empty()) return false;
    int points = 0;
    int afterPoint = 0;
    for (char c : name) {
        if (c == '.') {
            if (++points > 1) return false;
        } else if (c >= '0' && c <= '9') {
            if (points) ++afterPoint;
        } else {
            return false;
        }
    }
    // 12.50 gives 1 + 2 = 3 and 12 gives 0; a lone point passes as a number with decimals 1 and
    // value 0. The count is capped at 255 to fit its byte.
    int d = points ? 1 + afterPoint : 0;
    decimals = std::uint8_t(d > 255 ? 255 : d);
    std::string_view digits = name.substr(0, 99);
    value = 0;
    if (digits == ".") return true;
    double v = 0;
    auto res = std::from_chars(digits.data(), digits.data() + digits.size(), v, std::chars_format::fixed);
    if (res.ec == std::errc()) value = v;
    return true;
}

bool expandDateYear(std::string& dateText, DateOrder order, char dateSeparator, int currentYear, bool force19,
                    unsigned char spaceDot) {
    // Space-dots are turned back into blanks first, so that trimming and the blank separator work
    // on stored texts. dateText is overwritten only on success, and then with this trimmed form.
    std::string t;
    for (char c : dateText) t += static_cast<unsigned char>(c) == spaceDot ? ' ' : c;
    std::size_t b = 0;
    while (b < t.size() && isBlankChar(t[b])) ++b;
    std::size_t e = t.size();
    while (e > b && isBlankChar(t[e - 1])) --e;
    t = t.substr(b, e - b);
    if (t.empty()) return false;

    char sep = 0;
    if (dateSeparator && t.find(dateSeparator) != std::string::npos)
        sep = dateSeparator;
    else if (t.find('-') != std::string::npos)
        sep = '-';
    else if (t.find('/') != std::string::npos)
        sep = '/';
    else if (t.find('.') != std::string::npos)
        sep = '.';
    else
        sep = ' ';
    std::size_t s1 = t.find(sep);
    if (s1 == std::string::npos) return false;
    // Two separators are required; a text with fewer than three parts is left alone.
    std::size_t s2 = t.find(sep, s1 + 1);
    if (s2 == std::string::npos) return false;

    std::size_t yb, ye;
    switch (order) {
    case DateOrder::YearMonthDay:
        yb = 0;
        ye = s1;
        break;
    case DateOrder::MonthDayYear:
    case DateOrder::DayMonthYear:
    default:
        yb = s2 + 1;
        // Whatever follows a blank, such as a time, is not part of the year and is put back
        // unchanged behind it.
        ye = t.find(' ', yb);
        if (ye == std::string::npos) ye = t.size();
        break;
    }
    std::string_view year(t.data() + yb, ye - yb);
    // A year typed with three or more digits stays as it is.
    if (year.empty() || year.size() > 2) return false;
    for (char c : year)
        if (c < '0' || c > '9') return false;
    const int typed = year.size() == 1 ? year[0] - '0' : (year[0] - '0') * 10 + (year[1] - '0');
    dateText = t.substr(0, yb) + std::to_string(widenTypedYear(typed, currentYear, force19)) + t.substr(ye);
    return true;
}

// The century is fixed, with no sliding window: in 2024 a typed 99 becomes 2099, and 1999 only
// with force19.
int widenTypedYear(int twoDigitYear, int currentYear, bool force19) {
    return ((currentYear < 2000 || force19) ? 1900 : 2000) + twoDigitYear;
}

bool expandDateLiterals(std::string& text, DateOrder order, char dateSeparator, int currentYear, bool force19,
                        unsigned char spaceDot) {
    // Brace pairs, last pair first, so earlier offsets stay valid.
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
        std::size_t close = text.find('}', open + 1);
        if (close == std::string::npos) break;
        pairs.emplace_back(open, close);
        // The search resumes behind the closing brace, so an opening brace inside a pair starts no
        // pair of its own.
        open = close;
    }
    bool changed = false;
    for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) {
        std::string inside = text.substr(it->first + 1, it->second - it->first - 1);
        if (inside.empty()) continue;
        if (expandDateYear(inside, order, dateSeparator, currentYear, force19, spaceDot)) {
            text.replace(it->first + 1, it->second - it->first - 1, inside);
            changed = true;
        }
    }
    return changed;
}

}  // namespace kz::expr
