#pragma once
// The expression interpreter: runs compiled code (expr/run/code_format.h)
// against the current record and writes the value into a destination.
// All its work areas (value stack, text buffers, call frames) are allocated
// once with the interpreter; an evaluation allocates nothing.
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
#include "expr/run/report_state.h"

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

    // Runs code into dest. width: the destination's character width (0:
    // maxText). flags: the pending flags at the end. previousMemo: 1 when
    // the result is a memo field's previous value. Answers an EvalResult or
    // a built-in's own code.
    int evaluate(const std::uint8_t* code, std::uint8_t* dest, int width, std::uint32_t* flags, int* previousMemo);

    // ---- Value stack, for built-in routines ---------------------------
    void pushNumber(double v);
    void pushString(const char* text, std::size_t length);  // NUL added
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

    std::uint8_t topTag() const;
    bool topIsNumeric() const;
    bool topIsString() const;
    bool topIsDate() const;
    bool topIsDateOrTime() const;
    bool topIsDateTimeKind() const;  // a date-time or time value or field
    // Moves the cell n cells below the top to the top.
    void rollCell(int n);
    // Copies the top cell's bytes (payload, flag, tag) into out without
    // popping; answers the size, 0 when there is no cell or it does not fit.
    std::size_t copyTopCell(std::uint8_t* out, std::size_t capacity) const;
    // Pushes a cell copied by copyTopCell with the given flag byte.
    void pushCellCopy(const std::uint8_t* cell, std::size_t size, std::uint8_t flag);
    // The flag byte of the top cell (0 when there is none).
    std::uint8_t topFlag() const;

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
    bool makeRoom(std::size_t bytes);
    void finishPush(std::uint8_t flag, std::uint8_t tag);
    // The top cell's address range; false on an empty stack.
    bool topCell(const std::uint8_t*& begin, std::uint8_t& flag, std::uint8_t& tag) const;
    // The same for a pop: false, with nothing to read, once the stack has
    // overflowed or when no whole cell is there (which marks underflow).
    bool cellToPop(const std::uint8_t*& begin, std::uint8_t& flag, std::uint8_t& tag);
    void popRaw(std::size_t size);
    int callBuiltin();
    int callUdf(int& depth);
    int endOfCode(int& depth, std::uint8_t* dest, int width, int* previousMemo);
    void pushUdfArgument(int n, bool previous);
    std::uint8_t fieldFlags(const FieldEntry& f, bool previous) const;
    std::size_t fieldText(const FieldEntry& f, bool previous, char* buf, std::size_t cap);
    int deliver(std::uint8_t* dest, int width, int* previousMemo);
    // The field a field cell on top names; null when the top is no field
    // cell or names no field.
    FieldEntry* topField() const;

    std::vector<std::uint8_t> stack_;
    std::uint8_t* base_ = nullptr;
    std::uint8_t* sp_ = nullptr;
    std::uint8_t* limit_ = nullptr;
    bool overflow_ = false;
    bool underflow_ = false;
    const std::uint8_t* ip_ = nullptr;
    std::uint32_t pending_ = 0;
    bool logical_ = false;
    bool nextLogical_ = false;
    int argCount_ = 0;
    bool evaluating_ = false;

    std::vector<char> text1_, text2_, text3_;

    // User-function frames: saved code positions, argument ends (offsets
    // from the stack base), frame bytes (count; 0x80 logical result).
    std::array<const std::uint8_t*, kMaxUdfDepth> savedIp_{};
    std::array<std::uint32_t, kMaxUdfArguments> argEnds_{};
    std::array<std::uint8_t, kMaxUdfDepth> frameBytes_{};
    int frame_ = -1;
    int argBase_ = 0;

    InterpreterSettings settings_;
    const std::vector<std::unique_ptr<FieldEntry>>* fields_ = nullptr;
    EvalServices defaultServices_;
    EvalServices* services_ = &defaultServices_;
    ReportState idleReport_;
    const ReportState* report_ = &idleReport_;
    const UdfList* udfs_ = nullptr;
    Interpreter* outerActive_ = nullptr;
};

// The interpreter running an evaluation (built-in routines reach it here).
Interpreter& activeInterpreter();

}  // namespace kz::expr
