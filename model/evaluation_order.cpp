// The evaluation order: at which moment of reading a composite record each
// calculation, total, duplicate and related table's field becomes
// computable, and the chains that the record scan and the group levels
// walk in that order.
#include <string>
#include <vector>

#include "model/source_values.h"
#include "model/composite.h"
#include "model/model_strings.h"
#include "platform/strings/string_table.h"

namespace kz {

namespace {

bool isCalculation(const FieldEntry& e) { return (e.fieldFlags & kFfCalculation) != 0; }
// A null entry counts as not marked, so an entry whose source or link field is missing does not
// become ready through it.
bool isMarked(const FieldEntry* e) { return e && (e->fieldFlags & kFfWorkMark); }
bool isDataField(const FieldEntry& e) { return !(e.fieldFlags & (kFfUserDefined | kFfDuplicate)) && !e.isTotal(); }

// A chain being built: head and tail.
struct Chain {
    FieldEntry* head = nullptr;
    FieldEntry* tail = nullptr;
    // Clearing evalNext first drops the link left from an earlier build, so the new tail always
    // ends the chain.
    void append(FieldEntry* e) {
        e->evalNext = nullptr;
        if (tail)
            tail->evalNext = e;
        else
            head = e;
        tail = e;
    }
};

// The place that comes after both: a table class that reads both a
// total's source and its condition's fields. Either after the tables gives
// after the tables, no table gives the other, two tables the deeper one
// (two different tables of one level: after the tables).
int laterClass(const CKzComposite& m, int a, int b) {
    if (a == b || b == kClassNoTable) return a;
    if (a == kClassNoTable) return b;
    auto afterTables = [](int c) { return c == kClassAfterTables || c == kClassTextFile; };
    if (afterTables(a) || afterTables(b)) return kClassAfterTables;
    if (a == kClassReport) return b;
    if (b == kClassReport) return a;
    const TableSlot* ta = a < kMaxTables ? m.Slot(a) : nullptr;
    const TableSlot* tb = b < kMaxTables ? m.Slot(b) : nullptr;
    // A class that names no existing table cannot be compared by level, so the other one is taken.
    if (!ta || !tb) return ta ? a : b;
    if (ta->level != tb->level) return ta->level > tb->level ? a : b;
    return kClassAfterTables;
}

std::string tableText(unsigned id) {
    auto t = stringTableText(id);
    return t ? std::string(*t) : std::string();
}

}  // namespace

// Walks the sourceIndex links to the first total, which may be the entry itself. To find the next
// total further out, start from the source of the total found. Null means the links end, or run in
// a circle, without meeting a total; the guard bounds the walk.
FieldEntry* CKzComposite::FollowToTotal(const FieldEntry* e) const {
    for (std::size_t guard = 0; e && guard <= fields.size(); ++guard) {
        if (e->isTotal()) return const_cast<FieldEntry*>(e);
        const FieldEntry* next = GetFieldEntry(e->sourceIndex);
        if (next == e) return nullptr;
        e = next;
    }
    return nullptr;
}

// The moment an entry is computed, which can be later than its tableSlot says. Calculations and
// totals on a table below a branch wait until after the tables, as do entries derived from totals.
// A total that derives from another keeps its own class only with evalLevel 0xFC.
int CKzComposite::EvaluationClass(const FieldEntry& e) const {
    const bool computed = isCalculation(e) || e.isTotal();
    if (computed && e.tableSlot < kMaxTables) {
        if (const TableSlot* t = Slot(e.tableSlot); t && (t->fileFlags & kSfBelowBranch)) return kClassAfterTables;
    }
    const int afterTables = kClassAfterTables;
    if (e.isTotal()) return e.evalLevel == 0xFC ? e.tableSlot : afterTables;
    return (e.fieldFlags & kFfTotalDerived) ? afterTables : e.tableSlot;
}

// While an order is being built, the references are kept per code vector, keyed by its address, so
// each code is analysed once. Otherwise they are put in own, which must live as long as the
// returned reference is used.
const CodeReferences& CKzComposite::orderReferences(const std::vector<std::uint8_t>& code, CodeReferences& own) {
    if (!orderScratch_.active) {
        own = expressions().codeReferences(code);
        return own;
    }
    auto [it, added] = orderScratch_.references.try_emplace(&code);
    if (added) it->second = expressions().codeReferences(code);
    return it->second;
}

// Whether everything the code reads is already placed. For a total this covers only its condition;
// the caller checks its source. References to previous values are not waited for, and an entry
// without code is ready at once.
bool CKzComposite::DependenciesMarked(const FieldEntry& entry) {
    const std::vector<std::uint8_t>& code = entry.isTotal() ? entry.totalCondCode : entry.code;
    if (code.empty()) return true;
    CodeReferences own;
    const CodeReferences& refs = orderReferences(code, own);
    // A calculation that refers to itself does not wait for itself.
    for (int index : refs.fields) {
        const FieldEntry* ref = GetFieldEntry(index);
        if (ref && ref != &entry && !isMarked(ref)) return false;
    }
    for (int table : refs.tables) {
        // The data fields of a table are marked together, so the first one found stands for the
        // whole table.
        for (const auto& f : fields) {
            if (f->tableSlot != table || (f->fieldFlags & (kFfDuplicate | kFfUserDefined))) continue;
            if (!isMarked(f.get())) return false;
            break;
        }
    }
    return true;
}

// Finds one unmarked entry whose inputs are all marked, or null. It leaves the entry unmarked: the
// caller must mark it before the next call, or the same entry comes back forever. classWanted is a
// table level, -1 for the report class or -2 for after the tables; with anyClass the class is
// ignored and levelKey picks the group level.
FieldEntry* CKzComposite::FindNextEvaluable(int classWanted, bool anyClass, int levelKey) {
    FieldEntry* first = nullptr;
    FieldEntry* preferred = nullptr;
    for (const auto& fp : fields) {
        FieldEntry& e = *fp;
        if (e.tableSlot == kClassNoTable || isMarked(&e)) continue;
        if (!anyClass) {
            const int cls = EvaluationClass(e);
            bool wanted;
            if (classWanted == -2) {
                wanted = cls == kClassAfterTables || cls == kClassTextFile;
            } else if (classWanted == -1) {
                wanted = cls == kClassReport;
            } else {
                const TableSlot* t = cls < 128 ? Slot(cls) : nullptr;
                wanted = t && t->level == classWanted;
            }
            if (!wanted) continue;
        }
        const FieldEntry* source = GetFieldEntry(e.sourceIndex);
        bool candidate = false;
        if (e.isDuplicate()) {
            // A duplicate is returned as soon as its source is placed, ahead of any preference for
            // the query's entries.
            if (isMarked(source)) return &e;
            continue;
        }
        if (e.isTotal()) {
            // Marked for the moment of the check, because the table test in DependenciesMarked
            // could otherwise meet the total itself and make it wait for itself. It was unmarked
            // on entry, so clearing the mark restores it.
            e.fieldFlags |= kFfWorkMark;
            const bool ready = DependenciesMarked(e);
            e.fieldFlags &= ~static_cast<std::uint32_t>(kFfWorkMark);
            if (!ready) continue;
            if (!(e.fieldFlags & kFfTotalDerived)) {
                candidate = isMarked(source);
            } else if (isMarked(source)) {
                // A total over other totals is ready after the tables only with evalLevel 0xFD.
                // Otherwise it waits for the list of its group level.
                if (e.evalLevel == 0xFD && classWanted == -2) candidate = true;
                if (!candidate && anyClass) {
                    const FieldEntry* total = FollowToTotal(source);
                    // With 0xFC the level is that of the total it derives from: if that one has
                    // totalLevel 3, this entry joins the list of level 3. Other values of
                    // evalLevel are the level itself.
                    const int level = e.evalLevel == 0xFC ? (total ? total->totalLevel : -1) : e.evalLevel;
                    candidate = total && level == levelKey;
                }
            }
        } else if (isCalculation(e)) {
            // A calculation over a total that itself sums a total belongs to the level of the
            // inner total it finally rests on, so it is held back in the lists of other levels.
            if (anyClass && (e.fieldFlags & kFfTotalDerived) && source && (source->fieldFlags & kFfTotalDerived)) {
                const FieldEntry* total = FollowToTotal(source);
                const FieldEntry* outer = total ? FollowToTotal(GetFieldEntry(total->sourceIndex)) : nullptr;
                if (!outer || outer->totalLevel != levelKey) continue;
            }
            candidate = DependenciesMarked(e);
        } else {
            // A data field becomes readable once its table's link field is known. Scanned tables
            // are not reached this way.
            const TableSlot* t = e.tableSlot < kMaxTables ? Slot(e.tableSlot) : nullptr;
            candidate = t && !(t->relationFlags & kRelScan) && isMarked(GetFieldEntry(t->linkField));
        }
        if (!candidate) continue;
        // Entries the query needs come first so that it can be tested early. Calculations and
        // totals are taken at once; a data field is only remembered, since a later entry in the
        // list may still be one of those.
        if (e.useFlags & 0x800) {
            if (isCalculation(e) || e.isTotal()) return &e;
            if (!preferred) preferred = &e;
        }
        if (!first) first = &e;
        // No entry of the query to prefer: the first ready one is the answer.
        if (!orderScratch_.queryEntries) return first;
    }
    return preferred ? preferred : first;
}

// Spreads a use bit from each entry to what it depends on, repeated until a round sets nothing
// new. A round that goes on has set the bit on at least one more field, so the bound on rounds is
// never the reason to stop early.
void CKzComposite::PropagateUseBit(std::uint32_t mask) {
    bool changed = true;
    for (std::size_t round = 0; changed && round <= fields.size() + 1; ++round) {
        changed = false;
        auto give = [&](FieldEntry* f) {
            if (f && !(f->useFlags & mask)) {
                f->useFlags |= mask;
                changed = true;
            }
        };
        for (const auto& fp : fields) {
            FieldEntry& e = *fp;
            if (isCalculation(e) && (e.useFlags & mask) && !e.code.empty()) {
                CodeReferences own;
                const CodeReferences& refs = orderReferences(e.code, own);
                for (int i : refs.fields) give(GetFieldEntry(i));
                // Previous values count here, although they do not hold an entry back in
                // DependenciesMarked: the field must still be read.
                for (int i : refs.previousFields) give(GetFieldEntry(i));
            }
            // Reading a linked table needs its link field first. Slot 0 is left out.
            if (isDataField(e) && !isCalculation(e) && (e.useFlags & mask) && e.tableSlot >= 1 && e.tableSlot < 128) {
                const TableSlot* t = Slot(e.tableSlot);
                if (t && !(t->relationFlags & kRelScan)) give(GetFieldEntry(t->linkField));
            }
        }
    }
}

// Collects what is computable at one group level, at the page (254) or at the report (255). The
// marks stay set, so an entry goes into the first list where it is ready and later levels can
// build on it.
void CKzComposite::BuildLevelEvaluationList(int level) {
    Chain chain;
    while (FieldEntry* e = FindNextEvaluable(0, true, level)) {
        e->fieldFlags |= kFfWorkMark;
        chain.append(e);
    }
    if (level == 254)
        chains.pageChain = chain.head;
    else if (level == 255)
        chains.reportChain = chain.head;
    else if (level >= 0 && level < 8)
        chains.levelChains[static_cast<std::size_t>(level)] = chain.head;
}

// Settles each entry's table class and attributes, then places entries one at a time, marking each
// so that those depending on it become ready. Returns the first entry that could not be placed, or
// null when the order is complete; all such entries are in chains.unordered. The work marks are
// cleared again before it returns.
FieldEntry* CKzComposite::BuildEvaluationOrder() {
    // The code of the entries does not change while the order is built.
    struct Scratch {
        OrderScratch& s;
        explicit Scratch(OrderScratch& scratch) : s(scratch) { s.active = true; }
        // The kept references are keyed by address, so they must not outlive this build, however
        // it ends.
        ~Scratch() {
            s.active = false;
            s.queryEntries = true;
            s.references.clear();
        }
    } scratch(orderScratch_);
    // 1. Tables below the first level at which the tree branches.
    int branchLevel = -1;
    for (auto& t : tables) {
        if (!t) continue;
        t->fileFlags &= ~static_cast<std::uint32_t>(kSfBelowBranch);
        // A table with a sibling shows a branch. If the first siblings are at level 2, the tables
        // at level 3 and deeper get kSfBelowBranch, which EvaluationClass reads.
        if (!t->nextSibling && !t->previousSibling) continue;
        if (branchLevel <= 0 || t->level < branchLevel) branchLevel = t->level;
    }
    if (branchLevel >= 0)
        for (auto& t : tables)
            if (t && t->level > branchLevel) t->fileFlags |= kSfBelowBranch;

    // 2. The index array makes every look-up below one step.
    const bool ownIndexArray = !fieldIndexArrayBuilt;
    if (ownIndexArray) BuildFieldIndexArray();

    // 3. Tables and attributes, until a pass changes nothing.
    bool changed = true;
    // Classes and attributes flow from sources to dependants in any list order, so one pass may
    // not be enough. The limit ends the loop when entries depend on each other in a circle and
    // never settle.
    for (std::size_t pass = 0; changed && pass <= fields.size() + 2; ++pass) {
        changed = false;
        std::vector<bool> tableDone(kMaxTables, false);
        for (const auto& fp : fields) {
            FieldEntry& e = *fp;
            if (e.tableSlot == kClassNoTable) continue;
            // The used mark is put back after the entry is worked out, since a duplicate takes
            // over its source's flags, and it plays no part in detecting a change.
            const std::uint32_t used = e.fieldFlags & kFfUsed;
            const std::uint8_t slotBefore = e.tableSlot;
            const std::uint32_t flagsBefore = e.fieldFlags & ~static_cast<std::uint32_t>(kFfUsed);
            const std::uint8_t kindBefore = e.kindFlags;
            const std::uint32_t useBefore = e.useFlags;
            const std::int32_t sourceBefore = e.sourceIndex;
            bool levelChanged = false;
            if (e.isDuplicate()) {
                if (const FieldEntry* src = GetFieldEntry(e.sourceIndex); src && src != &e) {
                    // A source without a table leaves the duplicate's own slot as it is.
                    if (src->tableSlot != kClassNoTable) e.tableSlot = src->tableSlot;
                    e.fieldFlags = (src->fieldFlags & 0x32FCDu) | kFfDuplicate;
                }
            } else if (isCalculation(e)) {
                if (!e.code.empty()) {
                    const CodeFacts facts = expressions().analyzeCode(*this, e.code, &e);
                    e.tableSlot = static_cast<std::uint8_t>(facts.tableClass);
                    e.sourceIndex = facts.sourceIndex;
                    // Only the inherited bits are replaced; the entry's other flags, such as its
                    // kind, stay.
                    e.fieldFlags = (e.fieldFlags & ~static_cast<std::uint32_t>(kFfInheritedMask)) |
                                   (facts.attributes & kFfInheritedMask);
                } else {
                    e.fieldFlags &= ~static_cast<std::uint32_t>(kFfTotalDerived);
                }
            } else if (e.isTotal()) {
                const FieldEntry* src = GetFieldEntry(e.sourceIndex);
                std::uint32_t attrs = 0;
                int cls = e.tableSlot;
                if (src && src != &e) {
                    attrs = (src->fieldFlags & kFfInheritedMask) | (src->isTotal() ? kFfTotalDerived : 0u);
                    // A total over a field of the report or the text file has no table whose
                    // records it could follow, so it is worked out after the tables.
                    if (src->tableSlot == kClassReport || src->tableSlot == kClassTextFile)
                        cls = kClassAfterTables;
                    else if (src->tableSlot == kClassNoTable)
                        cls = replacingSlot >= 0 ? replacingSlot : kClassNoTable;
                    else
                        cls = src->tableSlot;
                }
                if (!e.totalCondCode.empty()) {
                    // The condition's fields must be read too: the total
                    // moves to the later of the two places.
                    const CodeFacts cond = expressions().analyzeCode(*this, e.totalCondCode, nullptr);
                    attrs |= cond.attributes & kFfInheritedMask;
                    cls = laterClass(*this, cls, cond.tableClass);
                }
                e.tableSlot = static_cast<std::uint8_t>(cls);
                e.fieldFlags = (e.fieldFlags & ~static_cast<std::uint32_t>(kFfInheritedMask)) | attrs;
            } else if (e.tableSlot >= 1 && e.tableSlot < kMaxTables && !tableDone[e.tableSlot]) {
                tableDone[e.tableSlot] = true;
                TableSlot* t = Slot(e.tableSlot);
                const FieldEntry* link = t ? GetFieldEntry(t->linkField) : nullptr;
                if (t && link && !(t->relationFlags & kRelScan)) {
                    const std::uint32_t attrs =
                        (link->fieldFlags & kFfInheritedMask) | (link->isTotal() ? kFfTotalDerived : 0u);
                    for (const auto& other : fields) {
                        if (other->tableSlot != e.tableSlot || other->isUserDefined()) continue;
                        const std::uint32_t before = other->fieldFlags;
                        other->fieldFlags = (other->fieldFlags & ~static_cast<std::uint32_t>(kFfInheritedMask)) | attrs;
                        // The comparison at the end of the loop looks only at the current entry,
                        // so changes to the table's other fields are reported here.
                        if (other->fieldFlags != before) changed = true;
                    }
                    const TableSlot* linkTable = link->tableSlot < kMaxTables ? Slot(link->tableSlot) : nullptr;
                    // A table that is not scanned takes the level of the table holding its link
                    // field, or 0 when that field belongs to no table.
                    const std::uint8_t level = linkTable ? linkTable->level : 0;
                    if (t->level != level) {
                        t->level = level;
                        levelChanged = true;
                    }
                }
            }
            e.fieldFlags = (e.fieldFlags & ~static_cast<std::uint32_t>(kFfUsed)) | used;
            if (e.tableSlot != slotBefore || (e.fieldFlags & ~static_cast<std::uint32_t>(kFfUsed)) != flagsBefore ||
                e.kindFlags != kindBefore || e.useFlags != useBefore || e.sourceIndex != sourceBefore || levelChanged)
                changed = true;
            // An entry whose class moves in several passes is logged once for each move, with the
            // slot it had before.
            if (chains.logChanges && e.tableSlot != slotBefore) chains.changeLog.push_back({&e, slotBefore});
        }
    }

    // 4. Work marks: entries that are never ordered count as done; the
    // fields the query reads are asked for first.
    for (std::size_t k = 0; k < fields.size(); ++k) {
        FieldEntry& e = *fields[k];
        e.fieldFlags &= ~static_cast<std::uint32_t>(kFfWorkMark);
        if (recordQuery->refersToField(static_cast<int>(k)))
            e.useFlags |= 0x800;
        else
            e.useFlags &= ~0x800u;
        if (e.tableSlot == kClassNoTable ||
            (e.tableSlot == kClassTextFile && !(e.fieldFlags & (kFfUserDefined | kFfDuplicate))))
            e.fieldFlags |= kFfWorkMark;
    }
    // 5.
    PropagateUseBit(0x800);
    // When nothing carries the bit, FindNextEvaluable can stop at the first ready entry instead of
    // searching the whole list.
    orderScratch_.queryEntries = false;
    for (const auto& f : fields)
        if (f->useFlags & 0x800) orderScratch_.queryEntries = true;

    // Data fields of one table are read together: choosing one marks them all, and only the chosen
    // one enters the chain, standing for the table. Other entries are marked singly.
    auto markSelected = [&](FieldEntry* e) {
        if (isCalculation(*e) || e->isTotal() || e->isDuplicate() || e->isUserDefined()) {
            e->fieldFlags |= kFfWorkMark;
            return;
        }
        for (const auto& f : fields)
            if (f->tableSlot == e->tableSlot && isDataField(*f)) f->fieldFlags |= kFfWorkMark;
    };

    // 6. The entries of no table.
    Chain tableFree;
    // These come first because entries of any table may depend on them.
    while (FieldEntry* e = FindNextEvaluable(-1, false, 0)) {
        markSelected(e);
        tableFree.append(e);
    }
    chains.tableFreeChain = tableFree.head;

    // 7. Each table's chain, level by level in tree order.
    for (auto& t : tables)
        if (t) t->fieldChain = -1;
    for (int level = 0; level < kMaxTables; ++level) {
        // The walk keeps its position between calls, so it starts afresh for each level.
        ResetRelationTreeWalk();
        while (TableSlot* t = NextTableAtLevel(level)) {
            const int slot = SlotIndex(t);
            // The fields of the first table, or of a table whose link is known, count as read
            // before its chain is built. The chain then holds what follows from that record, not
            // the record's own fields.
            if (slot == 0 || isMarked(GetFieldEntry(t->linkField)))
                for (const auto& f : fields)
                    if (f->tableSlot == slot && isDataField(*f)) f->fieldFlags |= kFfWorkMark;
            Chain chain;
            // The search is by level, not by table, so an entry ready now is taken by the first
            // table of its level and not offered to the next one.
            while (FieldEntry* e = FindNextEvaluable(t->level, false, 0)) {
                markSelected(e);
                chain.append(e);
            }
            t->fieldChain = chain.head ? GetFieldIndex(chain.head) : -1;
        }
    }

    // 8. The members of a scan group share the first member's chain.
    for (auto& tp : tables) {
        TableSlot* t = tp.get();
        if (!t || t->fieldChain < 0) continue;
        TableSlot* first = FirstSibling(t);
        if (first == t) continue;
        FieldEntry* own = GetFieldEntry(t->fieldChain);
        if (first->fieldChain < 0) {
            // The chain is moved, not copied: the first member takes it over or gets it joined to
            // its tail, and this table's chain is emptied so that no entry is reached from two
            // tables.
            first->fieldChain = t->fieldChain;
        } else {
            FieldEntry* tail = GetFieldEntry(first->fieldChain);
            for (std::size_t guard = 0; tail->evalNext && guard <= fields.size(); ++guard) tail = tail->evalNext;
            tail->evalNext = own;
        }
        t->fieldChain = -1;
    }

    // 9. After the tables.
    Chain after;
    while (FieldEntry* e = FindNextEvaluable(-2, false, 0)) {
        markSelected(e);
        after.append(e);
    }
    chains.afterTablesChain = after.head;

    // 10. The group levels, the page and the report.
    for (int level = 7; level >= 0; --level) BuildLevelEvaluationList(level);
    BuildLevelEvaluationList(254);
    BuildLevelEvaluationList(255);

    // 11. What is left unordered.
    chains.unordered.clear();
    for (const auto& fp : fields) {
        FieldEntry& e = *fp;
        // A calculation without code has nothing to compute, so it is not reported as unordered.
        const bool calcWithoutCode = isCalculation(e) && e.code.empty();
        if (e.isUserDefined() && !isMarked(&e) && !calcWithoutCode && e.tableSlot != kClassNoTable)
            chains.unordered.push_back(&e);
        // Cleared only after the test above, which still needs this entry's mark.
        e.fieldFlags &= ~static_cast<std::uint32_t>(kFfWorkMark);
    }
    if (ownIndexArray) FreeFieldIndexArray();
    return chains.unordered.empty() ? nullptr : chains.unordered.front();
}

std::string CKzComposite::EvaluationOrderErrorText(const FieldEntry& e) const {
    unsigned kind = kStrKindWordField;
    if (e.fieldFlags & kFfCalculation)
        kind = kStrKindWordCalculation;
    else if (e.isTotal())
        kind = kStrKindWordTotal;
    return tableText(kind) + " '" + e.name + "' " + tableText(kStrEvaluationOrderUnknown);
}

void CKzComposite::ShowEvaluationOrderError(const FieldEntry& entry) {
    host->errorBox(EvaluationOrderErrorText(entry));
}

// Runs the code into the entry's value and returns 0 or the error kind. The state of the previous
// run is cleared first, so an entry with no code or no buffer does not keep an old blank state.
int CKzComposite::EvaluateCalculation(FieldEntry& e) {
    // The value comes from another entry, so value and state are left untouched.
    if (e.useFlags & kUfValueFromSource) return 0;
    e.kindFlags &= static_cast<std::uint8_t>(~kKfBorrowsMemo);
    e.valueState &= static_cast<std::uint8_t>(~0x07);
    if (e.code.empty() || !e.value) return 0;
    // The size is stored as two bytes: low 44 and high 1 give 300.
    const int size = e.resultSizeLow + 256 * e.resultSizeHigh;
    std::uint32_t state = 0;
    int borrowed = 0;
    const int kind = expressions().evaluateCode(*this, e.code, e.value, size, &state, &borrowed);
    if (kind != 0) {
        // Only the first failure is recorded, so the messages name the calculation where the
        // trouble began; an engine error already set is kept too.
        if (engine.evalErrorKind == 0) {
            engine.evalErrorKind = kind;
            engine.evalErrorField = &e;
        }
        if (engine.lastError == EngineError::Ok) engine.lastError = EngineError::CalcFailed;
    }
    e.valueState |= static_cast<std::uint8_t>(state & 0x07);
    if (borrowed) e.kindFlags |= kKfBorrowsMemo;
    return kind;
}

// Whether a total's value is final at a given level. Entries that rest on no total are available
// everywhere.
bool CKzComposite::IsTotalAvailableAtLevel(int level, const FieldEntry& entry) const {
    if (!entry.isTotal() && !(entry.fieldFlags & kFfTotalDerived)) return true;
    const FieldEntry* total = FollowToTotal(&entry);
    if (!total) return true;
    // The page and the report rank outside the groups, at -1 and -2. A total of level 2 is
    // available at level 0, as 2 >= 0, but a report total is not, as -2 < 0.
    auto mapped = [](int l) { return l == 255 ? -2 : l == 254 ? -1 : l; };
    return mapped(total->totalLevel) >= mapped(level);
}

int CKzComposite::GetLowestPreprocessedTotalLevel() const {
    int result = -1;
    for (const auto& f : fields) {
        if (f->isDuplicate() || (f->kindFlags & (kKfTotal | kKfPreTotal)) != (kKfTotal | kKfPreTotal)) continue;
        const int level = f->totalLevel;
        // The report level 255 wins over everything; otherwise the smallest number is kept. Levels
        // 3 and 1 give 1, and adding 255 gives 255. Without such totals the answer is -1.
        if (result == -1 || level == 255 || (result != 255 && level < result)) result = level;
    }
    return result;
}

}  // namespace kz
