/*
 * Reads dates and times typed as text and writes dates by a picture. parseDateTime sorts the words
 * of a text into a date part and a time part and hands them to parseDate and parseTime; parseDate
 * brings its three parts into a fixed MMDDYYYY template, which parseNumberField and parseMdyDate
 * then read. The order of day, month and year and the separators come from a DateTimeTextSettings,
 * which dateTimeTextSettings fills from the regional settings beforehand. Failures come back as
 * special values or codes, not as exceptions of their own. The formatting half runs through one
 * picture loop that writes into a bounded buffer.
 */
#include "services/date_text.h"

#include <algorithm>
#include <cstring>

#include "services/space_dot.h"
#include "platform/codepage/codepage.h"

namespace kz {

namespace {

using uchar = unsigned char;

// Texts are read into buffers of 60 characters in the original layout; a
// longer text is cut at 59 rather than overrun anything.
constexpr std::size_t kMaxTextLen = 59;

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The byte is made unsigned first: where char is signed, an accented Windows-1252 letter would
// otherwise reach the case table as a negative number.
char lowerChar(char c) { return static_cast<char>(codepage::toLower(static_cast<uchar>(c))); }
char upperChar(char c) { return static_cast<char>(codepage::toUpper(static_cast<uchar>(c))); }

bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerChar(a[i]) != lowerChar(b[i])) return false;
    }
    return true;
}

// Removes blanks only; tabs and line ends stay and make a number field fail.
std::string_view trimTrailingBlanks(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

std::string_view skipLeading(std::string_view s, char c) {
    while (!s.empty() && s.front() == c) s.remove_prefix(1);
    return s;
}

// The text up to its terminator (a caller's fixed buffer may hold one).
std::string_view untilNul(std::string_view s) {
    const std::size_t n = s.find('\0');
    return n == std::string_view::npos ? s : s.substr(0, n);
}

// The cut copy that the time and date-time parsers work on.
std::string cutCopy(std::string_view text) { return std::string(untilNul(text).substr(0, kMaxTextLen)); }

// Reads an unsigned decimal part; false when empty, not all digits, or too
// large to be any time.
bool readTimePart(std::string_view part, long long& out) {
    // Twelve digits are at most 999,999,999,999, which a long long holds with ease, so the sum
    // below cannot overflow.
    if (part.empty() || part.size() > 12) return false;
    long long v = 0;
    for (char c : part) {
        if (!isDigit(c)) return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

// A rough test that only steers a word to the time or the date parser; the chosen parser still
// decides whether it is valid. "5pm" and "5p.m." pass by their last character, "17:30" by its
// colon, and words in the user's language by the last letter of the am or pm text.
bool isTimeWord(std::string_view word, const DateTimeTextSettings& s) {
    if (word.empty()) return false;
    const char last = upperChar(word.back());
    if (last == '.' || last == 'M') return true;
    if (word.find(':') != std::string_view::npos) return true;
    if (s.timeSeparator != 0 && word.find(s.timeSeparator) != std::string_view::npos) return true;
    const char lastLower = lowerChar(word.back());
    if (!s.am.empty() && lowerChar(s.am.back()) == lastLower) return true;
    if (!s.pm.empty() && lowerChar(s.pm.back()) == lastLower) return true;
    return false;
}

}  // namespace

void updateDateOrder(std::string_view shortPicture, DateOrder& order) {
    shortPicture = untilNul(shortPicture);
    // Without a picture the order is month, day, year, and the separator keeps the value it had.
    if (shortPicture.empty()) {
        order.order[0] = 'm';
        order.order[1] = 'd';
        order.order[2] = 'y';
        return;
    }
    shortPicture = shortPicture.substr(0, 79);
    // The first place of each letter, -1 when it is absent. An absent letter therefore sorts
    // before the ones present: "dd/mm" yields the order "ydm".
    int pm = -1, pd = -1, py = -1;
    for (std::size_t i = 0; i < shortPicture.size(); ++i) {
        const char c = lowerChar(shortPicture[i]);
        const int pos = static_cast<int>(i);
        if (c == 'm') {
            if (pm < 0) pm = pos;
        } else if (c == 'd') {
            if (pd < 0) pd = pos;
        } else if (c == 'y') {
            if (py < 0) py = pos;
        } else {
            // Each other character overwrites the one before, so the last one in the picture
            // becomes the separator; "dd.mm.yyyy" gives '.'.
            order.separator = c;
        }
    }
    const char* result;
    // Three comparisons settle the order. For "dd/MM/yyyy" the places are d 0, m 3 and y 6: m is
    // not before d, y is before neither, so the result is "dmy".
    if (pm < pd) {
        result = py < pm ? "ymd" : (py < pd ? "myd" : "mdy");
    } else {
        result = py < pd ? "ydm" : (py < pm ? "dym" : "dmy");
    }
    // Exactly three letters are copied, without a terminating zero, so the order must not be used
    // as a C string.
    std::memcpy(order.order, result, 3);
}

std::string dateOrderPicture(const DateOrder& order) {
    // The slashes are fixed; the separator found in the user's picture plays no part here.
    return std::string{order.order[0], '/', order.order[1], '/', order.order[2]};
}

DateTimeTextSettings dateTimeTextSettings(const IntlSettings& intl, unsigned char spaceDot) {
    DateTimeTextSettings s;
    updateDateOrder(intl.shortDate, s.dateOrder);
    s.timeSeparator = intl.timeSeparator;
    s.am = intl.am;
    s.pm = intl.pm;
    s.timePic = intl.timePic;
    s.spaceDot = spaceDot;
    return s;
}

// Answers 0 with the number in out, or 1 with out left as it was. Blanks around the number are
// allowed, but an empty or blank field is an error. The wildcards '*' and '@' come out as negative
// values, so a caller that allows them must expect these.
int parseNumberField(std::string_view text, std::size_t length, std::int32_t& out, bool wildcards) {
    text = untilNul(text).substr(0, std::min(length, text.size()));
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i == text.size()) return 1;
    std::int32_t value = 0;
    const char first = text[i];
    if (first == '*' || first == '@') {
        if (!wildcards) return 1;
        value = first == '*' ? kWildYearStar : kWildYearAt;
        // A wildcard stands alone in its field; only blanks may follow, so "*5" is refused.
        for (++i; i < text.size(); ++i) {
            if (text[i] != ' ') return 1;
        }
        out = value;
        return 0;
    }
    bool ended = false;
    bool anyDigit = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ') {
            // A blank after a digit closes the number: "5 " is 5, while "1 2" fails at the 2 and
            // is not read as 12.
            ended = anyDigit;
        } else if (isDigit(c) && !ended) {
            // Fields are at most a few characters; the cap only guards callers
            // that pass a long field.
            if (value > 99999999) return 1;
            // The check above keeps value at 99,999,999 or less here, so the result is at most
            // 999,999,999 and fits 32 bits.
            value = value * 10 + (c - '0');
            anyDigit = true;
        } else {
            return 1;
        }
    }
    if (!anyDigit) return 1;
    out = value;
    return 0;
}

// Reads fixed columns: month in the first two, day in the next two, year in the last four. Answers
// 0 and sets out, or answers 1 and leaves out alone; a blank text is no error and gives the blank
// date.
int parseMdyDate(std::string_view text, DayNumber& out) {
    text = untilNul(text).substr(0, std::min<std::size_t>(8, text.size()));
    if (text.find_first_not_of(' ') == std::string_view::npos) {
        out = kBlankDate;
        return 0;
    }
    auto field = [&](std::size_t pos, std::size_t len) {
        // A field beyond the end of a short text reads as empty, and parseNumberField refuses
        // that: "0105" fails for want of a year.
        return pos < text.size() ? text.substr(pos, len) : std::string_view();
    };
    std::int32_t month = 0, day = 0, year = 0;
    if (parseNumberField(field(0, 2), 2, month, false) != 0) return 1;
    if (parseNumberField(field(2, 2), 2, day, false) != 0) return 1;
    if (parseNumberField(field(4, 4), 4, year, false) != 0) return 1;
    // Keeps the casts to one byte below from wrapping a larger number into a valid-looking month
    // or day.
    if (month > 255 || day > 255) return 1;
    DateRecord d;
    d.year = year;
    d.month = static_cast<std::uint8_t>(month);
    d.day = static_cast<std::uint8_t>(day);
    DayNumber n = 0;
    if (dateToDayNumber(d, n) != 0) return 1;
    out = n;
    return 0;
}

// Answers a day number, a date pattern when a part is a wildcard, kBlankDate for an empty text, or
// kInvalidDate. The parts are taken in the order the settings give, so the same text can name
// different days under different settings.
DayNumber parseDate(std::string_view input, const DateTimeTextSettings& settings) {
    std::string text(untilNul(input));
    // Done before anything else, so that the search for separators and the skipping of blanks work
    // on the replaced text.
    spacedot::replaceSpaceDots(text, settings.spaceDot);

    char sep = ' ';
    // The user's own separator wins, but only when the text contains it; otherwise '-', '/' and
    // '.' are tried in that order, and last the blank, which allows "1 5 1999".
    if (settings.dateOrder.separator != 0 && text.find(settings.dateOrder.separator) != std::string::npos) {
        sep = settings.dateOrder.separator;
    } else {
        for (char c : {'-', '/', '.'}) {
            if (text.find(c) != std::string::npos) {
                sep = c;
                break;
            }
        }
    }

    std::string_view s = skipLeading(text, ' ');
    if (s.empty()) return kBlankDate;

    const std::size_t first = s.find(sep);
    if (first == std::string_view::npos) return kInvalidDate;
    // Blanks after the first separator are passed over; with the blank itself as separator, "1  5
    // 1999" would otherwise have an empty middle part.
    std::size_t afterFirst = first + 1;
    while (afterFirst < s.size() && s[afterFirst] == ' ') ++afterFirst;
    const std::size_t second = s.find(sep, afterFirst);
    if (second == std::string_view::npos) return kInvalidDate;

    // The third part is all that follows the second separator. A further separator thus ends up
    // inside it and makes the date fail, as in "1/5/9/9".
    const std::string_view parts[3] = {
        s.substr(0, first),
        s.substr(afterFirst, second - afterFirst),
        trimTrailingBlanks(skipLeading(s.substr(second + 1), ' ')),
    };

    // MMDDYYYY with blanks where nothing was given.
    char tmpl[8];
    // The year starts at column 4 and is left-aligned, day and month are right-aligned: "1/5/1999"
    // in the order mdy becomes " 1 51999".
    std::memset(tmpl, ' ', sizeof tmpl);
    for (int i = 0; i < 3; ++i) {
        const std::string_view part = parts[i];
        const char slot = settings.dateOrder.order[i];
        if (slot == 'y') {
            // A year longer than four characters has no place in the slot.
            if (part.size() > 4) return kInvalidDate;
            std::memcpy(tmpl + 4, part.data(), part.size());
        } else {
            char* at = tmpl + (slot == 'm' ? 0 : 2);
            // An empty part or one of three or more characters leaves its slot blank, which the
            // field reading below turns into an invalid date.
            if (part.size() == 1) {
                at[1] = part[0];
            } else if (part.size() == 2) {
                at[0] = part[0];
                at[1] = part[1];
            }
        }
    }
    const std::string_view t = trimTrailingBlanks(std::string_view(tmpl, sizeof tmpl));
    auto field = [&](std::size_t pos, std::size_t len) {
        return pos < t.size() ? t.substr(pos, len) : std::string_view();
    };
    std::int32_t month = 0, day = 0, year = 0;
    // Wildcards are allowed in this first reading only; parseMdyDate, used below for plain dates,
    // refuses them.
    if (parseNumberField(field(0, 2), 2, month, true) != 0) return kInvalidDate;
    if (parseNumberField(field(2, 2), 2, day, true) != 0) return kInvalidDate;
    if (parseNumberField(field(4, 4), 4, year, true) != 0) return kInvalidDate;
    DateRecord d;
    d.year = year;
    d.month = static_cast<std::uint8_t>(month);  // -2 and -1 become 254 and 255
    d.day = static_cast<std::uint8_t>(day);
    if (checkDate(d) != 0) return kInvalidDate;

    // True only when no field is a wildcard, as those are negative. The plain date is then read
    // again from the same template, so that parseMdyDate alone makes the day number and has the
    // last word on whether that day exists.
    if (month >= 0 && month < 13 && day >= 0 && day < 32 && year >= 0) {
        DayNumber n = kInvalidDate;
        return parseMdyDate(t, n) == 0 ? n : kInvalidDate;
    }
    return makeDatePattern(d.year, d.month, d.day);
}

// Answers microseconds since midnight, or plain seconds when elapsed is set, and infinity for a
// text it cannot read. An elapsed time knows no am or pm and no upper limits, so "30:00" is valid
// there and invalid as a time of day. Blanks between the parts are refused, so callers must remove
// them first.
double parseTime(std::string_view input, const DateTimeTextSettings& settings, bool elapsed) {
    const double invalid = infiniteNumber();
    std::string text = cutCopy(input);

    bool twelveHour = false;
    bool afternoon = false;
    if (!elapsed) {
        std::size_t marker = std::string::npos;
        for (char c : {'A', 'a', 'P', 'p'}) {
            if ((marker = text.find(c)) != std::string::npos) break;
        }
        // The first letters of the user's own am and pm texts are tried only when the text has no
        // a or p at all.
        if (marker == std::string::npos && !(settings.timePic & kTimeFromReport)) {
            for (const std::string* word : {&settings.am, &settings.pm}) {
                if (word->empty()) continue;
                if ((marker = text.find(upperChar((*word)[0]))) != std::string::npos) break;
                if ((marker = text.find(lowerChar((*word)[0]))) != std::string::npos) break;
            }
        }
        if (marker != std::string::npos) {
            // The marker must be the whole rest of the text; a single character after "pm" makes
            // the time invalid.
            const std::string_view rest = std::string_view(text).substr(marker);
            if (equalNoCase(rest, "am") || equalNoCase(rest, "a.m.") ||
                (!settings.am.empty() && equalNoCase(rest, settings.am))) {
                afternoon = false;
            } else if (equalNoCase(rest, "pm") || equalNoCase(rest, "p.m.") ||
                       ((settings.timePic & kTimeFromReport) && !settings.pm.empty() &&
                        equalNoCase(rest, settings.pm))) {
                afternoon = true;
            } else {
                return invalid;
            }
            // Leaves the numbers only, since readTimePart refuses anything but digits.
            text.resize(marker);
            twelveHour = true;
        }
    }

    // A colon is accepted whatever the settings say. With no separator in the text the whole of it
    // is the hour, so "17" means 17:00:00.
    const char sep = text.find(':') != std::string::npos ? ':' : settings.timeSeparator;
    std::string_view rest = text;
    std::string_view parts[3];
    int count = 0;
    while (count < 3) {
        // The third part is not searched for a separator: "1:2:3:4" leaves "3:4" for the seconds,
        // and that fails as a number.
        const std::size_t at = count < 2 ? rest.find(sep) : std::string_view::npos;
        parts[count++] = rest.substr(0, at);
        if (at == std::string_view::npos) break;
        rest = rest.substr(at + 1);
    }
    // Parts not given count as 0. A part that is given but empty is an error, so "5:" is refused.
    long long values[3] = {0, 0, 0};
    for (int i = 0; i < count; ++i) {
        if (!readTimePart(parts[i], values[i])) return invalid;
    }
    long long hours = values[0];
    const long long minutes = values[1];
    const long long seconds = values[2];

    // 12 am becomes 0 and 12 pm stays 12; 1 pm becomes 13. An hour such as 13 pm turns into 25 and
    // is stopped by the range check, which must therefore come afterwards.
    if (twelveHour) {
        if (afternoon) {
            if (hours != 12) hours += 12;
        } else if (hours == 12) {
            hours = 0;
        }
    }
    if (!elapsed) {
        if (hours >= 24 || minutes >= 60 || seconds >= 60) return invalid;
    }
    // For "1:30pm" this is (13 * 60 + 30) * 60 = 48600 seconds. Doubles are used throughout, so a
    // long elapsed time cannot overflow an integer.
    const double total =
        (static_cast<double>(hours) * 60.0 + static_cast<double>(minutes)) * 60.0 + static_cast<double>(seconds);
    return elapsed ? total : total * kMicrosPerSecond;
}

// Answers which parts were found, or kDateTimeInvalid. Both outputs are set in each case, the part
// not given to its blank value, and they are written on failure too, so a caller must go by the
// answer and not by the values.
int parseDateTime(std::string_view input, const DateTimeTextSettings& settings, double& time, DayNumber& day) {
    std::string_view whole = untilNul(input);
    while (!whole.empty() && isWhite(whole.front())) whole.remove_prefix(1);
    // The text is cut after the leading white space is gone, so that this does not use up the 59
    // characters. The views taken below point into this copy.
    const std::string copy(trimTrailingBlanks(whole.substr(0, kMaxTextLen)));

    auto onlyTime = [&](std::string_view t) {
        day = kBlankDate;
        time = parseTime(t, settings, false);
        return isInfiniteNumber(time) ? kDateTimeInvalid : kTimeOnly;
    };
    auto onlyDate = [&](std::string_view d) {
        time = kBlankNumber;
        day = parseDate(d, settings);
        return day == kInvalidDate ? kDateTimeInvalid : kDateOnly;
    };

    const std::size_t firstBlank = copy.find(' ');
    if (firstBlank == std::string::npos) {
        // An empty text is no time word, so it goes to parseDate and counts as a blank date.
        return isTimeWord(copy, settings) ? onlyTime(copy) : onlyDate(copy);
    }

    const std::string_view all = copy;
    const std::string_view firstWord = all.substr(0, firstBlank);
    const std::string_view rest = skipLeading(all.substr(firstBlank), ' ');
    // Searching from the end makes the last word one piece and leaves everything between the first
    // and the last word in secondWord.
    const std::size_t lastBlank = rest.rfind(' ');
    const bool threeOrMore = lastBlank != std::string_view::npos;
    const std::string_view secondWord = threeOrMore ? rest.substr(0, lastBlank) : rest;
    const std::string_view lastWord = threeOrMore ? rest.substr(lastBlank + 1) : std::string_view();

    std::string datePart;
    std::string timePart;
    bool haveDate = false;
    bool haveTime = false;
    if (isTimeWord(firstWord, settings)) {
        haveTime = true;
        timePart = firstWord;
        if (threeOrMore) {
            haveDate = true;
            datePart = lastWord;
        } else if (parseDate(secondWord, settings) != kInvalidDate) {
            haveDate = true;
            datePart = secondWord;
        } else {
            // The second word is no date, so it belongs to the time: "1:30 pm" is joined to
            // "1:30pm", because parseTime refuses a blank between the minutes and the marker.
            timePart += secondWord;
        }
    } else if (isTimeWord(secondWord, settings)) {
        haveDate = haveTime = true;
        datePart = firstWord;
        // "1/5/1999 1:30 pm" gives the date "1/5/1999" and the time "1:30pm"; with two words
        // lastWord is empty and adds nothing.
        timePart = std::string(secondWord) + std::string(lastWord);
    } else {
        haveDate = true;
        datePart = firstWord;
    }

    if (haveDate && haveTime) {
        day = parseDate(trimTrailingBlanks(datePart), settings);
        time = parseTime(trimTrailingBlanks(timePart), settings, false);
        return isInfiniteNumber(time) || day == kInvalidDate ? kDateTimeInvalid : kDateAndTime;
    }
    if (haveDate) {
        // The first word alone is tried before the whole text. The second try is for dates written
        // with blanks: "1 5 1999" fails as "1" and succeeds as a whole. Each call sets both
        // outputs again, so they match the final answer.
        if (onlyDate(datePart) == kDateOnly) return kDateOnly;
        return onlyDate(copy);
    }
    return onlyTime(timePart);
}

namespace {

// Appends to a caller's buffer, cutting at its capacity (one byte is kept
// for the NUL).
class BoundedText {
public:
    BoundedText(char* buf, std::size_t cap) : buf_(buf), cap_(cap) {}
    void put(char c) {
        // The last byte stays free for the terminating zero. What does not fit is dropped without
        // notice, and a capacity of 0 writes nothing.
        if (n_ + 1 < cap_) buf_[n_++] = c;
    }
    void put(std::string_view s) {
        for (char c : s) put(c);
    }
    void put(std::size_t count, char c) {
        for (std::size_t i = 0; i < count; ++i) put(c);
    }
    // Must be the last call, since it puts the terminating zero behind the text; the length
    // answered does not count that zero.
    std::size_t finish() {
        if (cap_ > 0) buf_[n_] = 0;
        return n_;
    }

private:
    char* buf_;
    std::size_t cap_;
    std::size_t n_ = 0;
};

}  // namespace

// Walks the picture once, replacing runs of d, m and y by numbers or names and copying the rest.
// For 5 January 1999 "dd.MM.yyyy" gives "05.01.1999". A month of 255 marks an unknown date, whose
// parts come out as asterisks.
std::size_t formatDateWithPicture(int month, int day, int year, std::string_view picture, char* buf, std::size_t cap,
                                  bool fourDigitYear) {
    picture = untilNul(picture);
    const bool blank = month == 255;
    BoundedText out(buf, cap);
    // The digits are gathered from the lowest up and written backwards. The width is a minimum, as
    // in 5 at width 2 giving "05".
    auto number = [&](int v, int width) {
        char digits[16];
        int n = 0;
        unsigned u = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
        do {
            digits[n++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u != 0 && n < 16);
        if (v < 0) out.put('-');
        for (int k = n; k < width; ++k) out.put('0');
        while (n > 0) out.put(digits[--n]);
    };
    std::size_t i = 0;
    while (i < picture.size()) {
        const char c = picture[i];
        if (c == '"' || c == '\'') {
            // Quoted text is copied as it is, so letters such as d in it are not taken for the
            // day. When the closing quote is missing, the rest of the picture counts as quoted.
            const std::size_t close = picture.find(c, i + 1);
            const std::size_t end = close == std::string_view::npos ? picture.size() : close;
            out.put(picture.substr(i + 1, end - i - 1));
            i = close == std::string_view::npos ? picture.size() : close + 1;
            continue;
        }
        const bool isDay = c == 'D' || c == 'd';
        const bool isMonth = c == 'M' || c == 'm';
        const bool isYear = c == 'Y' || c == 'y';
        if (!isDay && !isMonth && !isYear) {
            out.put(c);
            ++i;
            continue;
        }
        // A run consists of the very same character, so "Mm" is two runs of one and writes the
        // month twice.
        std::size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c) ++run;
        i += run;
        if (isYear) {
            // Runs of any other length, such as "y" or "yyy", show two digits unless the caller
            // asks for four; 2005 then becomes "05".
            const bool four = run == 4 || fourDigitYear;
            if (blank) {
                out.put(four ? "****" : "**");
            } else {
                number(four ? year : year % 100, four ? 4 : 2);
            }
            continue;
        }
        // Five or more letters for day or month have no meaning and write nothing.
        if (run > 4) continue;
        if (blank) {
            out.put(run, '*');
            continue;
        }
        if (run <= 2) {
            // The length of the run is the width: "d" gives "5" and "dd" gives "05".
            number(isDay ? day : month, static_cast<int>(run));
            continue;
        }
        std::string_view name;
        if (isDay) {
            const DayNumber n = dayFromYmd(year, month, day);
            // A date without a valid day number has no weekday; the name stays empty and nothing
            // is written.
            if (isValidDay(n)) name = dayNameView(weekdayOf(n));
        } else {
            name = monthNameView(month);
        }
        // Three letters in the picture give the first three characters of the name, four the full
        // name.
        out.put(run == 3 ? name.substr(0, 3) : name);
    }
    return out.finish();
}

std::string formatDateWithPicture(int month, int day, int year, std::string_view picture, bool fourDigitYear) {
    // Each picture character gives at most a name or a four-digit year.
    std::string out(picture.size() * 32 + 64, '\0');
    // The buffer's own size is the bound, and the resize then cuts off the terminating zero and
    // the unused rest.
    out.resize(formatDateWithPicture(month, day, year, picture, out.data(), out.size(), fourDigitYear));
    return out;
}

std::size_t formatDate(int month, int day, int year, bool longPicture, const IntlSettings& intl, char* buf,
                       std::size_t cap) {
    // Passing false leaves the number of year digits to the picture itself.
    return formatDateWithPicture(month, day, year, longPicture ? intl.longDate : intl.shortDate, buf, cap, false);
}

std::string formatDate(int month, int day, int year, bool longPicture, const IntlSettings& intl) {
    return formatDateWithPicture(month, day, year, longPicture ? intl.longDate : intl.shortDate, false);
}

}  // namespace kz
