#pragma once
// The expression interpreter: runs compiled code (expr/run/code_format.h)
// against the current record and writes the value into a destination. The
// code is first translated into the in-memory steps of expr/run/program.h
// (kept and found again while the code stays the same, or made once per
// pass by the caller), which work on a stack of fixed-size typed cells
// (expr/run/value_cell.h). All its work areas (value stack, text area, text
// buffers, call frames) are allocated once with the interpreter; an
// evaluation of code seen before allocates nothing.
//
// Built-in routines take no parameters: during an evaluation the running
// interpreter is activeInterpreter(); they pop their arguments from it (the
// last argument on top), push exactly one result and answer 0 or a code
// that ends the evaluation.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "services/edition.h"
#include "expr/run/code_format.h"
#include "expr/run/interpreter_services.h"
#include "expr/run/program.h"
#include "expr/run/report_state.h"
#include "expr/run/value_cell.h"

namespace kz {
struct FieldEntry;
struct TableSlot;
}  // namespace kz

namespace kz::expr {

class UdfList;
struct UdfEntry;

// Settings of the record model that the operators and built-ins read.
struct InterpreterSettings {
    bool longCharacterValues = false;  // maxText 512 instead of 254
    unsigned char spaceDot = 183;
    bool caseInsensitive = true;     // comparison setting
    bool collateSecondary = false;   // secondary differences count
    bool blankDateTimeHigh = false;  // a blank date-time sorts above others
    // Number tolerance: > 0 units in the last place; < 0 relative tolerance
    // floatRelTolerance; 0 exact.
    int floatTolerance = 3;
    double floatRelTolerance = 0.0;
    ProgramKind program;         // edition and role
    int viewerRunMode = 0;       // KZUNIN() in the Xbase viewer
    bool ansiTableText = false;  // look-up texts need no OEM conversion
    int oemCodePage = 437;       // the code page of look-up texts otherwise
};

// Result codes of evaluate().
enum EvalResult : int {
    EvalDone = 0,
    EvalInvalidOpcode = 1,
    EvalWrongArguments = 2,
    EvalUnknownFunction = 3,
    EvalStackOverflow = 8,
    EvalTextCut = 16,
    EvalStackUnderflow = 17,  // a pop from an empty stack (damaged code)
    EvalDateFailed = 18,      // DATE() outside the calendar, LUPDATE of a missing file
};

// A date-time value: the day number and the time of day.
struct DateTimeValue {
    std::int32_t day = 0;
    double time = 0;
};

// Runs compiled expression code on a value stack; see the top of this file.
class Interpreter {
public:
    static constexpr std::size_t kStackBytes = 10514;
    // The stack holds as many cells as the byte stack of the stored format
    // held numbers, and texts as many bytes as it held in all.
    static constexpr std::size_t kStackCells = kStackBytes / 10;
    static constexpr std::size_t kTextAreaBytes = kStackBytes;
    static constexpr std::size_t kTextBufferBytes = 513;
    static constexpr std::size_t kLibraryBufferBytes = 8001;
    static constexpr int kMaxUdfDepth = 128;
    static constexpr int kMaxUdfArguments = 128;

    Interpreter();
    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // What the interpreter reads. The field list is indexed by field id
    // (O(1)); services and report state may be left at their defaults.
    void setFields(const std::vector<std::unique_ptr<FieldEntry>>* fields) { fields_ = fields; }
    void setServices(EvalServices* services) { services_ = services ? services : &defaultServices_; }
    void setReportState(const ReportState* state) { report_ = state ? state : &idleReport_; }
    void setUdfs(const UdfList* udfs) { udfs_ = udfs; }
    InterpreterSettings& settings() { return settings_; }
    const InterpreterSettings& settings() const { return settings_; }
    // Whether code is run with the combined steps of expr/run/program.h
    // (on) or one step per stored instruction; both give the same values.
    void setCombinedSteps(bool on) { combine_ = on; }

    // Runs code into dest. width: the destination's character width (0:
    // maxText). flags: the pending flags at the end. previousMemo: 1 when
    // the result is a memo field's previous value. Answers an EvalResult or
    // a built-in's own code. The code is translated on each call.
    int evaluate(const std::uint8_t* code, std::uint8_t* dest, int width, std::uint32_t* flags, int* previousMemo);
    // The same for code of known length (a field entry's, as report runs
    // evaluate it): the kept translation is found by one compare of its bytes.
    int evaluate(const std::vector<std::uint8_t>& code, std::uint8_t* dest, int width, std::uint32_t* flags,
                 int* previousMemo);
    // The same for a program made once (prepareProgram) and run many times.
    int evaluate(const Program& program, std::uint8_t* dest, int width, std::uint32_t* flags, int* previousMemo);
    // Translates code for this interpreter's field list, functions and
    // edition.
    void prepareProgram(const std::uint8_t* code, Program& out) const;

    // ---- Value stack, for built-in routines ---------------------------
    void pushNumber(double v);
    void pushString(const char* text, std::size_t length);  // cut at a NUL and at 512
    void pushString(const char* text);
    void pushDate(std::int32_t day);
    void pushTime(double time);
    void pushDateTime(std::int32_t day, double time);
    void pushFieldRef(std::uint32_t id);
    void pushQueryMarker();
    void pushAbsent();
    void pushEmptyMemo();

    double popNumber();
    double popNumberRaw();  // as popNumber, but the blank number stays
    std::int32_t popInteger();
    std::int32_t popDate();
    DateTimeValue popDateTime();
    double popTime();
    // Copies the character value into buf (at least kTextBufferBytes, or
    // the given capacity) and answers its length.
    std::size_t popString(char* buf, std::size_t capacity = kTextBufferBytes);
    FieldEntry* popFieldRef(bool* previous = nullptr);
    TableSlot* popTableRef();
    std::uint8_t popKeyword(std::uint8_t* kind = nullptr);
    bool popAbsentArg();
    // Pops and drops the top cell of any kind.
    void dropCell();
    // Pops and drops the top n cells.
    void dropCells(std::size_t n);

    std::uint8_t topTag() const { return sp_ > base_ ? sp_[-1].tag : 0; }
    bool topIsNumeric() const;
    bool topIsString() const;
    bool topIsDate() const;
    bool topIsDateOrTime() const;
    bool topIsDateTimeKind() const;  // a date-time or time value or field
    // Moves the cell n cells below the top to the top.
    void rollCell(int n);
    // Copies the top cell with its text without popping it; false when
    // there is no cell.
    bool copyTopCell(CellCopy& out) const;
    // Pushes a cell copied by copyTopCell with the given flag byte.
    void pushCellCopy(const CellCopy& copy, std::uint8_t flag);
    // The flag byte of the top cell (0 when there is none).
    std::uint8_t topFlag() const { return sp_ > base_ ? sp_[-1].flag : 0; }
    // Cells on the stack (for routines that read their arguments in place).
    std::size_t depth() const { return static_cast<std::size_t>(sp_ - base_); }
    // The cell n below the top (0: the top); the stack must hold it.
    const Cell& cellBelowTop(std::size_t n) const { return sp_[-1 - static_cast<std::ptrdiff_t>(n)]; }

    // Comparison and condition rules of the operators.
    bool popEqual();
    int popCompare();
    bool popIsFalse();

    // Number comparison with the record model's tolerance.
    int compareNumbers(double a, double b) const;
    // Date-time ordering (blank ordering setting applied).
    int compareDateTimes(const DateTimeValue& a, const DateTimeValue& b) const;

    std::uint32_t& pendingFlags() { return pending_; }
    void raiseBlank() { pending_ |= kValueBlank; }
    int argumentCount() const { return argCount_; }
    void setNextLogical(bool on) { nextLogical_ = on; }
    int maxText() const { return expr::maxText(settings_.longCharacterValues); }
    bool overflowed() const { return overflow_; }
    bool underflowed() const { return underflow_; }

    char* textBuffer1() { return text1_.data(); }
    char* textBuffer2() { return text2_.data(); }
    char* libraryBuffer() { return text3_.data(); }

    EvalServices& services() { return *services_; }
    const ReportState& report() const { return *report_; }
    const UdfList* udfs() const { return udfs_; }
    FieldEntry* field(std::uint32_t id) const;
    // Pending state of TRANSFORM between its steps.
    struct TransformState {
        char fill = ' ';
        bool credit = false, debit = false, parens = false;
        int minusPos = -1;
        bool suffixWritten = false;
    } transform;

private:
    int evaluate(const std::uint8_t* code, std::size_t length, std::uint8_t* dest, int width, std::uint32_t* flags,
                 int* previousMemo);
    int run(const Instr* program, std::uint8_t* dest, int width, std::uint32_t* flags, int* previousMemo);
    void resetStack();
    // Whether a cell can be pushed; marks the overflow when not.
    bool room() {
        if (sp_ < limit_) return true;
        markOverflow();
        return false;
    }
    void markOverflow();
    // Pushes a cell as it is (a text cell's bytes must lie in the text area
    // or the code already).
    void pushCell(const Cell& c) {
        if (room()) *sp_++ = c;
    }
    // Pushes a copy of a cell: a text of the text area is copied to its top.
    void pushCopy(const Cell& c);
    // Takes the top cell off; false (and the underflow marked, unless the
    // stack overflowed) when there is none.
    bool popCell(Cell& out) {
        if (sp_ > floor_) {
            out = *--sp_;
            if (out.tag == TagText) releaseText(out);
            return true;
        }
        return popCellSlow(out);
    }
    bool popCellSlow(Cell& out);
    // A text popped from the top of the text area gives its room back.
    void releaseText(const Cell& c) {
        if (c.text + c.i + 1 == textTop_ && c.text >= textArea_.data()) textTop_ = const_cast<char*>(c.text);
    }
    // The text area's top after the cells above `live` went: past the last
    // text a remaining cell holds.
    void settleTextTop();
    char* textRoom(std::size_t bytes);
    double numberOf(const Cell& c) const;
    int callUdf(const Instr& s, const Instr* base, const Instr*& ip, int& depth);
    bool returnFromUdf(const Instr*& ip, int& depth, bool& logical);
    void pushUdfArgument(int n, bool previous);
    std::uint8_t fieldFlags(const FieldEntry& f, bool previous) const;
    std::size_t fieldText(const FieldEntry& f, bool previous, char* buf, std::size_t cap);
    int deliver(std::uint8_t* dest, int width, int* previousMemo);
    // The field a field cell on top names; null when the top is no field
    // cell.
    FieldEntry* topField() const {
        if (sp_ == base_) return nullptr;
        const Cell& c = sp_[-1];
        return c.tag == TagField || c.tag == TagPreviousField ? c.field : nullptr;
    }
    bool fieldCompareConstJump(const Instr& s);
    // The text steps done on the cells (expr/run/interpreter_text.cpp).
    bool inTextArea(const char* p) const { return p >= textArea_.data() && p < textArea_.data() + textArea_.size(); }
    void concatTop(bool trimFirst);
    void trimTop();

    std::vector<Cell> cells_;
    Cell* base_ = nullptr;
    Cell* sp_ = nullptr;
    Cell* limit_ = nullptr;  // pushes while below; base_ once the stack overflowed
    Cell* floor_ = nullptr;  // quick pops while above; the end once the stack overflowed
    std::vector<char> textArea_;
    char* textTop_ = nullptr;
    bool overflow_ = false;
    bool underflow_ = false;
    std::uint32_t pending_ = 0;
    bool logical_ = false;
    bool nextLogical_ = false;
    int argCount_ = 0;
    bool evaluating_ = false;
    bool combine_ = true;

    std::vector<char> text1_, text2_, text3_;

    // User-function frames: saved step positions, the cell of each frame's
    // first argument, frame bytes (count; 0x80 logical result).
    std::array<const Instr*, kMaxUdfDepth> savedIp_{};
    std::array<std::int32_t, kMaxUdfDepth> frameFirst_{};
    std::array<std::uint8_t, kMaxUdfDepth> frameBytes_{};
    int frame_ = -1;
    int argsOpen_ = 0;  // arguments of the open frames

    // Plain code is translated into one of these and found there again
    // while it stays the same.
    std::array<Program, 8> translated_;
    std::size_t nextTranslation_ = 0;

    InterpreterSettings settings_;
    const std::vector<std::unique_ptr<FieldEntry>>* fields_ = nullptr;
    EvalServices defaultServices_;
    EvalServices* services_ = &defaultServices_;
    ReportState idleReport_;
    const ReportState* report_ = &idleReport_;
    const UdfList* udfs_ = nullptr;
};

// ---- the stack steps the operators and built-ins use most ----------------

inline void Interpreter::pushNumber(double v) {
    if (!room()) return;
    Cell& c = *sp_++;
    c.number = v;
    c.i = 0;
    c.flag = static_cast<std::uint8_t>(pending_);
    c.tag = TagNumber;
}

inline void Interpreter::pushDate(std::int32_t day) {
    if (!room()) return;
    Cell& c = *sp_++;
    c.number = 0;
    c.i = day;
    c.flag = static_cast<std::uint8_t>(pending_);
    c.tag = TagDate;
}

inline double Interpreter::popNumberRaw() {
    if (sp_ > floor_ && sp_[-1].tag == TagNumber) {
        const Cell& c = *--sp_;
        pending_ |= c.flag;
        return c.flag ? 0.0 : c.number;
    }
    Cell c;
    if (!popCell(c)) return 0;
    pending_ |= c.flag;
    return c.flag ? 0.0 : numberOf(c);
}

inline double Interpreter::popNumber() {
    const double v = popNumberRaw();
    return isBlankNumberBits(v) ? 0.0 : v;
}

// The interpreter running an evaluation (built-in routines reach it here).
Interpreter& activeInterpreter();

}  // namespace kz::expr
