// Comparing the top values: number tolerance, equality, ordering and the
// truth of a condition.
#include "expr/run/interpreter.h"

#include <cmath>
#include <cstring>

#include "services/collation.h"
#include "services/space_dot.h"
#include "expr/run/interpreter_internal.h"
#include "model/field_entry.h"

namespace kz::expr {

using namespace interpreter_detail;

// ---- comparisons ------------------------------------------------------------

int Interpreter::compareNumbers(double a, double b) const {
    // Values that compare equal leave here, among them +0 and -0, so the tolerance code below
    // deals with differing values.
    if (a == b) return 0;
    int tol = settings_.floatTolerance;
    if (tol > 0) {
        // Units in the last place between the two.
        auto ordered = [](double d) {
            // Reads the double's bits as an integer whose order is the order of the numbers,
            // across zero too. Negative doubles are stored as sign and magnitude, so their bits
            // run backwards and are mirrored: -0.0 becomes 0, the same as +0.0, and the negative
            // value next to it becomes -1. Neighbouring doubles thus differ by 1.
            std::int64_t i;
            std::memcpy(&i, &d, 8);
            return i < 0 ? INT64_MIN - i : i;
        };
        std::int64_t ia = ordered(a), ib = ordered(b);
        // Subtracted as unsigned and larger minus smaller, because the distance between a large
        // negative and a large positive value does not fit a signed 64-bit integer.
        std::uint64_t diff = ia > ib ? std::uint64_t(ia) - std::uint64_t(ib) : std::uint64_t(ib) - std::uint64_t(ia);
        // The test is strict: a tolerance of 1 adds nothing to plain equality, while 2 also
        // accepts direct neighbours.
        if (diff < std::uint64_t(tol)) return 0;
    } else if (tol < 0) {
        // A negative floatTolerance selects the relative test: the difference is measured against
        // the larger magnitude. 100 and 100.5 give 0.5 / 100.5, about 0.005, and count as equal
        // under a relative tolerance of 0.01.
        double m = std::max(std::fabs(a), std::fabs(b));
        if (m > 0 && std::fabs(a - b) / m < settings_.floatRelTolerance) return 0;
    }
    return a < b ? -1 : 1;
}

int Interpreter::compareDateTimes(const DateTimeValue& a, const DateTimeValue& b) const {
    // A date-time is blank when both its parts are; a blank day with a real time goes on to the
    // ordinary comparison.
    bool ba = a.day == kz::kBlankDate && isBlankNumberBits(a.time);
    bool bb = b.day == kz::kBlankDate && isBlankNumberBits(b.time);
    if (ba || bb) {
        if (ba && bb) return 0;
        // With the setting off, a blank sorts before a filled value: blank against filled gives
        // -1, filled against blank gives 1. blankDateTimeHigh swaps the two.
        int low = settings_.blankDateTimeHigh ? 1 : -1;
        return ba ? low : -low;
    }
    // The day decides first, so the number tolerance applies to times of the same day and cannot
    // join 23:59:59 to the next midnight.
    if (a.day != b.day) return a.day < b.day ? -1 : 1;
    return compareNumbers(a.time, b.time);
}

bool Interpreter::popEqual() {
    // The right operand lies on top and is popped first. Its type alone picks the branch, and the
    // left operand is then popped as that same type.
    if (topIsNumeric()) {
        double b = popNumber();
        double a = popNumber();
        return compareNumbers(a, b) == 0;
    }
    if (topIsString()) {
        char* tb = textBuffer2();
        popString(tb);
        kz::spacedot::replaceSpaceDots(tb, settings_.spaceDot);
        kz::spacedot::trimRight(tb, settings_.spaceDot);
        bool sql = settings_.program.sql();
        // A memo field on the left is matched in pieces by the data engine.
        if (!sql) {
            // With the right text popped, topField now looks at the left operand. A memo there is
            // not loaded into a text buffer; a reference that cannot be popped counts as unequal.
            FieldEntry* f = topField();
            if (f && (fieldType(*f) & kFieldMemo)) {
                FieldEntry* m = popFieldRef();
                return m && services_->matchMemo(tb, *m);
            }
        }
        char* ta = textBuffer1();
        popString(ta);
        kz::spacedot::replaceSpaceDots(ta, settings_.spaceDot);
        kz::spacedot::trimRight(ta, settings_.spaceDot);
        if (sql) return kz::textCompare(ta, tb, settings_.collateSecondary, settings_.caseInsensitive) == 0;
        // Outside the SQL edition the right operand is the pattern, so swapping the operands can
        // change the answer. The collation and case settings are not passed on here.
        return kz::wildcardMatch(tb, ta);
    }
    if (topIsDateOrTime()) {
        DateTimeValue b = popDateTime();
        DateTimeValue a = popDateTime();
        return compareDateTimes(a, b) == 0;
    }
    std::int32_t b = popDate();
    std::int32_t a = popDate();
    // A blank date is folded to day 0, so that it equals a date stored as 0.
    if (b == kz::kBlankDate) b = 0;
    if (a == kz::kBlankDate) a = 0;
    return a == b;
}

int Interpreter::popCompare() {
    if (topIsNumeric()) {
        double b = popNumber();
        double a = popNumber();
        return compareNumbers(a, b);
    }
    if (topIsString()) {
        char* tb = textBuffer2();
        char* ta = textBuffer1();
        popString(tb);
        popString(ta);
        kz::spacedot::replaceSpaceDots(ta, settings_.spaceDot);
        kz::spacedot::trimRight(ta, settings_.spaceDot);
        kz::spacedot::replaceSpaceDots(tb, settings_.spaceDot);
        kz::spacedot::trimRight(tb, settings_.spaceDot);
        // Unlike popEqual this takes no wildcards and has no memo branch, so the two can disagree
        // on the same texts: a pattern may match there and still order before or after here.
        int c = kz::textCompare(ta, tb, settings_.collateSecondary, settings_.caseInsensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (topIsDateOrTime()) {
        DateTimeValue b = popDateTime();
        DateTimeValue a = popDateTime();
        return compareDateTimes(a, b);
    }
    std::int32_t b = popDate();
    std::int32_t a = popDate();
    if (b == kz::kBlankDate) b = 0;
    if (a == kz::kBlankDate) a = 0;
    return a < b ? -1 : (a > b ? 1 : 0);
}

bool Interpreter::popIsFalse() {
    // Drops what earlier pops left in pending_, so that it does not carry over into this
    // condition.
    pending_ = 0;
    if (topIsNumeric()) {
        double v = popNumberRaw();
        // The blank number is a bit pattern of its own and is tested beside zero; both make the
        // condition false.
        return v == 0 || isBlankNumberBits(v);
    }
    std::uint8_t tag = topTag();
    FieldEntry* top = topField();
    bool memoRef = top && (fieldType(*top) & kFieldMemo);
    if (tag == TagEmptyMemo) {
        dropCell();
        return true;
    }
    if (memoRef) {
        bool previous = false;
        FieldEntry* m = popFieldRef(&previous);
        if (!m) return true;
        // Only white space so far: read on, first a block, then one
        // character at a time.
        char* buf = textBuffer1();
        // Example: a memo of 255 blanks and then "x" passes the first read as white, moves offset
        // to 255 and is found filled by the next read of one character.
        std::size_t offset = 0;
        bool empty = true;
        long got = services_->readMemo(*m, previous, 0, buf, 255);
        while (got > 0) {
            for (long i = 0; i < got; ++i)
                if (!isWhite(static_cast<unsigned char>(buf[i]))) {
                    empty = false;
                    break;
                }
            if (!empty) break;
            offset += std::size_t(got);
            got = services_->readMemo(*m, previous, offset, buf, 1);
        }
        if (got < 0) {
            // The memo reader answers an engine code as a negative count.
            services_->showEngineError(static_cast<EngineError>(-got));
            // A memo that could not be read counts as filled, so the condition holds after the
            // message.
            empty = false;
        }
        services_->resetMemoValues();
        return empty;
    }
    if (topIsString()) {
        char* t = textBuffer1();
        popString(t);
        kz::spacedot::replaceSpaceDots(t, settings_.spaceDot);
        return kz::spacedot::trimRight(t, settings_.spaceDot) == 0;
    }
    // A plain date has no time part to test, so it is kept out of this branch and handled by the
    // next test.
    if (topIsDateTimeKind() && !topIsDate()) {
        DateTimeValue v = popDateTime();
        return v.day == kz::kBlankDate && isBlankNumberBits(v.time);
    }
    if (topIsDate()) return popDate() == kz::kBlankDate;
    // A value of another type still has to leave the stack, and counts as false.
    dropCell();
    return true;
}

}  // namespace kz::expr
