/*
 * Decides which model fields an export needs and appends those that no layout object shows yet.
 * For type 10 the placement first saves every field's flags and has the used marks worked out
 * afresh, because the filter reads those marks. It then filters the fields in order, adds objects
 * to the layout it was given, and puts the flags back before it returns.
 */
#include "export/result_set.h"

#include <set>

#include "document/kz_doc.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "model/query_code.h"
#include "run/pass/run_from_document.h"

namespace kz {

namespace {

// Reads the query code one condition at a time and stops at the first that refers to the field.
bool namedInQuery(const CKzComposite& model, int field) {
    QueryCodeReader reader(model.query.code.bytes(), static_cast<std::uint32_t>(model.fields.size()));
    QueryCondition c;
    while (reader.next(c))
        if (c.fieldId == field) return true;
    return false;
}

}  // namespace

bool resultSetFieldFilter(const CKzDoc& doc, const CKzComposite& model, int exportType, int field) {
    const FieldEntry* e = field >= 0 && field < static_cast<int>(model.fields.size())
                              ? model.fields[static_cast<std::size_t>(field)].get()
                              : nullptr;
    if (!e || e->isMemo()) return false;
    const bool used = (e->fieldFlags & kFfUsed) != 0;
    // Other types are decided by the used mark alone; only an unused field of type 10 goes on to
    // the searches below.
    if (exportType != 10 || used) return used;
    for (std::int32_t s : doc.sortFields)
        if (s == field) return true;
    // The search starts at slot 1, so a link field held in slot 0 is not considered.
    for (int slot = 1; slot < kMaxTables; ++slot)
        if (const TableSlot* t = model.Slot(slot); t && t->linkField == field) return true;
    return namedInQuery(model, field);
}

std::vector<int> PlaceResultSetFields(const CKzDoc& doc, CKzComposite& model, run::RunLayout& layout, int exportType) {
    // The result set asks which fields the report uses now; the fields'
    // marks are put back afterwards.
    std::vector<std::uint32_t> marks;
    if (exportType == 10) {
        marks.reserve(model.fields.size());
        for (const auto& f : model.fields) marks.push_back(f->fieldFlags);
        run::markReportUsedFields(doc, model);
    }
    std::vector<int> placed;
    std::set<int> shown;
    for (const run::RunObject& o : layout.objects)
        if (o.kind == run::ObjectKind::Field) shown.insert(o.field);
    int line = layout.objects.empty() ? run::FindBandLine(layout, run::kRecord) : layout.objects.back().line;
    // If the last object ends at 450, the first added field spans 451 to 550 and the next 551 to
    // 650.
    int left = layout.objects.empty() ? 0 : layout.objects.back().right + 1;
    for (int i = 0; i < static_cast<int>(model.fields.size()); ++i) {
        if (static_cast<int>(placed.size()) >= kResultSetFieldsMax) break;
        if (shown.count(i) || !resultSetFieldFilter(doc, model, exportType, i)) continue;
        run::RunObject o;
        o.kind = run::ObjectKind::Field;
        o.field = i;
        o.line = line;
        o.left = left;
        o.right = left + 99;
        left += 100;
        layout.objects.push_back(o);
        placed.push_back(i);
    }
    // For the other types marks is empty, so this loop writes nothing.
    for (std::size_t i = 0; i < marks.size(); ++i) model.fields[i]->fieldFlags = marks[i];
    if (!placed.empty()) layout.finish();
    return placed;
}

}  // namespace kz
