// Pushing values on the interpreter's stack, inspecting the top cell and
// popping it as a number, date, time, text or reference.
#include "expr/run/interpreter.h"

#include <cmath>
#include <cstring>

#include "expr/run/interpreter_internal.h"
#include "model/field_entry.h"

namespace kz::expr {

using namespace interpreter_detail;

// ---- pushing --------------------------------------------------------------

bool Interpreter::makeRoom(std::size_t bytes) {
    if (overflow_) return false;
    if (std::size_t(limit_ - sp_) < bytes) {
        overflow_ = true;
        return false;
    }
    return true;
}

void Interpreter::finishPush(std::uint8_t flag, std::uint8_t tag) {
    *sp_++ = flag;
    *sp_++ = tag;
}

void Interpreter::pushNumber(double v) {
    if (!makeRoom(10)) return;
    writeDouble(sp_, v);
    sp_ += 8;
    finishPush(std::uint8_t(pending_), TagNumber);
}

void Interpreter::pushString(const char* text, std::size_t length) {
    if (length > kTextBufferBytes - 1) length = kTextBufferBytes - 1;
    if (!makeRoom(length + 1 + 6)) return;
    std::memmove(sp_, text, length);
    sp_[length] = 0;
    sp_ += length + 1;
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

void Interpreter::pushDateTime(std::int32_t day, double time) {
    if (!makeRoom(14)) return;
    writeI32(sp_, day);
    writeDouble(sp_ + 4, time);
    sp_ += 12;
    finishPush(std::uint8_t(pending_), TagDateTime);
}

void Interpreter::pushFieldRef(std::uint32_t id) {
    if (!makeRoom(6)) return;
    FieldEntry* f = field(id);
    writeU32(sp_, id);
    sp_ += 4;
    finishPush(f ? std::uint8_t(f->valueState & kValueFlagMask) : 0, TagField);
}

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

bool Interpreter::topCell(const std::uint8_t*& begin, std::uint8_t& flag, std::uint8_t& tag) const {
    std::size_t size = cellEndingAt(base_, sp_);
    if (size == 0) return false;
    tag = sp_[-1];
    flag = sp_[-2];
    begin = sp_ - size;
    return true;
}

bool Interpreter::cellToPop(const std::uint8_t*& begin, std::uint8_t& flag, std::uint8_t& tag) {
    if (overflow_) return false;
    if (!topCell(begin, flag, tag)) {
        underflow_ = true;
        return false;
    }
    return true;
}

std::uint8_t Interpreter::topTag() const { return sp_ - base_ >= 2 ? sp_[-1] : 0; }

void Interpreter::popRaw(std::size_t size) { sp_ -= size; }

void Interpreter::dropCell() {
    const std::uint8_t* b;
    std::uint8_t flag, tag;
    if (!cellToPop(b, flag, tag)) return;
    sp_ = const_cast<std::uint8_t*>(b);
}

std::uint8_t Interpreter::fieldFlags(const FieldEntry& f, bool previous) const {
    if (!previous) return f.valueState & kValueFlagMask;
    std::uint8_t s = f.valueState | f.previousState;
    return std::uint8_t(((s & kPreviousBlank) ? kValueBlank : 0) | ((s & kPreviousState4) ? kValueState4 : 0));
}

// A number from the top cell; raw keeps the blank number.
static double numberOf(Interpreter& in, const std::uint8_t* b, std::uint8_t tag) {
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

double Interpreter::popNumber() {
    double v = popNumberRaw();
    return isBlankNumberBits(v) ? 0.0 : v;
}

double Interpreter::popNumberRaw() {
    const std::uint8_t* b;
    std::uint8_t flag, tag;
    if (!cellToPop(b, flag, tag)) return 0;
    pending_ |= flag;
    double v = numberOf(*this, b, tag);
    sp_ = const_cast<std::uint8_t*>(b);
    return flag ? 0.0 : v;
}

std::int32_t Interpreter::popInteger() {
    double v = std::floor(popNumber() + 0.5);
    if (!(v >= -2147483648.0)) return INT32_MIN;  // also NaN
    if (v > 2147483647.0) return INT32_MAX;
    return std::int32_t(v);
}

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
    if (day >= 0 && day <= kHighestDay) return flag ? 0 : day;
    if (day == kz::kBlankDate) return day;
    raiseBlank();
    if (std::uint32_t(day) >= 0x800001FEu) return kz::kBlankDate;
    return 0;
}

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
            r.time = readDouble(v + 4);
        }
        break;
    }
    default: break;
    }
    sp_ = const_cast<std::uint8_t*>(b);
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
    if (isBlankNumberBits(t)) return t;
    if (t < 0 || std::isinf(t) || std::isnan(t)) {
        raiseBlank();
        return 0;
    }
    return t;
}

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
            std::size_t w = f.width > 0 ? std::size_t(f.width) : 0;
            if (w > max) w = max;
            while (n < w) buf[n++] = ' ';
        }
    }
    buf[n] = 0;
    return n;
}

std::size_t Interpreter::popString(char* buf, std::size_t capacity) {
    const std::uint8_t* b;
    std::uint8_t flag, tag;
    buf[0] = 0;
    if (!cellToPop(b, flag, tag)) return 0;
    pending_ |= flag;
    std::size_t n = 0;
    if (tag == TagText) {
        n = std::size_t(readU32(sp_ - 6)) - 1;
        if (n > capacity - 1) n = capacity - 1;
        std::size_t real = ::strnlen(reinterpret_cast<const char*>(b), n);
        std::memmove(buf, b, real);
        n = real;
        buf[n] = 0;
    } else if (tag == TagField || tag == TagPreviousField) {
        FieldEntry* f = field(readU32(b));
        if (f) n = fieldText(*f, tag == TagPreviousField, buf, capacity);
    }
    sp_ = const_cast<std::uint8_t*>(b);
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
    sp_ = const_cast<std::uint8_t*>(b);
    if (tag == TagEmptyMemo) return services_->emptyMemoEntry();
    if (tag != TagField && tag != TagPreviousField) return nullptr;
    if (previous) *previous = tag == TagPreviousField;
    return field(readU32(b));
}

TableSlot* Interpreter::popTableRef() {
    const std::uint8_t* b;
    std::uint8_t flag, tag;
    if (!cellToPop(b, flag, tag)) return nullptr;
    sp_ = const_cast<std::uint8_t*>(b);
    if (tag != TagTable) return nullptr;
    return services_->tableSlot(readU32(b));
}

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

bool Interpreter::popAbsentArg() {
    if (overflow_) return true;
    if (topTag() != TagAbsent) return false;
    sp_ -= 2;
    return true;
}

FieldEntry* Interpreter::topField() const {
    std::uint8_t tag = topTag();
    if ((tag == TagField || tag == TagPreviousField) && sp_ - base_ >= 6) return field(readU32(sp_ - 6));
    return nullptr;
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
    reverse(first, end);
    reverse(end, sp_);
    reverse(first, sp_);
}

std::size_t Interpreter::copyTopCell(std::uint8_t* out, std::size_t capacity) const {
    const std::uint8_t* b;
    std::uint8_t flag, tag;
    if (overflow_ || !topCell(b, flag, tag)) return 0;
    std::size_t size = std::size_t(sp_ - b);
    if (size > capacity) return 0;
    std::memcpy(out, b, size);
    return size;
}

void Interpreter::pushCellCopy(const std::uint8_t* cell, std::size_t size, std::uint8_t flag) {
    if (size < 2 || !makeRoom(size)) return;
    std::memcpy(sp_, cell, size);
    sp_ += size;
    sp_[-2] = flag;
}

std::uint8_t Interpreter::topFlag() const { return sp_ - base_ >= 2 ? sp_[-2] : 0; }

}  // namespace kz::expr
