/*
 * Formats messages from printf-like patterns with typed arguments. formatMessage copies plain text
 * and parses each conversion into a Spec; integerText or floatText makes the digits, and pad
 * brings the result to its width. Arguments carry their own type, so a mismatch with the pattern
 * is converted or gives an empty text instead of misreading memory. messageText does the same with
 * a pattern looked up by number in the string table.
 */
#include "platform/strings/message_text.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/strings/string_table.h"

namespace kz {

namespace {

// A width or precision of -1 means none was given, which differs from an explicit precision of 0.
struct Spec {
    bool left = false, plus = false, space = false, zero = false, alt = false;
    int width = -1;
    int precision = -1;
    char conv = 0;
};

void pad(std::string& out, std::string_view body, const Spec& spec) {
    int fill = spec.width > static_cast<int>(body.size()) ? spec.width - static_cast<int>(body.size()) : 0;
    if (!spec.left) {
        // Zeros go between the sign and the digits: "-42" at width 6 becomes "-00042". Left
        // alignment takes precedence over zero filling, and a body wider than the field is never
        // cut.
        if (spec.zero && !body.empty() && (body[0] == '-' || body[0] == '+' || body[0] == ' ')) {
            out += body[0];
            out.append(static_cast<size_t>(fill), '0');
            out.append(body.substr(1));
            return;
        }
        out.append(static_cast<size_t>(fill), spec.zero ? '0' : ' ');
    }
    out.append(body);
    if (spec.left) out.append(static_cast<size_t>(fill), ' ');
}

std::string integerText(std::int64_t value, const Spec& spec) {
    char buf[72];
    std::string body;
    if (spec.conv == 'x' || spec.conv == 'X' || spec.conv == 'u' || spec.conv == 'o') {
        // Negative values show their full 64-bit pattern: -1 with 'x' gives sixteen f's. The plus
        // and space flags have no effect on these conversions.
        auto uvalue = static_cast<std::uint64_t>(value);
        int base = spec.conv == 'u' ? 10 : spec.conv == 'o' ? 8 : 16;
        auto res = std::to_chars(buf, buf + sizeof buf, uvalue, base);
        body.assign(buf, res.ptr);
        if (spec.conv == 'X')
            for (char& c : body)
                if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    } else {
        auto res = std::to_chars(buf, buf + sizeof buf, value);
        body.assign(buf, res.ptr);
        if (value >= 0 && spec.plus)
            body.insert(body.begin(), '+');
        else if (value >= 0 && spec.space)
            body.insert(body.begin(), ' ');
    }
    // Precision is a minimum number of digits, not counting the sign: -5 with precision 3 becomes
    // "-005".
    if (spec.precision >= 0) {
        size_t sign = (!body.empty() && (body[0] == '-' || body[0] == '+' || body[0] == ' ')) ? 1 : 0;
        size_t digits = body.size() - sign;
        if (digits < static_cast<size_t>(spec.precision))
            body.insert(sign, static_cast<size_t>(spec.precision) - digits, '0');
    }
    return body;
}

std::string floatText(double value, const Spec& spec) {
    char buf[512];
    std::chars_format fmt = std::chars_format::fixed;
    if (spec.conv == 'e' || spec.conv == 'E') fmt = std::chars_format::scientific;
    if (spec.conv == 'g' || spec.conv == 'G') fmt = std::chars_format::general;
    int precision = spec.precision >= 0 ? spec.precision : 6;
    // The cap keeps the longest fixed text within the buffer: a sign, 309 digits, the point and
    // 100 decimals make 411 characters.
    if (precision > 100) precision = 100;
    auto res = std::to_chars(buf, buf + sizeof buf, value, fmt, precision);
    std::string body = res.ec == std::errc() ? std::string(buf, res.ptr) : std::string("?");
    // Tests the sign bit instead of comparing with 0, because negative zero already carries a
    // minus in its text.
    if (!std::signbit(value) && spec.plus)
        body.insert(body.begin(), '+');
    else if (!std::signbit(value) && spec.space)
        body.insert(body.begin(), ' ');
    return body;
}

// Widths and precisions beyond this are cut: a message line never needs
// more, and a number from the data must not make a giant text.
constexpr int kMaxFieldWidth = 4096;

// A double as a whole number for an integer conversion: truncated, held to
// the 64-bit range, 0 for NaN (a plain cast would be undefined there).
std::int64_t wholeNumber(double v) {
    // NaN has to be caught first, since both comparisons below are false for it and it would reach
    // the cast.
    if (std::isnan(v)) return 0;
    if (v >= 9.2e18) return INT64_MAX;
    if (v <= -9.2e18) return INT64_MIN;
    return static_cast<std::int64_t>(v);
}

}  // namespace

// Arguments are taken strictly in order through next, which '*' widths and precisions advance too.
// Missing arguments do no harm to the text around them: text conversions give nothing and numeric
// ones give 0.
std::string formatMessage(std::string_view pattern, std::initializer_list<MessageArg> args) {
    std::vector<MessageArg> list(args);
    size_t next = 0;
    std::string out;
    out.reserve(pattern.size() + 32);
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c != '%') {
            out += c;
            continue;
        }
        // start keeps the position of the '%', so that an unfinished or unknown conversion can be
        // copied out as written.
        size_t start = i++;
        if (i < pattern.size() && pattern[i] == '%') {
            out += '%';
            continue;
        }
        Spec spec;
        // Flags may come in any order and repeat. A leading 0 is taken here, so in "%08d" the
        // width read afterwards is 8.
        for (; i < pattern.size(); ++i) {
            char f = pattern[i];
            if (f == '-')
                spec.left = true;
            else if (f == '+')
                spec.plus = true;
            else if (f == ' ')
                spec.space = true;
            else if (f == '0')
                spec.zero = true;
            else if (f == '#')
                spec.alt = true;
            else
                break;
        }
        // Reads either '*' or digits into the width or the precision, and leaves the target alone
        // when neither is there. A '*' uses up its argument even if that is not an integer.
        auto readNumber = [&](int& target) {
            if (i < pattern.size() && pattern[i] == '*') {
                ++i;
                if (next < list.size() && std::holds_alternative<std::int64_t>(list[next])) {
                    // A width or precision taken from the data is held to what a
                    // message can show; printf reads a negative width as '-'.
                    std::int64_t v = std::get<std::int64_t>(list[next]);
                    // The address tells which field is being read. A width of -8 means
                    // left-aligned at 8, while a negative precision counts as not given. INT64_MIN
                    // is handled apart because it has no positive counterpart.
                    if (v < 0 && &target == &spec.width) {
                        spec.left = true;
                        v = v == INT64_MIN ? kMaxFieldWidth : -v;
                    }
                    target = v < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(v, kMaxFieldWidth));
                }
                ++next;
                return;
            }
            int v = 0;
            bool any = false;
            while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9') {
                // Digits past the cap are still consumed, otherwise they would be taken for the
                // conversion letter. Holding v to 4096 also keeps the multiplication from
                // overflowing.
                if (v < kMaxFieldWidth) v = std::min(v * 10 + (pattern[i] - '0'), kMaxFieldWidth);
                ++i;
                any = true;
            }
            if (any) target = v;
        };
        readNumber(spec.width);
        if (i < pattern.size() && pattern[i] == '.') {
            ++i;
            // A point with no digits means precision 0, so "%.s" prints an empty text.
            spec.precision = 0;
            readNumber(spec.precision);
        }
        // Size prefixes such as those in "%lu" or "%I64d" are skipped, since the argument itself
        // knows its type.
        while (i < pattern.size() && (pattern[i] == 'l' || pattern[i] == 'h' || pattern[i] == 'I' ||
                                      pattern[i] == '6' || pattern[i] == '4' || pattern[i] == 'z'))
            ++i;
        // The pattern ended inside a conversion, so its text is kept: "50%" comes out as "50%".
        if (i >= pattern.size()) {
            out.append(pattern.substr(start));
            break;
        }
        spec.conv = pattern[i];
        const MessageArg* arg = next < list.size() ? &list[next] : nullptr;
        ++next;
        std::string body;
        switch (spec.conv) {
        case 's':
            if (arg && std::holds_alternative<std::string_view>(*arg)) {
                body = std::string(std::get<std::string_view>(*arg));
            } else if (arg && std::holds_alternative<std::int64_t>(*arg)) {
                // A fresh Spec keeps the pattern's flags and precision out of the number; for 's'
                // the precision cuts the finished text instead.
                body = integerText(std::get<std::int64_t>(*arg), Spec{});
            } else if (arg) {
                body = floatText(std::get<double>(*arg), Spec{.conv = 'g'});
            }
            if (spec.precision >= 0 && body.size() > static_cast<size_t>(spec.precision))
                body.resize(static_cast<size_t>(spec.precision));
            spec.zero = false;
            break;
        case 'c':
            if (arg && std::holds_alternative<std::int64_t>(*arg))
                body.assign(1, static_cast<char>(std::get<std::int64_t>(*arg)));
            else if (arg && std::holds_alternative<std::string_view>(*arg))
                body = std::string(std::get<std::string_view>(*arg).substr(0, 1));
            break;
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o': {
            std::int64_t v = 0;
            if (arg && std::holds_alternative<std::int64_t>(*arg))
                v = std::get<std::int64_t>(*arg);
            else if (arg && std::holds_alternative<double>(*arg))
                v = wholeNumber(std::get<double>(*arg));
            body = integerText(v, spec);
            // An explicit precision switches off zero filling, as in printf: "%08.3d" with 5 gives
            // five blanks and "005".
            if (spec.precision >= 0) spec.zero = false;
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G': {
            double v = 0;
            if (arg && std::holds_alternative<double>(*arg))
                v = std::get<double>(*arg);
            else if (arg && std::holds_alternative<std::int64_t>(*arg))
                v = static_cast<double>(std::get<std::int64_t>(*arg));
            body = floatText(v, spec);
            break;
        }
        // Stepping back leaves the argument for the next conversion: "%y %d" with 5 gives "%y 5".
        // The continue belongs to the outer loop and so skips pad.
        default:
            // Not a conversion we know: keep the text as it stands.
            --next;
            out.append(pattern.substr(start, i - start + 1));
            continue;
        }
        pad(out, body, spec);
    }
    return out;
}

// An unknown id still yields a visible text, such as "Message 7", and the arguments are dropped.
std::string messageText(unsigned id, std::initializer_list<MessageArg> args) {
    auto pattern = stringTableText(id);
    if (!pattern) return "Message " + std::to_string(id);
    return formatMessage(*pattern, args);
}

}  // namespace kz
