// Analysis of compiled code: result type, home table, the total an
// expression depends on and the attribute bits kept in the field entry.
#include "expr/builtins/builtin_table.h"
#include "expr/run/code_format.h"
#include "expr/compile/compile.h"
#include "expr/definitions/definition_errors.h"
#include "expr/run/work_area.h"
#include "model/composite.h"

namespace kz::expr {

namespace {

// Derives what a compiled expression yields and depends on by walking its instructions once.
// analyzeCode keeps the type left by the latest instruction and gathers attributes, totals and
// tables through two local helpers, fieldRef and noteTable. The table helpers climb the slot tree
// to find which table controls another. Results go to the CodeAnalysis, and marks also go to the
// field entry or to the user function flags in the shared CompileState. A field passes on the
// marks it already carries, so fields it reads should be analyzed before it.
std::uint32_t typeOfResultByte(std::uint8_t r, int parserClass) {
    // The result follows the call's last argument, so the parser class decides. Class 13 means
    // logical or numeric depending on its 0x80 bit, and classes not listed count as date.
    if (r == kResultAsLastArgument) {
        switch (parserClass & 0x3F) {
        case 13: return (parserClass & 0x80) ? kFfLogical : kFfNumeric;
        case 31: return 0;
        case 35: return kFfMemo;
        case 39: return kFfDateTime;
        case 40: return kFfTime;
        default: return kFfDate;
        }
    }
    // The logical bit is tested first and overrides the kind. A result of 0 stands for text, as it
    // does for OpPushText below.
    if (r & kResultLogicalBit) return kFfLogical;
    switch (r & kResultKindMask) {
    case 1: return kFfNumeric;
    case 9: return kFfMemo;
    case 7: return kFfDate;
    case 0x16: return kFfDateTime;
    case 0x17: return kFfTime;
    default: return 0;
    }
}

// Relies on the lookup function codes from FnClookup to FnNlookup being consecutive; FnDtlookup
// lies outside that range and is tested by itself.
bool isLookupFunction(int code) { return (code >= FnClookup && code <= FnNlookup) || code == FnDtlookup; }

// SQLEXP() stands only alone, applied to one string literal: the text
// constant, the call with one argument and the end.
bool isSqlExpAlone(const std::uint8_t* code, std::string& derived, unsigned char spaceDot) {
    if (code[0] != OpPushText) return false;
    std::size_t len = instructionLength(code);
    // An opcode, a four-byte count and at least one text byte make six.
    if (len < 6) return false;
    const std::uint8_t* call = code + len;
    if (call[0] != OpCallBuiltin || int(readU32(call + 1) & kFunctionCodeMask) != FnSqlexp || call[5] != 1 ||
        call[6] != OpEnd)
        return false;
    const std::size_t n = readU32(code + 1);
    // The last counted byte is not part of the text: a count of 5 gives four characters.
    derived.assign(reinterpret_cast<const char*>(code + 5), n > 0 ? n - 1 : 0);
    for (char& c : derived)
        if (static_cast<unsigned char>(c) == spaceDot) c = ' ';
    return true;
}

}  // namespace

// Answers kMaxTables, one past the last valid index, for a null slot or one the model does not
// hold.
int findSlotIndex(CKzComposite& model, const TableSlot* slot) {
    for (int i = 0; i < kMaxTables; ++i)
        if (slot && model.Slot(i) == slot) return i;
    return kMaxTables;
}

// Climbs from the table through its parents to the first one reached by a scan relation, or else
// to the one at level 0. The search includes the table itself. An empty slot, a level of 0 or a
// level with the 0x80 bit answers the table unchanged.
int getControllingTable(CKzComposite& model, int table) {
    TableSlot* slot = model.Slot(table);
    if (!slot || slot->level == 0 || (slot->level & 0x80)) return table;
    for (TableSlot* s = slot; s; s = s->parent) {
        if (s->relationFlags & kRelScan) return findSlotIndex(model, s);
        if (s->level == 0) return findSlotIndex(model, s);
    }
    return 0;
}

// Goes on from the controlling table to the last of its following siblings that share its link
// field. Siblings linked by another field are passed over.
int getControllingSibling(CKzComposite& model, int table) {
    int found = getControllingTable(model, table);
    TableSlot* slot = model.Slot(found);
    if (!slot) return found;
    TableSlot* last = slot;
    for (TableSlot* s = slot->nextSibling; s; s = s->nextSibling)
        if (s->linkField == slot->linkField) last = s;
    return findSlotIndex(model, last);
}

// Needs the CompileState set up by the caller: edition, declared type, analysis mode and the user
// function being compiled. entry may be null, and then nothing is written to a field. On an error
// it returns before any mark reaches the entry.
void analyzeCode(CKzComposite& model, const std::uint8_t* code, CodeAnalysis& out, FieldEntry* entry, int udfId) {
    CompileState& cs = compileState(model);
    ExprState& es = exprState(model);
    out = CodeAnalysis{};
    if (!code) return;

    std::uint32_t attrs = 0;
    std::uint32_t lastType = 0;
    bool selfRef = false, pageLevel = false, totalsSeen = false;
    bool anyPre = false, totalLacksPre = false;
    int highest = 0;
    // Levels are never negative, so the first table with a valid index always becomes the
    // candidate.
    int deepestLevel = -1, candidate = 255;
    int prevTable = -1, tableChanges = 0;
    std::uint32_t useSet = 0, optionSet = 0;
    std::uint8_t kindSet = 0;
    std::uint32_t udfFlagsSet = 0;
    const int self = entry ? model.GetFieldIndex(entry) : -1;

    // Tracks the deepest table seen. At equal depth under a different controlling table, the
    // candidate moves to the last matching sibling. tableChanges counts switches between
    // neighbouring references, so only its being zero tells that one table was used.
    auto noteTable = [&](int table) {
        if (prevTable >= 0 && table != prevTable) ++tableChanges;
        prevTable = table;
        if (table >= 0 && table < kMaxTables) {
            TableSlot* slot = model.Slot(table);
            int level = slot ? (slot->level & 0x7F) : 0;
            int ctl = getControllingTable(model, table);
            if (level > deepestLevel) {
                deepestLevel = level;
                candidate = ctl;
            } else if (level == deepestLevel && ctl != candidate) {
                candidate = getControllingSibling(model, table);
            }
        }
    };

    auto fieldRef = [&](int index, bool previous, bool forceTotal) {
        FieldEntry* f = model.GetFieldEntry(index);
        if (!f) return;
        if (previous) attrs |= kFfPrevDepend;
        int table = f->tableSlot == kClassNoTable ? es.currentMasterAlias : f->tableSlot;
        // A calculation reading itself takes the type its entry holds at this moment, which is the
        // type compileExpression is trying. No table is noted for such a reference.
        if (f == entry && !forceTotal && !entry->isTotal()) {
            selfRef = true;
            lastType = f->valueType();
            return;
        }
        bool totalish = f->isTotal() || (f->fieldFlags & kFfTotalDerived);
        if (!previous && totalish) {
            FieldEntry* t = f;
            int tIndex = index;
            // Follows sourceIndex from a calculation to the total beneath it. The guard ends the
            // walk should the chain form a loop.
            for (int guard = 0; t && !t->isTotal() && guard < 1000; ++guard) {
                tIndex = t->sourceIndex;
                t = model.GetFieldEntry(tIndex);
            }
            if (t) {
                // 255 and 254 are special levels mapped below all ordinary ones, so any ordinary
                // total outranks them.
                int level = t->totalLevel == 255 ? -2 : t->totalLevel == 254 ? -1 : t->totalLevel;
                if (t->totalLevel == 254) useSet |= 0x40;
                if (totalsSeen && level != highest) useSet |= 0x20;
                // The highest level wins, and among equals the last one read. Totals of level 2
                // and then 1 keep the first and set the 0x20 bit.
                if (!totalsSeen || level >= highest) {
                    highest = level;
                    out.totalField = tIndex;
                }
                totalsSeen = true;
            }
            attrs |= kFfTotalDerived;
        }
        // kKfPreTotal holds for the expression only if no total it reads lacks the mark.
        if (totalish && !(f->kindFlags & kKfPreTotal)) totalLacksPre = true;
        if (f->kindFlags & kKfPreTotal) anyPre = true;
        attrs |= f->fieldFlags & (kFfPrevDepend | kFfRecordNumberDepend | kFfPageDepend);
        useSet |= f->useFlags & (0x08 | 0x40);
        if (f->kindFlags & kKfSelfRef) selfRef = true;
        if (!f->isUserDefined() && !totalish)
            useSet |= 0x02;
        else
            useSet |= f->useFlags & 0x02;
        if (table == kClassAfterTables) pageLevel = true;
        noteTable(table);
        lastType = f->valueType();
    };

    // A total counts as its own first reference, so its level and table take part in the result.
    // forceTotal keeps this from being taken as a self reference.
    if (entry && entry->isTotal() && self >= 0) fieldRef(self, false, true);

    const std::uint8_t* ip = code;
    std::uint8_t prevOp = 0xFF;
    for (;;) {
        std::uint8_t op = *ip;
        std::size_t len = instructionLength(ip);
        // Unknown instruction: the walk ends, and codeLength is not set because that happens only
        // at OpEnd.
        if (len == 0) break;
        // Operators follow their operands in the code, so the type left by the last instruction is
        // the type of the whole expression.
        switch (op) {
        case OpAdd:
        case OpSubtract:
        case OpDivide:
        case OpMultiply:
        case OpPower:
        case OpPlus:
        case OpNegate:
        case OpPercent:
        case OpPushNumber:
        case OpDateDiff: lastType = kFfNumeric; break;
        case OpConcat:
        case OpConcatTrim:
        case OpPushText: lastType = 0; break;
        case OpDateAdd:
        case OpDateSubtract:
        case OpPushDate: lastType = kFfDate; break;
        case OpPushDateTime: lastType = kFfDateTime; break;
        case OpPushTime: lastType = kFfTime; break;
        case OpNot:
        case OpPushTrue:
        case OpPushFalse: lastType = kFfLogical; break;
        case OpPushField:
        case OpPushPreviousField: fieldRef(readI32(ip + 1), op == OpPushPreviousField, false); break;
        // A table linked through a total, or through a field derived from one, makes the
        // expression depend on totals too. Table 0 is exempt.
        case OpPushTable: {
            int table = readI32(ip + 1);
            if (TableSlot* slot = model.Slot(table)) {
                FieldEntry* link = model.GetFieldEntry(slot->linkField);
                if (table != 0 && link && (link->isTotal() || (link->fieldFlags & kFfTotalDerived)))
                    attrs |= kFfTotalDerived;
            }
            noteTable(table);
            break;
        }
        case OpCallBuiltin: {
            int fn = int(readU32(ip + 1) & kFunctionCodeMask);
            if (fn == FnPageno || fn == FnReportpage) {
                attrs |= kFfPageDepend;
                pageLevel = true;
            } else if (fn == FnRecno && prevOp == OpPushAbsent) {
                attrs |= kFfRecordNumberDepend;
                pageLevel = true;
            } else if (fn == FnPercomp) {
                pageLevel = true;
            } else if (fn == FnQuery) {
                useSet |= 0x08;
            } else if (fn == FnLastpage) {
                optionSet |= 0x08;
            } else if (isLookupFunction(fn)) {
                kindSet |= kKfLookup;
                udfFlagsSet |= 0x1000;
            } else if (fn == FnSqlexp && cs.sqlEdition) {
                std::string derived;
                if (cs.userSqlStatement && cs.userSqlStatement())
                    out.error = kErrSqlExpUserSql;
                else if (udfId)
                    out.error = kErrSqlExpInUdf;
                else if (!isSqlExpAlone(code, derived, static_cast<unsigned char>(model.compare.spaceDotChar)))
                    out.error = kErrSyntax;
                else if ((cs.analysisMode & 0x01) && cs.sqlExpCheck)
                    out.error = cs.sqlExpCheck(derived, entry, (cs.analysisMode & 0x04) != 0);
                // Leaves with the error alone; typeFlags and homeTable are not filled in.
                if (out.error) return;
                // The data source computes it: its type is the one declared.
                lastType = cs.declaredType;
                attrs |= kFfTotalDerived;
                pageLevel = true;
                break;
            }
            // Result types are looked up for the current edition. A function without a row leaves
            // lastType as its arguments set it.
            if (const BuiltinFuncEntry* row = builtinEntry(fn, cs.sqlEdition ? Edition::Sql : Edition::Xbase))
                lastType = typeOfResultByte(row->resultType, cs.lastCallClass);
            break;
        }
        case OpCallUdf: {
            int id = int(readU32(ip + 1) & kFunctionCodeMask);
            UdfInfo info;
            if (cs.udfs && cs.udfs->byId(id, info)) {
                std::uint8_t result = info.resultType;
                std::uint32_t flags = info.flags;
                // A function calling itself uses the result type now being tried, not the stored
                // one.
                if (id == cs.udfId && cs.udfFlagsSet) {
                    result = std::uint8_t(cs.udfResultType);
                    flags = cs.udfFlags;
                }
                attrs |= flags & (kFfPrevDepend | kFfTotalDerived | kFfRecordNumberDepend | kFfPageDepend);
                if (flags & (kFfRecordNumberDepend | kFfPageDepend)) pageLevel = true;
                if (flags & 0x1000) {
                    kindSet |= kKfLookup;
                    udfFlagsSet |= 0x1000;
                }
                lastType = typeOfResultByte(result, cs.lastCallClass);
            }
            break;
        }
        default:
            if (isLogicalOperator(op)) lastType = kFfLogical;
            break;
        }
        // The length includes the OpEnd byte.
        if (op == OpEnd) {
            out.codeLength = std::size_t(ip - code) + 1;
            break;
        }
        prevOp = op;
        ip += len;
    }

    out.typeFlags = lastType | attrs;
    // Page dependence outranks tables. Otherwise a single table is the home, 255 means that none
    // was read, and several tables leave the choice to the edition.
    if (pageLevel)
        out.homeTable = kClassAfterTables;
    else if (tableChanges == 0)
        out.homeTable = prevTable >= 0 ? prevTable : 255;
    else if (cs.sqlEdition)
        out.homeTable = 0;  // joins: the master table holds the row
    else
        out.homeTable = candidate;
    // With no table but a self reference, the value is still placed after the tables.
    if (selfRef && out.homeTable == 255) out.homeTable = kClassAfterTables;

    if (entry) {
        // Old marks are cleared only now, after the walk, because a total reads its own
        // kKfPreTotal and use bits at the start. Clearing them earlier would lose them.
        entry->kindFlags &= std::uint8_t(~(kKfSelfRef | kKfPreTotal | kKfLookup));
        entry->useFlags &= ~std::uint32_t(0x02 | 0x08 | 0x20 | 0x40);
        if (selfRef) entry->kindFlags |= kKfSelfRef;
        if (anyPre && !totalLacksPre) entry->kindFlags |= kKfPreTotal;
        entry->kindFlags |= kindSet;
        entry->useFlags |= useSet;
        entry->optionFlags |= optionSet;
    }
    // The lookup bit 0x1000 is rewritten by each analysis, and the other function flags stay.
    if (udfId) cs.udfFlags = (cs.udfFlags & ~0x1000u) | udfFlagsSet;
}

}  // namespace kz::expr
