// Pushing values on the interpreter's stack, inspecting the top cell and
// popping it as a number, date, time, text or reference.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "expr/run/interpreter.h"
#include "expr/run/interpreter_internal.h"
#include "model/field_entry.h"

namespace kz::expr {

using namespace interpreter_detail;

// ---- the stack itself -------------------------------------------------------

void Interpreter::resetStack() {
    base_ = cells_.data();
    sp_ = base_;
    limit_ = base_ + cells_.size();
    floor_ = base_;
    textTop_ = textArea_.data();
    overflow_ = false;
    underflow_ = false;
    frame_ = -1;
    argsOpen_ = 0;
}

// Both ends of the stack are closed, but sp_ and base_ keep their values. Code that looks at those
// two directly has to test overflow_ itself, as popKeyword, rollCell and copyTopCell do.
void Interpreter::markOverflow() {
    overflow_ = true;
    // No further push is stored and no pop reads anything: the values are
    // meaningless now and the evaluation ends with the overflow.
    limit_ = base_;
    floor_ = base_ + cells_.size();
}

// The failing end of a pop. After an overflow floor_ makes pops fail even with values on the
// stack, so no underflow is recorded then.
bool Interpreter::popCellSlow(Cell& out) {
    out = Cell{};
    if (!overflow_) underflow_ = true;
    return false;
}

// Only checks that the bytes, closing zero included, still fit; the caller writes the text and
// then moves textTop_. With 10 bytes left, a text of 10 characters asks for 11 and ends in the
// overflow.
char* Interpreter::textRoom(std::size_t bytes) {
    char* end = textArea_.data() + textArea_.size();
    if (overflow_ || static_cast<std::size_t>(end - textTop_) < bytes) {
        markOverflow();
        return nullptr;
    }
    return textTop_;
}

// Finds the first free byte anew from the texts still on the stack: the highest end of one, or the
// start of the area when there is none. A text of 5 characters at offset 10 ends at 16, its zero
// counted.
void Interpreter::settleTextTop() {
    char* top = textArea_.data();
    const char* areaEnd = textArea_.data() + textArea_.size();
    for (const Cell* c = base_; c < sp_; ++c) {
        if (c->tag != TagText || c->text < textArea_.data() || c->text >= areaEnd) continue;
        char* end = const_cast<char*>(c->text) + c->i + 1;
        if (end > top) top = end;
    }
    textTop_ = top;
}

// A text in the text area is duplicated, so that two cells do not share its bytes: concatTop and
// trimTop rewrite such texts in place. The copy keeps the flag of c and ignores pending_.
void Interpreter::pushCopy(const Cell& c) {
    const char* areaEnd = textArea_.data() + textArea_.size();
    if (c.tag == TagText && c.text >= textArea_.data() && c.text < areaEnd) {
        if (!room()) return;
        char* t = textRoom(static_cast<std::size_t>(c.i) + 1);
        if (!t) return;
        std::memmove(t, c.text, static_cast<std::size_t>(c.i));
        t[c.i] = 0;
        textTop_ = t + c.i + 1;
        Cell copy = c;
        copy.text = t;
        *sp_++ = copy;
        return;
    }
    pushCell(c);
}

// ---- pushing --------------------------------------------------------------

void Interpreter::pushString(const char* text, std::size_t length) {
    // After the cut to the longest value, strnlen also ends the text at its first zero byte. The
    // five bytes A, B, zero, C, D are pushed as AB with i = 2 and take three bytes of the area.
    if (length > kTextBufferBytes - 1) length = kTextBufferBytes - 1;
    length = ::strnlen(text, length);
    if (!room()) return;
    char* t = textRoom(length + 1);
    if (!t) return;
    std::memmove(t, text, length);
    t[length] = 0;
    textTop_ = t + length + 1;
    Cell& c = *sp_++;
    c.text = t;
    c.i = static_cast<std::int32_t>(length);
    // The typed pops gather the flags of their operands in pending_; storing it here hands a blank
    // operand on to the result.
    c.flag = static_cast<std::uint8_t>(pending_);
    c.tag = TagText;
}

void Interpreter::pushString(const char* text) { pushString(text, std::strlen(text)); }

void Interpreter::pushTime(double time) {
    if (!room()) return;
    Cell& c = *sp_++;
    c.number = time;
    c.i = 0;
    c.flag = static_cast<std::uint8_t>(pending_);
    c.tag = TagTime;
}

void Interpreter::pushDateTime(std::int32_t day, double time) {
    if (!room()) return;
    Cell& c = *sp_++;
    c.number = time;
    c.i = day;
    c.flag = static_cast<std::uint8_t>(pending_);
    c.tag = TagDateTime;
}

// The flag comes from the field's own state, not from pending_ as with computed values. An unknown
// id still takes a cell, with a null field and flag 0, so the depth of the stack stays as the code
// expects.
void Interpreter::pushFieldRef(std::uint32_t id) {
    if (!room()) return;
    FieldEntry* f = field(id);
    Cell& c = *sp_++;
    c.field = f;
    c.i = static_cast<std::int32_t>(id);
    c.flag = f ? static_cast<std::uint8_t>(f->valueState & kValueFlagMask) : 0;
    c.tag = TagField;
}

namespace {

Cell tagOnly(std::uint8_t tag) {
    Cell c;
    c.number = 0;
    c.i = 0;
    c.flag = 0;
    c.tag = tag;
    return c;
}

}  // namespace

void Interpreter::pushQueryMarker() { pushCell(tagOnly(TagQueryMarker)); }

void Interpreter::pushAbsent() { pushCell(tagOnly(TagAbsent)); }

void Interpreter::pushEmptyMemo() { pushCell(tagOnly(TagEmptyMemo)); }

// ---- inspecting and popping ------------------------------------------------

void Interpreter::dropCell() {
    Cell c;
    popCell(c);
}

void Interpreter::dropCells(std::size_t n) {
    Cell c;
    for (std::size_t k = 0; k < n; ++k) popCell(c);
}

// For the previous value the bits of both state bytes are moved to the positions of the current
// ones, so callers test kValueBlank and kValueState4 in either case.
std::uint8_t Interpreter::fieldFlags(const FieldEntry& f, bool previous) const {
    if (!previous) return f.valueState & kValueFlagMask;
    std::uint8_t s = f.valueState | f.previousState;
    return std::uint8_t(((s & kPreviousBlank) ? kValueBlank : 0) | ((s & kPreviousState4) ? kValueState4 : 0));
}

// A number from a cell; raw keeps the blank number.
double Interpreter::numberOf(const Cell& c) const {
    switch (c.tag) {
    case TagNumber: return c.number;
    case TagField:
    case TagPreviousField: {
        const FieldEntry* f = c.field;
        if (!f) return 0;
        const std::uint8_t* v = fieldBuffer(*f, c.tag == TagPreviousField);
        if (!v) return 0;
        std::uint32_t t = fieldType(*f);
        if (t & kFieldLogical) return v[0] ? 1.0 : 0.0;
        if (t & kFieldNumeric) return readDouble(v);
        return 0;
    }
    default: return 0;
    }
}

std::int32_t Interpreter::popInteger() {
    // Halves go upwards: 2.5 gives 3 and -2.5 gives -2. The range is tested while the value is
    // still a double, because converting one outside int32_t is undefined; NaN fails the >= test
    // and gives the lower limit.
    double v = std::floor(popNumber() + 0.5);
    if (!(v >= -2147483648.0)) return INT32_MIN;  // also NaN
    if (v > 2147483647.0) return INT32_MAX;
    return std::int32_t(v);
}

std::int32_t Interpreter::popDate() {
    Cell c;
    if (!popCell(c)) return 0;
    pending_ |= c.flag;
    std::int32_t day = 0;
    switch (c.tag) {
    case TagDate:
    case TagDateTime: day = c.i; break;
    case TagField:
    case TagPreviousField: {
        const FieldEntry* f = c.field;
        if (f && (fieldType(*f) & (kFieldDate | kFieldDateTime))) {
            const std::uint8_t* v = fieldBuffer(*f, c.tag == TagPreviousField);
            if (v) day = readDay(v);
        }
        break;
    }
    default: break;
    }
    if (day >= 0 && day <= kHighestDay) return c.flag ? 0 : day;
    if (day == kz::kBlankDate) return day;
    raiseBlank();
    // Seen as unsigned, a negative day from 0x800001FE upwards (-1 is 0xFFFFFFFF) becomes the
    // blank date; a day above kHighestDay lies below that bound and becomes 0.
    if (std::uint32_t(day) >= 0x800001FEu) return kz::kBlankDate;
    return 0;
}

DateTimeValue Interpreter::popDateTime() {
    Cell c;
    DateTimeValue r;
    if (!popCell(c)) return r;
    pending_ |= c.flag;
    switch (c.tag) {
    case TagDateTime:
        r.day = c.i;
        r.time = c.number;
        break;
    case TagDate:
        r.day = c.i;
        // A blank date takes a blank time along, so that the pair passes the both-blank test
        // below; a time of 0 beside it would count as half blank.
        r.time = r.day == kz::kBlankDate ? kz::kBlankNumber : 0.0;
        break;
    case TagTime: r.time = c.number; break;
    case TagField:
    case TagPreviousField: {
        const FieldEntry* f = c.field;
        const std::uint8_t* v = f ? fieldBuffer(*f, c.tag == TagPreviousField) : nullptr;
        if (!v) break;
        std::uint32_t t = fieldType(*f);
        if (t & kFieldDate) {
            r.day = readDay(v);
            r.time = r.day == kz::kBlankDate ? kz::kBlankNumber : 0.0;
        } else if (t & kFieldDateTime) {
            r.day = readDay(v);
            // The day takes the first four bytes and the time follows as a double; a pure time
            // field keeps its time at the same offset.
            r.time = readDouble(v + 4);
        } else if (t & kFieldTime) {
            r.time = readDouble(v + 4);
        }
        break;
    }
    default: break;
    }
    // Blank in both halves is a proper value and returned as it is. A mixture, such as a valid day
    // with a blank time, calls raiseBlank and gives the default pair.
    bool blankDay = r.day == kz::kBlankDate;
    bool blankTime = isBlankNumberBits(r.time);
    if (blankDay && blankTime) return r;
    bool badDay = r.day < 0 || r.day > kHighestDay;
    bool badTime = blankTime || r.time < 0 || std::isinf(r.time) || std::isnan(r.time);
    if (badDay || badTime) {
        raiseBlank();
        return DateTimeValue{};
    }
    return r;
}

double Interpreter::popTime() {
    Cell c;
    if (!popCell(c)) return 0;
    pending_ |= c.flag;
    double t = 0;
    switch (c.tag) {
    case TagTime:
    case TagDateTime: t = c.number; break;
    case TagField:
    case TagPreviousField: {
        const FieldEntry* f = c.field;
        const std::uint8_t* v = f ? fieldBuffer(*f, c.tag == TagPreviousField) : nullptr;
        if (v && (fieldType(*f) & (kFieldTime | kFieldDateTime))) t = readDouble(v + 4);
        break;
    }
    default: break;
    }
    // Tested before the range, so that a blank time goes back unchanged and without raiseBlank.
    if (isBlankNumberBits(t)) return t;
    if (t < 0 || std::isinf(t) || std::isnan(t)) {
        raiseBlank();
        return 0;
    }
    return t;
}

// cap has to be at least 1 for the closing zero. Character and memo fields give text, other types
// an empty one; a memo read error counts as empty too.
std::size_t Interpreter::fieldText(const FieldEntry& f, bool previous, char* buf, std::size_t cap) {
    std::size_t max = std::size_t(maxText());
    if (max > cap - 1) max = cap - 1;
    std::uint32_t t = fieldType(f);
    std::size_t n = 0;
    if (t & kFieldMemo) {
        long got = services_->readMemo(const_cast<FieldEntry&>(f), previous, 0, buf, max);
        n = got > 0 ? std::size_t(got) : 0;
    } else if ((t & ~kFieldMemo) == 0) {
        const std::uint8_t* v = fieldBuffer(f, previous);
        if (v) {
            const char* s = reinterpret_cast<const char*>(v);
            while (n < max && s[n]) ++n;
            std::memmove(buf, s, n);
        }
        if (!(f.fieldFlags & 0x80)) {  // table fields are padded to their width
            // Padding stops at max as well. ABC in a field of width 10 comes back as 10
            // characters, seven of them blanks.
            std::size_t w = f.width > 0 ? std::size_t(f.width) : 0;
            if (w > max) w = max;
            while (n < w) buf[n++] = ' ';
        }
    }
    buf[n] = 0;
    return n;
}

std::size_t Interpreter::popString(char* buf, std::size_t capacity) {
    Cell c;
    buf[0] = 0;
    if (!popCell(c)) return 0;
    pending_ |= c.flag;
    std::size_t n = 0;
    if (c.tag == TagText) {
        n = static_cast<std::size_t>(c.i);
        if (n > capacity - 1) n = capacity - 1;
        std::memmove(buf, c.text, n);
        buf[n] = 0;
    } else if (c.tag == TagField || c.tag == TagPreviousField) {
        if (c.field) n = fieldText(*c.field, c.tag == TagPreviousField, buf, capacity);
    }
    // Tested after the copy: a flagged value counts as empty whatever text is stored for it.
    if (c.flag) {
        buf[0] = 0;
        return 0;
    }
    return n;
}

// An empty-memo cell has no field of its own, so the services' temporary entry is given instead.
// That can be nullptr, as is the result for a cell that is no field.
FieldEntry* Interpreter::popFieldRef(bool* previous) {
    Cell c;
    if (previous) *previous = false;
    if (!popCell(c)) return nullptr;
    pending_ |= c.flag;
    if (c.tag == TagEmptyMemo) return services_->emptyMemoEntry();
    if (c.tag != TagField && c.tag != TagPreviousField) return nullptr;
    if (previous) *previous = c.tag == TagPreviousField;
    return c.field;
}

TableSlot* Interpreter::popTableRef() {
    Cell c;
    if (!popCell(c)) return nullptr;
    if (c.tag != TagTable) return nullptr;
    return services_->tableSlot(static_cast<std::uint32_t>(c.i));
}

// The result is the code in i and kind gets the cell's tag, so kind 0 means that no keyword was
// there. A cell of another sort is dropped all the same, so one argument is used up either way.
std::uint8_t Interpreter::popKeyword(std::uint8_t* kind) {
    if (kind) *kind = 0;
    if (overflow_) return 0;
    if (sp_ == base_) {
        underflow_ = true;
        return 0;
    }
    const Cell& c = sp_[-1];
    if (c.tag != TagDatePart && c.tag != TagTimePart && c.tag != TagTimePicture) {
        dropCell();
        return 0;
    }
    pending_ |= c.flag;
    if (kind) *kind = c.tag;
    const auto code = static_cast<std::uint8_t>(c.i);
    --sp_;
    return code;
}

// On false the cell is still there for the usual pop. After an overflow the argument reads as left
// out.
bool Interpreter::popAbsentArg() {
    if (overflow_) return true;
    if (topTag() != TagAbsent) return false;
    --sp_;
    return true;
}

bool Interpreter::topIsNumeric() const {
    if (overflow_) return true;
    std::uint8_t tag = topTag();
    if (tag == TagNumber) return true;
    FieldEntry* f = topField();
    return f && (fieldType(*f) & (kFieldNumeric | kFieldLogical));
}

bool Interpreter::topIsString() const {
    std::uint8_t tag = topTag();
    if (tag == TagText || tag == TagEmptyMemo) return true;
    FieldEntry* f = topField();
    if (!f) return false;
    std::uint32_t t = fieldType(*f);
    return t == 0 || t == kFieldMemo;
}

// A date-time field passes as a date, a computed TagDateTime cell does not; topIsDateOrTime
// accepts both.
bool Interpreter::topIsDate() const {
    std::uint8_t tag = topTag();
    if (tag == TagDate) return true;
    FieldEntry* f = topField();
    return f && (fieldType(*f) & (kFieldDate | kFieldDateTime));
}

bool Interpreter::topIsDateOrTime() const {
    std::uint8_t tag = topTag();
    if (tag == TagDate || tag == TagDateTime || tag == TagTime) return true;
    FieldEntry* f = topField();
    return f && (fieldType(*f) & (kFieldDate | kFieldDateTime | kFieldTime));
}

bool Interpreter::topIsDateTimeKind() const {
    std::uint8_t tag = topTag();
    if (tag == TagDateTime || tag == TagTime) return true;
    FieldEntry* f = topField();
    return f && (fieldType(*f) & (kFieldDateTime | kFieldTime));
}

// Brings the cell n places below the top to the top: with n = 2, A B C becomes B C A. The text
// bytes do not move, so the top cell's text may no longer be the last in the area, which concatTop
// and trimTop test for.
void Interpreter::rollCell(int n) {
    if (overflow_ || n <= 0) return;
    if (sp_ - base_ < n + 1) {
        underflow_ = true;
        return;
    }
    std::rotate(sp_ - n - 1, sp_ - n, sp_);
}

// A text is copied to out.text, since its bytes in the area may be overwritten later; one that is
// too long is cut and i follows. out.cell.text still points to the old place, so pushCellCopy
// reads out.text.
bool Interpreter::copyTopCell(CellCopy& out) const {
    out.valid = false;
    if (overflow_ || sp_ == base_) return false;
    out.cell = sp_[-1];
    if (out.cell.tag == TagText) {
        std::size_t n = static_cast<std::size_t>(out.cell.i);
        if (n > CellCopy::kTextBytes - 1) n = CellCopy::kTextBytes - 1;
        std::memcpy(out.text, out.cell.text, n);
        out.text[n] = 0;
        out.cell.i = static_cast<std::int32_t>(n);
    }
    out.valid = true;
    return true;
}

void Interpreter::pushCellCopy(const CellCopy& copy, std::uint8_t flag) {
    if (!copy.valid) return;
    if (copy.cell.tag == TagText) {
        // pushString takes the flag from pending_, so flag is lent to it for this one push and the
        // gathered flags are put back.
        const std::uint32_t saved = pending_;
        pending_ = flag;
        pushString(copy.text, static_cast<std::size_t>(copy.cell.i));
        pending_ = saved;
        return;
    }
    Cell c = copy.cell;
    c.flag = flag;
    pushCell(c);
}

}  // namespace kz::expr
