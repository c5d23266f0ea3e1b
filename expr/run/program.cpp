// Translating stored code into the interpreter's steps.
#include "expr/run/program.h"

#include <cstring>
#include <set>

#include "expr/builtins/builtins_routines.h"
#include "expr/definitions/udf.h"
#include "expr/run/code_format.h"
#include "expr/run/interpreter.h"
#include "model/field_entry.h"

namespace kz::expr {

// Scratch data of a translation. bodies lasts for the whole translation, indexAt, targeted and
// jumps for one block; producers belongs to markNumericFields.
struct Program::Work {
    // The target is kept as a byte offset because it lies ahead, in code not yet translated; the
    // end of the block turns it into a step index.
    struct Jump {
        std::int32_t step;
        std::size_t target;
    };
    std::vector<std::int32_t> indexAt;  // offset in the block -> its step, -1 none
    // Offsets some jump of the block lands on (a set: a damaged jump may
    // name an offset gigabytes away).
    std::set<std::size_t> targeted;
    std::vector<Jump> jumps;
    std::vector<std::pair<const UdfEntry*, std::int32_t>> bodies;  // function, first step
    std::vector<std::int32_t> producers;  // simulated stack: the step that pushed each value, -1 unknown
    std::size_t blockStart = 0;
};

namespace {

// Logical fields are left out even with the numeric bit set: numberOf reads them from one byte,
// not as a double.
bool isNumericField(const FieldEntry* f) {
    if (!f) return false;
    const std::uint32_t t = f->fieldFlags & kFieldTypeMask;
    return (t & kFieldNumeric) && !(t & kFieldLogical);
}

bool isComparison(Step s) { return s >= Step::Equal && s <= Step::Greater; }

bool isConstantArithmetic(Step s) {
    return s == Step::Add || s == Step::Subtract || s == Step::Multiply || s == Step::Divide || s == Step::Percent;
}

// Covers opcodes that need no operand decoding; the others are handled in translateBlock.
// Step::Stop means an unknown opcode, for which the caller adds the error code.
Step stepOfOpcode(std::uint8_t op) {
    switch (op) {
    case OpAdd: return Step::Add;
    case OpSubtract: return Step::Subtract;
    case OpDivide: return Step::Divide;
    case OpMultiply: return Step::Multiply;
    case OpPower: return Step::Power;
    case OpPlus: return Step::Plus;
    case OpNegate: return Step::Negate;
    case OpPercent: return Step::Percent;
    case OpEnd: return Step::End;
    case OpPushTrue: return Step::PushTrue;
    case OpPushFalse: return Step::PushFalse;
    case OpEqual: return Step::Equal;
    case OpNotEqual: return Step::NotEqual;
    case OpLessEqual: return Step::LessEqual;
    case OpGreaterEqual: return Step::GreaterEqual;
    case OpLess: return Step::Less;
    case OpGreater: return Step::Greater;
    case OpAnd: return Step::And;
    case OpOr: return Step::Or;
    case OpNot: return Step::Not;
    case OpConcat: return Step::Concat;
    case OpConcatTrim: return Step::ConcatTrim;
    case OpContains: return Step::Contains;
    case OpPushAbsent: return Step::PushAbsent;
    case OpDateDiff: return Step::DateDiff;
    case OpDateAdd: return Step::DateAdd;
    case OpDateSubtract: return Step::DateSubtract;
    case OpAttachFlags: return Step::AttachFlags;
    case OpPushEmptyMemo: return Step::PushEmptyMemo;
    default: return Step::Stop;
    }
}

// What a step does to the depth of the stack, and whether it reads the
// values it takes as numbers.
struct Effect {
    int pops = 0;
    int pushes = 0;
    bool numeric = false;
};

// markNumericFields follows the stack by these counts, so they must match what the steps really
// do. A combined step counts what it still takes from the stack: CompareJump both values,
// ArithConst one, as its constant is in the step, and FieldCompareConstJump, under default, none.
Effect effectOf(const Instr& s) {
    switch (s.step) {
    case Step::Add:
    case Step::Subtract:
    case Step::Divide:
    case Step::Multiply:
    case Step::Power:
    case Step::Percent:
    case Step::Equal:
    case Step::NotEqual:
    case Step::LessEqual:
    case Step::GreaterEqual:
    case Step::Less:
    case Step::Greater:
    case Step::And:
    case Step::Or: return {2, 1, true};
    case Step::Negate:
    case Step::Not:
    case Step::ArithConst: return {1, 1, true};
    case Step::CompareJump: return {2, 0, true};
    case Step::JumpIfFalse: return {1, 0, true};
    case Step::Concat:
    case Step::ConcatTrim:
    case Step::Contains:
    case Step::DateDiff:
    case Step::DateAdd:
    case Step::DateSubtract: return {2, 1, false};
    // A built-in reads a numeric field's reference only as its number.
    case Step::CallBuiltin: return {s.argc, 1, true};
    case Step::Trim: return {1, 1, true};
    // Not numeric: a field handed to a user function stays a reference, so markNumericFields
    // leaves its push alone.
    case Step::CallUdf: return {s.argc, 1, false};
    case Step::PushNumber:
    case Step::PushField:
    case Step::PushPreviousField:
    case Step::PushTable:
    case Step::PushTrue:
    case Step::PushFalse:
    case Step::PushText:
    case Step::PushAbsent:
    case Step::PushEmptyMemo:
    case Step::PushParameter:
    case Step::PushPreviousParameter:
    case Step::PushDate:
    case Step::PushDateTime:
    case Step::PushTime:
    case Step::PushKeyword:
    case Step::PushNumberField:
    case Step::PushNumberAttach: return {0, 1, false};
    default: return {0, 0, false};
    }
}

}  // namespace

Program::Program() : work_(std::make_unique<Work>()) {}

// Defined here because unique_ptr needs the complete Work to delete it.
Program::~Program() = default;
Program::Program(Program&&) noexcept = default;
Program& Program::operator=(Program&&) noexcept = default;

// The main code comes first, then the bodies of the functions it calls, in one list of steps. What
// is kept of the context lets translates tell later whether the steps still fit.
void Program::translate(const std::uint8_t* code, const ProgramContext& context) {
    // A Program that was moved from has no work_ left.
    if (!work_) work_ = std::make_unique<Work>();
    steps_.clear();
    blocks_.clear();
    source_.clear();
    fieldUses_.clear();
    fieldCount_ = context.fields ? context.fields->size() : 0;
    fields_ = context.fields;
    udfs_ = context.udfs;
    edition_ = context.edition;
    combine_ = context.combine;
    work_->bodies.clear();
    translateBlock(code, false, context);
    // The bodies of the functions called, each once, behind the code (a
    // body may add further functions while it is translated).
    for (std::size_t k = 0; k < work_->bodies.size(); ++k) {
        // Indexed anew at each use, as translateBlock can append to bodies and so move its
        // elements. A function that calls itself finds its own entry there and is not translated
        // again, so recursion does not keep this loop going.
        work_->bodies[k].second = static_cast<std::int32_t>(steps_.size());
        const UdfEntry* u = work_->bodies[k].first;
        translateBlock(u->code.data(), true, context);
        blocks_.back().udfId = u->id;
        blocks_.back().udf = u;
    }
    // Until now c was the place in bodies, because a call can be translated before the start of
    // its function is known. If bodies[1] starts at step 40, a call with c = 1 gets c = 40.
    for (auto& s : steps_)
        if (s.step == Step::CallUdf) s.c = work_->bodies[static_cast<std::size_t>(s.c)].second;
}

// Turns one block into steps and resolves its jumps at the end. No length is passed: reading goes
// on to OpEnd or an opcode of length 0, so the code has to contain one. A bad instruction becomes
// a Stop step and ends the evaluation when it is reached; the translation itself does not fail.
void Program::translateBlock(const std::uint8_t* code, bool body, const ProgramContext& context) {
    Work& w = *work_;
    w.blockStart = steps_.size();
    w.indexAt.clear();
    w.targeted.clear();
    w.jumps.clear();
    auto stop = [](int result) {
        Instr s{};
        s.step = Step::Stop;
        s.a = result;
        return s;
    };
    auto field = [&](std::uint32_t id) -> FieldEntry* {
        if (!context.fields || id >= context.fields->size()) return nullptr;
        return (*context.fields)[id].get();
    };
    std::size_t off = 0;
    bool invalid = false;
    for (bool done = false; !done;) {
        const std::uint8_t* ip = code + off;
        const std::uint8_t op = *ip;
        Instr s{};
        s.at = static_cast<std::int32_t>(off);
        std::size_t length = instructionLength(ip);
        switch (op) {
        case OpPushNumber:
            s.step = Step::PushNumber;
            s.b.d = readDouble(ip + 2);
            break;
        case OpPushField:
        case OpPushPreviousField:
            s.a = readI32(ip + 1);
            s.b.field = field(readU32(ip + 1));
            // The type is noted too, since combineLast and markNumericFields choose steps by it
            // and translates must see when it changes.
            if (s.b.field) fieldUses_.push_back({readU32(ip + 1), s.b.field, s.b.field->fieldFlags & kFieldTypeMask});
            s.step = !s.b.field ? Step::Stop : op == OpPushField ? Step::PushField : Step::PushPreviousField;
            if (!s.b.field) s.a = EvalInvalidOpcode;
            break;
        case OpPushTable:
            s.step = Step::PushTable;
            s.a = readI32(ip + 1);
            break;
        case OpCallBuiltin: {
            const std::uint32_t word = readU32(ip + 1);
            const int fnCode = static_cast<int>(word & kFunctionCodeMask);
            const BuiltinFuncEntry* row = builtinEntry(fnCode, context.edition);
            if (!row || !row->evaluate) {
                s = stop(EvalUnknownFunction);
                break;
            }
            s.argc = ip[5];
            s.a = fnCode;
            s.b.fn = row->evaluate;
            if ((word & kFunctionLogicalResult) || (row->resultType & kResultLogicalBit)) s.flags |= kStepLogical;
            if (fnCode == FnError) s.flags |= kStepKeepsFlags;
            // IIF's branches, PREVIOUS's and PERCOMP's arguments already left
            // the value: the call only sets the logical marker.
            const bool nothing =
                row->evaluate == evalIif || row->evaluate == evalPrevious || row->evaluate == evalPercomp;
            // The Trim step takes one value off the stack, so it stands for the one-argument form;
            // otherwise the built-in is called as usual.
            const bool trim = (row->evaluate == evalTrim || row->evaluate == evalRtrim) && s.argc == 1;
            s.step = nothing ? Step::SetLogical : trim ? Step::Trim : Step::CallBuiltin;
            break;
        }
        case OpPushText: {
            // The stored length counts the closing zero: n = 4 for ABC gives len = 3, and n = 0 an
            // empty text. The step points into the code itself, so the block must stay in place as
            // long as the steps are used.
            const std::uint32_t n = readU32(ip + 1);
            const auto* text = reinterpret_cast<const char*>(ip + 5);
            std::size_t len = n ? n - 1 : 0;
            if (len > Interpreter::kTextBufferBytes - 1) len = Interpreter::kTextBufferBytes - 1;
            s.step = Step::PushText;
            s.b.text = text;
            s.a = static_cast<std::int32_t>(::strnlen(text, len));
            break;
        }
        case OpPushParameter:
        case OpPushPreviousParameter:
            if (!body) {
                s = stop(EvalInvalidOpcode);
                break;
            }
            s.step = op == OpPushParameter ? Step::PushParameter : Step::PushPreviousParameter;
            s.a = readI32(ip + 1);
            break;
        case OpCallUdf: {
            const std::uint32_t word = readU32(ip + 1);
            const UdfEntry* u = context.udfs ? context.udfs->findById(std::int32_t(word & kFunctionCodeMask)) : nullptr;
            if (!u || !u->hasCode()) {
                s = stop(EvalUnknownFunction);
                break;
            }
            if (ip[5] < 1) {
                s = stop(EvalInvalidOpcode);
                break;
            }
            s.step = Step::CallUdf;
            s.argc = ip[5];
            s.a = static_cast<std::int32_t>(word & kFunctionCodeMask);
            s.b.udf = u;
            if (word & kFunctionLogicalResult) s.flags |= kStepLogical;
            // A function gets one entry however often it is called. Its first step stays -1 until
            // translate reaches the body, and c holds the entry's place meanwhile.
            std::size_t k = 0;
            while (k < w.bodies.size() && w.bodies[k].first != u) ++k;
            if (k == w.bodies.size()) w.bodies.emplace_back(u, -1);
            s.c = static_cast<std::int32_t>(k);
            break;
        }
        case OpJumpIfFalse:
        case OpJump: {
            // Jumps go forward; one that goes back (or nowhere) ends the
            // evaluation instead of looping.
            const std::int64_t target = static_cast<std::int64_t>(off) + 1 + readI32(ip + 1);
            // The displacement counts from the byte after the opcode: at offset 20, a value of 9
            // leads to 30, and -1 to the jump itself, which is refused. In 64 bits the sum cannot
            // wrap round.
            if (target <= static_cast<std::int64_t>(off)) {
                s = stop(EvalInvalidOpcode);
                break;
            }
            s.step = op == OpJump ? Step::Jump : Step::JumpIfFalse;
            const auto t = static_cast<std::size_t>(target);
            w.targeted.insert(t);
            // steps_.size() is the index this jump will have once pushed; combineLast corrects it
            // when the jump is merged into an earlier step.
            w.jumps.push_back({static_cast<std::int32_t>(steps_.size()), t});
            break;
        }
        case OpPushDate:
            s.step = Step::PushDate;
            s.a = readI32(ip + 1);
            break;
        case OpPushDateTime:
            s.step = Step::PushDateTime;
            s.a = readI32(ip + 1);
            s.d = readDouble(ip + 5);
            break;
        case OpPushTime:
            s.step = Step::PushTime;
            s.d = readDouble(ip + 1);
            break;
        case OpPushKeyword:
            s.step = Step::PushKeyword;
            s.argc = ip[1];
            s.a = ip[2];
            break;
        default:
            s.step = stepOfOpcode(op);
            if (s.step == Step::Stop) s.a = EvalInvalidOpcode;
            break;
        }
        // Jumps lead forward, so those landing on this offset have been read by now, and the mark
        // is set before combineLast looks at it.
        if (w.targeted.count(off)) s.flags |= kStepTarget;
        // Set again because s = stop(...) above replaces the whole step, offset included.
        s.at = static_cast<std::int32_t>(off);
        // Offsets inside an instruction stay -1: after a five-byte one at 0 the next step is
        // entered at 5, and a jump to 1, 2, 3 or 4 is caught below.
        if (w.indexAt.size() <= off) w.indexAt.resize(off + 1, -1);
        w.indexAt[off] = static_cast<std::int32_t>(steps_.size());
        steps_.push_back(s);
        if (context.combine) combineLast(context);
        // The code ends at its end instruction, or where an invalid opcode
        // leaves no length to step over.
        invalid = length == 0;
        done = op == OpEnd || invalid;
        off += length;
    }
    // The bytes read, so that a later run can tell they are unchanged.
    const std::size_t read = off + (invalid ? 1 : 0);
    // -1 and nullptr stand for the main code; translate fills them in for a function body. An
    // invalid opcode has length 0, yet its byte is counted: one at offset 9 gives 10 bytes, so a
    // later change of it is noticed.
    blocks_.push_back({code, -1, nullptr, source_.size(), read});
    source_.insert(source_.end(), code, code + read);
    // Jumps to an offset that starts no instruction of the block end the
    // evaluation there.
    std::int32_t trap = -1;
    for (const auto& j : w.jumps) {
        std::int32_t target = j.target < w.indexAt.size() ? w.indexAt[j.target] : -1;
        if (target < 0) {
            // One Stop step serves the bad jumps of the block. It stands behind the block's last
            // End or Stop, so the steps before it do not run into it.
            if (trap < 0) {
                trap = static_cast<std::int32_t>(steps_.size());
                steps_.push_back(stop(EvalInvalidOpcode));
            }
            target = trap;
        }
        steps_[static_cast<std::size_t>(j.step)].a = target;
    }
    if (context.combine) markNumericFields(w.blockStart);
}

bool Program::translates(const std::uint8_t* code, const ProgramContext& context) const {
    return translates(code, kLengthUnknown, context);
}

// The main code must still lie at the same address, as the text steps point into it. Then the
// settings, the bytes of the blocks and the types of the fields used are compared; one difference
// means translating again.
bool Program::translates(const std::uint8_t* code, std::size_t length, const ProgramContext& context) const {
    if (blocks_.empty() || blocks_[0].code != code || fields_ != context.fields || udfs_ != context.udfs ||
        edition_ != context.edition || combine_ != context.combine)
        return false;
    if (fieldCount_ != (context.fields ? context.fields->size() : 0)) return false;
    for (const Block& b : blocks_) {
        const std::uint8_t* bytes = b.code;
        std::size_t room = length;
        if (b.udfId >= 0) {
            const UdfEntry* u = context.udfs ? context.udfs->findById(b.udfId) : nullptr;
            // b.udf is set for a function body, so equality also rules out a null u before its
            // code is read.
            if (u != b.udf) return false;
            bytes = u->code.data();
            room = u->code.size();
        }
        const std::uint8_t* old = source_.data() + b.offset;
        if (room != kLengthUnknown) {
            // The code's length known: one compare of the block, no loop.
            if (room < b.length || std::memcmp(bytes, old, b.length) != 0) return false;
            continue;
        }
        // Byte by byte: code that changed may end before the old length.
        for (std::size_t k = 0; k < b.length; ++k)
            if (bytes[k] != old[k]) return false;
    }
    for (const FieldUse& f : fieldUses_) {
        // The id is in range: it was found in this same list, whose size was compared above.
        const FieldEntry* e = (*context.fields)[f.id].get();
        if (e != f.entry || (e->fieldFlags & kFieldTypeMask) != f.type) return false;
    }
    return true;
}

// Merges the last step with the ones before it when together they are one
// of the combined steps. A step that a jump lands on is never merged into
// the step before it.
void Program::combineLast(const ProgramContext& /*context*/) {
    Work& w = *work_;
    const std::size_t last = steps_.size() - 1;
    // The first step of a block must not merge with the last step of the block before.
    if (last <= w.blockStart) return;
    Instr& s = steps_[last];
    if (s.flags & kStepTarget) return;
    // Removed steps lose their entry in indexAt. No jump needs them: one read so far that landed
    // there would have set the target mark and prevented the merge, and later jumps lead further
    // forward.
    auto drop = [&](std::size_t from) {
        for (std::size_t k = from; k < steps_.size(); ++k) w.indexAt[static_cast<std::size_t>(steps_[k].at)] = -1;
        steps_.resize(from);
    };
    Instr& before = steps_[last - 1];
    if (s.step == Step::JumpIfFalse && isComparison(before.step)) {
        // The opcode is found by the step's distance from Equal, so Step and the opcodes must list
        // the comparisons in the same order.
        const std::uint8_t cmp =
            static_cast<std::uint8_t>(OpEqual + (static_cast<int>(before.step) - static_cast<int>(Step::Equal)));
        // Four steps become one: PushField, PushNumber, a comparison and JumpIfFalse at 7 to 10
        // leave FieldCompareConstJump at 7. Steps 8 and 9 must not be jump targets, since they
        // vanish; 7 may be one, as its place remains.
        if (last >= w.blockStart + 3 && !(before.flags & kStepTarget)) {
            Instr& constant = steps_[last - 2];
            Instr& pushed = steps_[last - 3];
            if (constant.step == Step::PushNumber && !(constant.flags & kStepTarget) &&
                pushed.step == Step::PushField && isNumericField(pushed.b.field)) {
                pushed.step = Step::FieldCompareConstJump;
                pushed.op = cmp;
                // b keeps the field, so the constant goes to d; a, so far the field's id, gets the
                // target step at the end of the block.
                pushed.d = constant.b.d;
                // The newest entry in jumps is the jump being merged. It has to name the step that
                // remains, or the target would be written to a removed one.
                w.jumps.back().step = static_cast<std::int32_t>(last - 3);
                drop(last - 2);
                return;
            }
        }
        before.step = Step::CompareJump;
        before.op = cmp;
        w.jumps.back().step = static_cast<std::int32_t>(last - 1);
        drop(last);
        return;
    }
    if (before.step == Step::PushNumber && isConstantArithmetic(s.step)) {
        // Indexed by the step's own value, so Add, Subtract, Divide and Multiply must be the first
        // four of Step, in this order; Percent is handled apart.
        static constexpr std::uint8_t kOpcodes[] = {OpAdd, OpSubtract, OpDivide, OpMultiply};
        before.op = s.step == Step::Percent ? std::uint8_t(OpPercent) : kOpcodes[static_cast<int>(s.step)];
        before.d = before.b.d;
        before.step = Step::ArithConst;
        drop(last);
        return;
    }
    if (before.step == Step::PushNumber && s.step == Step::AttachFlags) {
        before.step = Step::PushNumberAttach;
        before.d = before.b.d;
        drop(last);
    }
}

// A numeric field whose value the next step to take it reads as a number
// is pushed as that number at once. The stack is followed step by step;
// where a jump lands, what lies on it is no longer known.
void Program::markNumericFields(std::size_t first) {
    // producers mirrors the stack. If steps 4 and 5 push numeric fields and step 6 adds them, the
    // Add pops both entries and both pushes become PushNumberField; the sum is entered as -1, as
    // it has no push to change.
    auto& producers = work_->producers;
    producers.clear();
    for (std::size_t k = first; k < steps_.size(); ++k) {
        Instr& s = steps_[k];
        if (s.flags & kStepTarget)
            for (auto& p : producers) p = -1;
        const Effect e = effectOf(s);
        for (int n = 0; n < e.pops; ++n) {
            // Values deeper than what was followed are unknown, so nothing is marked for them.
            if (producers.empty()) break;
            const std::int32_t p = producers.back();
            producers.pop_back();
            if (e.numeric && p >= 0) steps_[static_cast<std::size_t>(p)].step = Step::PushNumberField;
        }
        for (int n = 0; n < e.pushes; ++n)
            producers.push_back(s.step == Step::PushField && isNumericField(s.b.field) ? static_cast<std::int32_t>(k)
                                                                                       : -1);
        // The step after one of these is not reached from it but by a jump, so the entries become
        // unknown while their number is kept.
        if (s.step == Step::Jump || s.step == Step::End || s.step == Step::Stop)
            for (auto& p : producers) p = -1;
    }
}

}  // namespace kz::expr
