// Setting up the interpreter, calling built-in routines and user functions,
// and the loop that runs compiled code.
#include "expr/run/interpreter.h"

#include <cmath>
#include <cstring>

#include "services/collation.h"
#include "services/space_dot.h"
#include "expr/builtins/builtin_table.h"
#include "expr/run/interpreter_internal.h"
#include "expr/definitions/udf.h"
#include "model/field_entry.h"

namespace kz::expr {

using namespace interpreter_detail;

namespace {

thread_local Interpreter* gActive = nullptr;

// The interpreter used when a routine is called outside an evaluation
// (never during a report run): its pops read nothing.
Interpreter& idleInterpreter() {
    static Interpreter idle;
    return idle;
}

}  // namespace

Interpreter& activeInterpreter() { return gActive ? *gActive : idleInterpreter(); }

Interpreter::Interpreter()
    : stack_(kStackBytes), text1_(kTextBufferBytes), text2_(kTextBufferBytes), text3_(kLibraryBufferBytes) {
    base_ = stack_.data();
    sp_ = base_;
    limit_ = base_ + stack_.size();
}

Interpreter::~Interpreter() = default;

FieldEntry* Interpreter::field(std::uint32_t id) const {
    if (!fields_ || id >= fields_->size()) return nullptr;
    return (*fields_)[id].get();
}

// ---- calls -------------------------------------------------------------------

int Interpreter::callBuiltin() {
    std::uint32_t word = readU32(ip_);
    argCount_ = ip_[4];
    ip_ += 5;
    nextLogical_ = (word & kFunctionLogicalResult) != 0;
    std::uint32_t remembered = pending_;
    int code = int(word & kFunctionCodeMask);
    const BuiltinFuncEntry* row = builtinEntry(code, settings_.program.edition);
    if (!row || !row->evaluate) return EvalUnknownFunction;
    if (row->resultType & kResultLogicalBit) nextLogical_ = true;
    int rc = row->evaluate();
    if (code != FnError) pending_ |= remembered;
    return rc;
}

int Interpreter::callUdf(int& depth) {
    std::uint32_t word = readU32(ip_);
    int count = ip_[4];
    ip_ += 5;
    bool logical = (word & kFunctionLogicalResult) != 0;
    nextLogical_ = logical;
    const UdfEntry* u = udfs_ ? udfs_->findById(std::int32_t(word & kFunctionCodeMask)) : nullptr;
    if (!u || !u->hasCode()) return EvalUnknownFunction;
    if (count < 1) return EvalInvalidOpcode;

    // Open a frame when the limits allow.
    bool framed = false;
    if (depth < kMaxUdfDepth && frame_ < kMaxUdfDepth - 1) {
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
            frameBytes_[frame_] = std::uint8_t(count | (logical ? 0x80 : 0));
            argBase_ = below;
            framed = true;
        }
    }
    if (framed) {
        savedIp_[depth] = ip_;
        ++depth;
        ip_ = u->code.data();
        return EvalDone;
    }
    // The call cannot be made: a blank zero value of the function's type.
    for (int i = 0; i < count; ++i) dropCell();
    std::uint32_t saved = pending_;
    pending_ = kValueBlank;
    std::uint32_t t = u->typeWord & kUdfTypeMask;
    if (t & kFieldMemo)
        pushEmptyMemo();  // a blank empty memo keeps the stack balanced
    else if (t & kFieldDate)
        pushDate(0);
    else if (t & kFieldDateTime)
        pushDateTime(0, 0);
    else if (t & kFieldTime)
        pushTime(0);
    else if (t & (kFieldNumeric | kFieldLogical))
        pushNumber(0);
    else
        pushString("", 0);
    if (t & kFieldMemo) sp_[-2] = kValueBlank;
    pending_ = saved;
    return EvalDone;
}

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
    if (previous && sp_[-1] == TagField) {
        sp_[-1] = TagPreviousField;
        FieldEntry* f = field(readU32(sp_ - 6));
        sp_[-2] = f ? fieldFlags(*f, true) : 0;
    }
}
// ---- the loop ----------------------------------------------------------------

int Interpreter::evaluate(const std::uint8_t* code, std::uint8_t* dest, int width, std::uint32_t* flagsOut,
                          int* previousMemo) {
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
    frame_ = -1;
    argBase_ = 0;
    int depth = 0;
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
        nextLogical_ = false;
        std::uint8_t op = *ip_++;
        switch (op) {
        case OpAdd:
        case OpSubtract:
        case OpMultiply:
        case OpPercent: {
            double b = popNumber();
            double a = popNumber();
            double r = op == OpAdd ? a + b : op == OpSubtract ? a - b : op == OpMultiply ? a * b : a * b / 100;
            pushNumber(r);
            break;
        }
        case OpDivide: {
            double b = popNumber();
            double a = popNumber();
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
            if (depth > 0) {
                // Return from a user function: the result replaces the
                // frame's arguments.
                --depth;
                ip_ = savedIp_[depth];
                const std::uint8_t* rb;
                std::uint8_t rf, rt;
                if (overflow_) {
                    --frame_;
                } else if (!topCell(rb, rf, rt) || frame_ < 0) {
                    underflow_ = true;
                    rc = EvalStackUnderflow;
                    done = true;
                    break;
                } else {
                    std::uint8_t* firstEnd = base_ + argEnds_[argBase_];
                    std::uint8_t* start = firstEnd - cellSize(firstEnd);
                    std::size_t rsize = std::size_t(sp_ - rb);
                    std::memmove(start, rb, rsize);
                    sp_ = start + rsize;
                    nextLogical_ = (frameBytes_[frame_] & 0x80) != 0;
                    --frame_;
                }
                argBase_ = 0;
                for (int i = 0; i < frame_; ++i) argBase_ += frameBytes_[i] & 0x7F;
            } else {
                rc = overflow_ ? EvalStackOverflow : deliver(dest, width, previousMemo);
                if (rc == EvalDone && overflow_) rc = EvalStackOverflow;
                done = true;
            }
            break;
        case OpPushNumber: {
            pushLiteral([&] { pushNumber(readDouble(ip_ + 1)); });
            ip_ += 9;
            break;
        }
        case OpPushField:
        case OpPushPreviousField: {
            std::uint32_t id = readU32(ip_);
            ip_ += 4;
            FieldEntry* f = field(id);
            if (!f) {
                rc = EvalInvalidOpcode;
                done = true;
                break;
            }
            if (!makeRoom(6)) break;
            writeU32(sp_, id);
            sp_ += 4;
            if (op == OpPushField)
                finishPush(fieldFlags(*f, false), TagField);
            else
                finishPush(fieldFlags(*f, true), TagPreviousField);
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
            char* tb = textBuffer2();
            char* ta = textBuffer1();
            std::size_t nb = popString(tb);
            std::size_t na = popString(ta);
            if (op == OpConcatTrim) na = kz::spacedot::trimRight(ta, settings_.spaceDot);
            std::size_t room = std::size_t(maxText()) > na ? std::size_t(maxText()) - na : 0;
            if (nb > room) nb = room;
            std::memmove(ta + na, tb, nb);
            pushString(ta, na + nb);
            break;
        }
        case OpContains: {
            char* tb = textBuffer2();
            char* ta = textBuffer1();
            std::size_t nb = popString(tb);
            std::size_t na = popString(ta);
            kz::spacedot::replaceSpaceDots(ta, settings_.spaceDot);
            kz::spacedot::replaceSpaceDots(tb, settings_.spaceDot);
            bool found = false;
            if (na > 0 && na <= nb) {
                for (std::size_t i = nb - na + 1; i-- > 0;) {
                    if (kz::collateCompareLen(ta, tb + i, na, settings_.collateSecondary, settings_.caseInsensitive) ==
                        0) {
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
                pushNumber(double(a) - double(b));
            }
            break;
        }
        case OpDateAdd:
        case OpDateSubtract: {
            std::int32_t day;
            double n;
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
                double t = std::trunc(n);
                double r = op == OpDateAdd ? double(day) + t : double(day) - t;
                if (r < -2147483647.0 || r > 2147483646.0) r = kz::kInvalidDate;
                pushDate(std::int32_t(r));
            }
            break;
        }
        case OpAttachFlags:
            if (!overflow_ && sp_ - base_ >= 2) sp_[-2] |= std::uint8_t(pending_);
            pending_ = 0;
            break;
        case OpPushEmptyMemo: pushEmptyMemo(); break;
        case OpPushParameter:
        case OpPushPreviousParameter: {
            std::int32_t n = readI32(ip_);
            ip_ += 4;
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
            if (f)
                ip_ = jumpTarget(ip_ - 1);
            else
                ip_ += 4;
            break;
        }
        case OpJump: ip_ = jumpTarget(ip_ - 1); break;
        case OpPushDate: {
            pushLiteral([&] { pushDate(readI32(ip_)); });
            ip_ += 4;
            break;
        }
        case OpPushDateTime: {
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
            std::uint8_t kind = ip_[0], kcode = ip_[1];
            ip_ += 2;
            if (!makeRoom(3)) break;
            sp_[0] = kcode;
            sp_[1] = std::uint8_t(pending_);
            sp_[2] = kind;
            sp_ += 3;
            break;
        }
        default:
            rc = EvalInvalidOpcode;
            done = true;
            break;
        }
        if (!done && underflow_) {
            rc = EvalStackUnderflow;
            done = true;
        }
        logical_ = nextLogical_;
    }
    if (flagsOut) *flagsOut = pending_;
    evaluating_ = false;
    gActive = outer;
    if (rc == EvalDone && underflow_) rc = EvalStackUnderflow;
    return rc;
}

}  // namespace kz::expr
