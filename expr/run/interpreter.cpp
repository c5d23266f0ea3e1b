// Setting up the interpreter, calling user functions, and the loop that
// runs a translated program.
#include "expr/run/interpreter.h"

#include <cmath>
#include <cstring>

#include "expr/definitions/udf.h"
#include "expr/run/interpreter_internal.h"
#include "model/field_entry.h"
#include "services/collation.h"
#include "services/space_dot.h"

namespace kz::expr {

using namespace interpreter_detail;

namespace {

// The interpreter now running on this thread. run() sets it and puts the former one back, so
// evaluations may nest; routines without an interpreter argument reach it through
// activeInterpreter().
thread_local Interpreter* gActive = nullptr;

// The interpreter used when a routine is called outside an evaluation
// (never during a report run): its pops read nothing.
Interpreter& idleInterpreter() {
    // Built at the first call only, since an interpreter allocates its whole stack and its
    // buffers.
    static Interpreter idle;
    return idle;
}

// Makes a cell with clear flags. A cell that points to something, such as a text, has its pointer
// set by the caller afterwards.
Cell literal(std::uint8_t tag, double number, std::int32_t i) {
    Cell c;
    c.number = number;
    c.i = i;
    c.flag = 0;
    c.tag = tag;
    return c;
}

}  // namespace

Interpreter& activeInterpreter() { return gActive ? *gActive : idleInterpreter(); }

// The stack, the text area and the buffers get their full size once and are reused; an evaluation
// only resets the stack, so limits are met by marking an overflow and not by growing.
Interpreter::Interpreter()
    : cells_(kStackCells),
      textArea_(kTextAreaBytes),
      text1_(kTextBufferBytes),
      text2_(kTextBufferBytes),
      text3_(kLibraryBufferBytes) {
    resetStack();
}

Interpreter::~Interpreter() = default;

// nullptr when no field list is set or the id is past its end. The pointer is borrowed from the
// list and lasts no longer than the entry.
FieldEntry* Interpreter::field(std::uint32_t id) const {
    if (!fields_ || id >= fields_->size()) return nullptr;
    return (*fields_)[id].get();
}

// Translates for a caller that keeps the program itself, with the same context evaluate() uses.
// The result can be run through the Program form of evaluate() as long as the number of fields
// stays the same.
void Interpreter::prepareProgram(const std::uint8_t* code, Program& out) const {
    ProgramContext context;
    context.fields = fields_;
    context.udfs = udfs_;
    context.edition = settings_.program.edition;
    context.combine = combine_;
    out.translate(code, context);
}

// ---- user functions ----------------------------------------------------------

int Interpreter::callUdf(const Instr& s, const Instr* base, const Instr*& ip, int& depth) {
    // Either opens a frame and moves ip to the function's body, so that the loop in run() goes on
    // there, or, when a nesting or argument limit is reached, replaces the arguments by a blank
    // value. Both ways answer EvalDone; only too few cells on the stack is an error.
    const int count = s.argc;
    const bool logical = (s.flags & kStepLogical) != 0;
    nextLogical_ = logical;
    // Open a frame when the limits allow.
    if (depth < kMaxUdfDepth && frame_ < kMaxUdfDepth - 1 && count + argsOpen_ < kMaxUdfArguments + 1) {
        if (sp_ - base_ < count) {
            underflow_ = true;
            return EvalStackUnderflow;
        }
        ++frame_;
        // The frame is kept as an offset of its first argument from base_. With 5 cells on the
        // stack and 2 arguments it is 3, so argument n is cell 3 + n.
        frameFirst_[static_cast<std::size_t>(frame_)] = static_cast<std::int32_t>(sp_ - base_) - count;
        // The count lies in the low 7 bits and the logical result in the top one: two arguments
        // and a logical result give 0x82. returnFromUdf() and pushUdfArgument() mask with 0x7F to
        // get the count.
        frameBytes_[static_cast<std::size_t>(frame_)] = std::uint8_t(count | (logical ? 0x80 : 0));
        argsOpen_ += count;
        // ip already points past the call, so this is where the caller goes on after the body's
        // end.
        savedIp_[static_cast<std::size_t>(depth)] = ip;
        ++depth;
        ip = base + s.c;
        return EvalDone;
    }
    // The call cannot be made: a blank zero value of the function's type.
    for (int i = 0; i < count; ++i) dropCell();
    // The value is pushed while the blank flag alone is pending; the caller's own pending flags
    // are put back afterwards, so a refused call does not disturb them.
    std::uint32_t saved = pending_;
    pending_ = kValueBlank;
    // The first type bit found in this order decides; a function with none of these bits gets an
    // empty text.
    std::uint32_t t = s.b.udf->typeWord & kUdfTypeMask;
    if (t & kFieldMemo) {
        pushEmptyMemo();  // a blank empty memo keeps the stack balanced
        if (!overflow_ && sp_ > base_) sp_[-1].flag = kValueBlank;
    } else if (t & kFieldDate) {
        pushDate(0);
    } else if (t & kFieldDateTime) {
        pushDateTime(0, 0);
    } else if (t & kFieldTime) {
        pushTime(0);
    } else if (t & (kFieldNumeric | kFieldLogical)) {
        pushNumber(0);
    } else {
        pushString("", 0);
    }
    pending_ = saved;
    return EvalDone;
}

// The end of a function's body: its value takes the place of the frame's
// arguments. False when there is no value to return.
bool Interpreter::returnFromUdf(const Instr*& ip, int& depth, bool& logical) {
    // Undoes what callUdf() did: depth, frame and open argument count go down together, also when
    // the stack has overflowed, so that each caller's end is still reached in turn.
    --depth;
    ip = savedIp_[static_cast<std::size_t>(depth)];
    if (frame_ < 0) return false;
    const auto frame = static_cast<std::size_t>(frame_);
    argsOpen_ -= frameBytes_[frame] & 0x7F;
    --frame_;
    // After an overflow the cells no longer match the frames, so no value is moved; the outermost
    // end reports the overflow.
    if (overflow_) return true;
    if (sp_ == base_) return false;
    // Copied out before the stack is cut back, since the push that follows may write over its
    // cell. With arguments in cells 3 and 4 and the result in 5, the result ends up in cell 3.
    const Cell result = sp_[-1];
    sp_ = base_ + frameFirst_[frame];
    settleTextTop();
    pushCopy(result);
    logical = (frameBytes_[frame] & 0x80) != 0;
    return true;
}

void Interpreter::pushUdfArgument(int n, bool previous) {
    if (overflow_) return;
    // n must lie inside the innermost open frame. A bad one only marks the underflow here, and the
    // loop turns it into an error code at the next step that looks.
    if (frame_ < 0 || n < 0 || n >= (frameBytes_[static_cast<std::size_t>(frame_)] & 0x7F)) {
        underflow_ = true;
        return;
    }
    // The argument is copied and stays in the frame, so a body may use it several times.
    Cell c = base_[frameFirst_[static_cast<std::size_t>(frame_)] + n];
    // Only a field has a previous value. A constant or a computed argument is pushed unchanged,
    // even when its previous value is asked for.
    if (previous && c.tag == TagField) {
        c.tag = TagPreviousField;
        c.flag = c.field ? fieldFlags(*c.field, true) : 0;
    }
    pushCopy(c);
}

// ---- the loop ----------------------------------------------------------------

int Interpreter::evaluate(const std::uint8_t* code, std::uint8_t* dest, int width, std::uint32_t* flagsOut,
                          int* previousMemo) {
    // The caller has only the address, so the translation is looked up without a length to
    // compare.
    return evaluate(code, Program::kLengthUnknown, dest, width, flagsOut, previousMemo);
}

int Interpreter::evaluate(const std::vector<std::uint8_t>& code, std::uint8_t* dest, int width, std::uint32_t* flagsOut,
                          int* previousMemo) {
    return evaluate(code.data(), code.size(), dest, width, flagsOut, previousMemo);
}

int Interpreter::evaluate(const std::uint8_t* code, std::size_t length, std::uint8_t* dest, int width,
                          std::uint32_t* flagsOut, int* previousMemo) {
    // Cleared before any check, so a refused call leaves no results of an earlier one behind.
    if (flagsOut) *flagsOut = 0;
    if (previousMemo) *previousMemo = 0;
    if (!code || !dest) return EvalInvalidOpcode;
    // A translation depends on the fields, the user functions, the edition and on combining steps,
    // so all four are part of the lookup and not just the code.
    ProgramContext context;
    context.fields = fields_;
    context.udfs = udfs_;
    context.edition = settings_.program.edition;
    context.combine = combine_;
    for (const Program& p : translated_)
        if (p.translates(code, length, context)) return run(p.begin(), dest, width, flagsOut, previousMemo);
    // No kept translation fits, so the slots are overwritten in turn. With 4 slots the order is 0,
    // 1, 2, 3, 0: the longest-standing translation goes first, however often it was used.
    Program& p = translated_[nextTranslation_];
    nextTranslation_ = (nextTranslation_ + 1) % translated_.size();
    p.translate(code, context);
    return run(p.begin(), dest, width, flagsOut, previousMemo);
}

int Interpreter::evaluate(const Program& program, std::uint8_t* dest, int width, std::uint32_t* flagsOut,
                          int* previousMemo) {
    if (flagsOut) *flagsOut = 0;
    if (previousMemo) *previousMemo = 0;
    // An empty program has no end step to stop the loop, so it is refused here.
    if (program.empty() || !dest) return EvalInvalidOpcode;
    // A program made for another field list names entries that may be gone.
    if (program.fieldCount() != (fields_ ? fields_->size() : 0)) return EvalInvalidOpcode;
    return run(program.begin(), dest, width, flagsOut, previousMemo);
}

// Runs the steps until the outermost end, a stop step or an error. Stack overflow and underflow
// are mostly just marked on the way and become an error code later, which lets the single steps do
// without a check of their own. The result is written by deliver() only if neither was marked.
int Interpreter::run(const Instr* program, std::uint8_t* dest, int width, std::uint32_t* flagsOut, int* previousMemo) {
    resetStack();
    pending_ = 0;
    logical_ = false;
    evaluating_ = true;
    // An evaluation may start while another is active, for instance from within a built-in; the
    // outer one is remembered and put back at the end.
    Interpreter* outer = gActive;
    gActive = this;

    const Instr* ip = program;
    int depth = 0;
    int rc = EvalDone;
    // Whether the value now on top is a logical. Each step that leaves a value must set it,
    // because the end hands it to logical_ for the outside.
    bool logical = false;
    // Inside the switch, continue goes to the next step, while break leaves the switch and then
    // the loop through the break behind it. A new step that ends with break would therefore end
    // the evaluation.
    for (;;) {
        // ip moves on before the step runs, so a jump simply overwrites it and a call saves the
        // step that follows.
        const Instr& s = *ip++;
        switch (s.step) {
        case Step::Add: {
            double b = popNumber();
            double a = popNumber();
            pushNumber(a + b);
            logical = false;
            continue;
        }
        case Step::Subtract: {
            // The right operand was pushed last and comes off first: for 7 - 2, b is 2 and a is 7.
            // The order of the two pops must stay.
            double b = popNumber();
            double a = popNumber();
            pushNumber(a - b);
            logical = false;
            continue;
        }
        case Step::Multiply: {
            double b = popNumber();
            double a = popNumber();
            pushNumber(a * b);
            logical = false;
            continue;
        }
        case Step::Percent: {
            double b = popNumber();
            double a = popNumber();
            // a percent of b, so 200 and 15 give 30.
            pushNumber(a * b / 100);
            logical = false;
            continue;
        }
        case Step::Divide: {
            double b = popNumber();
            double a = popNumber();
            // Dividing by zero does not end the evaluation; the result is a zero marked blank.
            if (b == 0) {
                raiseBlank();
                pushNumber(0);
            } else {
                pushNumber(a / b);
            }
            logical = false;
            continue;
        }
        // A constant and the operator that takes it, joined into one step. The constant never
        // reaches the stack, and only the left operand is popped.
        case Step::ArithConst: {
            // A constant pushed and taken at once: it needs one free cell.
            if (sp_ >= limit_) {
                markOverflow();
                logical = false;
                continue;
            }
            // A constant holding the blank number counts as 0, so its special bit pattern never
            // enters the arithmetic.
            const double b = isBlankNumberBits(s.d) ? 0.0 : s.d;
            const double a = popNumber();
            double r;
            switch (s.op) {
            case OpAdd: r = a + b; break;
            case OpSubtract: r = a - b; break;
            case OpMultiply: r = a * b; break;
            case OpPercent: r = a * b / 100; break;
            default:  // OpDivide
                if (b == 0) {
                    raiseBlank();
                    r = 0;
                } else {
                    r = a / b;
                }
                break;
            }
            pushNumber(r);
            logical = false;
            continue;
        }
        case Step::Power: {
            double b = popNumber();
            double a = popNumber();
            // 0 to the power 0 and a fractional power of a negative number have no usable result
            // and give a blank zero: -8 to the power 0.5 is blank, while -2 to the power 3 is -8.
            if ((a == 0 && b == 0) || (a < 0 && b != std::trunc(b))) {
                pending_ = kValueBlank;
                pushNumber(0);
            } else {
                pushNumber(std::pow(a, b));
            }
            logical = false;
            continue;
        }
        // The value stays as it is, but is no longer taken as a logical.
        case Step::Plus: logical = false; continue;
        case Step::Negate:
            pushNumber(-popNumber());
            logical = false;
            continue;
        case Step::End:
            // Inside a user function this is the end of its body only: the value goes back to the
            // caller and the loop runs on at the saved step.
            if (depth > 0) {
                if (!returnFromUdf(ip, depth, logical)) {
                    underflow_ = true;
                    rc = EvalStackUnderflow;
                    break;
                }
                continue;
            }
            logical_ = logical;
            // An underflow is reported before an overflow, and the destination is written only
            // when there was neither.
            if (underflow_)
                rc = EvalStackUnderflow;
            else if (overflow_)
                rc = EvalStackOverflow;
            else
                rc = deliver(dest, width, previousMemo);
            // Delivering the value may itself use the stack, so the overflow mark is looked at
            // once more.
            if (rc == EvalDone && overflow_) rc = EvalStackOverflow;
            break;
        case Step::PushNumber:
            pushCell(literal(TagNumber, s.b.d, 0));
            logical = false;
            continue;
        // Puts the number itself on the stack instead of a reference to the field, which spares
        // the later pop the detour through the entry.
        case Step::PushNumberField: {
            if (!room()) {
                logical = false;
                continue;
            }
            const FieldEntry* f = s.b.field;
            Cell& c = *sp_++;
            // An entry without a value buffer counts as 0.
            c.number = f->value ? readDouble(f->value) : 0.0;
            c.i = s.a;
            // The entry's state byte also has bits for the previous value; only bits 0 to 2 belong
            // in a cell, so 0x11 becomes 0x01.
            c.flag = f->valueState & kValueFlagMask;
            c.tag = TagNumber;
            logical = false;
            continue;
        }
        // A constant and the attaching of flags that follows it, in one step. The pending flags
        // are cleared even when there was no room for the cell, as the separate step does.
        case Step::PushNumberAttach:
            if (room()) {
                Cell c = literal(TagNumber, s.d, 0);
                c.flag = static_cast<std::uint8_t>(pending_);
                *sp_++ = c;
            }
            pending_ = 0;
            logical = false;
            continue;
        case Step::PushField:
        case Step::PushPreviousField: {
            if (!room()) {
                logical = false;
                continue;
            }
            // Both forms push a reference to the entry, not its value. The tag tells whoever takes
            // the cell which of the two values to read, and the flags are taken to match it.
            const bool previous = s.step == Step::PushPreviousField;
            Cell& c = *sp_++;
            c.field = s.b.field;
            c.i = s.a;
            c.flag = fieldFlags(*s.b.field, previous);
            c.tag = previous ? TagPreviousField : TagField;
            logical = false;
            continue;
        }
        case Step::PushTable:
            pushCell(literal(TagTable, 0, s.a));
            logical = false;
            continue;
        case Step::CallBuiltin: {
            // The function is about to pop its arguments, so a stack already known to be short
            // ends the evaluation first.
            if (underflow_) {
                rc = EvalStackUnderflow;
                break;
            }
            // The function has no parameters: it finds its argument count and the expected kind of
            // result in the interpreter, and may change nextLogical_, which is read after the
            // call.
            argCount_ = s.argc;
            nextLogical_ = (s.flags & kStepLogical) != 0;
            const std::uint32_t remembered = pending_;
            rc = s.b.fn();
            // Flags pending before the call are joined to those the function left, so a blank met
            // earlier still marks the whole result. Functions whose step has kStepKeepsFlags
            // decide about the flags alone.
            if (!(s.flags & kStepKeepsFlags)) pending_ |= remembered;
            if (rc != EvalDone) break;
            logical = nextLogical_;
            continue;
        }
        case Step::SetLogical: logical = (s.flags & kStepLogical) != 0; continue;
        case Step::PushTrue:
        case Step::PushFalse:
            pushCell(literal(TagNumber, s.step == Step::PushTrue ? 1.0 : 0.0, 0));
            logical = true;
            continue;
        case Step::Equal:
        case Step::NotEqual: {
            const bool eq = popEqual();
            // One test serves both operators: for "not equal" the left side is false, so unequal
            // values give false == false and thus 1.
            pushNumber((s.step == Step::Equal) == eq ? 1.0 : 0.0);
            logical = true;
            continue;
        }
        case Step::LessEqual:
        case Step::GreaterEqual:
        case Step::Less:
        case Step::Greater: {
            const int c = popCompare();
            const bool r = s.step == Step::LessEqual      ? c <= 0
                           : s.step == Step::GreaterEqual ? c >= 0
                           : s.step == Step::Less         ? c < 0
                                                          : c > 0;
            pushNumber(r ? 1.0 : 0.0);
            logical = true;
            continue;
        }
        // A comparison and the conditional jump after it, joined into one step without a cell for
        // the truth value in between.
        case Step::CompareJump: {
            bool r;
            if (s.op == OpEqual || s.op == OpNotEqual) {
                r = (s.op == OpEqual) == popEqual();
            } else {
                const int c = popCompare();
                r = s.op == OpLessEqual ? c <= 0 : s.op == OpGreaterEqual ? c >= 0 : s.op == OpLess ? c < 0 : c > 0;
            }
            // The comparison's value, pushed and taken as the condition: its
            // flags decide as well, and they are what stays pending.
            if (overflow_) {
                // After an overflow the condition counts as false, so the jump is taken.
                pending_ = 0;
                ip = program + s.a;
            } else {
                const auto f = static_cast<std::uint8_t>(pending_);
                pending_ = f;
                // Any flag makes the condition false whatever the comparison found, so a blank
                // operand leads to the jump even when r is true.
                if (f || !r) ip = program + s.a;
            }
            logical = false;
            continue;
        }
        case Step::FieldCompareConstJump:
            if (fieldCompareConstJump(s)) ip = program + s.a;
            logical = false;
            continue;
        case Step::And:
        case Step::Or: {
            // Both operands have been evaluated by now and both must come off the stack, even if
            // one alone settles the answer.
            double b = popNumber();
            double a = popNumber();
            bool r = s.step == Step::And ? (a != 0 && b != 0) : (a != 0 || b != 0);
            pushNumber(r ? 1.0 : 0.0);
            logical = true;
            continue;
        }
        case Step::Not:
            pushNumber(popNumber() == 0 ? 1.0 : 0.0);
            logical = true;
            continue;
        case Step::Concat:
        case Step::ConcatTrim:
            concatTop(s.step == Step::ConcatTrim);
            logical = false;
            continue;
        case Step::Trim: {
            if (underflow_) {
                rc = EvalStackUnderflow;
                break;
            }
            // The same bookkeeping as for a built-in call with one argument, which this step
            // stands for; only the call through the function pointer is saved.
            argCount_ = 1;
            nextLogical_ = (s.flags & kStepLogical) != 0;
            const std::uint32_t remembered = pending_;
            trimTop();
            pending_ |= remembered;
            logical = nextLogical_;
            continue;
        }
        case Step::Contains: {
            // The text searched in is on top and goes into the second buffer, the text looked for
            // into the first. Both are needed at once, so they cannot share a buffer.
            char* tb = textBuffer2();
            char* ta = textBuffer1();
            std::size_t nb = popString(tb);
            std::size_t na = popString(ta);
            // na and nb were taken before the replacement and are used after it, so it must not
            // change the length of either text.
            kz::spacedot::replaceSpaceDots(ta, settings_.spaceDot);
            kz::spacedot::replaceSpaceDots(tb, settings_.spaceDot);
            bool found = false;
            // An empty text is never contained in anything, nor is one longer than the text
            // searched in.
            if (na > 0 && na <= nb) {
                // Tries the positions from the last to the first: 2 characters in 5 are compared
                // at 3, 2, 1 and 0. Testing i before lowering it keeps the unsigned counter from
                // passing below 0.
                for (std::size_t i = nb - na + 1; i-- > 0;) {
                    if (kz::collateCompareLen(ta, tb + i, na, settings_.collateSecondary, settings_.caseInsensitive) ==
                        0) {
                        found = true;
                        break;
                    }
                }
            }
            pushNumber(found ? 1.0 : 0.0);
            logical = true;
            continue;
        }
        case Step::PushText: {
            Cell c = literal(TagText, 0, s.a);
            c.text = s.b.text;
            pushCell(c);
            logical = false;
            continue;
        }
        case Step::PushAbsent:
            pushAbsent();
            logical = false;
            continue;
        case Step::DateDiff: {
            std::int32_t b = popDate();
            std::int32_t a = popDate();
            // With either date blank there is no distance; the result is a zero marked blank.
            if (a == kz::kBlankDate || b == kz::kBlankDate) {
                raiseBlank();
                pushNumber(0);
            } else {
                pushNumber(double(a) - double(b));
            }
            logical = false;
            continue;
        }
        case Step::DateAdd:
        case Step::DateSubtract: {
            std::int32_t day;
            double n;
            // An addition takes the date on either side, so the top cell decides which operand to
            // pop first. In a subtraction the date is always the left one.
            if (s.step == Step::DateAdd && (topIsDate() || topTag() == TagDateTime)) {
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
                // The fraction is cut off towards zero: day 100 plus 2.7 is day 102, and plus -2.7
                // is day 98.
                double t = std::trunc(n);
                double r = s.step == Step::DateAdd ? double(day) + t : double(day) - t;
                // Tested as a double, because converting one that does not fit into 32 bits has no
                // defined result. The test is written as a negation since every comparison with
                // NaN is false.
                if (!(r >= -2147483647.0 && r <= 2147483646.0)) r = kz::kInvalidDate;  // NaN too
                pushDate(std::int32_t(r));
            }
            logical = false;
            continue;
        }
        case Step::AttachFlags:
            // The pending flags move into the top cell and travel with that value from here on, so
            // that they do not spread to values computed next.
            if (!overflow_ && sp_ > base_) sp_[-1].flag |= std::uint8_t(pending_);
            pending_ = 0;
            logical = false;
            continue;
        case Step::PushEmptyMemo:
            pushEmptyMemo();
            logical = false;
            continue;
        case Step::PushParameter:
        case Step::PushPreviousParameter:
            // Parameters exist only inside a function's body; outside one there is no frame to
            // read from.
            if (depth == 0) {
                rc = EvalInvalidOpcode;
                break;
            }
            pushUdfArgument(s.a, s.step == Step::PushPreviousParameter);
            logical = false;
            continue;
        case Step::CallUdf:
            if (underflow_) {
                rc = EvalStackUnderflow;
                break;
            }
            // ip and depth are passed by reference: the body runs in this same loop, without a
            // nested call of run(). This is why jump targets and bodies are all counted from the
            // program's first step.
            rc = callUdf(s, program, ip, depth);
            if (rc != EvalDone) break;
            logical = nextLogical_;
            continue;
        case Step::JumpIfFalse:
            if (popIsFalse()) ip = program + s.a;
            logical = false;
            continue;
        case Step::Jump:
            ip = program + s.a;
            logical = false;
            continue;
        case Step::PushDate:
            pushCell(literal(TagDate, 0, s.a));
            logical = false;
            continue;
        case Step::PushDateTime:
            pushCell(literal(TagDateTime, s.d, s.a));
            logical = false;
            continue;
        case Step::PushTime:
            pushCell(literal(TagTime, s.d, 0));
            logical = false;
            continue;
        case Step::PushKeyword: {
            // The keyword's kind is its cell's tag.
            Cell c = literal(s.argc, 0, s.a);
            // The keyword cell takes a copy of the pending flags, which stay pending as well.
            c.flag = static_cast<std::uint8_t>(pending_);
            pushCell(c);
            logical = false;
            continue;
        }
        // Ends the evaluation with the code stored in the step; an underflow marked before it goes
        // first.
        case Step::Stop: rc = underflow_ ? EvalStackUnderflow : s.a; break;
        }
        break;
    }
    // Catches an underflow that was marked only while the result was being delivered.
    if (rc == EvalDone && underflow_) rc = EvalStackUnderflow;
    if (flagsOut) *flagsOut = pending_;
    // Every way out of the loop comes through here. A return inside it would leave gActive
    // pointing at this interpreter after the evaluation is over.
    evaluating_ = false;
    gActive = outer;
    return rc;
}

// A numeric field compared with a constant, the comparison's value taken as
// a condition at once: true when the condition is false (the jump is taken).
bool Interpreter::fieldCompareConstJump(const Instr& s) {
    // Separate steps would have pushed the field and then the constant, so two free cells are
    // asked for although none is used.
    if (limit_ - sp_ < 2) {
        // The two values would not fit: the stack overflows as the steps
        // one by one would make it.
        markOverflow();
        pending_ = 0;
        return true;
    }
    const FieldEntry* f = s.b.field;
    const std::uint8_t fieldFlag = f->valueState & kValueFlagMask;
    // The field's flags join those already pending, as they would if the field had been pushed and
    // popped.
    pending_ |= fieldFlag;
    // A flagged field or one without a value buffer is compared as 0, whatever number its buffer
    // holds.
    double a = fieldFlag || !f->value ? 0.0 : readDouble(f->value);
    if (isBlankNumberBits(a)) a = 0;
    const double b = isBlankNumberBits(s.d) ? 0.0 : s.d;
    bool r;
    if (s.op == OpEqual || s.op == OpNotEqual) {
        r = (s.op == OpEqual) == (compareNumbers(a, b) == 0);
    } else {
        const int c = compareNumbers(a, b);
        r = s.op == OpLessEqual ? c <= 0 : s.op == OpGreaterEqual ? c >= 0 : s.op == OpLess ? c < 0 : c > 0;
    }
    const auto flag = static_cast<std::uint8_t>(pending_);
    pending_ = flag;
    // Flags count before the comparison: a blank field tested for = 0 compares equal, yet its
    // blank flag makes the condition false and the jump is taken.
    return flag || !r;
}

}  // namespace kz::expr
