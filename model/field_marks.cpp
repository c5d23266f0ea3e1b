// The record model's upkeep of field names and marks: qualifying names that
// two tables share, and spreading a removal mark to every entry that
// depends on a marked one.
#include "model/composite.h"
#include "platform/codepage/codepage.h"

namespace kz {

// For each entry of table t, a same-named entry outside it (case ignored) is renamed in the
// expressions: NAME in a table with alias CUST becomes CUST->NAME. With t at -1, the entries whose
// auxWord is -1 take the table's place.
void CKzComposite::QualifyDuplicateFieldNames(int t) {
    auto mine = [&](const FieldEntry& e) { return t == -1 ? e.auxWord == -1 : e.tableSlot == t; };
    for (auto& p : fields) {
        if (p->isDuplicate() || !mine(*p)) continue;
        for (std::size_t qi = 0; qi < fields.size(); ++qi) {
            FieldEntry& q = *fields[qi];
            if (q.isDuplicate() || mine(q)) continue;
            if (!codepage::equalNoCase(q.name, p->name)) continue;
            const TableSlot* owner = q.tableSlot < kMaxTables ? Slot(q.tableSlot) : nullptr;
            std::string qualified = owner ? owner->alias + "->" + q.name : q.name;
            expressions().renameInExpressions(*this, static_cast<int>(qi), qualified);
        }
    }
}

// The work mark means waiting and kFfMarked means done. An entry gets its dependents marked as
// waiting once, so circular references still end. If field 3 is marked, a total of it at index 5
// is handled in the same pass, one at index 1 in the next.
EngineError CKzComposite::PropagateFieldMarks(bool cascade, bool stopAtLinkField) {
    bool changed = true;
    while (changed) {
        changed = false;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            FieldEntry& e = *fields[i];
            if (!(e.fieldFlags & kFfWorkMark)) continue;
            e.fieldFlags = (e.fieldFlags & ~static_cast<std::uint32_t>(kFfWorkMark)) | kFfMarked;
            const int idx = static_cast<int>(i);
            auto mark = [](FieldEntry* f) {
                if (!(f->fieldFlags & (kFfWorkMark | kFfMarked))) f->fieldFlags |= kFfWorkMark;
            };
            if (e.fieldFlags & kFfLinkField) {
                if (cascade) {
                    for (int j = 1; j < kMaxTables; ++j) {
                        TableSlot* t = tables[j].get();
                        if (!t || t->linkField != idx) continue;
                        // One user is found per call and marked before the next call; getting an
                        // already marked entry back ends the loop, and the guard bounds it.
                        for (std::size_t guard = 0; guard <= fields.size(); ++guard) {
                            FieldEntry* u = expressions().findTableUser(*this, j);
                            if (!u || (u->fieldFlags & (kFfWorkMark | kFfMarked))) break;
                            mark(u);
                        }
                        for (auto& f : fields)
                            if (f->tableSlot == j) mark(f.get());
                    }
                } else if (stopAtLinkField) {
                    // Reached only without cascade. The marks set so far stay set, this entry's
                    // included, so a caller that gives up has to clear them.
                    engine.blockingLinkField = &e;
                    return EngineError::LinkFieldDelete;
                }
            }
            for (auto& f : fields)
                if ((f->isDuplicate() || f->isTotal()) && f->sourceIndex == idx) mark(f.get());
            for (std::size_t guard = 0; guard <= fields.size(); ++guard) {
                FieldEntry* u = expressions().findFieldUser(*this, idx);
                if (!u || (u->fieldFlags & (kFfWorkMark | kFfMarked))) break;
                mark(u);
            }
            changed = true;
        }
    }
    return EngineError::Ok;
}

}  // namespace kz
