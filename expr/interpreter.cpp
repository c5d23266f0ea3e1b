/*
 * Runs compiled expression code on a byte stack and writes the result to the caller's buffer. A
 * cell holds its payload first, then a flag byte, then a tag, so the stack is read and unwound
 * from its top end. The pops for numbers, dates, times and texts gather the cell's flags in
 * pending_, and pushes of computed values stamp them on the new cell; that is how blankness
 * travels through an expression. The evaluate loop resets this state, makes its object the active
 * interpreter for the thread, and ends at an OpEnd outside user functions, where deliver stores
 * the value. Overflow and underflow are remembered in members and turned into return codes by the
 * loop.
 */
#include "expr/interpreter.h"

#include <cmath>
#include <cstring>

#include "app/services/collation.h"
#include "app/services/space_dot.h"
#include "expr/builtin_table.h"
#include "expr/udf.h"
#include "platform/strings/string_table.h"
#include "xbase/field_entry.h"

namespace kz::expr {

namespace {

// Kept per thread, so evaluations on different threads do not replace each other's interpreter;
// evaluate puts the former value back when it ends.
thread_local Interpreter* gActive = nullptr;

// The interpreter used when a routine is called outside an evaluation
// (never during a report run): its pops read nothing.
Interpreter& idleInterpreter() {
    static Interpreter idle;
    return idle;
}

inline std::int32_t readDay(const std::uint8_t* p) { return readI32(p); }

inline void writeI32(std::uint8_t* p, std::int32_t v) { writeU32(p, std::uint32_t(v)); }

bool isWhite(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Values of a field entry's buffers.
const std::uint8_t* fieldBuffer(const FieldEntry& f, bool previous) {
    // An entry without a previous buffer answers with its current value. The result can still be
    // null, which callers test before reading.
    if (previous && f.previous) return f.previous;
    return f.value;
}

// A result of zero means a plain character field; topIsString and fieldText rely on that.
std::uint32_t fieldType(const FieldEntry& f) { return f.fieldFlags & kFieldTypeMask; }

// The size of the cell ending at end, on a stack starting at base; 0 when
// no whole cell lies there.
std::size_t cellEndingAt(const std::uint8_t* base, const std::uint8_t* end) {
    // Text is the cell kind whose size is stored in the cell itself: the length word six bytes
    // below the end counts the text and its terminator. "AB" gives a word of 3 and a cell of 3 + 6
    // = 9 bytes. A size larger than what lies above the base is answered as 0, so callers do not
    // step below the stack.
    std::size_t depth = std::size_t(end - base);
    if (depth < 2) return 0;
    std::size_t size = end[-1] == TagText ? (depth >= 6 ? std::size_t(readU32(end - 6)) + 6 : 0)
                                          : cellSize(end);
    return size > depth ? 0 : size;
}

}  // namespace

Interpreter& activeInterpreter() { return gActive ? *gActive : idleInterpreter(); }

// The raw pointers are taken from stack_ once, so the vector must keep its size and storage for
// the life of the object.
Interpreter::Interpreter()
    : stack_(kStackBytes), text1_(kTextBufferBytes), text2_(kTextBufferBytes),
      text3_(kLibraryBufferBytes) {
    base_ = stack_.data();
    sp_ = base_;
    limit_ = base_ + stack_.size();
}

Interpreter::~Interpreter() = default;

// Answers null for an id past the end or when no dictionary is set. The entry stays owned by the
// dictionary.
FieldEntry* Interpreter::field(std::uint32_t id) const {
    if (!fields_ || id >= fields_->size()) return nullptr;
    return (*fields_)[id].get();
}

// ---- pushing --------------------------------------------------------------

bool Interpreter::makeRoom(std::size_t bytes) {
    // After one refused push, further pushes and pops are refused as well until evaluate resets
    // the mark. The code then runs on with zero values and empty texts, and the final OpEnd
    // reports the overflow.
    if (overflow_) return false;
    if (std::size_t(limit_ - sp_) < bytes) {
        overflow_ = true;
        return false;
    }
    return true;
}

// Does not check for space: the caller's makeRoom must already have counted these two bytes.
void Interpreter::finishPush(std::uint8_t flag, std::uint8_t tag) {
    *sp_++ = flag;
    *sp_++ = tag;
}

// Eight bytes of value plus flag and tag make the 10. pending_ is copied into the cell but not
// cleared here; OpAttachFlags clears it between parts of an expression.
void Interpreter::pushNumber(double v) {
    if (!makeRoom(10)) return;
    writeDouble(sp_, v);
    sp_ += 8;
    finishPush(std::uint8_t(pending_), TagNumber);
}

// The text is cut so that it and its terminator fit a text buffer. The cell needs length + 1 bytes
// for the text, 4 for the length word and 2 for flag and tag.
void Interpreter::pushString(const char* text, std::size_t length) {
    if (length > kTextBufferBytes - 1) length = kTextBufferBytes - 1;
    if (!makeRoom(length + 1 + 6)) return;
    std::memmove(sp_, text, length);
    sp_[length] = 0;
    sp_ += length + 1;
    // The length goes behind the text because cells are measured from their end.
    writeU32(sp_, std::uint32_t(length + 1));
    sp_ += 4;
    finishPush(std::uint8_t(pending_), TagText);
}

void Interpreter::pushString(const char* text) { pushString(text, std::strlen(text)); }

void Interpreter::pushDate(std::int32_t day) {
    if (!makeRoom(6)) return;
    writeI32(sp_, day);
    sp_ += 4;
    finishPush(std::uint8_t(pending_), TagDate);
}

void Interpreter::pushTime(double time) {
    if (!makeRoom(10)) return;
    writeDouble(sp_, time);
    sp_ += 8;
    finishPush(std::uint8_t(pending_), TagTime);
}

// The day takes the first 4 bytes and the time the next 8, with no padding between them;
// popDateTime and popTime read the time at offset 4.
void Interpreter::pushDateTime(std::int32_t day, double time) {
    if (!makeRoom(14)) return;
    writeI32(sp_, day);
    writeDouble(sp_ + 4, time);
    sp_ += 12;
    finishPush(std::uint8_t(pending_), TagDateTime);
}

// The flags come from the entry and not from pending_. An id that is not in the dictionary is
// still pushed, with no flags, and reads as zero or empty when popped.
void Interpreter::pushFieldRef(std::uint32_t id) {
    if (!makeRoom(6)) return;
    FieldEntry* f = field(id);
    writeU32(sp_, id);
    sp_ += 4;
    finishPush(f ? std::uint8_t(f->valueState & kValueFlagMask) : 0, TagField);
}

// This cell and the two below have no payload: flag and tag are the whole cell, and the flag is 0
// whatever is pending.
void Interpreter::pushQueryMarker() {
    if (!makeRoom(2)) return;
    finishPush(0, TagQueryMarker);
}

void Interpreter::pushAbsent() {
    if (!makeRoom(2)) return;
    finishPush(0, TagAbsent);
}

void Interpreter::pushEmptyMemo() {
    if (!makeRoom(2)) return;
    finishPush(0, TagEmptyMemo);
}

// ---- inspecting and popping ------------------------------------------------

bool Interpreter::topCell(const std::uint8_t*& begin, std::uint8_t& flag,
                          std::uint8_t& tag) const {
    // Looks without popping; begin points into the stack and holds until something is pushed over
    // it.
    std::size_t size = cellEndingAt(base_, sp_);
    if (size == 0) return false;
    tag = sp_[-1];
    flag = sp_[-2];
    begin = sp_ - size;
    return true;
}

// Notes the underflow but leaves sp_ alone; the caller reads the payload first and then moves sp_
// to begin. After an overflow it fails without noting an underflow, so the first error is the one
// reported.
bool Interpreter::cellToPop(const std::uint8_t*& begin, std::uint8_t& flag, std::uint8_t& tag) {
    if (overflow_) return false;
    if (!topCell(begin, flag, tag)) {
        underflow_ = true;
        return false;
    }
    return true;
}

// An empty stack answers 0.
std::uint8_t Interpreter::topTag() const {
    return sp_ - base_ >= 2 ? sp_[-1] : 0;
}

// Makes no check, so the caller must know that a cell of this size lies on top.
void Interpreter::popRaw(std::size_t size) { sp_ -= size; }

// The flags of the dropped cell are lost, whereas the typed pops merge them into pending_.
void Interpreter::dropCell() {
    const std::uint8_t* b;
    std::uint8_t flag, tag;
    if (!cellToPop(b, flag, tag)) return;
    sp_ = const_cast<std::uint8_t*>(b);
}

// For a previous value both state bytes are merged and their previous-value bits translated to the
// ordinary ones, so cells use one flag layout for both kinds of reference.
std::uint8_t Interpreter::fieldFlags(const FieldEntry& f, bool previous) const {
    if (!previous) return f.valueState & kValueFlagMask;
    std::uint8_t s = f.valueState | f.previousState;
    return std::uint8_t(((s & kPreviousBlank) ? kValueBlank : 0) |
                        ((s & kPreviousState4) ? kValueState4 : 0));
}

// A number from the top cell; raw keeps the blank number.
static double numberOf(Interpreter& in, const std::uint8_t* b, std::uint8_t tag) {
    // Logical fields become 1 or 0, so they can take part in arithmetic and comparisons. Cells and
    // fields of other types, and missing entries or buffers, count as 0.
    switch (tag) {
    case TagNumber: return readDouble(b);
    case TagField:
    case TagPreviousField: {
        FieldEntry* f = in.field(readU32(b));
        if (!f) return 0;
        const std::uint8_t* v = fieldBuffer(*f, tag == TagPreviousField);
        if (!v) return 0;
        std::uint32_t t = fieldType(*f);
        if (t & kFieldLogical) return v[0] ? 1.0 : 0.0;
        if (t & kFieldNumeric) return readDouble(v);
        return 0;
    }
    default: return 0;
    }
}

// Turns the blank number into 0 so that arithmetic can go on. Callers that must tell blank from
// zero use the raw form.
double Interpreter::popNumber() {
    double v = popNumberRaw();
    return isBlankNumberBits(v) ? 0.0 : v;
}

double Interpreter::popNumberRaw() {
    const std::uint8_t* b;
    std::uint8_t flag, tag;
    if (!cellToPop(b, flag, tag)) return 0;
    // The cell's flags outlive its value: a flagged number reads as 0, but the mark passes to the
    // next result through pending_.
    pending_ |= flag;
    double v = numberOf(*this, b, tag);
    sp_ = const_cast<std::uint8_t*>(b);
    return flag ? 0.0 : v;
}

std::int32_t Interpreter::popInteger() {
    // Halves are rounded upward: 2.5 gives 3 and -2.5 gives -2.
    double v = std::floor(popNumber() + 0.5);
    // Values outside the range of the integer are clamped, because converting them directly is
    // undefined. The negated comparison catches NaN too, for which every ordered comparison is
    // false.
    if (!(v >= -2147483648.0)) return INT32_MIN;  // also NaN
    if (v > 2147483647.0) return INT32_MAX;
    return std::int32_t(v);
}

// Takes a date, the day part of a date-time, or a field of either type; other cells count as day
// 0.
std::int32_t Interpreter::popDate() {
    const std::uint8_t* b;
    std::uint8_t flag, tag;
    if (!cellToPop(b, flag, tag)) return 0;
    pending_ |= flag;
    std::int32_t day = 0;
    switch (tag) {
    case TagDate:
    case TagDateTime: day = readDay(b); break;
    case TagField:
    case TagPreviousField: {
        FieldEntry* f = field(readU32(b));
        if (f && (fieldType(*f) & (kFieldDate | kFieldDateTime))) {
            const std::uint8_t* v = fieldBuffer(*f, tag == TagPreviousField);
            if (v) day = readDay(v);
        }
        break;
    }
    default: break;
    }
    sp_ = const_cast<std::uint8_t*>(b);
    // A day in range is answered as it is, or as 0 when the cell was flagged, and the blank date
    // passes through unchanged. Other days raise the blank state. Seen as unsigned, -1 is
    // 0xFFFFFFFF and so becomes the blank date, while a day above kHighestDay becomes 0.
    if (day >= 0 && day <= kHighestDay) return flag ? 0 : day;
    if (day == kz::kBlankDate) return day;
    raiseBlank();
    if (std::uint32_t(day) >= 0x800001FEu) return kz::kBlankDate;
    return 0;
}

// Widens dates and times to a pair. Unlike popNumber it does not zero a flagged value; the flag
// just goes to pending_.
DateTimeValue Interpreter::popDateTime() {
    const std::uint8_t* b;
    std::uint8_t flag, tag;
    DateTimeValue r;
    if (!cellToPop(b, flag, tag)) return r;
    pending_ |= flag;
    switch (tag) {
    case TagDateTime:
        r.day = readDay(b);
        r.time = readDouble(b + 4);
        break;
    case TagDate:
        r.day = readDay(b);
        // A plain date gets time 0, but a blank date gets a blank time as well, so the pair is
        // recognised below as wholly blank.
        r.time = r.day == kz::kBlankDate ? kz::kBlankNumber : 0.0;
        break;
    case TagTime: r.time = readDouble(b); break;
    case TagField:
    case TagPreviousField: {
        FieldEntry* f = field(readU32(b));
        const std::uint8_t* v = f ? fieldBuffer(*f, tag == TagPreviousField) : nullptr;
        if (!v) break;
        std::uint32_t t = fieldType(*f);
        if (t & kFieldDate) {
            r.day = readDay(v);
            r.time = r.day == kz::kBlankDate ? kz::kBlankNumber : 0.0;
        } else if (t & kFieldDateTime) {
            r.day = readDay(v);
            r.time = readDouble(v + 4);
        } else if (t & kFieldTime) {
            // Time fields keep their value at offset 4, the same place as in a date-time field,
            // whereas a time cell on the stack starts with it.
            r.time = readDouble(v + 4);
        }
        break;
    }
    default: break;
    }
    sp_ = const_cast<std::uint8_t*>(b);
    // Blank in both halves is a proper value and is returned. With one half blank or out of range,
    // the blank state is raised and a default pair is returned.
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

// Takes a time, the time part of a date-time, or a field of either type; other cells give 0.
double Interpreter::popTime() {
    const std::uint8_t* b;
    std::uint8_t flag, tag;
    if (!cellToPop(b, flag, tag)) return 0;
    pending_ |= flag;
    double t = 0;
    switch (tag) {
    case TagTime: t = readDouble(b); break;
    case TagDateTime: t = readDouble(b + 4); break;
    case TagField:
    case TagPreviousField: {
        FieldEntry* f = field(readU32(b));
        const std::uint8_t* v = f ? fieldBuffer(*f, tag == TagPreviousField) : nullptr;
        if (v && (fieldType(*f) & (kFieldTime | kFieldDateTime))) t = readDouble(v + 4);
        break;
    }
    default: break;
    }
    sp_ = const_cast<std::uint8_t*>(b);
    // Tested first so that the blank number goes back to the caller unchanged and is not judged as
    // a bad time.
    if (isBlankNumberBits(t)) return t;
    if (t < 0 || std::isinf(t) || std::isnan(t)) {
        raiseBlank();
        return 0;
    }
    return t;
}

// Answers the length of the text put in buf, which is ended with a zero. cap must be at least 1 to
// hold that terminator. Types other than character and memo give an empty text.
std::size_t Interpreter::fieldText(const FieldEntry& f, bool previous, char* buf,
                                   std::size_t cap) {
    std::size_t max = std::size_t(maxText());
    if (max > cap - 1) max = cap - 1;
    std::uint32_t t = fieldType(f);
    std::size_t n = 0;
    if (t & kFieldMemo) {
        // A memo is read from its start up to the limit. A failed read, with a negative result,
        // counts as empty text here.
        long got = services_->readMemo(const_cast<FieldEntry&>(f), previous, 0, buf, max);
        n = got > 0 ? std::size_t(got) : 0;
    } else if ((t & ~kFieldMemo) == 0) {
        // Without a value buffer the text is empty before padding, so a table field still yields
        // blanks. With width 5, "AB" becomes "AB" and three blanks, length 5.
        const std::uint8_t* v = fieldBuffer(f, previous);
        if (v) {
            const char* s = reinterpret_cast<const char*>(v);
            while (n < max && s[n]) ++n;
            std::memmove(buf, s, n);
        }
        if (!(f.fieldFlags & 0x80)) {  // table fields are padded to their width
            std::size_t w = f.width > 0 ? std::size_t(f.width) : 0;
            if (w > max) w = max;
            while (n < w) buf[n++] = ' ';
        }
    }
    buf[n] = 0;
    return n;
}

// Number, date and other non-text cells give an empty string. buf is written before the stack is
// looked at, so capacity must be at least 1.
std::size_t Interpreter::popString(char* buf, std::size_t capacity) {
    const std::uint8_t* b;
    std::uint8_t flag, tag;
    buf[0] = 0;
    if (!cellToPop(b, flag, tag)) return 0;
    pending_ |= flag;
    std::size_t n = 0;
    if (tag == TagText) {
        // The stored length counts the terminator, and pushString stores at least 1, so the
        // subtraction does not wrap. For "AB" the word is 3 and n is 2.
        n = std::size_t(readU32(sp_ - 6)) - 1;
        if (n > capacity - 1) n = capacity - 1;
        // The text ends at its first zero byte even where the cell is longer, so the answered
        // length agrees with strlen of buf.
        std::size_t real = ::strnlen(reinterpret_cast<const char*>(b), n);
        std::memmove(buf, b, real);
        n = real;
        buf[n] = 0;
    } else if (tag == TagField || tag == TagPreviousField) {
        FieldEntry* f = field(readU32(b));
        if (f) n = fieldText(*f, tag == TagPreviousField, buf, capacity);
    }
    sp_ = const_cast<std::uint8_t*>(b);
    // A flagged text is empty for the caller; the flag itself is already in pending_.
    if (flag) {
        buf[0] = 0;
        return 0;
    }
    return n;
}

FieldEntry* Interpreter::popFieldRef(bool* previous) {
    const std::uint8_t* b;
    std::uint8_t flag, tag;
    if (previous) *previous = false;
    if (!cellToPop(b, flag, tag)) return nullptr;
    pending_ |= flag;
    // The cell is popped whatever its tag, so a wrong kind still leaves the stack in step. Its
    // bytes stay readable at b because nothing is pushed before the last line.
    sp_ = const_cast<std::uint8_t*>(b);
    // The empty memo has no dictionary id; the services supply an entry to stand for it, and
    // deliver allows for that entry being null.
    if (tag == TagEmptyMemo) return services_->emptyMemoEntry();
    if (tag != TagField && tag != TagPreviousField) return nullptr;
    if (previous) *previous = tag == TagPreviousField;
    return field(readU32(b));
}

// Consumes the cell even when it is no table reference, and does not merge its flags.
TableSlot* Interpreter::popTableRef() {
    const std::uint8_t* b;
    std::uint8_t flag, tag;
    if (!cellToPop(b, flag, tag)) return nullptr;
    sp_ = const_cast<std::uint8_t*>(b);
    if (tag != TagTable) return nullptr;
    return services_->tableSlot(readU32(b));
}

// A keyword cell has 3 bytes: code, flag, and the kind in the place of the tag. Another cell is
// dropped and gives 0, with kind left at 0.
std::uint8_t Interpreter::popKeyword(std::uint8_t* kind) {
    if (kind) *kind = 0;
    if (overflow_) return 0;
    if (sp_ - base_ < 3) {
        underflow_ = true;
        return 0;
    }
    std::uint8_t tag = sp_[-1];
    if (tag != TagDatePart && tag != TagTimePart && tag != TagTimePicture) {
        dropCell();
        return 0;
    }
    std::uint8_t code = sp_[-3];
    pending_ |= sp_[-2];
    if (kind) *kind = tag;
    sp_ -= 3;
    return code;
}

// Tells whether an optional argument was left out. The marker is popped, another cell stays for
// the next pop. After an overflow it answers true, so the caller takes the argument as omitted.
bool Interpreter::popAbsentArg() {
    if (overflow_) return true;
    if (topTag() != TagAbsent) return false;
    sp_ -= 2;
    return true;
}

FieldEntry* Interpreter::topField() const {
    std::uint8_t tag = topTag();
    // A reference cell is 4 bytes of id, a flag and a tag, so the id starts 6 bytes below the top.
    if ((tag == TagField || tag == TagPreviousField) && sp_ - base_ >= 6)
        return field(readU32(sp_ - 6));
    return nullptr;
}

bool Interpreter::topIsNumeric() const {
    // After an overflow the answer is true, which sends popEqual, popCompare and popIsFalse down
    // the number path, where the pops return 0 at once.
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
    // Zero is a plain character field.
    return t == 0 || t == kFieldMemo;
}

// A date-time field counts as a date here, but a date-time value on the stack does not. OpDateAdd
// therefore tests that tag itself, and popIsFalse relies on the difference.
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

// Brings the cell n places below the top to the top and keeps the order of those above it. With A,
// B, C and C on top, n = 2 gives B, C, A, and n = 1 swaps the upper two. If there are too few
// cells the stack is left as it was and underflow is noted.
void Interpreter::rollCell(int n) {
    if (overflow_ || n <= 0) return;
    // Find the cell n below the top.
    std::uint8_t* end = sp_;
    for (int i = 0; i < n; ++i) {
        std::size_t size = cellEndingAt(base_, end);
        if (size == 0) {
            underflow_ = true;
            return;
        }
        end -= size;
    }
    std::size_t size = cellEndingAt(base_, end);
    if (size == 0) {
        underflow_ = true;
        return;
    }
    // Rotate [end - size, sp) left by size bytes, without a buffer: three
    // reversals.
    std::uint8_t* first = end - size;
    auto reverse = [](std::uint8_t* a, std::uint8_t* b) {
        while (a < b) {
            --b;
            std::uint8_t t = *a;
            *a++ = *b;
            *b = t;
        }
    };
    // On the bytes ab|cde the first two reversals give ba|edc, and reversing the whole gives
    // cdeab. Cells of different sizes can change places this way.
    reverse(first, end);
    reverse(end, sp_);
    reverse(first, sp_);
}

// Answers 0 and leaves out untouched when there is no cell, after an overflow, or when the cell
// does not fit; it does not copy part of one.
std::size_t Interpreter::copyTopCell(std::uint8_t* out, std::size_t capacity) const {
    const std::uint8_t* b;
    std::uint8_t flag, tag;
    if (overflow_ || !topCell(b, flag, tag)) return 0;
    std::size_t size = std::size_t(sp_ - b);
    if (size > capacity) return 0;
    std::memcpy(out, b, size);
    return size;
}

// Counterpart of copyTopCell: size must cover the whole cell with its flag and tag. The given flag
// replaces the copied one.
void Interpreter::pushCellCopy(const std::uint8_t* cell, std::size_t size, std::uint8_t flag) {
    if (size < 2 || !makeRoom(size)) return;
    std::memcpy(sp_, cell, size);
    sp_ += size;
    sp_[-2] = flag;
}

std::uint8_t Interpreter::topFlag() const { return sp_ - base_ >= 2 ? sp_[-2] : 0; }

// ---- comparisons ------------------------------------------------------------

int Interpreter::compareNumbers(double a, double b) const {
    if (a == b) return 0;
    // The sign of the setting picks the method: above 0 a distance in representable doubles, below
    // 0 a relative difference, 0 exact comparison. The limit itself is outside: with a tolerance
    // of 4, values 3 steps apart are equal and 4 steps apart are not.
    int tol = settings_.floatTolerance;
    if (tol > 0) {
        // Units in the last place between the two.
        auto ordered = [](double d) {
            std::int64_t i;
            std::memcpy(&i, &d, 8);
            // The bits of a negative double grow as its value falls, so they are mirrored to give
            // one rising scale. -0.0 has the bits of INT64_MIN and maps to 0, next to the smallest
            // negative value at -1.
            return i < 0 ? INT64_MIN - i : i;
        };
        std::int64_t ia = ordered(a), ib = ordered(b);
        // Subtracted as unsigned because the distance between a large negative and a large
        // positive value does not fit a signed integer.
        std::uint64_t diff = ia > ib ? std::uint64_t(ia) - std::uint64_t(ib)
                                     : std::uint64_t(ib) - std::uint64_t(ia);
        if (diff < std::uint64_t(tol)) return 0;
    } else if (tol < 0) {
        double m = std::max(std::fabs(a), std::fabs(b));
        if (m > 0 && std::fabs(a - b) / m < settings_.floatRelTolerance) return 0;
    }
    return a < b ? -1 : 1;
}

int Interpreter::compareDateTimes(const DateTimeValue& a, const DateTimeValue& b) const {
    // A value is blank here when both its halves are blank.
    bool ba = a.day == kz::kBlankDate && isBlankNumberBits(a.time);
    bool bb = b.day == kz::kBlankDate && isBlankNumberBits(b.time);
    if (ba || bb) {
        if (ba && bb) return 0;
        // low is the answer when the left side is the blank one: -1 puts blanks before other
        // values, 1 puts them after. Two blanks are equal.
        int low = settings_.blankDateTimeHigh ? 1 : -1;
        return ba ? low : -low;
    }
    if (a.day != b.day) return a.day < b.day ? -1 : 1;
    // The number tolerance applies to the time and is reached when the days agree.
    return compareNumbers(a.time, b.time);
}

// The type of the right operand, which is on top, decides how both operands are read. It is popped
// first, so b is the right side and a the left.
bool Interpreter::popEqual() {
    if (topIsNumeric()) {
        double b = popNumber();
        double a = popNumber();
        return compareNumbers(a, b) == 0;
    }
    if (topIsString()) {
        // Both texts are needed at the same time, so each side has its own buffer.
        char* tb = textBuffer2();
        popString(tb);
        // Both sides are trimmed alike, so a table field padded with blanks can match a shorter
        // text.
        kz::spacedot::replaceSpaceDots(tb, settings_.spaceDot);
        kz::spacedot::trimRight(tb, settings_.spaceDot);
        // With the right side popped, the top cell is now the left one, so the memo test below
        // looks at the left operand.
        bool sql = settings_.program.sql();
        // A memo field on the left is matched in pieces by the data engine.
        if (!sql && (topTag() == TagField || topTag() == TagPreviousField) && sp_ - base_ >= 6) {
            FieldEntry* f = field(readU32(sp_ - 6));
            if (f && (fieldType(*f) & kFieldMemo)) {
                FieldEntry* m = popFieldRef();
                return m && services_->matchMemo(tb, *m);
            }
        }
        char* ta = textBuffer1();
        popString(ta);
        kz::spacedot::replaceSpaceDots(ta, settings_.spaceDot);
        kz::spacedot::trimRight(ta, settings_.spaceDot);
        // In SQL mode equality follows the collation and case settings; otherwise wildcardMatch
        // decides, and it takes the right operand first.
        if (sql)
            return kz::textCompare(ta, tb, settings_.collateSecondary, settings_.caseInsensitive) == 0;
        return kz::wildcardMatch(tb, ta);
    }
    if (topIsDateOrTime()) {
        DateTimeValue b = popDateTime();
        DateTimeValue a = popDateTime();
        return compareDateTimes(a, b) == 0;
    }
    // Reached when the top cell is neither number, text nor date or time. The blank date counts as
    // day 0 here.
    std::int32_t b = popDate();
    std::int32_t a = popDate();
    if (b == kz::kBlankDate) b = 0;
    if (a == kz::kBlankDate) a = 0;
    return a == b;
}

// Orders two operands as -1, 0 or 1, with the type again chosen by the right one. Texts are
// compared by collation in both modes, without wildcards, and a memo is read as text up to the
// buffer limit.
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
    // The test starts with no flags, so afterwards pending_ holds just what popping the condition
    // has added; blanks met earlier do not leak into the branch that follows.
    pending_ = 0;
    if (topIsNumeric()) {
        // A flagged number reads as 0, so a blank condition counts as false.
        double v = popNumberRaw();
        return v == 0 || isBlankNumberBits(v);
    }
    // Memo references and the empty memo are handled before the string test, which would accept
    // them too but would look at no more than one buffer of a long memo.
    std::uint8_t tag = topTag();
    bool memoRef = false;
    if ((tag == TagField || tag == TagPreviousField) && sp_ - base_ >= 6) {
        FieldEntry* f = field(readU32(sp_ - 6));
        memoRef = f && (fieldType(*f) & kFieldMemo);
    }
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
        // The offset moves on by what was read, so a memo starting with 300 blanks is read as 255
        // bytes and then one by one from offset 255. A read of 0 bytes is the end, and the memo
        // then counts as empty.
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
        // A read error is reported with its sign turned, and the memo then counts as not empty, so
        // the condition is true.
        if (got < 0) {
            services_->showEngineError(int(-got));
            empty = false;
        }
        services_->resetMemoValues();
        return empty;
    }
    if (topIsString()) {
        char* t = textBuffer1();
        popString(t);
        kz::spacedot::replaceSpaceDots(t, settings_.spaceDot);
        // The length left after trimming is the test: a text of blanks is as false as an empty
        // one.
        return kz::spacedot::trimRight(t, settings_.spaceDot) == 0;
    }
    // Takes times and date-time values from the stack, false when both halves are blank. A
    // date-time field also answers true to topIsDate and goes to the next test, where its day
    // alone decides.
    if (topIsDateTimeKind() && !topIsDate()) {
        DateTimeValue v = popDateTime();
        return v.day == kz::kBlankDate && isBlankNumberBits(v.time);
    }
    // The blank date is what counts as false; day 0 does not.
    if (topIsDate()) return popDate() == kz::kBlankDate;
    // Remaining kinds, such as an absent argument, are false. On an empty stack dropCell notes the
    // underflow.
    dropCell();
    return true;
}

// ---- calls -------------------------------------------------------------------

int Interpreter::callBuiltin() {
    // The operands are a 4-byte word, with the function code and the logical mark, and one byte
    // for the argument count. ip_ moves past them before the routine runs.
    std::uint32_t word = readU32(ip_);
    argCount_ = ip_[4];
    ip_ += 5;
    nextLogical_ = (word & kFunctionLogicalResult) != 0;
    // The flags from before the call are added again afterwards, so a routine that resets pending_
    // cannot lose them. FnError is the exception: what it leaves in pending_ stands.
    std::uint32_t remembered = pending_;
    int code = int(word & kFunctionCodeMask);
    const BuiltinFuncEntry* row = builtinEntry(code, settings_.program.edition);
    if (!row || !row->evaluate) return EvalUnknownFunction;
    // Either the code word or the table row can mark the result as logical.
    if (row->resultType & kResultLogicalBit) nextLogical_ = true;
    // The routine gets no parameters: it finds its arguments on the stack of the active
    // interpreter.
    int rc = row->evaluate();
    if (code != FnError) pending_ |= remembered;
    return rc;
}

// Does not run the function itself. It records where the arguments lie and turns ip_ to the
// function's code; the evaluate loop goes on there, and OpEnd returns. The code vector must stay
// unchanged meanwhile.
int Interpreter::callUdf(int& depth) {
    std::uint32_t word = readU32(ip_);
    int count = ip_[4];
    ip_ += 5;
    bool logical = (word & kFunctionLogicalResult) != 0;
    nextLogical_ = logical;
    const UdfEntry* u = udfs_ ? udfs_->findById(std::int32_t(word & kFunctionCodeMask)) : nullptr;
    if (!u || !u->hasCode()) return EvalUnknownFunction;
    // At least one argument is required because OpEnd puts the result where the first argument
    // began.
    if (count < 1) return EvalInvalidOpcode;

    // Open a frame when the limits allow.
    bool framed = false;
    if (depth < kMaxUdfDepth && frame_ < kMaxUdfDepth - 1) {
        // Argument ends of nested frames lie one after another in argEnds_. With open frames of 2
        // and 3 arguments, below is 5 and the new frame starts at index 5.
        int below = 0;
        for (int i = 0; i <= frame_; ++i) below += frameBytes_[i] & 0x7F;
        if (count + below < kMaxUdfArguments + 1) {
            // Argument ends from the top down.
            std::uint8_t* end = sp_;
            bool ok = true;
            for (int i = count - 1; i >= 0; --i) {
                argEnds_[below + i] = std::uint32_t(end - base_);
                std::size_t size = cellEndingAt(base_, end);
                if (size == 0) {
                    ok = false;
                    break;
                }
                end -= size;
            }
            if (!ok) {
                underflow_ = true;
                return EvalStackUnderflow;
            }
            ++frame_;
            // The low 7 bits hold the argument count and the top bit the logical mark, which OpEnd
            // needs on return. Readers of the count must mask with 0x7F.
            frameBytes_[frame_] = std::uint8_t(count | (logical ? 0x80 : 0));
            argBase_ = below;
            framed = true;
        }
    }
    if (framed) {
        // ip_ already points behind the call's operands, so this is where the caller continues.
        savedIp_[depth] = ip_;
        ++depth;
        ip_ = u->code.data();
        return EvalDone;
    }
    // The call cannot be made: a blank zero value of the function's type.
    for (int i = 0; i < count; ++i) dropCell();
    // The substitute result is flagged blank alone, whatever is pending; the earlier flags are
    // then put back for the rest of the expression.
    std::uint32_t saved = pending_;
    pending_ = kValueBlank;
    std::uint32_t t = u->typeWord & kUdfTypeMask;
    if (t & kFieldMemo) pushEmptyMemo();  // a blank empty memo keeps the stack balanced
    else if (t & kFieldDate) pushDate(0);
    else if (t & kFieldDateTime) pushDateTime(0, 0);
    else if (t & kFieldTime) pushTime(0);
    else if (t & (kFieldNumeric | kFieldLogical)) pushNumber(0);
    else pushString("", 0);
    // pushEmptyMemo writes flag 0 regardless of pending_, so the blank flag is set in the cell
    // afterwards.
    if (t & kFieldMemo) sp_[-2] = kValueBlank;
    pending_ = saved;
    return EvalDone;
}

// n counts from 0 within the running function's frame; a number outside it is treated as an
// underflow. The argument is copied to the top, so a function can read it repeatedly.
void Interpreter::pushUdfArgument(int n, bool previous) {
    if (overflow_) return;
    if (frame_ < 0 || n < 0 || n >= (frameBytes_[frame_] & 0x7F)) {
        underflow_ = true;
        return;
    }
    std::uint8_t* end = base_ + argEnds_[argBase_ + n];
    std::size_t size = cellEndingAt(base_, end);
    if (size == 0) {
        underflow_ = true;
        return;
    }
    if (!makeRoom(size)) return;
    std::memmove(sp_, end - size, size);
    sp_ += size;
    // A field argument is turned into a reference to the previous value, with its flags worked out
    // anew. An argument that is a computed value has no previous form and is copied unchanged.
    if (previous && sp_[-1] == TagField) {
        sp_[-1] = TagPreviousField;
        FieldEntry* f = field(readU32(sp_ - 6));
        sp_[-2] = f ? fieldFlags(*f, true) : 0;
    }
}

// ---- delivering the result ---------------------------------------------------

int Interpreter::deliver(std::uint8_t* dest, int width, int* previousMemo) {
    // Stores the top cell in the layout of its type. Text needs width + 1 bytes in dest, and times
    // go to offset 4, so they need 12. A width of 0 or less means the longest text allowed.
    int max = maxText();
    if (width <= 0) width = max;
    bool cut = false;
    const std::uint8_t* b;
    std::uint8_t flag, tag;
    if (!topCell(b, flag, tag)) {
        underflow_ = true;
        return EvalStackUnderflow;
    }
    // With width 5, "ABCDEFG" is stored as "ABCDE" and a terminator, and the call ends with
    // EvalTextCut instead of EvalDone.
    auto writeText = [&](const char* s, std::size_t n) {
        if (n > std::size_t(width)) {
            n = std::size_t(width);
            cut = true;
        }
        std::memmove(dest, s, n);
        dest[n] = 0;
    };
    // Zero in the layout of the field's type. A time is written at offset 4 and leaves the first
    // four bytes alone; a memo is not touched, as its header is copied separately.
    auto zeroForm = [&](std::uint32_t type) {
        if (type & kFieldDateTime) {
            writeI32(dest, 0);
            writeDouble(dest + 4, 0);
        } else if (type & kFieldTime) {
            writeDouble(dest + 4, 0);
        } else if (type & kFieldDate) {
            writeI32(dest, 0);
        } else if (type & kFieldLogical) {
            dest[0] = 0;
        } else if (type & kFieldNumeric) {
            writeDouble(dest, 0);
        } else if (!(type & kFieldMemo)) {
            dest[0] = 0;
        }
    };

    if (tag == TagEmptyMemo || tag == TagField || tag == TagPreviousField) {
        bool previous = false;
        // Popping merges the cell's flags, so the pending_ test below covers the field's own state
        // as well as what came before.
        FieldEntry* f = popFieldRef(&previous);
        if (!f) {
            if (tag != TagEmptyMemo) return EvalInvalidOpcode;
            return EvalDone;  // no temporary memo entry: nothing to copy
        }
        std::uint32_t t = fieldType(*f);
        const std::uint8_t* v = fieldBuffer(*f, previous);
        if (pending_) {
            zeroForm(t);
            // A memo result is a header and not text, so it is copied even when the value is
            // blank.
            if (t & kFieldMemo) services_->copyMemoHeader(*f, previous, dest);
        } else if (t & kFieldMemo) {
            services_->copyMemoHeader(*f, previous, dest);
            if (previous && previousMemo) *previousMemo = 1;
        } else if (!v) {
            zeroForm(t);
        } else if (t & kFieldDateTime) {
            std::memmove(dest, v, 12);
        } else if (t & kFieldTime) {
            std::memmove(dest + 4, v + 4, 8);
        } else if (t & kFieldNumeric) {
            std::memmove(dest, v, 8);
        } else if (t & kFieldLogical) {
            dest[0] = v[0] ? 1 : 0;
            logical_ = true;
        } else if (t & kFieldDate) {
            std::memmove(dest, v, 4);
        } else {
            // Goes through fieldText so that table fields arrive padded to their width before the
            // result is cut.
            char* tb = textBuffer1();
            std::size_t n = fieldText(*f, previous, tb, kTextBufferBytes);
            writeText(tb, n);
        }
    } else if (tag == TagText) {
        char* tb = textBuffer1();
        std::size_t n = popString(tb);
        if (pending_) dest[0] = 0;
        else writeText(tb, n);
    } else if (tag == TagDate) {
        // Read straight from the cell and not through popDate, so the day is delivered as it was
        // computed, without the range check. Pending flags make it 0.
        std::int32_t day = readDay(b);
        pending_ |= flag;
        sp_ = const_cast<std::uint8_t*>(b);
        writeI32(dest, pending_ ? 0 : day);
    } else if (tag == TagDateTime) {
        std::int32_t day = readDay(b);
        double time = readDouble(b + 4);
        pending_ |= flag;
        sp_ = const_cast<std::uint8_t*>(b);
        writeI32(dest, pending_ ? 0 : day);
        writeDouble(dest + 4, pending_ ? 0 : time);
    } else if (tag == TagTime) {
        double time = readDouble(b);
        pending_ |= flag;
        sp_ = const_cast<std::uint8_t*>(b);
        writeDouble(dest + 4, pending_ ? 0 : time);
    } else if (tag == TagQueryMarker) {
        sp_ = const_cast<std::uint8_t*>(b);
        char* tb = libraryBuffer();
        std::size_t n = 0;
        // An answer of 1 puts the text of string 1240 before the override text. An answer of 0
        // asks for the query text, and if there is none, or for other answers, string 1239 is
        // used.
        int over = settings_.program.viewer() ? services_->queryOverride(tb, kLibraryBufferBytes) : 0;
        if (over == 1) {
            auto head = stringTableText(1240).value_or("");
            // Makes room at the front by shifting the text right, cutting its end so that both
            // parts and the terminator fit the buffer. The regions overlap, hence memmove.
            std::size_t rest = std::strlen(tb);
            if (head.size() + rest >= kLibraryBufferBytes) rest = kLibraryBufferBytes - 1 - head.size();
            std::memmove(tb + head.size(), tb, rest);
            std::memcpy(tb, head.data(), head.size());
            n = head.size() + rest;
            tb[n] = 0;
        } else if (over == 0 && services_->queryText(tb, kLibraryBufferBytes)) {
            n = std::strlen(tb);
        } else {
            auto all = stringTableText(1239).value_or("");
            n = all.size();
            std::memcpy(tb, all.data(), n);
        }
        writeText(tb, n);
    } else if (tag == TagNumber) {
        double v = popNumberRaw();
        // logical_ was set by the instruction just before the final OpEnd: a comparison there
        // gives one byte, an addition gives a double.
        if (logical_) dest[0] = (!pending_ && v != 0) ? 1 : 0;
        else writeDouble(dest, pending_ ? 0 : v);
    } else {
        // Cells such as tables, keywords or absent arguments cannot be a result.
        dropCell();
        return EvalInvalidOpcode;
    }
    return cut ? EvalTextCut : EvalDone;
}

// ---- the loop ----------------------------------------------------------------

int Interpreter::evaluate(const std::uint8_t* code, std::uint8_t* dest, int width,
                          std::uint32_t* flagsOut, int* previousMemo) {
    // The code has no length, so it must end in OpEnd. Stack, flags and frames start afresh on
    // each call, so an evaluation started from within another one needs its own Interpreter.
    if (flagsOut) *flagsOut = 0;
    if (previousMemo) *previousMemo = 0;
    if (!code || !dest) return EvalInvalidOpcode;
    ip_ = code;
    sp_ = base_;
    pending_ = 0;
    logical_ = false;
    overflow_ = false;
    underflow_ = false;
    evaluating_ = true;
    // -1 means that no user function is running.
    frame_ = -1;
    argBase_ = 0;
    int depth = 0;
    if (previousMemo) *previousMemo = 0;
    // Kept for the end of this call, so an outer evaluation on the same thread becomes active
    // again.
    Interpreter* outer = gActive;
    gActive = this;

    // A literal in the code carries none of the flags pending from earlier
    // values.
    auto pushLiteral = [this](auto push) {
        std::uint32_t saved = pending_;
        pending_ = 0;
        push();
        pending_ = saved;
    };

    int rc = EvalDone;
    bool done = false;
    while (!done) {
        // The logical mark describes the instruction now running and reaches logical_ at the end
        // of the turn, so it lasts for exactly one following instruction.
        nextLogical_ = false;
        std::uint8_t op = *ip_++;
        switch (op) {
        case OpAdd:
        case OpSubtract:
        case OpMultiply:
        case OpPercent: {
            // The right operand is on top. For a blank field plus 5, b is 5, a is 0 with the blank
            // flag gathered, and the sum 5 is pushed flagged; deliver then stores 0. OpPercent of
            // 200 and 15 gives 30.
            double b = popNumber();
            double a = popNumber();
            double r = op == OpAdd ? a + b : op == OpSubtract ? a - b : op == OpMultiply ? a * b
                                                                                          : a * b / 100;
            pushNumber(r);
            break;
        }
        case OpDivide: {
            double b = popNumber();
            double a = popNumber();
            // Division by zero is no error: the result is a 0 with the blank state raised.
            if (b == 0) {
                raiseBlank();
                pushNumber(0);
            } else {
                pushNumber(a / b);
            }
            break;
        }
        case OpPower: {
            double b = popNumber();
            double a = popNumber();
            // These powers have no real result, such as 0 to the 0 or -8 to the 0.5, and give a
            // blank 0. -8 to the 3 passes, as the exponent is whole. The flag replaces what was
            // pending.
            if ((a == 0 && b == 0) || (a < 0 && b != std::trunc(b))) {
                pending_ = kValueBlank;
                pushNumber(0);
            } else {
                pushNumber(std::pow(a, b));
            }
            break;
        }
        case OpPlus: break;
        case OpNegate: pushNumber(-popNumber()); break;
        case OpEnd:
            // The same opcode ends a user function and the whole expression; depth tells them
            // apart.
            if (depth > 0) {
                // Return from a user function: the result replaces the
                // frame's arguments.
                --depth;
                ip_ = savedIp_[depth];
                const std::uint8_t* rb;
                std::uint8_t rf, rt;
                // The cells may be incomplete after an overflow, so just the frame is closed and
                // the outer code runs on to its own OpEnd.
                if (overflow_) {
                    --frame_;
                } else if (!topCell(rb, rf, rt) || frame_ < 0) {
                    underflow_ = true;
                    rc = EvalStackUnderflow;
                    done = true;
                    break;
                } else {
                    // The result is moved down onto the first argument. With two number arguments
                    // at 0 and 10 and a number result at 20, it lands at 0 and sp_ becomes 10. A
                    // long result can overlap its target, hence memmove.
                    std::uint8_t* firstEnd = base_ + argEnds_[argBase_];
                    std::size_t fsize = firstEnd[-1] == TagText ? readU32(firstEnd - 6) + 6
                                                                : cellSize(firstEnd);
                    std::uint8_t* start = firstEnd - fsize;
                    std::size_t rsize = std::size_t(sp_ - rb);
                    std::memmove(start, rb, rsize);
                    sp_ = start + rsize;
                    // Restores the mark stored by callUdf, so a logical function's result is still
                    // known as logical to the caller's next instruction.
                    nextLogical_ = (frameBytes_[frame_] & 0x80) != 0;
                    --frame_;
                }
                // Finds the start of the caller's frame by adding the counts of the frames below
                // it. The current frame is left out, unlike in callUdf, where the new frame is not
                // open yet.
                argBase_ = 0;
                for (int i = 0; i < frame_; ++i) argBase_ += frameBytes_[i] & 0x7F;
            } else {
                rc = overflow_ ? EvalStackOverflow : deliver(dest, width, previousMemo);
                if (rc == EvalDone && overflow_) rc = EvalStackOverflow;
                done = true;
            }
            break;
        case OpPushNumber: {
            // The operand is 9 bytes: one that is passed over, then the double.
            pushLiteral([&] { pushNumber(readDouble(ip_ + 1)); });
            ip_ += 9;
            break;
        }
        case OpPushField:
        case OpPushPreviousField: {
            std::uint32_t id = readU32(ip_);
            ip_ += 4;
            FieldEntry* f = field(id);
            // An id outside the dictionary ends the evaluation here, whereas pushFieldRef accepts
            // it.
            if (!f) {
                rc = EvalInvalidOpcode;
                done = true;
                break;
            }
            if (!makeRoom(6)) break;
            writeU32(sp_, id);
            sp_ += 4;
            // A field cell carries the state of the field and not the pending flags; those wait
            // for the next computed value.
            if (op == OpPushField) finishPush(fieldFlags(*f, false), TagField);
            else finishPush(fieldFlags(*f, true), TagPreviousField);
            break;
        }
        case OpPushTable: {
            std::uint32_t n = readU32(ip_);
            ip_ += 4;
            if (!makeRoom(6)) break;
            writeU32(sp_, n);
            sp_ += 4;
            finishPush(0, TagTable);
            break;
        }
        case OpCallBuiltin:
            rc = callBuiltin();
            if (rc) done = true;
            break;
        case OpPushTrue:
        case OpPushFalse: {
            pushLiteral([&] { pushNumber(op == OpPushTrue ? 1.0 : 0.0); });
            nextLogical_ = true;
            break;
        }
        case OpEqual:
        case OpNotEqual: {
            // Equality is worked out once, and OpNotEqual is true when the answer is false.
            bool eq = popEqual();
            pushNumber((op == OpEqual) == eq ? 1.0 : 0.0);
            nextLogical_ = true;
            break;
        }
        case OpLessEqual:
        case OpGreaterEqual:
        case OpLess:
        case OpGreater: {
            int c = popCompare();
            bool r = op == OpLessEqual ? c <= 0 : op == OpGreaterEqual ? c >= 0 : op == OpLess ? c < 0 : c > 0;
            pushNumber(r ? 1.0 : 0.0);
            nextLogical_ = true;
            break;
        }
        case OpAnd:
        case OpOr: {
            // Both sides have been evaluated already and both are popped, so a blank operand flags
            // the result even where the other side decides it. A blank number counts as false.
            double b = popNumber();
            double a = popNumber();
            bool r = op == OpAnd ? (a != 0 && b != 0) : (a != 0 || b != 0);
            pushNumber(r ? 1.0 : 0.0);
            nextLogical_ = true;
            break;
        }
        case OpNot:
            pushNumber(popNumber() == 0 ? 1.0 : 0.0);
            nextLogical_ = true;
            break;
        case OpConcat:
        case OpConcatTrim: {
            // The left text goes to buffer 1 and the right one is appended there. Only the left
            // side is trimmed: "AB" with blanks and "CD" give "ABCD" under OpConcatTrim.
            char* tb = textBuffer2();
            char* ta = textBuffer1();
            std::size_t nb = popString(tb);
            std::size_t na = popString(ta);
            if (op == OpConcatTrim) na = kz::spacedot::trimRight(ta, settings_.spaceDot);
            // The right text is cut so that the whole does not exceed the longest text allowed;
            // room is 0 when the left side fills it already.
            std::size_t room = std::size_t(maxText()) > na ? std::size_t(maxText()) - na : 0;
            if (nb > room) nb = room;
            std::memmove(ta + na, tb, nb);
            pushString(ta, na + nb);
            break;
        }
        case OpContains: {
            // Looks for the left text inside the right one. Trailing blanks are not trimmed, so a
            // padded field is searched for with its padding.
            char* tb = textBuffer2();
            char* ta = textBuffer1();
            std::size_t nb = popString(tb);
            std::size_t na = popString(ta);
            kz::spacedot::replaceSpaceDots(ta, settings_.spaceDot);
            kz::spacedot::replaceSpaceDots(tb, settings_.spaceDot);
            bool found = false;
            // An empty left text is not found. The length test also keeps nb - na from wrapping;
            // with lengths 2 and 5 the start runs from 3 down to 0.
            if (na > 0 && na <= nb) {
                for (std::size_t i = nb - na + 1; i-- > 0;) {
                    if (kz::collateCompareLen(ta, tb + i, na, settings_.collateSecondary,
                                              settings_.caseInsensitive) == 0) {
                        found = true;
                        break;
                    }
                }
            }
            pushNumber(found ? 1.0 : 0.0);
            nextLogical_ = true;
            break;
        }
        case OpPushText: {
            // The length counts the terminator, which is not pushed as text. For "AB" n is 3, two
            // characters are pushed and ip_ moves by 7. A length of 0 stands for an empty text.
            std::uint32_t n = readU32(ip_);
            pushLiteral([&] { pushString(reinterpret_cast<const char*>(ip_ + 4), n ? n - 1 : 0); });
            ip_ += 4 + n;
            break;
        }
        case OpPushAbsent: pushAbsent(); break;
        case OpDateDiff: {
            std::int32_t b = popDate();
            std::int32_t a = popDate();
            if (a == kz::kBlankDate || b == kz::kBlankDate) {
                raiseBlank();
                pushNumber(0);
            } else {
                // Subtracted as doubles, so distant days cannot overflow an integer.
                pushNumber(double(a) - double(b));
            }
            break;
        }
        case OpDateAdd:
        case OpDateSubtract: {
            std::int32_t day;
            double n;
            // Addition accepts the date on either side, so the top cell is looked at first. For a
            // subtraction the number of days must be on top.
            if (op == OpDateAdd && (topIsDate() || topTag() == TagDateTime)) {
                day = popDate();
                n = popNumber();
            } else {
                n = popNumber();
                day = popDate();
            }
            if (day == kz::kBlankDate) {
                raiseBlank();
                pushDate(0);
            } else {
                // Fractions of a day are dropped towards zero: 1.9 adds 1 and -1.9 takes 1 away.
                double t = std::trunc(n);
                double r = op == OpDateAdd ? double(day) + t : double(day) - t;
                // Checked before the conversion, since a double outside the integer's range cannot
                // be converted with a defined result.
                if (r < -2147483647.0 || r > 2147483646.0) r = kz::kInvalidDate;
                pushDate(std::int32_t(r));
            }
            break;
        }
        case OpAttachFlags:
            // Moves the gathered flags onto the finished value and clears them, so the next part
            // of the expression starts with none. This is done even when there is no cell to take
            // them.
            if (!overflow_ && sp_ - base_ >= 2) sp_[-2] |= std::uint8_t(pending_);
            pending_ = 0;
            break;
        case OpPushEmptyMemo: pushEmptyMemo(); break;
        case OpPushParameter:
        case OpPushPreviousParameter: {
            std::int32_t n = readI32(ip_);
            ip_ += 4;
            // Outside a user function there is no frame to take a parameter from.
            if (depth == 0) {
                rc = EvalInvalidOpcode;
                done = true;
                break;
            }
            pushUdfArgument(n, op == OpPushPreviousParameter);
            break;
        }
        case OpCallUdf:
            rc = callUdf(depth);
            if (rc) done = true;
            break;
        case OpJumpIfFalse: {
            bool f = popIsFalse();
            // jumpTarget is given the address of the jump opcode, one before ip_. Without a jump
            // the 4-byte operand is stepped over.
            if (f) ip_ = jumpTarget(ip_ - 1);
            else ip_ += 4;
            break;
        }
        case OpJump: ip_ = jumpTarget(ip_ - 1); break;
        case OpPushDate: {
            pushLiteral([&] { pushDate(readI32(ip_)); });
            ip_ += 4;
            break;
        }
        case OpPushDateTime: {
            // The operand is packed like the cell: 4 bytes of day, then 8 of time.
            pushLiteral([&] { pushDateTime(readI32(ip_), readDouble(ip_ + 4)); });
            ip_ += 12;
            break;
        }
        case OpPushTime: {
            pushLiteral([&] { pushTime(readDouble(ip_)); });
            ip_ += 8;
            break;
        }
        case OpPushKeyword: {
            // In the code the kind comes before the keyword's code. On the stack the order is
            // turned, so the kind sits where other cells have their tag and popKeyword can test
            // it.
            std::uint8_t kind = ip_[0], kcode = ip_[1];
            ip_ += 2;
            if (!makeRoom(3)) break;
            sp_[0] = kcode;
            sp_[1] = std::uint8_t(pending_);
            sp_[2] = kind;
            sp_ += 3;
            break;
        }
        // The operand length of an unknown opcode is not known, so the code cannot be followed any
        // further.
        default:
            rc = EvalInvalidOpcode;
            done = true;
            break;
        }
        // The pops note an underflow and return zero or empty values, so it is tested here once
        // per instruction. An overflow is not tested here: it shows at the final OpEnd.
        if (!done && underflow_) {
            rc = EvalStackUnderflow;
            done = true;
        }
        logical_ = nextLogical_;
    }
    // Handed out after a failure too, with the flags gathered up to that point. The caller learns
    // here that a delivered 0 or empty text was a blank.
    if (flagsOut) *flagsOut = pending_;
    evaluating_ = false;
    gActive = outer;
    if (rc == EvalDone && underflow_) rc = EvalStackUnderflow;
    return rc;
}

}  // namespace kz::expr
