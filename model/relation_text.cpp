// Relations by number, as one list line and as a sentence, and the scan
// groups: the tables that share a parent in the relation tree, read one
// after the other.
#include <algorithm>

#include "model/composite.h"
#include "model/model_strings.h"
#include "platform/codepage/codepage.h"
#include "platform/strings/message_text.h"
#include "platform/strings/string_table.h"

namespace kz {

namespace {

// Works out which table a relation number stands for and turns that relation into display text or
// an editable scan group. Numbers aren't stored: GetRelationSlot derives them from the relation
// tree and the evaluation chains on every call, so a number holds only until either is rebuilt.
// The two text builders resolve the number, read the slot's flags and its link field, and assemble
// the string from string-table pieces. SetScanGroup is the one that writes: it relinks siblings,
// rebuilds the tree and hands back the number the table has afterwards.
std::string text(unsigned id) { return stringTableString(id); }

// The marker is a path starting with byte 0xFF, which indexPathOf supplies when a request names no
// index. The cast matters where char is signed: there the byte would read as -1 and never equal
// 0xFF. An empty path gives false.
bool linkedByRecordNumber(const TableSlot& t) {
    return !t.indexPath.empty() && static_cast<unsigned char>(t.indexPath[0]) == 0xFF;
}

bool indexHasTags(const TableSlot& t) { return (t.fileFlags & (kSfIndexTags | kSfIndexNsx)) != 0; }

// Character is what remains when none of the other type bits is set, so a calculation without a
// type bit counts as character too.
bool isCharacterLink(const FieldEntry& link) {
    return (link.fieldFlags & (kFfNumeric | kFfLogical | kFfDate | kFfDateTime | kFfTime | kFfMemo)) == 0;
}

constexpr std::uint32_t kMissingFromTable = 0x100;  // useFlags: the field is gone from its table

}  // namespace

// Builds the tables' reading order afresh and indexes into it, returning null for a number past
// its end. It restarts the model's own tree walk, so calling it inside another
// NextTableInRelationTree loop would lose that loop's place.
TableSlot* CKzComposite::GetRelationSlot(int number) {
    UpdatePartialMatchFlags();
    if (number < 0 || number >= kMaxTables) return nullptr;
    std::vector<TableSlot*> order;
    auto add = [&](TableSlot* t) {
        // The first sighting fixes a table's number. If a chain reaches table C before the tree
        // walk does, C keeps the earlier place and the later sighting is ignored.
        if (t && order.size() < kMaxTables && std::find(order.begin(), order.end(), t) == order.end())
            order.push_back(t);
    };
    // A data field in a chain stands for its table, read at that point.
    auto addChain = [&](FieldEntry* first) {
        std::size_t guard = 0;
        // The guard ends the loop if the chain runs in a circle, since a sound chain can't hold
        // more entries than there are fields.
        for (FieldEntry* e = first; e && guard <= fields.size(); e = e->evalNext, ++guard) {
            if (e->isDuplicate() || (e->fieldFlags & kFfCalculation) || e->isTotal()) continue;
            if (e->tableSlot < kMaxTables) add(Slot(e->tableSlot));
        }
    };
    ResetRelationTreeWalk();
    while (TableSlot* t = NextTableInRelationTree()) {
        add(t);
        addChain(GetFieldEntry(t->fieldChain));
        // These two chains are placed straight after the chain of slot 0, ahead of the tables the
        // walk yields next.
        if (t == Slot(0)) {
            addChain(chains.tableFreeChain);
            addChain(chains.afterTablesChain);
        }
    }
    if (order.empty()) add(Slot(0));
    // Level chains come last, so they add just those tables that nothing before has numbered.
    for (FieldEntry* level : chains.levelChains) addChain(level);
    return static_cast<std::size_t>(number) < order.size() ? order[static_cast<std::size_t>(number)] : nullptr;
}

// Searches by slot, not by relation number, and needs no reading order; the case of letters is
// ignored.
TableSlot* CKzComposite::FindTableByAlias(std::string_view alias) const {
    for (const auto& t : tables)
        if (t && codepage::equalNoCase(t->alias, alias)) return t.get();
    return nullptr;
}

// May return 0, which the relation functions here that test for number > 0 reject. The order has
// no gaps, so the first null slot ends the search.
int CKzComposite::FindRelationByAlias(std::string_view alias) {
    for (int n = 0; n < kMaxTables; ++n) {
        TableSlot* t = GetRelationSlot(n);
        if (!t) return -1;
        if (codepage::equalNoCase(t->alias, alias)) return n;
    }
    return -1;
}

bool CKzComposite::IsInScanGroup(int number) {
    const TableSlot* t = GetRelationSlot(number);
    return t && (t->nextSibling || t->previousSibling);
}

// Tagged indexes go by tag, cut to eight characters unless wholeTag is set; others go by file name
// less its last extension, so "a.b.ntx" gives "a.b". Callers handle record-number links first, as
// their path is only a marker.
std::string CKzComposite::RelationIndexName(const TableSlot& slot, bool wholeTag) const {
    if (indexHasTags(slot)) return wholeTag ? slot.tagName : slot.tagName.substr(0, 8);
    std::string base = GetBaseFileName(slot.indexPath);
    const std::size_t dot = base.rfind('.');
    if (dot != std::string::npos) base.erase(dot);
    return base;
}

// Returns 1 and leaves out untouched when the number is not above 0, has no slot, or the link
// field can't be found.
int CKzComposite::FormatRelation(int number, std::string& out) {
    TableSlot* t = number > 0 ? GetRelationSlot(number) : nullptr;
    const FieldEntry* link = t ? GetFieldEntry(t->linkField) : nullptr;
    if (!t || !link) return 1;
    std::string s;
    if (link->useFlags & kMissingFromTable) s += "? ";
    s += text((t->relationFlags & kRelScan)          ? kStrRelScan
              : (t->relationFlags & kRelApproximate) ? kStrRelApprox
                                                     : kStrRelLookup);
    // A link whose tableSlot is kMaxTables or more belongs to no table and is shown without an
    // alias.
    if (link->tableSlot < kMaxTables)
        if (const TableSlot* owner = Slot(link->tableSlot)) s += owner->alias + text(kStrRelArrow);
    s += link->name.substr(0, 10);
    s += ", " + t->alias + " : ";
    s += linkedByRecordNumber(*t) ? text(kStrRelRecno) : RelationIndexName(*t, false);
    s += ", ";
    // The match length is worded for character links only: 0 reads as a full match, 1 takes the
    // singular text. Other links go straight on to the no-match word.
    if (isCharacterLink(*link)) {
        if (t->partialMatchLength != 0)
            s += messageText(t->partialMatchLength == 1 ? kStrRelOneChar : kStrRelChars,
                             {static_cast<std::int64_t>(t->partialMatchLength)});
        else
            s += text(kStrRelFull);
    }
    switch (t->relationFlags & kRelNoMatchMask) {
    case kRelNoMatchSkip: s += text(kStrRelSkip); break;
    case kRelNoMatchTerminate: s += text(kStrRelTerminate); break;
    default: s += text(kStrRelBlank); break;
    }
    out = std::move(s);
    return 0;
}

int CKzComposite::DescribeRelation(int number, std::string& out) {
    TableSlot* t = number > 0 ? GetRelationSlot(number) : nullptr;
    const FieldEntry* link = t ? GetFieldEntry(t->linkField) : nullptr;
    if (!t || !link) return 1;
    // A link field outside the tables is described as if it came from slot 0, so the sentence
    // still has a table to start from.
    const TableSlot* owner = link->tableSlot < kMaxTables ? Slot(link->tableSlot) : Slot(0);
    const std::string l = owner ? owner->alias : std::string();
    const std::string& r = t->alias;
    const int partial = t->partialMatchLength;
    const bool scan = t->relationFlags & kRelScan;

    std::string s = text(kStrRelForEach) + l + text(kStrRelRecordUse);
    s += partial != 0 ? std::to_string(partial) + " " : text(kStrRelThe);
    s += link->name;
    s += text(partial == 0 ? kStrRelFieldTo : partial == 1 ? kStrRelCharacterTo : kStrRelCharactersTo);
    s += text(scan ? kStrRelScanThe : kStrRelLookUpThe);
    if (partial != 0) s += text(kStrRelPartially);
    s += text(kStrRelMatching);
    if (t->relationFlags & kRelApproximate) s += text(kStrRelOrNext);
    s += r + text(kStrRelTable) + text(scan ? kStrRelRecords : kStrRelRecord);
    s += text(kStrRelUsingThe);
    if (linkedByRecordNumber(*t))
        s += text(kStrRelRecordNumberLink);
    else
        s += RelationIndexName(*t, true) + text(indexHasTags(*t) ? kStrRelIndexTag : kStrRelIndexFile);
    s += text(kStrRelNoRecordFound);
    switch (t->relationFlags & kRelNoMatchMask) {
    case kRelNoMatchSkip:
        s += text(kStrRelSkipWord);
        // Inside a scan group a skip concerns the scan of this table alone; otherwise it is worded
        // as skipping the record of the link's table.
        if (t->nextSibling || t->previousSibling)
            s += text(kStrRelScanOf) + r + text(kStrRelTableEnd);
        else
            s += text(kStrRelTheTable) + l + text(kStrRelTableRecord);
        break;
    case kRelNoMatchTerminate: s += text(kStrRelTerminateWord) + text(kStrRelTheReport); break;
    default: s += text(kStrRelUseOne) + text(kStrRelBlankWord) + r + text(kStrRelTableRecord); break;
    }
    bool grouped = false;
    if (t->previousSibling) {
        s += text(kStrRelScanWord) + t->previousSibling->alias + text(kStrRelBefore) + r + text(kStrRelSentenceEnd);
        grouped = true;
    }
    if (t->nextSibling) {
        s += text(kStrRelScanWord) + t->nextSibling->alias + text(kStrRelAfter) + r + text(kStrRelSentenceEnd);
        grouped = true;
    }
    if (grouped) {
        const TableSlot* first = FirstSibling(t);
        s += text(kStrRelNoRecordsInGroup);
        s += text((first->relationFlags & kRelGroupTerminates) ? kStrRelTerminateWord : kStrRelContinue);
        s += text(kStrRelTheReport);
    }
    out = std::move(s);
    return 0;
}

// A table without siblings yields an empty alias list, though terminate is still filled in.
int CKzComposite::GetScanGroup(int number, ScanGroupList& list) {
    TableSlot* t = GetRelationSlot(number);
    if (!t) return 1;
    list.terminate = (t->relationFlags & kRelGroupTerminates) != 0;
    list.aliases.clear();
    TableSlot* first = FirstSibling(t);
    if (first->nextSibling) {
        std::size_t guard = 0;
        for (TableSlot* s = first; s && guard < kMaxTables; s = s->nextSibling, ++guard)
            list.aliases.push_back(s->alias);
    }
    return 0;
}

// The list is checked in full before any link is touched, so a return of 1 leaves the group as it
// was. The relinking runs even when nothing differs; changed merely reports.
int CKzComposite::SetScanGroup(int& number, const ScanGroupList& list, bool* changed) {
    TableSlot* t = GetRelationSlot(number);
    if (!t) return 1;
    const std::string alias = t->alias;
    TableSlot* first = FirstSibling(t);
    // Only the tables of this group may be ordered, each once.
    std::vector<TableSlot*> members;
    for (const std::string& a : list.aliases) {
        TableSlot* m = FindTableByAlias(a);
        if (!m || m->parent != first->parent || std::find(members.begin(), members.end(), m) != members.end()) return 1;
        members.push_back(m);
    }
    bool differs = list.terminate != ((first->relationFlags & kRelGroupTerminates) != 0);
    {
        // Compares position by position: for a group A, B, C and a list B, A, C the first step
        // already differs. The count after the loop catches a list longer than the group.
        std::size_t i = 0;
        for (TableSlot* s = first; s; s = s->nextSibling, ++i)
            if (i >= members.size() || members[i] != s) differs = true;
        if (i != members.size()) differs = true;
    }
    if (changed) *changed = differs;
    if (!members.empty()) {
        // The field chain belongs to whichever table heads the group, as in DeleteRelation. If A
        // holds chain 7 and the new order is B, A, then A gets -1 and B gets 7. It must be read
        // before it is cleared.
        const std::int32_t chainHead = first->fieldChain;
        first->fieldChain = -1;
        for (std::size_t i = 0; i < members.size(); ++i) {
            TableSlot* m = members[i];
            m->relationFlags &= static_cast<std::uint8_t>(~kRelGroupTerminates);
            if (list.terminate) m->relationFlags |= kRelGroupTerminates;
            m->previousSibling = i > 0 ? members[i - 1] : nullptr;
            m->nextSibling = i + 1 < members.size() ? members[i + 1] : nullptr;
        }
        members.front()->fieldChain = chainHead;
        // Without this the parent would still enter the group at the old head, and tables now
        // placed before it would be missed going forward.
        if (TableSlot* parent = members.front()->parent) parent->firstChild = members.front();
    }
    BuildRelationTree();
    // Reordering can renumber the table, so it is found again by the alias saved at the start.
    number = FindRelationByAlias(alias);
    return 0;
}

}  // namespace kz
