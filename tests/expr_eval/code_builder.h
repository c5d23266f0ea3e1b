/*
 * Lets a test write expression code byte by byte and run it without the compiler. Code appends
 * opcodes and their operands in the order of the calls, Harness owns the fields, value buffers and
 * functions that the code refers to, and its run() hands the bytes to the interpreter and returns
 * a Result with the raw value. The bytes are not verified on the way, so a test can also run odd
 * programs.
 */
#pragma once
// Hand assembly of compiled expression code for the interpreter tests.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "expr/run/code_format.h"
#include "expr/run/interpreter.h"
#include "expr/definitions/udf.h"
#include "model/field_entry.h"

namespace kz::expr::test {

// Each call appends and returns the object, so calls can be chained. run() passes no length to the
// interpreter, so a program has to close with end().
struct Code {
    std::vector<std::uint8_t> bytes;

    // Room up front: short programs never grow the buffer, which also keeps
    // GCC 12 from a false buffer-overflow warning on the first byte.
    Code() { bytes.reserve(64); }

    Code& op(std::uint8_t o) {
        bytes.push_back(o);
        return *this;
    }
    Code& u32(std::uint32_t v) {
        std::uint8_t b[4];
        writeU32(b, v);
        bytes.insert(bytes.end(), b, b + 4);
        return *this;
    }
    Code& f64(double d) {
        std::uint8_t b[8];
        writeDouble(b, d);
        bytes.insert(bytes.end(), b, b + 8);
        return *this;
    }
    // A zero byte sits between the opcode and the value, so a number takes ten bytes.
    Code& num(double d) { return op(OpPushNumber).op(0).f64(d); }
    Code& text(const std::string& s) {
        // The length counts the closing zero: "ab" is written with length 3.
        op(OpPushText).u32(std::uint32_t(s.size() + 1));
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
        return *this;
    }
    Code& date(std::int32_t day) { return op(OpPushDate).u32(std::uint32_t(day)); }
    Code& dateTime(std::int32_t day, double t) { return op(OpPushDateTime).u32(std::uint32_t(day)).f64(t); }
    Code& time(double t) { return op(OpPushTime).f64(t); }
    Code& fieldRef(std::uint32_t id) { return op(OpPushField).u32(id); }
    Code& keyword(std::uint8_t kind, std::uint8_t code) { return op(OpPushKeyword).op(kind).op(code); }
    Code& absent() { return op(OpPushAbsent); }
    // The flag for a logical result shares the word with the function's code. The argument count
    // is one byte, so it must stay below 256.
    Code& call(int code, int argc, bool logical = false) {
        return op(OpCallBuiltin)
            .u32(std::uint32_t(code) | (logical ? kFunctionLogicalResult : 0))
            .op(std::uint8_t(argc));
    }
    Code& callUdf(int id, int argc) { return op(OpCallUdf).u32(std::uint32_t(id)).op(std::uint8_t(argc)); }
    Code& param(int n) { return op(OpPushParameter).u32(std::uint32_t(n)); }
    Code& end() { return op(OpEnd); }
    // A jump with its offset patched later; answers the offset's position.
    std::size_t jump(std::uint8_t o) {
        op(o);
        // Taken after the opcode, so it marks the offset itself.
        std::size_t at = bytes.size();
        u32(0);
        return at;
    }
    // Makes the next byte to be written the target. Offsets count from the offset's own position:
    // with the offset at 11 and the target at 20, 9 is stored.
    void patch(std::size_t at) { writeU32(&bytes[at], std::uint32_t(bytes.size() - at)); }
};

// A result of one evaluation.
struct Result {
    int rc = 0;
    std::uint32_t flags = 0;
    // Starts zeroed, so a result that writes nothing reads as 0 or as an empty text.
    std::uint8_t dest[600] = {};
    double number() const { return readDouble(dest); }
    std::string text() const { return reinterpret_cast<const char*>(dest); }
    std::int32_t day() const { return readI32(dest); }
    // In a date-time the day fills the first four bytes and the time follows; a time on its own is
    // read with number().
    double time() const { return readDouble(dest + 4); }
    bool blank() const { return (flags & kValueBlank) != 0; }
};

// A field list and an interpreter over it.
struct Harness {
    std::vector<std::unique_ptr<FieldEntry>> fields;
    std::vector<std::unique_ptr<std::uint8_t[]>> buffers;
    Interpreter interp;
    UdfList udfs;

    Harness() {
        // The interpreter gets the address of the still empty list, so fields added later are
        // found too.
        interp.setFields(&fields);
        interp.setUdfs(&udfs);
    }

    FieldEntry& addField(std::uint32_t type, int width = 10) {
        auto f = std::make_unique<FieldEntry>();
        f->fieldFlags = type;
        f->width = width;
        buffers.push_back(std::make_unique<std::uint8_t[]>(1100));
        f->value = buffers.back().get();
        // One block serves both values: 550 bytes for the current one and the rest for the
        // previous.
        f->previous = f->value + 550;
        fields.push_back(std::move(f));
        return *fields.back();
    }
    // The id is the field's position in the list, as fieldRef() expects it; a field of another
    // harness gives all bits set.
    std::uint32_t idOf(const FieldEntry& f) const {
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i].get() == &f) return std::uint32_t(i);
        return ~0u;
    }

    Result run(const Code& c, int width = 0) {
        Result r;
        r.rc = interp.evaluate(c.bytes.data(), r.dest, width, &r.flags, nullptr);
        return r;
    }
};

}  // namespace kz::expr::test
