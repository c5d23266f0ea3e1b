// Built-in functions: dates, date-times and times.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "services/calendar.h"
#include "services/space_dot.h"
#include "expr/builtins/builtin_table.h"
#include "expr/builtins/builtins_common.h"
#include "expr/builtins/builtins_routines.h"
#include "expr/expr_strings.h"

namespace kz::expr {

using detail::in;

namespace {

// Times in these routines are doubles counting microseconds from midnight, kept apart from the
// 32-bit day number, so carrying between the two means moving one kDay.
constexpr double kDay = kz::kMicrosPerDay;

// A range test instead of a comparison with one marker: it also catches the kInvalidDate that
// addMonths and addYears answer on failure.
bool blankDay(std::int32_t d) { return d < 0 || d > kHighestDay; }
// Both halves must be blank. A date-time with one blank half passes as a value, and each routine
// decides what the missing half means.
bool blankPair(const DateTimeValue& v) { return v.day == kz::kBlankDate && isBlankNumberBits(v.time); }

// Cuts toward zero, so 2.9 gives 2 and -2.9 gives -2. NaN gives 0 and large values stop at one
// billion either way, because converting an out-of-range double to an integer is undefined.
std::int32_t truncCount(double n) {
    double t = std::trunc(n);
    if (std::isnan(t)) return 0;
    if (t > 1e9) return 1000000000;
    if (t < -1e9) return -1000000000;
    return std::int32_t(t);
}

// Builds a day number from its parts. Years below 100 and parts that dateToDayNumber refuses give
// kInvalidDate, so callers can pass the result on without a separate error path.
std::int32_t dayOf(int year, int month, int day) {
    std::int32_t out;
    DateRecord r;
    r.year = year;
    r.month = std::uint8_t(month);
    r.day = std::uint8_t(day);
    if (year < 100 || dateToDayNumber(r, out) != 0) return kz::kInvalidDate;
    return out;
}

// Moves by calendar months and keeps the day of the month where it exists, else takes the last day
// of the target month: January 31 plus 1 gives February 28 or 29.
std::int32_t addMonths(std::int32_t day, std::int32_t n) {
    if (blankDay(day)) return kz::kInvalidDate;
    DateRecord d = dateOfDay(day);
    std::int64_t year = d.year;
    std::int64_t month = d.month;
    // m counts months from January of the start year as 0. November plus 3 gives m = 13, which is
    // one year on and month 13 % 12 + 1 = 2.
    std::int64_t m = month - 1 + n;
    if (m < 0) {
        // Division cuts toward zero, so negative counts are mirrored through 11 - m. January minus
        // 1 gives m = -1: 12 / 12 takes off one year and 12 - 12 % 12 leaves month 12.
        year -= (11 - m) / 12;
        if (year < 0) return kz::kInvalidDate;
        month = 12 - ((11 - m) % 12);
    } else if (m < 12) {
        month = month + n;
    } else {
        year += m / 12;
        month = m % 12 + 1;
    }
    if (year > 9999) return kz::kInvalidDate;
    int dim = daysInMonth(int(month), int(year));
    int dd = d.day > dim ? dim : d.day;
    return dayOf(int(year), int(month), dd);
}

// Same clamping as addMonths: February 29 plus one year lands on February 28. The sum is taken in
// 64 bits and limited to year 9999 before it is narrowed.
std::int32_t addYears(std::int32_t day, std::int32_t n) {
    if (blankDay(day)) return kz::kInvalidDate;
    DateRecord d = dateOfDay(day);
    std::int64_t year = std::int64_t(d.year) + n;
    if (year < 0 || year > 9999) return kz::kInvalidDate;
    int dim = daysInMonth(d.month, int(year));
    return dayOf(int(year), d.month, d.day > dim ? dim : d.day);
}

std::int32_t today() {
    std::int32_t day;
    double time;
    in().services().now(day, time);
    return day;
}

// Answers 0, the success code of the eval routines, so a caller can push its text and return in
// one statement.
int pushText(const char* s, std::size_t n) {
    in().pushString(s, n);
    return 0;
}

// Pops (date, n) for the ADD and SUB families.
int addFamily(bool subtract, int unit) {
    Interpreter& i = in();
    // The count was pushed last and so comes off before the date; swapping these two pops would
    // read each value as the other type.
    double n = i.popNumber();
    std::int32_t day = i.popDate();
    if (subtract) n = -n;
    std::int32_t k = truncCount(n);
    std::int32_t r;
    if (blankDay(day)) {
        r = kz::kInvalidDate;
    } else if (unit == 0 || unit == 1) {
        // Worked out in 64 bits because a count of one billion weeks is seven billion days, beyond
        // 32 bits. Unit 0 is days, 1 weeks, 2 months and anything else years.
        std::int64_t v = std::int64_t(day) + std::int64_t(k) * (unit == 1 ? 7 : 1);
        r = v < INT32_MIN || v > INT32_MAX - 1 ? kz::kInvalidDate : std::int32_t(v);
    } else if (unit == 2) {
        r = addMonths(day, k);
    } else {
        r = addYears(day, k);
    }
    i.pushDate(r);
    return 0;
}

// Pops two dates (second on top) for the BTWN family; false when either is
// blank (0 marked blank pushed).
bool popTwoDates(std::int32_t& first, std::int32_t& second) {
    Interpreter& i = in();
    // The second argument lies on top of the stack, so it is popped first.
    second = i.popDate();
    first = i.popDate();
    if (blankDay(first) || blankDay(second)) {
        // The result is already on the stack when false is answered, so callers must return
        // without pushing another one.
        i.raiseBlank();
        i.pushNumber(0);
        return false;
    }
    return true;
}

// Number of one date with blank giving 0.
template <typename F>
int dateNumber(F f) {
    Interpreter& i = in();
    std::int32_t day = i.popDate();
    // f runs only for a usable day, which lets the callers' lambdas use dateOfDay and weekdayOf
    // without a check of their own.
    i.pushNumber(blankDay(day) ? 0.0 : double(f(day)));
    return 0;
}

// Whole years, months and days between two days, whichever comes first.
YmdSpan orderedSpan(std::int32_t a, std::int32_t b) {
    YmdSpan s;
    // The earlier day goes first, so the span carries no sign; callers compare the days again to
    // put the sign back.
    if (a < b)
        ymdBetween(a, b, s);
    else
        ymdBetween(b, a, s);
    return s;
}

}  // namespace

int evalDate() {
    Interpreter& i = in();
    i.popAbsentArg();
    std::int32_t d = today();
    // Without a usable current day the routine answers an error code and pushes nothing, unlike
    // the conversions below, which push a blank or invalid value.
    if (blankDay(d)) return EvalDateFailed;
    i.pushDate(d);
    return 0;
}

int evalCdow() {
    Interpreter& i = in();
    std::int32_t day = i.popDate();
    if (blankDay(day)) return pushText("", 0);
    // weekdayOf counts from 0, so the first day name sits exactly at kStrFirstDayName.
    std::string_view s = detail::tableText(unsigned(kStrFirstDayName + weekdayOf(day)));
    return pushText(s.data(), s.size());
}

int evalCmonth() {
    Interpreter& i = in();
    std::int32_t day = i.popDate();
    if (blankDay(day)) return pushText("", 0);
    // Months count from 1, so the base id lies one before the January text.
    std::string_view s = detail::tableText(unsigned(kStrMonthNameBase + dateOfDay(day).month));
    return pushText(s.data(), s.size());
}

int evalCtod() {
    Interpreter& i = in();
    char* t = i.textBuffer1();
    i.popString(t);
    // prepare cuts the trailing blanks and skipBlanks steps over the leading ones; the length must
    // shrink by the same step, or the parser would read past the text.
    std::size_t n = detail::prepare(t);
    const char* p = kz::spacedot::skipBlanks(t, i.settings().spaceDot);
    n -= std::size_t(p - t);
    // Text with nothing in it is a blank date and raises no flag, while text that does not parse
    // raises the blank flag and gives an invalid date.
    if (n == 0) {
        i.pushDate(kz::kBlankDate);
        return 0;
    }
    std::int32_t day;
    if (!i.services().parseDate({p, n}, day) || blankDay(day)) {
        i.raiseBlank();
        day = kz::kInvalidDate;
    }
    i.pushDate(day);
    return 0;
}

int evalDay() {
    return dateNumber([](std::int32_t d) { return dateOfDay(d).day; });
}
int evalDow() {
    return dateNumber([](std::int32_t d) { return weekdayOf(d) + 1; });
}
int evalMonth() {
    return dateNumber([](std::int32_t d) { return dateOfDay(d).month; });
}
int evalYear() {
    return dateNumber([](std::int32_t d) { return dateOfDay(d).year; });
}
// Months 1 to 3 give 1 and months 10 to 12 give 4; May is (5 - 1) / 3 + 1 = 2.
int evalQtr() {
    return dateNumber([](std::int32_t d) { return (dateOfDay(d).month - 1) / 3 + 1; });
}
int evalHalf() {
    return dateNumber([](std::int32_t d) { return (dateOfDay(d).month - 1) / 6 + 1; });
}
int evalMonlen() {
    return dateNumber([](std::int32_t d) {
        DateRecord r = dateOfDay(d);
        return daysInMonth(r.month, r.year);
    });
}
// Week within the month, with weeks starting on weekday 0. If the 1st falls on weekday 3, days 1
// to 4 are week 1 and day 5 gives (5 + 3 - 1) / 7 + 1 = 2.
int evalWeek() {
    return dateNumber([](std::int32_t d) {
        DateRecord r = dateOfDay(d);
        int first = weekdayOf(d - (r.day - 1));
        return (r.day + first - 1) / 7 + 1;
    });
}

int evalDtoc() {
    Interpreter& i = in();
    // The optional second argument is on top. A value of 1 asks for plain digits such as 20240307;
    // another value, or none, gives the format of the services.
    bool digits = !i.popAbsentArg() && i.popNumber() == 1;
    std::int32_t day = i.popDate();
    char* t = i.textBuffer1();
    if (blankDay(day)) {
        // Both blank forms are 8 characters wide, matching the digit form, so columns keep their
        // width.
        const char* b = digits ? "        " : "  /  /  ";
        return pushText(b, 8);
    }
    if (digits) {
        DateRecord r = dateOfDay(day);
        int n = std::snprintf(t, Interpreter::kTextBufferBytes, "%04d%02d%02d", int(r.year), int(r.month), int(r.day));
        return pushText(t, std::size_t(n));
    }
    return pushText(t, i.services().formatDate(day, t, Interpreter::kTextBufferBytes));
}

int evalTime() {
    Interpreter& i = in();
    i.popAbsentArg();
    std::int32_t day;
    double time;
    i.services().now(day, time);
    TimeRecord r;
    splitTimeValue(time, r);
    char t[16];
    int n = std::snprintf(t, sizeof t, "%02d:%02d:%02d", int(r.hour), int(r.minute), int(r.second));
    return pushText(t, std::size_t(n));
}

int evalAdddays() { return addFamily(false, 0); }
int evalAddwks() { return addFamily(false, 1); }
int evalAddmons() { return addFamily(false, 2); }
int evalAddyrs() { return addFamily(false, 3); }
int evalSubdays() { return addFamily(true, 0); }
int evalSubwks() { return addFamily(true, 1); }
int evalSubmons() { return addFamily(true, 2); }
int evalSubyrs() { return addFamily(true, 3); }

int evalDaysbtwn() {
    std::int32_t a, b;
    // First minus second, so the answer is positive when the first date is the later one.
    if (popTwoDates(a, b)) in().pushNumber(double(a) - double(b));
    return 0;
}

int evalWksbtwn() {
    std::int32_t a, b;
    // Cuts toward zero, so ten days either way count as one week, with the sign kept.
    if (popTwoDates(a, b)) in().pushNumber(std::trunc((double(a) - double(b)) / 7));
    return 0;
}

int evalMonsbtwn() {
    std::int32_t a, b;
    if (!popTwoDates(a, b)) return 0;
    YmdSpan s = orderedSpan(a, b);
    // Whole elapsed months: a span of 1 year and 2 months gives 14, made negative below when the
    // first date is the earlier one.
    double m = double(s.years) * 12 + s.months;
    in().pushNumber(a < b ? -m : m);
    return 0;
}

int evalYrsbtwn() {
    std::int32_t a, b;
    if (!popTwoDates(a, b)) return 0;
    YmdSpan s = orderedSpan(a, b);
    in().pushNumber(a < b ? -double(s.years) : double(s.years));
    return 0;
}

// Goes back to the first day of the quarter: for August, (8 - 1) / 3 * 3 + 1 = 7, so July 1.
int evalDqtr() {
    Interpreter& i = in();
    std::int32_t day = i.popDate();
    if (blankDay(day)) {
        i.pushDate(kz::kInvalidDate);
        return 0;
    }
    DateRecord r = dateOfDay(day);
    i.pushDate(dayOf(r.year, (r.month - 1) / 3 * 3 + 1, 1));
    return 0;
}

int evalLupdate() {
    Interpreter& i = in();
    // With the argument left out, a null slot is handed to lastUpdate in place of a table.
    const TableSlot* slot = i.popAbsentArg() ? nullptr : i.popTableRef();
    std::int32_t day;
    if (!i.services().lastUpdate(slot, day)) return EvalDateFailed;
    i.pushDate(day);
    return 0;
}

int evalAged() {
    Interpreter& i = in();
    // The upper bound was pushed last. The two declarators run from left to right, so high takes
    // it and low takes the value beneath.
    double high = i.popNumber(), low = i.popNumber();
    std::int32_t day = i.popDate();
    bool r = false;
    if (!blankDay(day) && low <= high) {
        // Age in days, negative for a date still to come. Both bounds are included, and a blank
        // date or a low above high answers 0.
        double age = double(today()) - day;
        r = low <= age && age <= high;
    }
    i.pushNumber(r ? 1 : 0);
    return 0;
}

namespace {

// Serves PAST and FUTURE. Today itself counts for neither unless the optional second argument is
// 1; a blank date answers 0.
int pastOrFuture(bool past) {
    Interpreter& i = in();
    bool withToday = !i.popAbsentArg() && i.popNumber() == 1;
    std::int32_t day = i.popDate();
    bool r = false;
    if (!blankDay(day)) {
        std::int32_t t = today();
        r = past ? day < t : day > t;
        if (withToday && day == t) r = true;
    }
    i.pushNumber(r ? 1 : 0);
    return 0;
}

// Finds the nearest given weekday strictly after or before the date. The target runs from 1 to 7
// as in evalDow, and anything else gives an invalid date.
int nextOrPrevious(bool next) {
    Interpreter& i = in();
    std::int32_t target = truncCount(i.popNumber());
    std::int32_t day = i.popDate();
    if (blankDay(day) || target < 1 || target > 7) {
        i.pushDate(kz::kInvalidDate);
        return 0;
    }
    int w = weekdayOf(day), t = target - 1;
    int move;
    if (next) {
        move = t - w;
        // A move of zero or less would stay put or go backwards, so a week is added. From weekday
        // 4, target 5 moves 7 days; from weekday 2 it moves 2.
        if (move <= 0) move += 7;
    } else {
        move = w - t;
        if (move <= 0) move += 7;
        move = -move;
    }
    i.pushDate(day + move);
    return 0;
}

}  // namespace

int evalPast() { return pastOrFuture(true); }
int evalFuture() { return pastOrFuture(false); }

int evalOver() {
    Interpreter& i = in();
    double n = i.popNumber();
    std::int32_t day = i.popDate();
    // The limit is compared uncut and strictly: with n = 30, a date 30 days old answers 0 and one
    // 31 days old answers 1.
    bool r = !blankDay(day) && double(today()) - day > n;
    i.pushNumber(r ? 1 : 0);
    return 0;
}

int evalNdow() { return nextOrPrevious(true); }
int evalPdow() { return nextOrPrevious(false); }

int evalDteadd() {
    Interpreter& i = in();
    // The arguments come off in reverse: date-time, count, then interval keyword.
    DateTimeValue v = i.popDateTime();
    double n = i.popNumber();
    std::uint8_t interval = i.popKeyword();
    if (blankPair(v)) {
        i.raiseBlank();
        i.pushDateTime(kz::kInvalidDate, HUGE_VAL);
        return 0;
    }
    std::int32_t k = truncCount(n);
    std::int64_t day = v.day;
    double time = v.time;
    switch (interval) {
    case KwYear: {
        std::int32_t d = addYears(v.day, k);
        if (blankDay(d)) {
            i.pushDate(kz::kInvalidDate);
            return 0;
        }
        day = d;
        break;
    }
    case KwQuarter:
    case KwMonth: {
        std::int32_t d = addMonths(v.day, interval == KwQuarter ? 3 * k : k);
        if (blankDay(d)) {
            i.pushDate(kz::kInvalidDate);
            return 0;
        }
        day = d;
        break;
    }
    case KwDayOfYear:
    case KwDay: day += k; break;
    case KwWeek: day += std::int64_t(k) * 7; break;
    case KwWeekday: {
        // Five weekdays span seven calendar days, so each full five adds two. The remainder r then
        // decides whether one more weekend is crossed.
        std::int64_t kk = k + (k / 5) * 2;
        std::int32_t r = k % 5;
        int w = weekdayOf(v.day);
        if (k != 0) {
            // Weekdays 0 and 6 are the weekend, and a start there counts as the weekday 1 that
            // follows it. From weekday 0, k = 1 moves 2 days forward and k = -1 moves 2 days back,
            // to weekday 5.
            if (w == 0)
                kk = (kk > 0 || r == 0) ? kk + 1 : kk - 1;
            else if ((w == 6 && r >= 0) || (w == 5 && r > 0) || (w == 4 && r > 1) || (w == 3 && r > 2) ||
                     (w == 2 && r > 3))
                kk += 2;
            else if ((w == 4 && r < -3) || (w == 3 && r < -2) || (w == 2 && r < -1) || (w == 1 && r < 0))
                kk -= 2;
            day += kk;
        }
        break;
    }
    case KwHours:
        // Whole days go to the day number and the rest to the time: 30 hours is one day and 6
        // hours. Both parts keep the sign of k, so the time may turn negative until it is carried
        // below.
        day += k / 24;
        time += double(k % 24) * 3600000000.0;
        break;
    case KwMinutes:
        day += k / 1440;
        time += double(k % 1440) * 60000000.0;
        break;
    case KwSeconds:
        day += k / 86400;
        time += double(k % 86400) * 1000000.0;
        break;
    default: break;
    }
    // A blank time stays blank beside the new day; a time that is no number
    // or lies millions of days off gives no date-time (stepping it back a
    // day at a time would never end).
    const bool blankTime = isBlankNumberBits(v.time);
    // Puts the original bits back, because the arithmetic above may have changed the pattern that
    // marks a blank.
    if (blankTime) time = v.time;
    // Written as a negated comparison so that NaN, which fails every ordered comparison, counts as
    // off too.
    const bool timeOff = !blankTime && !(std::fabs(time) <= kDay * 4e6);
    if (!blankTime && !timeOff) {
        if (time > kDay) {
            ++day;
            time -= kDay;
        }
        if (time < 0) {
            // Steps back as many days as needed at once. A time of -6 hours gives ceil(0.25) = 1,
            // so the day drops by one and the time becomes 18 hours.
            const double back = std::ceil(-time / kDay);
            day -= static_cast<std::int64_t>(back);
            time += back * kDay;
        }
    }
    // The range is checked after the carry, since the carry itself can move the day over either
    // end.
    if (timeOff || day < 0 || day > kHighestDay) {
        i.raiseBlank();
        i.pushDateTime(kz::kInvalidDate, HUGE_VAL);
        return 0;
    }
    i.pushDateTime(std::int32_t(day), time);
    return 0;
}

int evalDteaddDateTime() { return evalDteadd(); }
int evalDteaddTime() { return evalDteadd(); }

int evalDtediff() {
    Interpreter& i = in();
    // The later argument is on top, and the answer is b minus a, positive when b is later.
    DateTimeValue b = i.popDateTime();
    DateTimeValue a = i.popDateTime();
    std::uint8_t interval = i.popKeyword();
    if (blankPair(a) || blankPair(b)) {
        i.raiseBlank();
        i.pushNumber(0);
        return 0;
    }
    double r = 0;
    DateRecord da = dateOfDay(a.day), db = dateOfDay(b.day);
    switch (interval) {
    // Counts calendar years and not elapsed ones: December 31 to January 1 is 1. The month case
    // works the same way.
    case KwYear: r = double(db.year) - da.year; break;
    case KwQuarter: {
        // Both dates move to the first day of their quarter, so the span is a multiple of three
        // months and March 31 to April 1 counts as one quarter.
        std::int32_t qa = dayOf(da.year, (da.month - 1) / 3 * 3 + 1, 1);
        std::int32_t qb = dayOf(db.year, (db.month - 1) / 3 * 3 + 1, 1);
        YmdSpan s = orderedSpan(qa, qb);
        double q = double(s.years) * 4 + s.months / 3;
        r = qb < qa ? -q : q;
        break;
    }
    case KwMonth: r = (double(db.year) * 12 + db.month) - (double(da.year) * 12 + da.month); break;
    case KwDayOfYear:
    case KwDay: r = double(b.day) - a.day; break;
    case KwWeekday:
    case KwWeek: {
        std::int32_t L = a.day > b.day ? a.day : b.day;
        std::int32_t E = a.day > b.day ? b.day : a.day;
        // e is the distance in days from the earlier day E to the later day L, and h is what
        // remains after whole weeks. The sign is put back at the end.
        std::int32_t e = L - E, h = e % 7;
        int wL = weekdayOf(L), wE = weekdayOf(E);
        double v = 0;
        if (e != 0) {
            if (interval == KwWeek) {
                v = e / 7;
                // Whole weeks, plus one when the remaining days reach past a weekday 1 or number
                // six. Ten days from weekday 5 to weekday 1 give 1 + 1 = 2.
                if ((wE == 0 && wL != 0) || (wL != 0 && wL < wE) || h == 6) v += 1;
            } else {
                // Takes two weekend days off each full week, then corrects the rest. Ten days from
                // weekday 5 to weekday 1 give 10 - 2 = 8, and 1 < 5 takes off two more, leaving 6.
                v = e - (e / 7) * 2;
                if (h != 0) {
                    if (wE == 0 || wL == 0)
                        v -= 1;
                    else if (wL < wE)
                        v -= 2;
                }
            }
        }
        r = b.day < a.day ? -v : v;
        break;
    }
    case KwHours:
    case KwMinutes:
    case KwSeconds: {
        // The pair is put in time order first, so the borrowing below deals with a later value L
        // and an earlier value E.
        bool bEarlier = b.day < a.day || (b.day == a.day && b.time < a.time);
        const DateTimeValue& L = bEarlier ? a : b;
        const DateTimeValue& E = bEarlier ? b : a;
        double e = double(L.day) - E.day;
        TimeRecord tl, te;
        splitTimeValue(L.time, tl);
        splitTimeValue(E.time, te);
        double v;
        if (interval == KwSeconds) {
            double lt = L.time;
            // Borrows a day when the earlier value has the later clock time. 23:30 to 01:10 the
            // next day becomes 0 days and 25:10 less 23:30, which is 6000 seconds. Fractions of a
            // second are kept.
            if (E.time > L.time) {
                e -= 1;
                lt += kDay;
            }
            v = e * 86400 + (lt - E.time) / 1000000.0;
        } else {
            double hL = tl.hour, hE = te.hour, mL = tl.minute, mE = te.minute;
            if (E.time > L.time) {
                e -= 1;
                hL += 24;
            }
            if (interval == KwHours) {
                // Compares hour numbers and ignores minutes: 10:59 to 11:01 is one hour.
                v = e * 24 + hL - hE;
            } else {
                // Borrows an hour as the day was borrowed above. For 23:30 to 01:10, 25:10 becomes
                // 24:70, giving 60 + 40 = 100 minutes.
                if (mL < mE) {
                    hL -= 1;
                    mL += 60;
                }
                v = e * 1440 + (hL - hE) * 60 + (mL - mE);
            }
        }
        r = bEarlier ? -v : v;
        break;
    }
    default: break;
    }
    i.pushNumber(r);
    return 0;
}

int evalTodate() {
    Interpreter& i = in();
    DateTimeValue v = i.popDateTime();
    i.pushDate(v.day);
    return 0;
}

int evalTotime() {
    Interpreter& i = in();
    DateTimeValue v = i.popDateTime();
    i.pushTime(v.time);
    return 0;
}

int evalDtepart() {
    Interpreter& i = in();
    DateTimeValue v = i.popDateTime();
    std::uint8_t interval = i.popKeyword();
    double r = 0;
    // The halves are judged apart, so a value with no date still answers its hour, and one with no
    // time still answers its year.
    bool dateValid = !blankDay(v.day);
    bool timeValid = !isBlankNumberBits(v.time);
    DateRecord d = dateValid ? dateOfDay(v.day) : DateRecord{};
    TimeRecord t;
    if (timeValid) splitTimeValue(v.time, t);
    switch (interval) {
    case KwYear: r = dateValid ? d.year : 0; break;
    case KwQuarter: r = dateValid ? (d.month - 1) / 3 + 1 : 0; break;
    case KwMonth: r = dateValid ? d.month : 0; break;
    case KwDay: r = dateValid ? d.day : 0; break;
    case KwWeekday: r = dateValid ? weekdayOf(v.day) + 1 : 0; break;
    case KwDayOfYear:
    case KwWeek:
        if (dateValid) {
            std::int32_t jan1 = dayOf(d.year, 1, 1);
            // dayOf refuses years below 100, so January 1 may not exist as a day number; the
            // routine then fails without pushing a result.
            if (blankDay(jan1)) return EvalDateFailed;
            // Both count from 1. Weeks are blocks of seven days from January 1, whatever weekday
            // that is: January 8 gives 7 / 7 + 1 = 2.
            r = interval == KwDayOfYear ? v.day - jan1 + 1 : (v.day - jan1) / 7 + 1;
        }
        break;
    case KwHours: r = timeValid ? t.hour : 0; break;
    case KwMinutes: r = timeValid ? t.minute : 0; break;
    case KwSeconds: r = timeValid ? t.second : 0; break;
    default: break;
    }
    i.pushNumber(r);
    return 0;
}

int evalDttoc() {
    Interpreter& i = in();
    DateTimeValue v = i.popDateTime();
    char* t = i.textBuffer1();
    if (blankPair(v)) return pushText("  /  /     :  :  ", 17);
    std::size_t n = 0;
    // With no usable date, the text is just the separating blank and the time.
    if (!blankDay(v.day)) n = i.services().formatDate(v.day, t, Interpreter::kTextBufferBytes);
    t[n++] = ' ';
    n += i.services().formatTime(false, v.time, t + n, Interpreter::kTextBufferBytes - n);
    return pushText(t, n);
}

int evalTtoc() {
    Interpreter& i = in();
    double time = i.popTime();
    char* t = i.textBuffer1();
    bool blank = isBlankNumberBits(time);
    std::size_t n = i.services().formatTime(blank, blank ? 0 : time, t, Interpreter::kTextBufferBytes);
    // A blank time keeps the layout of the formatted text, with its stars turned into blanks.
    if (blank)
        for (std::size_t k = 0; k < n; ++k)
            if (t[k] == '*') t[k] = ' ';
    return pushText(t, n);
}

int evalTtos() {
    Interpreter& i = in();
    double time = i.popTime();
    i.pushNumber(isBlankNumberBits(time) ? 0.0 : time / 1000000.0);
    return 0;
}

namespace {

// The text of CTOS, CTDT and CTOT: space dots become blanks, trailing and
// leading blanks go.
std::string_view cleanedText() {
    Interpreter& i = in();
    char* t = i.textBuffer1();
    i.popString(t);
    std::size_t n = detail::prepare(t);
    const char* p = kz::spacedot::skipBlanks(t, i.settings().spaceDot);
    // The view points into text buffer 1, so it holds only until that buffer is used again.
    return {p, n - std::size_t(p - t)};
}

}  // namespace

int evalCtdt() {
    Interpreter& i = in();
    std::string_view s = cleanedText();
    if (s.empty()) {
        i.pushDateTime(kz::kBlankDate, kz::kBlankNumber);
        return 0;
    }
    std::int32_t day;
    double time;
    bool hasDate, hasTime;
    if (!i.services().parseDateTime(s, day, time, hasDate, hasTime) || (hasDate && blankDay(day))) {
        i.raiseBlank();
        i.pushDateTime(kz::kInvalidDate, HUGE_VAL);
        return 0;
    }
    // A missing half is filled with 0: text with a time alone gets day 0, and text with a date
    // alone gets midnight.
    i.pushDateTime(hasDate ? day : 0, hasTime ? time : 0);
    return 0;
}

int evalCtos() {
    Interpreter& i = in();
    // The optional layout keyword lies above the text and must be popped before cleanedText takes
    // the string.
    std::uint8_t pic = i.popAbsentArg() ? std::uint8_t(TpHHMMSS) : i.popKeyword();
    std::string_view s = cleanedText();
    if (s.empty()) {
        i.pushNumber(kz::kBlankNumber);
        return 0;
    }
    char* buf = i.textBuffer2();
    std::size_t n = 0;
    // The missing leading fields are put in front, so one parser serves all layouts: "5:30" as
    // TpMMSS becomes "00:5:30", and "45" as TpSS becomes "00:00:45". The joined text is built in
    // buffer 2 because s still lies in buffer 1.
    const char* prefix = pic == TpMM || pic == TpMMSS ? "00:" : pic == TpSS ? "00:00:" : "";
    n = detail::copyText(buf, Interpreter::kTextBufferBytes, prefix);
    n += detail::copyText(buf + n, Interpreter::kTextBufferBytes - n, s);
    double seconds;
    if (!i.services().parseElapsed({buf, n}, seconds)) {
        i.raiseBlank();
        seconds = 0;
    }
    i.pushNumber(seconds);
    return 0;
}

int evalCtot() {
    Interpreter& i = in();
    std::string_view s = cleanedText();
    std::int32_t day;
    double time;
    bool hasDate = false, hasTime = false;
    if (s.empty()) {
        i.pushTime(kz::kBlankNumber);
        return 0;
    }
    if (!i.services().parseDateTime(s, day, time, hasDate, hasTime)) {
        // Text that does not parse gives HUGE_VAL, while empty text or a date without a time gives
        // a blank time.
        i.pushTime(HUGE_VAL);
        return 0;
    }
    i.pushTime(hasTime ? time : kz::kBlankNumber);
    return 0;
}

int evalStoc() {
    Interpreter& i = in();
    std::uint8_t pic = i.popAbsentArg() ? std::uint8_t(TpHHMMSS) : i.popKeyword();
    double s = i.popNumberRaw();
    char* t = i.textBuffer1();
    if (isBlankNumberBits(s)) {
        // Blank numbers keep the colons of the layout and numbers that are not finite show stars;
        // layouts with a single field give empty text and one star.
        const char* b = pic == TpHHMM || pic == TpMMSS ? " :  " : pic == TpHHMMSS ? " :  :  " : "";
        return pushText(b, std::strlen(b));
    }
    if (std::isinf(s) || std::isnan(s)) {
        const char* b = pic == TpHHMM || pic == TpMMSS ? "*:**" : pic == TpHHMMSS ? "*:**:**" : "*";
        return pushText(b, std::strlen(b));
    }
    // The sign is taken off before the split and printed in front, so the fields stay positive:
    // -3661 seconds reads -1:01:01.
    const char* sign = s < 0 ? "-" : "";
    s = std::fabs(s);
    if (s > 9.0e15) s = 9.0e15;
    std::int32_t h = 0, m = 0, sec = 0;
    // Layouts without an hour field ask for mode 2, so the minutes are not reduced to below 60 and
    // 5400 seconds can print as 90.
    bool totalMinutes = pic == TpMM || pic == TpMMSS;
    splitSeconds(s, h, m, sec, totalMinutes ? 2 : 1);
    int n;
    const std::size_t cap = Interpreter::kTextBufferBytes;
    switch (pic) {
    case TpHH: n = std::snprintf(t, cap, "%s%ld", sign, long(h)); break;
    case TpMM: n = std::snprintf(t, cap, "%s%ld", sign, long(m)); break;
    // Whole seconds are the leading number here: the sign is part of the
    // two-digit field ("%02ld" of -5 is "-5").
    case TpSS: n = std::snprintf(t, cap, "%02ld", long(std::trunc(s)) * (*sign ? -1 : 1)); break;
    case TpHHMM: n = std::snprintf(t, cap, "%s%ld:%02ld", sign, long(h), long(m)); break;
    case TpMMSS: n = std::snprintf(t, cap, "%s%ld:%02ld", sign, long(m), long(sec)); break;
    default: n = std::snprintf(t, cap, "%s%ld:%02ld:%02ld", sign, long(h), long(m), long(sec)); break;
    }
    return pushText(t, n < 0 ? 0 : std::size_t(n));
}

int evalNow() {
    Interpreter& i = in();
    i.popAbsentArg();
    std::int32_t day;
    double time;
    i.services().now(day, time);
    // Drops the fraction, so the value holds whole seconds: 1234567 microseconds become 1000000.
    i.pushDateTime(day, std::floor(time / 1000000.0) * 1000000.0);
    return 0;
}

int evalDlookup() {
    Interpreter& i = in();
    auto* out = reinterpret_cast<std::uint8_t*>(i.libraryBuffer());
    if (!detail::runLookup(out, Interpreter::kLibraryBufferBytes)) {
        i.pushDate(kz::kBlankDate);
        return 0;
    }
    // The stored text is year, month, day digits.
    const char* s = reinterpret_cast<const char*>(out);
    int y = 0, mo = 0, d = 0;
    bool ok = true;
    for (int k = 0; k < 8; ++k)
        if (s[k] < '0' || s[k] > '9') ok = false;
    if (ok) {
        y = (s[0] - '0') * 1000 + (s[1] - '0') * 100 + (s[2] - '0') * 10 + (s[3] - '0');
        mo = (s[4] - '0') * 10 + (s[5] - '0');
        d = (s[6] - '0') * 10 + (s[7] - '0');
    }
    // Digits can still spell an impossible month or day; dayOf turns what the conversion refuses
    // into kInvalidDate.
    std::int32_t day = ok ? dayOf(y, mo, d) : kz::kInvalidDate;
    i.pushDate(day);
    return 0;
}

int evalDtlookup() {
    Interpreter& i = in();
    auto* out = reinterpret_cast<std::uint8_t*>(i.libraryBuffer());
    if (!detail::runLookup(out, Interpreter::kLibraryBufferBytes)) {
        i.pushDateTime(kz::kBlankDate, kz::kBlankNumber);
        return 0;
    }
    // The field holds two 32-bit words, the julian day and then the milliseconds of the day, both
    // taken as unsigned.
    std::uint32_t julian = std::uint32_t(readI32(out));
    std::uint32_t ms = std::uint32_t(readI32(out + 4));
    // As a table's own date-time field reads: both words zero are an empty
    // field, a julian day beyond what a day number holds an invalid date.
    if (julian == 0 && ms == 0) {
        i.pushDateTime(kz::kBlankDate, kz::kBlankNumber);
        return 0;
    }
    std::int64_t day = std::int64_t(julian) - kz::kJulianOffset;
    bool inRange = day > std::int64_t(kz::kBlankDate) && day < std::int64_t(kz::kInvalidDate);
    // Adding 1 before the division lifts a time stored one millisecond short: 43199999 gives 43200
    // seconds, not 43199. The sum is taken in 64 bits so the largest word does not wrap to 0.
    double time = double((std::uint64_t(ms) + 1) / 1000) * 1000000.0;
    i.pushDateTime(inRange ? std::int32_t(day) : kz::kInvalidDate, time);
    return 0;
}

}  // namespace kz::expr
