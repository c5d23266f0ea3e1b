// The entries a report reads, for dropping the others and for leaving
// unread columns out of an SQL statement.
#include "run/pass/report_read_fields.h"

#include <algorithm>
#include <cstdint>

#include "document/kz_doc.h"
#include "document/sql_calculations.h"
#include "expr/compile/used_fields.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "model/query/query_analysis.h"
#include "sql/sql_tables.h"

namespace kz::run {

// Works out which field entries a report needs by setting kFfUsed on them, and turns that into a
// column choice for its SQL. The first function sets marks from the document's parts and then
// spreads them to what the marked entries depend on. The second borrows the same flags: it saves
// them, clears all but the totals', marks afresh, copies the result into a vector and puts the
// flags back. The third lends that vector to the SQL tables while the statement text is built.
void markFieldsTheReportReads(const CKzDoc& doc, CKzComposite& model) {
    const doc::ReportContent& content = doc.content;
    auto keep = [&](std::int32_t index) {
        // An index with no entry is passed over, so the calls below need not test for unset
        // fields.
        if (FieldEntry* e = model.GetFieldEntry(index)) e->fieldFlags |= kFfUsed;
    };
    for (const auto& f : model.fields)
        if (f->fieldFlags & (kFfLinkField | kFfUserDefined)) f->fieldFlags |= kFfUsed;
    if (content.page.recordCopiesField != 0xFFFF) keep(content.page.recordCopiesField);
    keep(content.mail.addressField);
    keep(content.mail.burstField);
    keep(model.scopeLowField);
    keep(model.scopeHighField);
    for (std::int32_t f : doc.sortFields) keep(f);
    for (const auto& g : doc.groups) keep(g.field);
    for (const auto& b : doc.bandLines)
        if (b.band != doc::kBandFree) keep(b.conditionField);
    for (const auto& p : doc.fieldPlacements) keep(p.field);
    for (const auto& picture : doc.pictures)
        if (picture.field) keep(*picture.field);
    for (const auto& [key, placed] : doc.entryLayouts) {
        if (placed.field.flags & 0x8000u) continue;  // stored as not used by the layout
        for (const auto& f : model.fields)
            if (f.get() == key) f->fieldFlags |= kFfUsed;
    }
    for (std::int32_t f : doc.ChartFieldNumbers()) keep(f);
    // Both fields of every join pair: the statement joins the tables by them.
    if (const sql::SqlTables* joins = sql::SqlTables::of(model))
        for (int s = 1; s < kMaxTables; ++s)
            for (const auto& [from, to] : joins->joinPairs(s)) {
                keep(from);
                keep(to);
            }
    // A total's source is kept even when the total itself is unmarked; a duplicate's only once the
    // duplicate is used.
    for (const auto& f : model.fields)
        if (f->isTotal() || (f->isDuplicate() && (f->fieldFlags & kFfUsed))) keep(f->sourceIndex);
    // Marks are only ever added, so the loop ends. If a used calculation names a duplicate of
    // calculation B, one round marks the duplicate and then B, and the next follows what B reads.
    for (bool changed = true; changed;) {
        changed = false;
        expr::propagateUsedFields(model, changed);
        // A duplicate or total made used by a calculation reads its source.
        for (const auto& f : model.fields)
            if ((f->isTotal() || f->isDuplicate()) && (f->fieldFlags & kFfUsed))
                if (FieldEntry* s = model.GetFieldEntry(f->sourceIndex); s && !(s->fieldFlags & kFfUsed)) {
                    s->fieldFlags |= kFfUsed;
                    changed = true;
                }
    }
}

std::optional<std::vector<bool>> columnsTheRunReads(const CKzDoc& doc, CKzComposite& model) {
    // Leaves before any flag is touched, so there is nothing to restore.
    if (!doc.content.exportEntries.empty()) return std::nullopt;
    std::vector<std::uint32_t> marks;
    marks.reserve(model.fields.size());
    for (const auto& f : model.fields) marks.push_back(f->fieldFlags);
    // From nothing but the totals, which always count (as a viewer keeps
    // them): what the report names, what its query and filter test.
    for (const auto& f : model.fields)
        if (!f->isTotal()) f->fieldFlags &= ~static_cast<std::uint32_t>(kFfUsed);
    // Query and filter marks must come after the clearing and before the call below, whose
    // spreading then covers what they read too.
    MarkQueryFields(model, model.query.code.bytes());
    if (FieldEntry* filter = model.GetFieldEntry(model.controlFilterField)) filter->fieldFlags |= kFfUsed;
    markFieldsTheReportReads(doc, model);
    std::optional<std::vector<bool>> read = std::vector<bool>(model.fields.size(), false);
    for (std::size_t i = 0; i < model.fields.size(); ++i) {
        const FieldEntry& e = *model.fields[i];
        if (!(e.fieldFlags & kFfUsed)) continue;
        if (e.isMemo() || (e.kindFlags & kKfTextBlock)) {
            // Breaks out instead of returning, so that the flags are still restored below.
            read.reset();
            break;
        }
        (*read)[i] = true;
    }
    // Matches flags to entries by position, so nothing in between may add, remove or reorder
    // fields.
    for (std::size_t i = 0; i < marks.size(); ++i) model.fields[i]->fieldFlags = marks[i];
    return read;
}

std::string statementTheRunSends(const CKzDoc& doc, CKzComposite& model, sql::BuildMode mode) {
    sql::SqlTables* tables = sql::SqlTables::of(model);
    if (!tables) return {};
    doc::TranslateCalcsToSql(model);
    std::optional<std::vector<bool>> during = tables->ReadColumns();
    tables->SetReadColumns(columnsTheRunReads(doc, model));
    std::string text = tables->BuildSelectStatement(mode).text;
    // Must follow the build, which works with the temporary choice.
    tables->SetReadColumns(std::move(during));
    return text;
}

}  // namespace kz::run
