// Giving a table slot another file while the report keeps its fields: the
// fields of the old file are detached (table class 240), the new file is
// opened in the slot, and every detached field that the new file also has
// (by name and type) reads the new file from then on. What the new file
// lacks goes with everything that depends on it. Until the committing
// match the change can be undone: the old file is reopened and the
// detached fields find their old selves again.
#include <vector>

#include "model/composite.h"
#include "model/tandem.h"
#include "platform/codepage/codepage.h"

namespace kz {

namespace {

// The type bits a replacement must share (the duplicate bit included).
constexpr std::uint32_t kMatchMask = kFfTypeMask | kFfDuplicate;
// Bits a detached field keeps of its own when it takes a replacement's flags.
constexpr std::uint32_t kKeptBits = kFfPrevDepend | kFfWorkMark | kFfMarked | kFfLinkField | kFfUsed;
constexpr std::uint32_t kOptTableCalc = 0x1;

bool isPlainDataField(const FieldEntry& e) { return !(e.fieldFlags & (kFfDuplicate | kFfUserDefined)); }

// A table's own fields: its plain data fields and the calculations that
// belong to it (such as those of its data dictionary).
bool isOwnField(const FieldEntry& e, int table) {
    return e.tableSlot == table && (isPlainDataField(e) || (e.optionFlags & kOptTableCalc));
}

bool isCalculation(const FieldEntry& e) { return (e.fieldFlags & kFfCalculation) != 0; }

// Where and how a field's value lies in its table's record: what a field
// takes from the table field it reads.
void takeStorage(FieldEntry& e, const FieldEntry& from) {
    e.typeLetter = from.typeLetter;
    e.width = from.width;
    e.recordOffset = from.recordOffset;
    e.storedDecimals = from.storedDecimals;
    e.nullBit = from.nullBit;
    e.varLengthBit = from.varLengthBit;
}

}  // namespace

EngineError CKzComposite::BeginTableEdit() {
    host->markUsedFields(false);
    tableEdit = TableEditState{};
    tableEdit.memoInUse = HasMemoFields();
    tableEdit.open = true;
    replacingSlot = -1;
    for (auto& f : fields) f->fieldFlags &= ~static_cast<std::uint32_t>(kFfKeepPrevious);
    expressions().clearFunctionMarks(*this);
    tableEdit.tableEditing = true;
    return EngineError::Ok;
}

EngineError CKzComposite::ReplaceTable(int slotIndex, const std::string& path, const std::string& alias) {
    TableSlot* slot = Slot(slotIndex);
    if (!slot || !tableEdit.open) return EngineError::InternalSetup;
    const bool detachMaster = slotIndex == 0 && path.empty();
    if (path.empty() && !detachMaster) return EngineError::CannotOpenTable;
    // One edit changes one slot; a second slot while one is pending would
    // leave the first one's fields detached for good.
    if (tableEdit.pending && replacingSlot != slotIndex) return EngineError::InternalSetup;
    replacingSlot = slotIndex;

    if (!tableEdit.pending) {
        tableEdit.oldPath = slot->path;
        tableEdit.oldAlias = slot->alias;
        if (!detachMaster && codepage::equalNoCase(tableEdit.oldPath, path)) return EngineError::Ok;
        for (auto& f : fields)
            if (isOwnField(*f, slotIndex)) f->tableSlot = kClassNoTable;
        tableEdit.pending = true;
    }

    CloseTable(slotIndex, false);
    if (detachMaster) {
        host->setMasterTablePath(std::string());
        slot->path.clear();
        slot->recordCount = 0;
        return EngineError::Ok;
    }

    std::string newPath = path;
    int reused = slotIndex;
    const EngineError rc = source().openTable(newPath, reused, false, alias.c_str());
    if (rc != EngineError::Ok) {
        // The old file comes back with the fields it had; the message
        // still names the file that was refused.
        const std::string refusedName = engine.failedOpenName;
        std::string oldPath = tableEdit.oldPath;
        reused = slotIndex;
        if (!oldPath.empty()) source().openTable(oldPath, reused, false, tableEdit.oldAlias.c_str());
        engine.failedOpenName = refusedName;
        slot->path = tableEdit.oldPath;
        slot->alias = tableEdit.oldAlias;
        for (std::size_t i = fields.size(); i-- > 0;) {
            FieldEntry* f = fields[i].get();
            if (f->tableSlot == slotIndex && isPlainDataField(*f)) DeleteFieldEntry(f, 1);
        }
        for (auto& f : fields)
            if (f->tableSlot == kClassNoTable) f->tableSlot = static_cast<std::uint8_t>(slotIndex);
        tableEdit.pending = false;
        return rc;
    }
    return EngineError::Ok;
}

FieldEntry* CKzComposite::FindReplacementField(const FieldEntry& detached) const {
    if (replacingSlot < 0) return nullptr;
    for (auto& f : fields) {
        const FieldEntry& r = *f;
        if (r.tableSlot != replacingSlot || &r == &detached) continue;
        if ((r.fieldFlags & kMatchMask) != (detached.fieldFlags & kMatchMask)) continue;
        if (!isPlainDataField(r) && !(r.optionFlags & kOptTableCalc)) continue;
        // A replacement already taken by another detached field is going.
        if (r.fieldFlags & (kFfWorkMark | kFfMarked)) continue;
        if (codepage::equalNoCase(r.name, detached.name)) return f.get();
    }
    return nullptr;
}

EngineError CKzComposite::MatchFieldsToNewTable(bool commit) {
    tableEdit.tableEditing = false;
    TableSlot* slot = Slot(replacingSlot);
    if (replacingSlot < 0 || !slot) return EngineError::Ok;
    const int s = replacingSlot;
    auto renameAlias = [&] {
        if (!tableEdit.oldAlias.empty() && !codepage::equalNoCase(tableEdit.oldAlias, slot->alias))
            expressions().renameTableAlias(*this, s, tableEdit.oldAlias, slot->alias);
    };
    auto endEdit = [&] {
        tableEdit.oldPath.clear();
        tableEdit.oldAlias.clear();
        tableEdit.pending = false;
        tableEdit.open = false;
        tableEdit.undoing = false;
        replacingSlot = -1;
    };

    if (commit && !tableEdit.pending) {
        renameAlias();
        endEdit();
        return EngineError::Ok;
    }

    // Marks left by an earlier tentative match must not delete anything now.
    ClearFieldMarks();
    std::vector<FieldEntry*> recompile;
    for (auto& up : fields) {
        FieldEntry& e = *up;
        if (e.tableSlot == kClassNoTable) {
            FieldEntry* r = FindReplacementField(e);
            if (!r) {
                e.fieldFlags |= kFfWorkMark;
                continue;
            }
            if (commit && tableEdit.undoing) {
                // The old file again: the field takes back where it reads
                // its value and keeps what the report gave it (its name,
                // width, decimals, format and comment).
                e.tableSlot = static_cast<std::uint8_t>(s);
                e.fieldFlags = (r->fieldFlags & ~kKeptBits) | (e.fieldFlags & kKeptBits);
                takeStorage(e, *r);
                r->fieldFlags |= kFfWorkMark;
                if (isCalculation(e)) {
                    e.code.clear();
                    recompile.push_back(&e);
                }
            } else if (commit) {
                e.tableSlot = static_cast<std::uint8_t>(s);
                e.name = r->name;
                if (isCalculation(e)) {
                    e.exprText.clear();
                    e.code.clear();
                }
                e.fieldFlags = (r->fieldFlags & ~kKeptBits) | (e.fieldFlags & kKeptBits);
                e.optionFlags = (e.optionFlags & ~kOptTableCalc) | (r->optionFlags & kOptTableCalc);
                e.description = std::move(r->description);
                r->description.clear();
                // The table's description of the field.
                takeStorage(e, *r);
                e.displayWidth = r->displayWidth;
                e.decimals = r->decimals;
                e.picture = r->picture;
                if (isCalculation(*r)) {
                    e.exprText = std::move(r->exprText);
                    e.code = std::move(r->code);
                    r->exprText.clear();
                    r->code.clear();
                }
                if (isCalculation(e) && !e.code.empty()) {
                    e.code.clear();
                    recompile.push_back(&e);
                }
                r->fieldFlags |= kFfWorkMark;  // now a second copy of e
            } else if (isCalculation(e) && !e.code.empty()) {
                e.code.clear();
                recompile.push_back(&e);
            }
        } else if (e.tableSlot == s && (e.optionFlags & kOptTableCalc) &&
                   !(e.fieldFlags & (kFfDuplicate | kFfWorkMark))) {
            e.code.clear();
            recompile.push_back(&e);
        }
    }
    if (!commit && slot->path.empty()) {
        // The master table is detached: so are its calculations.
        for (auto& f : fields) {
            if (f->tableSlot == 0 && isCalculation(*f)) {
                f->tableSlot = kClassNoTable;
                f->fieldFlags |= kFfWorkMark;
            }
        }
    }

    const EngineError marked = MarkDependentFieldsAndTables(commit);
    if (marked != EngineError::Ok) return marked;
    if (commit) PurgeMarkedFields();
    for (auto it = recompile.rbegin(); it != recompile.rend(); ++it) {
        // Entries of the chain that the purge removed are gone from the list.
        if (GetFieldIndex(*it) < 0) continue;
        // A detached calculation stays detached until the change is
        // committed: compiled against the new file it takes that table's
        // number, and the commit would no longer pair it with the new
        // table's calculation of the same name (both would stay).
        const std::uint8_t table = (*it)->tableSlot;
        expressions().recompileCalculation(*this, **it);
        if (!commit && table == kClassNoTable) (*it)->tableSlot = table;
    }
    if (!commit) return EngineError::Ok;

    renameAlias();
    const int replaced = s;
    endEdit();
    replacingSlot = replaced;
    RecheckReplacedTableFields();
    replacingSlot = -1;
    return EngineError::Ok;
}

void CKzComposite::RecheckReplacedTableFields() {
    ClearFieldMarks();
    for (auto& f : fields)
        if (f->tableSlot == replacingSlot && !(f->fieldFlags & (kFfDuplicate | kFfUserDefined)))
            f->fieldFlags |= kFfWorkMark;
    MarkDependentFields();
    for (auto& f : fields)
        if ((f->fieldFlags & kFfMarked) && isCalculation(*f) && !f->isDuplicate())
            expressions().validateExpressionWidth(*this, *f);
    ClearFieldMarks();
}

void CKzComposite::CancelTableReplacement() {
    tableEdit.tableEditing = true;
    TableSlot* slot = Slot(replacingSlot);
    if (slot) {
        if (slot->path.empty()) {
            for (auto& f : fields) {
                if (f->tableSlot == kClassNoTable && isCalculation(*f)) {
                    f->tableSlot = static_cast<std::uint8_t>(replacingSlot);
                    f->fieldFlags &= ~static_cast<std::uint32_t>(kFfWorkMark | kFfMarked);
                }
            }
        }
        if (tableEdit.pending) {
            tableEdit.undoing = true;
            CloseTable(replacingSlot, false);
            std::string oldPath = tableEdit.oldPath;
            int reused = replacingSlot;
            if (!oldPath.empty()) source().openTable(oldPath, reused, false, tableEdit.oldAlias.c_str());
            slot->alias = tableEdit.oldAlias;
            slot->path = tableEdit.oldPath;
        }
    }
    tableEdit.tableEditing = false;
}

void CKzComposite::CloseTable(int slotIndex, bool freeSlot) {
    TableSlot* slot = Slot(slotIndex);
    if (!slot) return;
    if (slotIndex == 0) ResetScope();
    source().closeTable(slotIndex);
    // The viewer's own Tandem index goes with its slot.
    if (freeSlot) DeleteViewerTandemIndex(*slot);
    slot->indexPath.clear();
    slot->tagName.clear();
    slot->path.clear();
    if (freeSlot) FreeTableSlot(slotIndex);
    PurgeTableFields(slotIndex, freeSlot);
}

void CKzComposite::PurgeTableFields(int table, bool all) {
    ClearFieldMarks();
    for (auto& f : fields) {
        if (f->tableSlot != table) continue;
        if (all || isPlainDataField(*f)) f->fieldFlags |= kFfWorkMark;
    }
    MarkDependentFieldsAndTables(true);
    PurgeMarkedFields();
}

bool CKzComposite::IsFieldInUse(FieldEntry& entry) {
    host->markUsedFields(true);
    ClearFieldMarks();
    entry.fieldFlags |= kFfWorkMark;
    MarkDependentFields();
    bool inUse = false;
    if (entry.fieldFlags & kFfUsed) {
        for (std::size_t i = 0; i < fields.size() && !inUse; ++i) {
            const FieldEntry& d = *fields[i];
            if (!(d.fieldFlags & kFfMarked) || d.isDuplicate()) continue;
            const int idx = static_cast<int>(i);
            inUse = (d.isTotal() && (d.kindFlags & kKfPreTotal)) || IsSortField(idx) || IsGroupField(idx) ||
                    CodeRefersToField(query.code.bytes(), idx);
        }
    }
    ClearFieldMarks();
    if (inUse) engine.preTotalsChanged = 1;
    return inUse;
}

}  // namespace kz
