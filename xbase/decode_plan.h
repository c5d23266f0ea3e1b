#pragma once
// A table's decode plan: the fields a pass reads from its records, each
// with where it lies and how its bytes become a value, worked out once so
// that decoding a record is a walk over a short array instead of the whole
// field list with its flag tests.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kz {

struct FieldEntry;

enum class DecodeKind : std::uint8_t {
    Clear,         // the entry does not fit this file's records: read as empty
    Memo,          // a memo pointer
    DateTime,      // two little-endian words: julian day, milliseconds
    DateTimeAt,    // '@': milliseconds as a big-endian double
    Date,          // YYYYMMDD
    NumberText,    // N, F: a number as text
    Zero,          // a binary number field too short for its form
    Double,        // B
    Int4Flipped,   // '+': big-endian with the top bit flipped
    Level7Double,  // O
    Currency,      // Y
    Int4,          // I
    Logical,       // L
    Text,          // C, V: trailing blanks dropped, OEM text to ANSI
    TextRaw,       // Q: bytes as stored
};

struct DecodeStep {
    FieldEntry* entry = nullptr;
    std::uint32_t offset = 0;  // in the record
    std::uint32_t width = 0;   // stored width
    std::int32_t nullBit = 0;  // 1-based bit of the null flags, 0 none
    std::int32_t varBit = 0;   // V and Q: 1-based bit telling a shorter length, 0 none
    DecodeKind kind = DecodeKind::Clear;
};

struct DecodePlan {
    std::vector<DecodeStep> steps;
    // Some entry of the model keeps a previous value or feeds a chart: only
    // then does reading a record first move the values to their previous
    // halves.
    bool keepsPrevious = false;
    // What the plan was made for; a change makes it again.
    bool made = false;
    bool forPass = false;  // made during a pass (kept for the pass)
    const void* fieldList = nullptr;
    std::size_t fieldCount = 0;
    std::uint32_t evalMask = 0;
    std::uint32_t recordLength = 0;
    void clear() {
        steps.clear();
        made = false;
    }
};

}  // namespace kz
