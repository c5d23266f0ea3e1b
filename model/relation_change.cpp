// Adding, changing and deleting relations for the relations dialogs. A
// request is validated (alias, linking field, match length, index and key
// types) before anything changes; a change of table file is made
// tentatively so that the dialog can tell the user which fields would go,
// and either applied or cancelled. A change never leaves a related table
// without its relation: what cannot be set up is undone.
#include <algorithm>

#include "model/composite.h"
#include "platform/codepage/codepage.h"

namespace kz {

namespace {

constexpr std::uint32_t kMissingFromTable = 0x100;  // useFlags: a placeholder for a field gone from its table
constexpr int kMaxMatchLength = 254;

bool isRecordNumberPath(const std::string& path) {
    return !path.empty() && static_cast<unsigned char>(path[0]) == 0xFF;
}

// The linking field's type as the key types name it.
char linkLetter(const FieldEntry& link) {
    if (link.fieldFlags & kFfNumeric) return 'N';
    if (link.fieldFlags & (kFfDate | kFfDateTime)) return 'D';
    return 'C';
}

std::uint8_t failureBits(std::uint8_t failure) {
    switch (failure) {
    case kRelationFailSkip: return kRelNoMatchSkip;
    case kRelationFailTerminate: return kRelNoMatchTerminate;
    default: return kRelNoMatchBlank;
    }
}

std::uint8_t failureOf(std::uint8_t flags) {
    switch (flags & kRelNoMatchMask) {
    case kRelNoMatchBlank: return kRelationFailBlank;
    case kRelNoMatchSkip: return kRelationFailSkip;
    default: return kRelationFailTerminate;
    }
}

std::uint8_t typeOf(std::uint8_t flags) {
    if (flags & kRelScan) return kRelationScan;
    if (flags & kRelApproximate) return kRelationApproximate;
    return kRelationExact;
}

// The code of an index that would not open, by the index layer's state.
EngineError indexOpenCode(int state) {
    switch (state) {
    case 1: return EngineError::NoMemory;
    case 2: return EngineError::InvalidIndex;
    case 3: return EngineError::CannotReadIndex;
    case 5: return EngineError::IndexKind5;
    case 8: return EngineError::IndexKind8;
    case 10: return EngineError::IndexBlockSize;
    default: return EngineError::CannotOpenIndex;
    }
}

}  // namespace

// ---------------------------------------------------------------- checks

EngineError CKzComposite::CheckRelationAlias(RelationRequest& request) const {
    if (NameHasOperatorChar(request.alias)) return request.locus = kRelLocusAlias, EngineError::InvalidAlias;
    for (const auto& t : tables) {
        if (!t || t.get() == request.editedSlot) continue;
        if (codepage::equalNoCase(t->alias, request.alias))
            return request.locus = kRelLocusAlias, EngineError::DuplicateAlias;
    }
    auto& self = const_cast<CKzComposite&>(*this);
    const std::string textAlias = self.expressions().attachedTextFileAlias(self);
    if (!textAlias.empty() && codepage::equalNoCase(textAlias, request.alias))
        return request.locus = kRelLocusAlias, EngineError::DuplicateAlias;
    return EngineError::Ok;
}

namespace {

// The rules on the linking field shared by add and change: it exists, a
// total (or what derives from totals) cannot drive a scan, and a partial
// match fits the field (the maximum kept for message 3114).
EngineError checkLinkField(CKzComposite& m, RelationRequest& request) {
    const FieldEntry* link = request.linkField;
    if (!link || m.GetFieldIndex(link) < 0) return request.locus = kRelLocusLink, EngineError::InternalSetup;
    const bool fromTotals = link->isTotal() || (link->fieldFlags & kFfTotalDerived);
    if (fromTotals && request.type == kRelationScan) return request.locus = kRelLocusLink, EngineError::TotalLinkScan;
    if ((link->fieldFlags & kFfTypeMask) == 0 && request.partialLength != 0) {
        int most = kMaxMatchLength;
        if (link->fieldFlags & kFfCalculation) {
            const int size = link->resultSizeLow | (link->resultSizeHigh << 8);
            if (size > 0) most = std::min(size, kMaxMatchLength);
        } else {
            most = std::clamp(link->width, 1, kMaxMatchLength);
        }
        m.engine.maxMatchLength = most;
        if (request.partialLength < 0 || request.partialLength > most)
            return request.locus = kRelLocusPartial, EngineError::MatchLength;
    }
    return EngineError::Ok;
}

int linkTableOf(const FieldEntry& link) { return link.tableSlot < kMaxTables ? link.tableSlot : 255; }

std::string indexPathOf(const RelationRequest& request) {
    return request.indexPath.empty() ? std::string(1, '\xFF') : request.indexPath;
}

}  // namespace

// ---------------------------------------------------------------- adding

EngineError CKzComposite::AddRelation(RelationRequest& request) {
    request.locus = 0;
    request.newSlot = -1;
    EngineError rc = CheckRelationAlias(request);
    if (rc != EngineError::Ok) return rc;
    for (auto& f : fields) f->newFieldMark = false;
    if ((rc = checkLinkField(*this, request)) != EngineError::Ok) return rc;

    std::string path = request.tablePath;
    int slotIndex = -1;
    rc = source().openTable(path, slotIndex, true, request.alias.c_str());
    if (rc != EngineError::Ok) return request.locus = kRelLocusTable, rc;
    rc = source().setTableIndex(linkTableOf(*request.linkField), slotIndex, GetFieldIndex(request.linkField),
                                indexPathOf(request), request.type, failureBits(request.failure), request.tag);
    if (rc != EngineError::Ok) {
        CloseTable(slotIndex, true);
        return request.locus = kRelLocusIndex, rc;
    }
    TableSlot* slot = Slot(slotIndex);
    request.newSlot = slotIndex;
    slot->partialMatchLength = request.partialLength;
    slot->tandem = request.tandem;
    slot->tandemKey = request.tandem ? request.tandemKey : std::string();
    for (auto& f : fields)
        if (f->tableSlot == slotIndex) f->newFieldMark = true;

    ComputeTableLevels();
    BuildRelationTree();
    if (FieldEntry* circular = BuildEvaluationOrder()) ShowEvaluationOrderError(*circular);
    UpdatePartialMatchFlags();
    QualifyDuplicateFieldNames(slotIndex);
    relationChange.refreshRecords = true;
    engine.preTotalsChanged = 1;  // a scan relation adds records to the totals
    // The data dictionary hears of the related table (by its slot: a
    // relation's number would name another table once relations move).
    host->updateDataDictionary(slotIndex, RelationKeyExpression(request));
    return EngineError::Ok;
}

// ---------------------------------------------------------------- reading one

int CKzComposite::GetRelation(RelationRequest& request, int number) {
    TableSlot* slot = number > 0 ? GetRelationSlot(number) : nullptr;
    if (!slot) return 1;
    const int s = SlotIndex(slot);
    request.tablePath = slot->path;
    request.linkField = GetFieldEntry(slot->linkField);
    request.partialLength = slot->partialMatchLength;
    request.type = typeOf(slot->relationFlags);
    request.tandem = slot->tandem;
    request.tandemKey = slot->tandemKey;
    if (isRecordNumberPath(slot->indexPath)) {
        request.indexPath.clear();
        request.tag.clear();
    } else {
        request.indexPath = slot->indexPath;
        request.tag = slot->tagName;
    }
    request.failure = failureOf(slot->relationFlags);
    request.alias = slot->alias;
    request.editedSlot = slot;
    request.locus = 0;
    ClearFieldMarks();
    for (auto& f : fields)
        if (f->tableSlot == s) f->fieldFlags |= kFfWorkMark;
    MarkDependentFieldsAndTables(true);
    return 0;
}

bool CKzComposite::RelationChanged(const RelationRequest& request, int number) {
    const TableSlot* slot = number > 0 ? GetRelationSlot(number) : nullptr;
    if (!slot) return true;
    if (request.failure != failureOf(slot->relationFlags) || request.type != typeOf(slot->relationFlags) ||
        !codepage::equalNoCase(request.tablePath, slot->path))
        return true;
    if (request.linkField != GetFieldEntry(slot->linkField) || request.partialLength != slot->partialMatchLength)
        return true;
    if (isRecordNumberPath(slot->indexPath) && request.indexPath.empty()) return false;
    return !(codepage::equalNoCase(request.indexPath, slot->indexPath) &&
             codepage::equalNoCase(request.tag, slot->tagName));
}

// ---------------------------------------------------------------- changing one

namespace {

// Puts the relation the check found back on its slot when a replaced
// table file took its index with it, and reopens an index that a failed
// setting closed.
void restoreRelation(CKzComposite& m, int slotIndex) {
    TableSlot* slot = m.Slot(slotIndex);
    const auto& saved = m.relationChange.saved;
    if (!slot) return;
    slot->tandem = saved.tandem;
    slot->tandemKey = saved.tandemKey;
    slot->partialMatchLength = saved.partialLength;
    if (slot->indexPath.empty() && !saved.indexPath.empty()) {
        FieldEntry* link = m.GetFieldEntry(saved.linkField);
        if (!link) return;
        // Setting the relation counts its link again.
        if (link->linkCount > 0) --link->linkCount;
        const int kind = typeOf(saved.relationFlags);
        const int bits = saved.relationFlags & (kRelNoMatchMask | kRelGroupTerminates);
        if (m.source().setTableIndex(linkTableOf(*link), slotIndex, saved.linkField, saved.indexPath, kind, bits,
                                     saved.tag) != EngineError::Ok)
            ++link->linkCount;
    }
    if (!slot->indexPath.empty() && !isRecordNumberPath(slot->indexPath) && !m.source().hasIndex(slotIndex))
        m.source().reopenIndexes();
}

// Whether the index key cannot serve the linking field: a record-number
// link and a multi-tag dBASE IV index need the same type; the FoxPro and
// Clipper kinds keep dates as eight-character keys; the others tell
// character keys from the rest.
bool keyTypesDiffer(const FieldEntry& link, bool byRecordNumber, const IndexFacts& facts) {
    const char field = linkLetter(link);
    if (byRecordNumber) return field != 'N';
    char key = facts.typeLetter;
    if (key == 'F') key = 'N';
    if (facts.mdxKeys) return field != key;
    if (facts.foxKeys || facts.textKeys) return field == 'D' && facts.keyLength != 8;
    return (field == 'C') != (key == 'C');
}

}  // namespace

EngineError CKzComposite::CheckRelationChange(RelationRequest& request, int number, std::uint32_t& fieldsLost) {
    fieldsLost = 0;
    request.locus = 0;
    relationChange.checked = false;
    TableSlot* slot = number > 0 ? GetRelationSlot(number) : nullptr;
    if (!slot) return EngineError::InternalSetup;
    const int s = SlotIndex(slot);
    relationChange.slot = slot;
    relationChange.slotIndex = s;
    relationChange.changed = RelationChanged(request, number);

    request.editedSlot = slot;
    EngineError rc = CheckRelationAlias(request);
    if (rc != EngineError::Ok) return rc;
    for (auto& f : fields) f->newFieldMark = false;
    if ((rc = checkLinkField(*this, request)) != EngineError::Ok) return rc;

    auto& saved = relationChange.saved;
    saved = {slot->linkField,          slot->indexPath, slot->tagName,  slot->relationFlags,
             slot->partialMatchLength, slot->tandem,    slot->tandemKey};
    if (request.tandem) slot->tandemKey = request.tandemKey;

    // The index must open and its key serve the linking field.
    IndexFacts facts;
    if (!request.indexPath.empty()) {
        rc = source().examineIndex(request.indexPath, request.tag, facts);
        if (rc != EngineError::Ok || facts.tagNeeded) {
            slot->tandemKey = saved.tandemKey;
            if (facts.indexState != 0 || facts.tagNeeded) rc = indexOpenCode(facts.tagNeeded ? 9 : facts.indexState);
            return request.locus = kRelLocusIndex, rc;
        }
        if (facts.nullableKey) {
            slot->tandemKey = saved.tandemKey;
            return request.locus = kRelLocusIndex, EngineError::NullableKey;
        }
    }
    if (keyTypesDiffer(*request.linkField, request.indexPath.empty(), facts)) {
        slot->tandemKey = saved.tandemKey;
        return request.locus = kRelLocusLink, EngineError::KeyTypeMismatch;
    }

    // Another file is opened in the slot tentatively.
    ClearFieldMarks();
    BeginTableEdit();
    relationChange.tableChanged = !codepage::equalNoCase(request.tablePath, slot->path);
    rc = ReplaceTable(s, request.tablePath, request.alias);
    if (rc != EngineError::Ok) {
        CancelTableReplacement();
        MatchFieldsToNewTable(true);
        restoreRelation(*this, s);
        return request.locus = kRelLocusTable, rc;
    }
    rc = MatchFieldsToNewTable(false);
    if (rc != EngineError::Ok) {
        CancelTableReplacement();
        MatchFieldsToNewTable(true);
        restoreRelation(*this, s);
        ClearFieldMarks();
        return request.locus = kRelLocusTable, rc;
    }
    fieldsLost = CountMarkedFields();
    relationChange.checked = true;
    return EngineError::Ok;
}

EngineError CKzComposite::ApplyRelationChange(RelationRequest& request, bool& changed) {
    changed = false;
    TableSlot* slot = relationChange.slot;
    const int s = relationChange.slotIndex;
    if (!relationChange.checked || !slot || Slot(s) != slot || GetFieldIndex(request.linkField) < 0)
        return EngineError::InternalSetup;
    ClearFieldMarks();
    FieldEntry* newLink = request.linkField;
    const int kind = request.type;
    const int bits = failureBits(request.failure);
    const std::string indexPath = indexPathOf(request);
    slot->tandem = request.tandem;
    slot->tandemKey = request.tandem ? request.tandemKey : std::string();

    // The new index is set up while the change can still be undone.
    const std::string pathBefore = slot->indexPath;
    const std::string tagBefore = slot->tagName;
    EngineError rc =
        source().setTableIndex(linkTableOf(*newLink), s, GetFieldIndex(newLink), indexPath, kind, bits, request.tag);
    if (rc != EngineError::Ok) {
        // A Tandem slot keeps the path it failed on: it goes back too.
        slot->indexPath = pathBefore;
        slot->tagName = tagBefore;
        CancelRelationChange();
        ClearFieldMarks();
        return request.locus = kRelLocusIndex, rc;
    }
    // The old link field no longer serves this relation.
    if (FieldEntry* oldLink = GetFieldEntry(relationChange.saved.linkField)) {
        if (oldLink->linkCount > 0) --oldLink->linkCount;
        if (oldLink->linkCount == 0) {
            oldLink->fieldFlags &= ~static_cast<std::uint32_t>(kFfLinkField);
            if ((oldLink->useFlags & kMissingFromTable) && oldLink != newLink) DeleteFieldEntry(oldLink, 1);
        }
    }
    if (!(slot->relationFlags & kRelScan)) slot->relationFlags &= static_cast<std::uint8_t>(~kRelGroupTerminates);

    slot->alias = request.alias;
    MatchFieldsToNewTable(true);
    if (relationChange.tableChanged) {
        // The fields the new file gave the report take the link's
        // dependencies: the relation is set once more on them.
        if (newLink->linkCount > 0) --newLink->linkCount;
        if (source().setTableIndex(linkTableOf(*newLink), s, GetFieldIndex(newLink), indexPath, kind, bits,
                                   request.tag) != EngineError::Ok) {
            ++newLink->linkCount;
            source().reopenIndexes();
        }
    }
    slot->partialMatchLength = request.partialLength;
    MarkScanGroup(slot);

    ComputeTableLevels();
    BuildRelationTree();
    if (FieldEntry* circular = BuildEvaluationOrder()) ShowEvaluationOrderError(*circular);
    UpdatePartialMatchFlags();
    if (relationChange.tableChanged) QualifyDuplicateFieldNames(s);
    changed = relationChange.changed;
    relationChange.refreshRecords = relationChange.refreshRecords || changed;
    // The totals were added over the records of the old relation.
    if (changed) engine.preTotalsChanged = 1;
    relationChange.checked = false;
    if (changed) host->updateDataDictionary(s, RelationKeyExpression(request));
    return EngineError::Ok;
}

EngineError CKzComposite::CancelRelationChange() {
    const int s = relationChange.slotIndex;
    ClearFieldMarks();
    CancelTableReplacement();
    MatchFieldsToNewTable(true);
    SortObjectsByPosition(false);
    restoreRelation(*this, s);
    relationChange.checked = false;
    ClearFieldMarks();
    for (auto& f : fields)
        if (f->tableSlot == s) f->fieldFlags |= kFfWorkMark;
    return MarkDependentFieldsAndTables(true);
}

// ---------------------------------------------------------------- deleting one

EngineError CKzComposite::CheckRelationDelete(int number, std::uint32_t& fieldsLost) {
    fieldsLost = 0;
    TableSlot* slot = number > 0 ? GetRelationSlot(number) : nullptr;
    relationChange.slot = slot;
    relationChange.slotIndex = slot ? SlotIndex(slot) : -1;
    if (!slot) return EngineError::InternalSetup;
    const int s = relationChange.slotIndex;
    engine.countAllMarked = HasMemoFields() ? 1 : 0;
    host->markUsedFields(false);
    ClearFieldMarks();
    for (auto& f : fields) {
        f->newFieldMark = false;
        if (f->tableSlot == s && !(f->fieldFlags & kFfUserDefined)) f->fieldFlags |= kFfWorkMark;
    }
    // Every calculation and total that reads the table goes too.
    for (std::size_t guard = 0; guard <= fields.size(); ++guard) {
        FieldEntry* user = expressions().findTableUser(*this, s);
        if (!user || (user->fieldFlags & (kFfWorkMark | kFfMarked))) break;
        user->fieldFlags |= kFfWorkMark;
    }
    const EngineError rc = MarkDependentFieldsCheckLinks();
    if (rc != EngineError::Ok) {
        relationChange.slot = nullptr;
        return rc;
    }
    fieldsLost = CountMarkedFields();
    return EngineError::Ok;
}

void CKzComposite::DeleteRelation() {
    TableSlot* slot = relationChange.slot;
    const int s = relationChange.slotIndex;
    relationChange.slot = nullptr;
    relationChange.slotIndex = -1;
    if (!slot || Slot(s) != slot) return;

    // The table leaves its scan group; the group keeps its order.
    TableSlot* previous = slot->previousSibling;
    TableSlot* next = slot->nextSibling;
    if (slot->parent && slot->parent->firstChild == slot) slot->parent->firstChild = next;
    if (previous) previous->nextSibling = next;
    if (next) next->previousSibling = previous;
    if (!previous && next) {
        next->fieldChain = slot->fieldChain;
        slot->fieldChain = -1;
    }
    TableSlot* remaining = previous ? previous : next;
    if (remaining) {
        TableSlot* first = FirstSibling(remaining);
        if (!first->nextSibling) first->relationFlags &= static_cast<std::uint8_t>(~kRelGroupTerminates);
    }
    slot->previousSibling = slot->nextSibling = nullptr;

    UnlinkTable(s);
    PurgeMarkedFields();
    CloseTable(s, true);
    ComputeTableLevels();
    BuildRelationTree();
    if (FieldEntry* circular = BuildEvaluationOrder()) ShowEvaluationOrderError(*circular);
    relationChange.refreshRecords = true;
    engine.preTotalsChanged = 1;
}

TableSlot* CKzComposite::MarkScanGroup(TableSlot* slot) {
    if (!slot) return nullptr;
    TableSlot* first = FirstSibling(slot);
    bool terminate = false;
    TableSlot* last = first;
    std::size_t guard = 0;
    for (TableSlot* t = first; t && guard < kMaxTables; t = t->nextSibling, ++guard) {
        if (t->relationFlags & kRelGroupTerminates) terminate = true;
        last = t;
    }
    if (!terminate) return first;
    guard = 0;
    for (TableSlot* t = first; t && guard < kMaxTables; t = t->nextSibling, ++guard)
        t->relationFlags |= kRelGroupTerminates;
    return last;
}

}  // namespace kz
