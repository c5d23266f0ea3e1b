#pragma once
// The compiled form of an expression and the kinds of the run-time values.
// Every code walker in the system (compiler, sizing pass, interpreter's
// translation, verifier, field renumbering, report file conversion) steps
// through code with instructionLength() below, so the table here is the only
// one. Report files and libraries store this form; the interpreter runs its
// own in-memory translation of it (expr/run/program.h).
//
// Code is a byte string: one opcode byte followed by its operands. Multi-byte
// operands are little-endian and unaligned. Jump offsets are signed 32-bit
// and relative to the first byte of the offset field itself.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "services/calendar.h"

namespace kz::expr {

enum Opcode : std::uint8_t {
    OpAdd = 0,
    OpSubtract = 1,
    OpDivide = 2,
    OpMultiply = 3,
    OpPower = 4,
    OpPlus = 5,
    OpNegate = 6,
    OpPercent = 7,
    OpEnd = 8,
    OpPushNumber = 9,    // byte decimals, 8-byte double
    OpPushField = 10,    // 32-bit field id (index into the field list)
    OpPushTable = 11,    // 32-bit table number
    OpCallBuiltin = 12,  // 32-bit function word, byte argument count
    OpPushTrue = 13,
    OpPushFalse = 14,
    OpEqual = 15,
    OpNotEqual = 16,
    OpLessEqual = 17,
    OpGreaterEqual = 18,
    OpLess = 19,
    OpGreater = 20,
    OpAnd = 21,
    OpOr = 22,
    OpNot = 23,
    OpConcat = 24,
    OpConcatTrim = 25,
    OpContains = 26,
    OpPushText = 27,  // 32-bit n, n bytes (text and its NUL)
    OpPushAbsent = 28,
    OpDateDiff = 29,
    OpDateAdd = 30,
    OpDateSubtract = 31,
    OpAttachFlags = 32,
    OpPushPreviousField = 33,  // 32-bit field id
    OpPushEmptyMemo = 34,
    OpPushParameter = 35,          // 32-bit parameter index
    OpCallUdf = 36,                // 32-bit function word, byte argument count
    OpPushPreviousParameter = 37,  // 32-bit parameter index
    // 38 is not an opcode.
    OpJumpIfFalse = 39,   // 32-bit signed offset
    OpJump = 40,          // 32-bit signed offset
    OpPushDate = 41,      // 32-bit day number
    OpPushDateTime = 42,  // 32-bit day number, 8-byte double time
    OpPushTime = 43,      // 8-byte double time
    OpPushKeyword = 44,   // byte kind, byte code
};

constexpr int kHighestOpcode = 44;

constexpr bool isValidOpcode(std::uint8_t op) { return op <= kHighestOpcode && op != 38; }

// Length of an instruction of a fixed size, opcode byte included; 0 for the
// text constant (whose length is in its operand) and for invalid opcodes.
constexpr int fixedInstructionLength(std::uint8_t op) {
    switch (op) {
    case OpPushNumber: return 10;
    case OpPushField:
    case OpPushTable:
    case OpPushPreviousField:
    case OpPushParameter:
    case OpPushPreviousParameter:
    case OpJumpIfFalse:
    case OpJump:
    case OpPushDate: return 5;
    case OpCallBuiltin:
    case OpCallUdf: return 6;
    case OpPushText: return 0;
    case OpPushDateTime: return 13;
    case OpPushTime: return 9;
    case OpPushKeyword: return 3;
    default: return isValidOpcode(op) ? 1 : 0;
    }
}

// ---- Kinds of operator ---------------------------------------------------

// The comparisons (=, #, <=, >=, <, >): two values of one kind in, a
// logical out.
constexpr bool isComparison(std::uint8_t op) { return op >= OpEqual && op <= OpGreater; }

// The operators that take two values and answer a logical: the
// comparisons, .AND., .OR. and the containment test ($).
constexpr bool isLogicalOperator(std::uint8_t op) {
    return isComparison(op) || op == OpAnd || op == OpOr || op == OpContains;
}

// Every operator that takes two values off the stack and leaves one: the
// arithmetic (+, -, /, *, ^ and %), the logical operators, the text joins
// and the date arithmetic.
constexpr bool isBinaryOperator(std::uint8_t op) {
    return op <= OpPower || op == OpPercent || isLogicalOperator(op) || op == OpConcat || op == OpConcatTrim ||
           (op >= OpDateDiff && op <= OpDateSubtract);
}

// ---- Little-endian operand access --------------------------------------

inline std::uint32_t readU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
inline std::int32_t readI32(const std::uint8_t* p) { return std::int32_t(readU32(p)); }
inline double readDouble(const std::uint8_t* p) {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}
inline void writeU32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}
inline void writeDouble(std::uint8_t* p, double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    for (int i = 0; i < 8; ++i) p[i] = std::uint8_t(bits >> (8 * i));
}

// Length of the instruction at ip, opcode byte included. For the text
// constant the length comes from its operand: the caller must know that the
// five header bytes are inside the code. 0 for an invalid opcode.
inline std::size_t instructionLength(const std::uint8_t* ip) {
    if (*ip == OpPushText) return 5 + std::size_t(readU32(ip + 1));
    return std::size_t(fixedInstructionLength(*ip));
}

// Jump target of a jump instruction at ip: the offset is relative to the
// offset field (ip + 1).
inline const std::uint8_t* jumpTarget(const std::uint8_t* ip) { return ip + 1 + readI32(ip + 1); }

// Function word of the call opcodes.
constexpr std::uint32_t kFunctionCodeMask = 0x7FFF;
constexpr std::uint32_t kFunctionLogicalResult = 0x8000;

// ---- Value cells ------------------------------------------------------
// The kinds of values on the run-time stack; a cell carries its tag, its
// flag byte and its payload (expr/run/value_cell.h).

enum ValueTag : std::uint8_t {
    TagNumber = 1,
    TagText = 4,
    TagField = 5,
    TagAbsent = 6,
    TagDate = 7,
    TagTable = 8,
    TagPreviousField = 19,
    TagEmptyMemo = 20,
    TagQueryMarker = 21,
    TagDateTime = 22,
    TagTime = 23,
    TagDatePart = 24,
    TagTimePart = 25,
    TagTimePicture = 27,
};

// Value flag bits: a cell's flag byte, the interpreter's pending flags and a
// field entry's value-state bits 0-2.
constexpr std::uint8_t kValueBlank = 0x01;
constexpr std::uint8_t kValueState2 = 0x02;
constexpr std::uint8_t kValueState4 = 0x04;
constexpr std::uint8_t kValueFlagMask = 0x07;
// Previous-value state bits of a field entry's value-state byte.
constexpr std::uint8_t kPreviousBlank = 0x10;
constexpr std::uint8_t kPreviousState4 = 0x40;

// Longest character value: 254, or 512 with long character values on.
constexpr int kMaxTextShort = 254;
constexpr int kMaxTextLong = 512;
constexpr int maxText(bool longCharacterValues) { return longCharacterValues ? kMaxTextLong : kMaxTextShort; }

// ---- Blank and invalid values -------------------------------------------
// Day numbers, kBlankDate, kInvalidDate and kBlankNumber are those of
// services/calendar.h.
constexpr std::int32_t kHighestDay = kz::kLastDay;

// Bit-for-bit test for the blank number, inline for the interpreter's loop.
inline bool isBlankNumberBits(double d) {
    double b = kz::kBlankNumber;
    return std::memcmp(&d, &b, sizeof d) == 0;
}

// ---- Field value types (the type bits of a field entry's first flag word)
constexpr std::uint32_t kFieldNumeric = 0x4;
constexpr std::uint32_t kFieldLogical = 0x100;
constexpr std::uint32_t kFieldDate = 0x200;
constexpr std::uint32_t kFieldMemo = 0x2000;
constexpr std::uint32_t kFieldDateTime = 0x10000;
constexpr std::uint32_t kFieldTime = 0x20000;
constexpr std::uint32_t kFieldTypeMask = 0x32304;

// ---- Keyword cells (interval and time-picture arguments) ----------------
enum KeywordCode : std::uint8_t {
    KwYear = 1,
    KwQuarter = 2,
    KwMonth = 3,
    KwDayOfYear = 4,
    KwDay = 5,
    KwWeekday = 6,
    KwWeek = 7,
    KwHours = 8,
    KwMinutes = 9,
    KwSeconds = 10,
};
enum TimePictureCode : std::uint8_t {
    TpHH = 1,
    TpMM = 2,
    TpSS = 3,
    TpHHMM = 4,
    TpHHMMSS = 5,
    TpMMSS = 6,
};

}  // namespace kz::expr
