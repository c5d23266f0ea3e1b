#pragma once
// The entries a report reads: what its layout, sorts, groups, band lines,
// copies, mail, scope, pictures, charts and joins name, and what those read
// in turn. A viewer drops the rest before a run; an SQL run leaves the
// table columns outside them out of its statement.
#include <optional>
#include <string>
#include <vector>

#include "sql/select_builder.h"

namespace kz {
class CKzComposite;
class CKzDoc;
}  // namespace kz

namespace kz::run {

// markFieldsTheReportReads: marks used every entry the report names
// (above), every link field and parameter, the source of every total and
// of every used duplicate, then spreads the marks through the used
// calculations until nothing changes. Marks already set stay.
void markFieldsTheReportReads(const CKzDoc& doc, CKzComposite& model);

// The table columns a run of the report reads (by field index, true:
// read): those markFieldsTheReportReads finds with the query's fields and
// the run's filter. nullopt when any column may be read: a used memo or
// text block (its text may name any field) or export entries (they may
// name any field). The entries' marks are left as they were.
std::optional<std::vector<bool>> columnsTheRunReads(const CKzDoc& doc, CKzComposite& model);

// The report's SELECT statement in the given form (the Show SQL dialog's,
// the listing's) as a run would send it: the calculations translated and
// only the columns the run reads (columnsTheRunReads). Empty without SQL
// tables. A run's own choice of columns is left as it was.
std::string statementTheRunSends(const CKzDoc& doc, CKzComposite& model, sql::BuildMode mode);

}  // namespace kz::run
