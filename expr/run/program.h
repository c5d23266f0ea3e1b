#pragma once
// The in-memory form of compiled code that the interpreter runs. The stored
// code (expr/run/code_format.h) stays what report files and libraries hold;
// before it runs it is decoded once into an array of fixed-size steps: the
// operands read and aligned, jumps made step indexes, built-in rows made
// routine pointers, field ids made entries, and the bodies of the user
// functions it calls placed behind it. A few frequent sequences become one
// combined step that does exactly what the sequence does (a numeric field
// pushed as its number, arithmetic with a constant, a comparison that
// decides a jump, a constant taking the pending flags).
//
// A program made for a pass (prepareProgram) is valid while the field list
// and the user functions stay as they were when it was made, as they do
// during a pass; the interpreter translates plain code afresh on each run.
#include <cstdint>
#include <memory>
#include <vector>

#include "expr/builtins/builtin_table.h"
#include "services/edition.h"

namespace kz {
struct FieldEntry;
}

namespace kz::expr {

class UdfList;
struct UdfEntry;

// The steps. The first group stands for one stored instruction each.
enum class Step : std::uint8_t {
    Add,
    Subtract,
    Divide,
    Multiply,
    Power,
    Negate,
    Percent,
    Plus,  // unary plus: only the logical marker is cleared
    End,
    PushNumber,
    PushField,
    PushPreviousField,
    PushTable,
    CallBuiltin,
    PushTrue,
    PushFalse,
    Equal,
    NotEqual,
    LessEqual,
    GreaterEqual,
    Less,
    Greater,
    And,
    Or,
    Not,
    Concat,
    ConcatTrim,
    Contains,
    PushText,
    PushAbsent,
    DateDiff,
    DateAdd,
    DateSubtract,
    AttachFlags,
    PushEmptyMemo,
    PushParameter,
    PushPreviousParameter,
    CallUdf,
    JumpIfFalse,
    Jump,
    PushDate,
    PushDateTime,
    PushTime,
    PushKeyword,
    // Combined steps.
    PushNumberField,        // a numeric field that a numeric step takes next: pushed as its number
    ArithConst,             // constant d, then the arithmetic opcode `op`
    CompareJump,            // the comparison opcode `op`, then a jump to `a` when false
    FieldCompareConstJump,  // numeric field, constant d, comparison `op`, jump to `a` when false
    PushNumberAttach,       // constant d, then attach-flags
    SetLogical,             // a call whose routine does nothing (IIF, PREVIOUS, PERCOMP)
    Trim,                   // a call of TRIM or RTRIM, done on the stack
    Stop,                   // ends the evaluation with the result code `a`
};

// Bits of Instr::flags.
inline constexpr std::uint8_t kStepLogical = 0x01;     // the call's value is logical
inline constexpr std::uint8_t kStepKeepsFlags = 0x02;  // ERROR(): pending flags not put back
inline constexpr std::uint8_t kStepTarget = 0x04;      // some jump lands here

struct Instr {
    Step step;
    std::uint8_t op;     // the stored opcode a combined step stands for
    std::uint8_t argc;   // argument count of a call; the kind of a keyword
    std::uint8_t flags;  // kStep... bits
    // The jump target (step index), field id, table number, day, text
    // length, parameter index, keyword code, function code or result code.
    std::int32_t a;
    union {
        double d;
        const char* text;
        FieldEntry* field;
        BuiltinEvalFn fn;
        const UdfEntry* udf;
    } b;
    double d;         // the constant of a combined step; the time of a date-time
    std::int32_t c;   // a user-function call: the step where its body starts
    std::int32_t at;  // offset of the stored instruction in its code
};

// What a translation reads beside the code.
struct ProgramContext {
    const std::vector<std::unique_ptr<FieldEntry>>* fields = nullptr;
    const UdfList* udfs = nullptr;
    Edition edition = Edition::Xbase;
    bool combine = true;  // false: one step per stored instruction (tests)
};

// A translated program: the top-level code from step 0, the bodies of the
// user functions it reaches behind it.
class Program {
public:
    Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    Program(Program&&) noexcept;
    Program& operator=(Program&&) noexcept;
    ~Program();

    const Instr* begin() const { return steps_.data(); }
    std::size_t size() const { return steps_.size(); }
    bool empty() const { return steps_.empty(); }
    // The field list's size when the program was made (its entries are
    // resolved for that list).
    std::size_t fieldCount() const { return fieldCount_; }

    // Translates code (ending at its end instruction) and the user-function
    // bodies it reaches. Reuses the room of earlier translations.
    void translate(const std::uint8_t* code, const ProgramContext& context);
    // Whether this program is still the translation of code in the context:
    // the same bytes up to each end instruction (its own and the bodies'),
    // the same field entries of the same types, the same functions.
    bool translates(const std::uint8_t* code, const ProgramContext& context) const;
    // The same for code whose length is known (a field entry's): the bytes
    // are compared at once, a few instructions instead of a loop per byte.
    static constexpr std::size_t kLengthUnknown = ~std::size_t{0};
    bool translates(const std::uint8_t* code, std::size_t length, const ProgramContext& context) const;

private:
    struct Work;
    // What a translation read: the bytes of each block, the field entries
    // and their types.
    struct Block {
        const std::uint8_t* code;
        std::int32_t udfId;   // the function of a body; -1 the top-level code
        const UdfEntry* udf;  // compared, never read, before it is found again
        std::size_t offset;   // of its bytes in source_
        std::size_t length;
    };
    struct FieldUse {
        std::uint32_t id;
        const FieldEntry* entry;  // compared, never read, before it is found again
        std::uint32_t type;
    };
    void translateBlock(const std::uint8_t* code, bool body, const ProgramContext& context);
    void combineLast(const ProgramContext& context);
    void markNumericFields(std::size_t first);
    std::vector<Instr> steps_;
    std::unique_ptr<Work> work_;
    std::size_t fieldCount_ = 0;
    std::vector<Block> blocks_;
    std::vector<std::uint8_t> source_;
    std::vector<FieldUse> fieldUses_;
    const void* fields_ = nullptr;
    const UdfList* udfs_ = nullptr;
    Edition edition_ = Edition::Xbase;
    bool combine_ = true;
};

}  // namespace kz::expr
