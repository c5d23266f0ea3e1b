// The relation tree of a report's tables: the master and the tables of
// scan relations, linked parent to child (siblings are the members of a
// scan group); the walk over it, the relation levels of all related tables
// and the small queries of the layout and the band-line conditions.
#include <algorithm>

#include "model/composite.h"

namespace kz {

namespace {

// Build-time state bits of a slot (outside a build they mean other things).
constexpr std::uint32_t kBuildVisited = 0x8;
// Set as soon as a table gets its place in the tree; NextTreeChild passes over tables that carry
// it, so no table is linked twice and the build ends.
constexpr std::uint32_t kBuildLinked = 0x800;

bool isScan(const TableSlot* t) { return t && (t->relationFlags & kRelScan); }

}  // namespace

// ---------------------------------------------------------------- the walk

TableSlot* CKzComposite::NextTableInRelationTree() {
    // A negative depth means the walk has not started: the master goes on the stack at depth 0 and
    // is itself the first answer. Without a master the depth stays negative and the answer is
    // null.
    if (walk.depth < 0) {
        TableSlot* master = Slot(0);
        if (!master) return nullptr;
        walk.depth = 0;
        walk.stack[0] = master;
        return master;
    }
    TableSlot* at = walk.stack[static_cast<std::size_t>(walk.depth)];
    // Children come before siblings, so a parent is delivered before the tables below it. At the
    // stack limit the children are passed over and the walk goes on with siblings.
    if (at && at->firstChild && walk.depth + 1 < kMaxTables) {
        walk.stack[static_cast<std::size_t>(++walk.depth)] = at->firstChild;
        return at->firstChild;
    }
    // Climbs until a table with a further sibling turns up; that sibling replaces it on the stack
    // at the same depth. With children A and B under the master and C under A, the answers are
    // master, A, C, B, null: after C the walk drops from depth 2 to 1 and swaps A for B.
    while (walk.depth >= 0) {
        at = walk.stack[static_cast<std::size_t>(walk.depth)];
        if (walk.depth > 0 && at && at->nextSibling) {
            walk.stack[static_cast<std::size_t>(walk.depth)] = at->nextSibling;
            return at->nextSibling;
        }
        if (walk.depth == 0) break;
        --walk.depth;
    }
    // The walk is complete; later steps keep answering null.
    walk.depth = 0;
    // A null entry at depth 0 marks the finished walk. Setting the depth to -1 here would make the
    // next call start again at the master.
    walk.stack[0] = nullptr;
    return nullptr;
}

// Moves the same shared walk on, so the tables of other levels it passes are used up. A search
// from the top needs the walk reset first.
TableSlot* CKzComposite::NextTableAtLevel(int level) {
    while (TableSlot* t = NextTableInRelationTree())
        if (t->level == level) return t;
    return nullptr;
}

TableSlot* CKzComposite::FirstSibling(TableSlot* slot) const {
    TableSlot* first = slot;
    // The guard ends the climb after kMaxTables steps should the sibling links form a ring.
    for (int guard = 0; first && first->previousSibling && guard < kMaxTables; ++guard) first = first->previousSibling;
    return first;
}

void CKzComposite::MarkLinkFieldsUsed() {
    for (int i = 1; i < kMaxTables; ++i)
        if (const TableSlot* t = Slot(i))
            if (FieldEntry* link = GetFieldEntry(t->linkField)) link->fieldFlags |= kFfUsed;
}

// ---------------------------------------------------------------- the tree

TableSlot* CKzComposite::GetTreeParent(TableSlot* slot) const {
    if (!slot) return nullptr;
    // Finds the table that owns the slot's link field. A field of the report class counts as the
    // master's, one of the no-table class as that of the replacing slot; other numbers outside the
    // slot range give null.
    auto tableOfLink = [&](const TableSlot* t) -> TableSlot* {
        const FieldEntry* link = GetFieldEntry(t->linkField);
        if (!link) return nullptr;
        int owner = link->tableSlot;
        if (owner == kClassReport) owner = 0;
        if (owner == kClassNoTable) owner = replacingSlot;
        return owner >= 0 && owner < kMaxTables ? Slot(owner) : nullptr;
    };
    TableSlot* t = tableOfLink(slot);
    // Climbs past tables that are not scan-related, since these are no nodes of the tree. If scan
    // table B links to a field of lookup L, and L to a field of the master, B's parent is the
    // master. Links that run in a circle end with null.
    for (int guard = 0; t && t != Slot(0) && !isScan(t); ++guard) {
        if (guard >= kMaxTables) return nullptr;
        t = tableOfLink(t);
    }
    return t;
}

TableSlot* CKzComposite::NextTreeChild(TableSlot* previousChild, TableSlot* parent) const {
    if (!parent) return nullptr;
    auto qualifies = [&](TableSlot* c) {
        // The level test relies on the levels of ComputeTableLevels, so those must be current
        // before a build.
        return c && isScan(c) && c->level == parent->level + 1 && !(c->state & kBuildLinked) &&
               GetTreeParent(c) == parent;
    };
    // The links read here are still those of the earlier build, which keeps the previous order of
    // siblings where it still fits. Otherwise the unlinked child with the lowest slot number comes
    // next.
    TableSlot* tryFirst = previousChild ? previousChild->nextSibling : parent->firstChild;
    if (qualifies(tryFirst)) return tryFirst;
    for (int i = 1; i < kMaxTables; ++i)
        if (TableSlot* c = Slot(i); qualifies(c)) return c;
    return nullptr;
}

void CKzComposite::BuildRelationTree() {
    const std::uint32_t buildBits = kBuildVisited | kBuildLinked;
    TableSlot* master = Slot(0);
    // Scan tables keep their old links for now because NextTreeChild reads them to preserve the
    // sibling order; only the other tables are cleared at once.
    for (auto& t : tables) {
        if (!t) continue;
        t->state &= ~buildBits;
        if (t.get() != master && !isScan(t.get()))
            t->firstChild = t->parent = t->nextSibling = t->previousSibling = nullptr;
    }
    if (master) {
        master->nextSibling = master->previousSibling = nullptr;
        // The master is its own parent, so a climb along the parent links must stop at the master
        // and not wait for null.
        master->parent = master;
        master->state |= kBuildLinked;
        // Level by level: link the children of every table of a level, then
        // go on with those children.
        std::vector<TableSlot*> level{master};
        while (!level.empty()) {
            std::vector<TableSlot*> next;
            for (TableSlot* t : level) {
                t->state |= kBuildVisited;
                TableSlot* previous = nullptr;
                TableSlot* child = NextTreeChild(nullptr, t);
                t->firstChild = child;
                while (child) {
                    child->state |= kBuildLinked;
                    child->parent = t;
                    child->previousSibling = previous;
                    // Must run before nextSibling is overwritten, as the search starts from the
                    // old value of that link.
                    TableSlot* following = NextTreeChild(child, t);
                    child->nextSibling = following;
                    next.push_back(child);
                    previous = child;
                    child = following;
                }
            }
            level.swap(next);
        }
    }
    // A scan-related table the master does not reach keeps no links of an
    // earlier build.
    for (auto& t : tables) {
        if (!t) continue;
        if (t.get() != master && isScan(t.get()) && !(t->state & kBuildLinked))
            t->firstChild = t->parent = t->nextSibling = t->previousSibling = nullptr;
        // Both bits end up cleared in each table, whatever they held before the build.
        t->state &= ~buildBits;
    }
}

void CKzComposite::ListTablesByLevel(std::array<std::uint8_t, kMaxTables>& out) const {
    out.fill(255);
    std::vector<int> slots;
    for (int i = 1; i < kMaxTables; ++i)
        if (Slot(i)) slots.push_back(i);
    // Tables of equal level stay in slot order. With levels 2, 1, 1 in slots 1 to 3 the list reads
    // 2, 3, 1 and then 255 to the end; the master is not listed.
    std::stable_sort(slots.begin(), slots.end(), [&](int a, int b) { return Slot(a)->level < Slot(b)->level; });
    for (std::size_t k = 0; k < slots.size(); ++k) out[k] = static_cast<std::uint8_t>(slots[k]);
}

// A table takes the level of the table that owns its link field, plus one if it is scan-related. A
// scan table on a master field gets 1, a lookup on that table also 1, and a scan table on the
// lookup 2. Answers 1 if some table stays unresolved, 0 otherwise.
int CKzComposite::ComputeTableLevels() {
    constexpr std::uint8_t kUnresolved = 255;
    for (int i = 0; i < kMaxTables; ++i)
        if (TableSlot* t = Slot(i)) t->level = i == 0 ? 0 : kUnresolved;
    bool changed = true;
    // A table may link to one in a higher slot, which is resolved later in the same round, so
    // rounds repeat until one changes nothing. Circular links never resolve and keep 255.
    while (changed) {
        changed = false;
        for (int i = 1; i < kMaxTables; ++i) {
            TableSlot* t = Slot(i);
            if (!t || t->level != kUnresolved) continue;
            const FieldEntry* link = GetFieldEntry(t->linkField);
            if (!link) continue;
            int level = -1;
            if (link->tableSlot == kClassReport) {
                level = 0;
            } else if (link->tableSlot < kMaxTables) {
                if (const TableSlot* owner = Slot(link->tableSlot); owner && owner->level != kUnresolved)
                    level = owner->level;
            }
            if (level < 0) continue;
            t->level = static_cast<std::uint8_t>(level + (isScan(t) ? 1 : 0));
            changed = true;
        }
    }
    for (int i = 1; i < kMaxTables; ++i)
        if (const TableSlot* t = Slot(i); t && t->level == kUnresolved) return 1;
    return 0;
}

// Levels and tree links stay as they were; ComputeTableLevels and then BuildRelationTree bring
// them up to date.
void CKzComposite::UnlinkTable(int slot) {
    TableSlot* t = Slot(slot);
    if (!t) return;
    source_->closeIndex(slot);
    t->indexPath.clear();
    t->state &= ~static_cast<std::uint32_t>(kStPartialKey);
    // Fetched before linkField is reset, since the index is the way to the entry.
    FieldEntry* link = GetFieldEntry(t->linkField);
    t->linkField = -1;
    t->relationFlags = 0;
    if (!link) return;
    // Several tables may link through one field. Going from 2 to 1 the field stays a link field;
    // going from 1 to 0 it loses the flag.
    if (link->linkCount > 0) --link->linkCount;
    if (link->linkCount == 0) {
        link->fieldFlags &= ~static_cast<std::uint32_t>(kFfLinkField);
        if (link->useFlags & 0x100) DeleteFieldEntry(link, 1);
    }
}

// ---------------------------------------------------------------- small queries

bool CKzComposite::HasNoSiblingTables() const {
    for (const auto& t : tables)
        if (t && (t->previousSibling || t->nextSibling)) return false;
    return true;
}

bool CKzComposite::HasSiblingTable(int slot) const {
    const TableSlot* t = Slot(slot);
    return t && (t->previousSibling || t->nextSibling);
}

// Lists the members of all scan groups, not just those of the given slot's group. The answer is
// the slot's position in both lists, or -1 when it has no siblings.
int CKzComposite::ListSiblingTables(int slot, std::vector<std::string>& aliases, std::vector<int>& slots) const {
    aliases.clear();
    slots.clear();
    int position = -1;
    for (int i = 0; i < kMaxTables; ++i) {
        if (!HasSiblingTable(i)) continue;
        if (i == slot) position = static_cast<int>(slots.size());
        aliases.push_back(Slot(i)->alias);
        slots.push_back(i);
    }
    return position;
}

std::uint32_t CKzComposite::TestTableStateBit(int slot, bool current) const {
    const TableSlot* t = Slot(slot);
    if (!t) return 0;
    // The answer is the masked bit itself, so test it against zero and not against 1.
    return t->state & (current ? kStRecordChanged : kStRecordChangedLatch);
}

TableSlot* CKzComposite::FindRootTable(TableSlot* slot) const {
    TableSlot* master = Slot(0);
    TableSlot* t = slot;
    // Unlike GetTreeParent, the climb starts with the table itself, so a scan table is its own
    // root. Broken or circular links answer the master instead of null.
    for (int guard = 0; t && t != master && !isScan(t); ++guard) {
        if (guard >= kMaxTables) return master;
        const FieldEntry* link = GetFieldEntry(t->linkField);
        if (!link) return master;
        t = link->tableSlot >= 128 ? master : Slot(link->tableSlot);
    }
    return t ? t : master;
}

// Answers false only when the field's root belongs to a scan group and its record did not change;
// in all other cases the field is taken as possibly changed.
bool CKzComposite::FieldMayHaveChanged(const FieldEntry& entry) const {
    if (entry.tableSlot == 0 || entry.tableSlot >= 128 || entry.isUserDefined()) return true;
    TableSlot* root = FindRootTable(Slot(entry.tableSlot));
    if (root && (root->previousSibling || root->nextSibling)) return (root->state & kStRecordChanged) != 0;
    return true;
}

void CKzComposite::ClearFreeTableMarks() {
    for (int i = 1; i < kMaxTables; ++i)
        if (TableSlot* t = Slot(i); isScan(t)) t->state &= ~static_cast<std::uint32_t>(kStNoMatch);
}

}  // namespace kz
