// The field list: entries in creation order, named everywhere by their
// position. The entries live in a vector so that a field reference is one
// index operation; the `next` links are kept as well for code that walks
// the list.
#include <algorithm>
#include <new>

#include "model/composite.h"
#include "services/number_value.h"

namespace kz {

FieldEntry* CKzComposite::AddFieldEntry() {
    // Short memory gives no entry and leaves the list as it was.
    std::unique_ptr<FieldEntry> entry(new (std::nothrow) FieldEntry());
    if (!entry) return nullptr;
    entry->objectFlags = 128;
    entry->listIndex = static_cast<std::int32_t>(fields.size());
    FieldEntry* raw = entry.get();
    // The list grows geometrically (push_back), so adding n entries costs
    // O(n) moves, not O(n^2).
    try {
        fields.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (fields.size() > 1) fields[fields.size() - 2]->next = raw;
    return raw;
}

FieldEntry* CKzComposite::GetFieldEntry(std::int64_t index) const {
    if (index < 0 || index >= static_cast<std::int64_t>(fields.size())) return nullptr;
    return fields[static_cast<std::size_t>(index)].get();
}

std::int32_t CKzComposite::GetFieldIndex(const FieldEntry* entry) const {
    if (!entry) return -1;
    // Each entry knows its position; an entry of another list (a function's
    // definition) or a copy fails the check and costs the walk below.
    const std::int32_t at = entry->listIndex;
    if (at >= 0 && static_cast<std::size_t>(at) < fields.size() && fields[static_cast<std::size_t>(at)].get() == entry)
        return at;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].get() == entry) return static_cast<std::int32_t>(i);
    return -1;
}

void CKzComposite::BuildFieldIndexArray() {
    fieldIndexArrayBuilt = true;
    std::uint32_t longest = 0;
    for (const auto& t : tables)
        if (t) longest = std::max(longest, t->recordLength);
    longest = std::max(longest, engine.maxRecordLength);
    recordText.assign(static_cast<std::size_t>(longest) + 1, 0);
}

void CKzComposite::FreeFieldIndexArray() {
    fieldIndexArrayBuilt = false;
    recordText.clear();
    recordText.shrink_to_fit();
}

namespace {

bool isTableField(const FieldEntry& e) {
    return !(e.fieldFlags & (kFfUserDefined | kFfCalculation)) && e.tableSlot < kMaxTables;
}

}  // namespace

std::uint32_t CKzComposite::GetFieldValueSize(const FieldEntry& entry) const {
    const FieldEntry* e = &entry;
    // A duplicate is measured as its source (following chains of duplicates).
    for (int guard = 0; e->isDuplicate() && guard < 1000; ++guard) {
        const FieldEntry* src = GetFieldEntry(e->sourceIndex);
        if (!src || src == e) break;
        e = src;
    }
    std::uint32_t type = e->valueType();
    if (e->isTotal() && !(type & (kFfNumeric | kFfLogical | kFfMemo))) {
        if (const FieldEntry* totalled = GetFieldEntry(e->sourceIndex); totalled && totalled != e)
            return GetFieldValueSize(*totalled);
    }
    if (type & kFfNumeric) return kNumberValueBytes;
    if (type & kFfLogical) return 2;
    if (type & (kFfDate | kFfDateTime | kFfTime)) return 12;
    if (type & kFfMemo) return 255;
    std::uint32_t size;
    if (isTableField(*e)) {
        // A table's character field holds what the decoding reads of it, not
        // only what the layout shows (the display width may be cut to the
        // long-character limit). The viewer's longer reads of a control
        // record may be switched on after the buffers exist, so the buffer
        // always has room for the longest read.
        size = std::min<std::uint32_t>(std::max<std::int32_t>(e->width, 0), 512);
        return size + 1;
    }
    if (e->fieldFlags & kFfCalculation) {
        size = e->resultSizeLow | (static_cast<std::uint32_t>(e->resultSizeHigh) << 8);
        if (size == 0) size = 254;
    } else {
        size = static_cast<std::uint32_t>(std::max<std::int32_t>(e->displayWidth, 0));
    }
    return std::min<std::uint32_t>(size + 1, 255);
}

std::uint32_t CKzComposite::GetFieldBufferSize(const FieldEntry& entry) const {
    std::uint32_t size = GetFieldValueSize(entry);
    if ((engine.keepAllPrevious && !entry.isMemo()) || (entry.fieldFlags & kFfKeepPrevious)) size *= 2;
    return size;
}

FieldEntry* CKzComposite::DuplicateFieldEntry(FieldEntry& entry) {
    std::int32_t source = GetFieldIndex(&entry);
    FieldEntry* dup = AddFieldEntry();
    if (!dup) return nullptr;
    dup->name = entry.name;
    dup->value = entry.value;
    dup->useFlags = entry.useFlags;
    dup->tableSlot = entry.tableSlot;
    dup->fieldFlags = (entry.fieldFlags & 0x32FCC) | kFfDuplicate;
    dup->sourceIndex = source;
    return dup;
}

void CKzComposite::RefreshDuplicateNames() {
    for (auto& f : fields) {
        if (!f->isDuplicate()) continue;
        const FieldEntry* src = f.get();
        for (std::size_t guard = 0; src && src->isDuplicate() && guard <= fields.size(); ++guard)
            src = GetFieldEntry(src->sourceIndex);
        if (src && !src->isDuplicate()) f->name = src->name;
    }
}

std::int32_t CKzComposite::RenumberFieldIndex(std::int32_t index, std::int32_t deleted) {
    if (index == -1) return -1;
    if (index == deleted) return -1;
    return index > deleted ? index - 1 : index;
}

std::uint32_t CKzComposite::DeleteFieldEntry(FieldEntry* entry, int options) {
    if (!entry) return fieldCount();
    if (!entry->isDuplicate() && entry->isTotal() && (entry->kindFlags & kKfPreTotal) && (entry->useFlags & 0x10))
        engine.preTotalsChanged = 1;
    std::int32_t i = GetFieldIndex(entry);
    if (i < 0) {
        host->fatalErrorBox(2818, 4);
        return fieldCount();
    }
    if (!(options & 2)) {
        for (auto& t : tables)
            if (t && t->linkField != -1 && t->linkField > i) --t->linkField;
        if (!(options & 4)) {
            // A total's field moves up too: left alone, the total would
            // count the entry after it.
            for (auto& f : fields) {
                bool derivedCalc = (f->fieldFlags & kFfTotalDerived) && (f->fieldFlags & kFfCalculation);
                if ((f->isDuplicate() || derivedCalc || f->isTotal()) && f->sourceIndex != -1 && f->sourceIndex > i &&
                    !(f->useFlags & 0x80))
                    --f->sourceIndex;
            }
        }
        expressions().renumberCodeRefs(*this, i);
        fieldDeletionHandler->fieldDeleted(i);
        scopeLowField = RenumberFieldIndex(scopeLowField, i);
        scopeHighField = RenumberFieldIndex(scopeHighField, i);
        if (!query.code.empty()) {
            std::vector<std::uint8_t> code(query.code.bytes().begin(), query.code.bytes().end());
            RenumberQueryFields(code, i);
            query.code.assign(std::move(code));
        }
    }
    FreeFieldSaveArea(*entry);
    if (firstNewField == entry) firstNewField = entry->next;
    if (i > 0) fields[static_cast<std::size_t>(i) - 1]->next = entry->next;
    // Chains that named the entry must not keep a dangling pointer.
    for (auto& f : fields)
        if (f->evalNext == entry) f->evalNext = entry->evalNext;
    for (FieldEntry** head : {&chains.tableFreeChain, &chains.afterTablesChain, &chains.pageChain, &chains.reportChain})
        if (*head == entry) *head = entry->evalNext;
    for (FieldEntry*& head : chains.levelChains)
        if (head == entry) head = entry->evalNext;
    fields.erase(fields.begin() + i);
    entry = nullptr;
    for (std::size_t k = static_cast<std::size_t>(i); k < fields.size(); ++k)
        fields[k]->listIndex = static_cast<std::int32_t>(k);
    return fieldCount();
}

std::uint32_t CKzComposite::CountMarkedFields() const {
    std::uint32_t n = 0;
    for (const auto& f : fields) {
        if (!(f->fieldFlags & kFfMarked) || f->isDuplicate()) continue;
        if (engine.countAllMarked || (f->fieldFlags & (kFfUserDefined | kFfUsed))) ++n;
    }
    return n;
}

void CKzComposite::ClearFieldMarks(bool useDefinitionList) {
    if (useDefinitionList) {
        for (FieldEntry* f = definitionList; f; f = f->next) f->fieldFlags &= ~(kFfWorkMark | kFfMarked);
    } else {
        for (auto& f : fields) f->fieldFlags &= ~(kFfWorkMark | kFfMarked);
    }
    expressions().clearFunctionMarks(*this);
}

void CKzComposite::PurgeMarkedFields() {
    // The evaluation order is built again when a duplicate or user-defined
    // entry goes while a field-deletion handler is installed.
    const bool watched = fieldDeletionHandler != &noFieldDeletionHandler();
    bool rebuild = false;
    for (std::size_t k = 0; k < fields.size();) {
        FieldEntry* f = fields[k].get();
        if (f->fieldFlags & kFfMarked) {
            if ((f->fieldFlags & (kFfDuplicate | kFfUserDefined)) && watched) rebuild = true;
            DeleteFieldEntry(f, 1);
        } else {
            f->fieldFlags &= ~(kFfWorkMark | kFfMarked);
            ++k;
        }
    }
    if (rebuild) BuildEvaluationOrder();
}

}  // namespace kz
