#include "document/doc_field_deletion.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "document/kz_doc.h"
#include "model/composite.h"
#include "sql/sql_tables.h"

namespace kz {

namespace {

// An index after the deletion: -1 for the deleted entry, one lower above it.
std::int32_t after(std::int32_t ref, int deleted) { return CKzComposite::RenumberFieldIndex(ref, deleted); }

}  // namespace

void DocFieldDeletion::fieldDeleted(int index) {
    if (!doc_) return;
    CKzDoc& d = *doc_;
    // The sort keys close up over a key that is gone: the others keep
    // their order and the list still ends at its first empty key.
    std::vector<std::pair<std::int32_t, std::uint8_t>> sorts;
    for (std::size_t i = 0; i < d.sortFields.size() && d.sortFields[i] >= 0; ++i)
        if (const std::int32_t f = after(d.sortFields[i], index); f >= 0) sorts.emplace_back(f, d.sortDirections[i]);
    for (std::size_t i = 0; i < d.sortFields.size(); ++i) {
        d.sortFields[i] = i < sorts.size() ? sorts[i].first : -1;
        d.sortDirections[i] = i < sorts.size() ? sorts[i].second : std::uint8_t{1};
    }
    // The group levels close up the same way over a level whose field is
    // gone, each with its options (the second flag byte stays with its
    // level, as the Group Order dialog keeps it); the last level is left
    // empty.
    for (std::size_t i = 0; i < d.groups.size();) {
        doc::GroupLevel& g = d.groups[i];
        if (g.field != index) {
            g.field = after(g.field, index);
            ++i;
            continue;
        }
        // Level i takes the next one's place; it is looked at again.
        for (std::size_t j = i; j + 1 < d.groups.size(); ++j) {
            d.groups[j].field = d.groups[j + 1].field;
            d.groups[j].flags1 = d.groups[j + 1].flags1;
        }
        d.groups.back().field = -1;
        d.groups.back().flags1 = 0;
    }
    // The SQL layer keeps its join pairs by index too.
    if (const CKzComposite* model = d.RecordModel())
        if (sql::SqlTables* joins = sql::SqlTables::of(*model)) joins->RenumberJoinFields(index);
    for (auto& b : d.bandLines) b.conditionField = after(b.conditionField, index);
    // The placements of the entry go with it, those read from the report
    // (kept by the entry itself, still in the list) too, and so does a
    // parameter's prompt data: kept by the entry's address, it would be
    // found by the next entry made at that address.
    std::erase_if(d.fieldPlacements, [index](const doc::FieldPlacement& p) { return p.field == index; });
    if (const CKzComposite* model = d.RecordModel())
        if (const FieldEntry* gone = model->GetFieldEntry(index)) {
            std::erase_if(d.entryLayouts, [gone](const auto& placed) { return placed.first == gone; });
            std::erase_if(d.entryParameters, [gone](const auto& data) { return data.first == gone; });
        }
    for (auto& p : d.fieldPlacements) p.field = after(p.field, index);
    for (auto& picture : d.pictures)
        if (picture.field) picture.field = after(*picture.field, index);
    auto& page = d.content.page;
    if (page.recordCopiesField != 0xFFFF) {
        const std::int32_t f = after(page.recordCopiesField, index);
        page.recordCopiesField = f >= 0 ? static_cast<std::uint16_t>(f) : std::uint16_t{0xFFFF};
    }
    d.content.mail.addressField = after(d.content.mail.addressField, index);
    d.content.mail.burstField = after(d.content.mail.burstField, index);
    if (const CKzComposite* model = d.RecordModel(); model && !d.charts.empty()) {
        // The entry is still in the list: the map covers the count before.
        std::vector<int> map(model->fields.size());
        std::iota(map.begin(), map.end(), 0);
        for (int& at : map) at = after(at, index);
        d.RenumberChartFields(map);
    }
}

}  // namespace kz
