#pragma once
// What the viewer changes in a report as it reads it for a run: the run's
// master table, master index, database container and related-table
// overrides (RI_MASTER, RI_MINDEX, RI_DBC, RI_ALIASn), the run's scope
// (RI_SCOPE with RI_LOSCOPE and RI_HISCOPE), the unused fields the report
// may lose, and the run's filter (RI_FILTER). The messages go to the
// program's message handler, which the run loop holds while it runs.
#include <string>
#include <string_view>

#include "document/report_data.h"
#include "viewer/run_values.h"

namespace kz {
class CKzComposite;
class CKzDoc;
}  // namespace kz

namespace kz::viewer {

// ---- the unused fields

// A file newer than 3.0 (major above 3, or 3 and minor above 0).
bool isNewerThan30(const doc::HeaderRecord& header);
// The report's drop flag holds for this run: no run filter, no sort or
// group override, and a query letter other than I, O and ?.
bool runKeepsDropFlag(const RunValues& run);
// After the report went into the model: drops the database fields,
// duplicates and calculations that nothing of the report uses, when its
// drop flag holds for the run; the document's references to the entries
// after them are renumbered. Answers how many were dropped.
int dropUnusedEntries(CKzDoc& doc, const RunValues& run, CKzComposite& model);

// ---- paths

// The override of a table, index or memo path: an empty override keeps the
// source path (1); a folder (ending in a separator, or existing) takes the
// source's file name (4); a path with a folder is used as it is (2); a bare
// name replaces the source's file name in its folder (3); a name without an
// extension gets the default one. -2 when the result is longer than 260
// characters, -1 when it does not exist (the path is still given).
int resolveOverridePath(std::string* result, std::string_view source, std::string_view overridePath,
                        std::string_view defaultExtension);

// RI_MASTER, RI_MINDEX, RI_DBC and the RI_ALIASn overrides applied to the
// content (a path that does not fit: status letter J and message 1020 with
// the key); then every override whose alias names none of the report's
// tables gives message 1020 with its key.
void applyRunPaths(doc::ReportContent& content, RunValues& run, std::string_view defaultIndexExt);

// ---- scope

// The run's scope applied to the content's stored scope: E opens it; O
// converts RI_LOSCOPE and RI_HISCOPE by the master index key's type (a
// value that does not suit the key: status letter J and message 1015, and
// false); S and ? keep the stored scope.
bool applyRunScope(doc::ReportContent& content, RunValues& run);

// The run's date scope in the record model that holds the report: on a
// date index whose keys are numbers (not the "yyyymmdd" text of a
// character index) each given end becomes the day number the index holds.
// Nothing for other scopes.
void applyRunDateScope(CKzComposite& model, const RunValues& run);

// The run's numeric bounds on an index that keeps its keys as text (NTX):
// each given end written as such a key, zero-padded to the key's width and
// decimals with the sign in front, so that 7 finds the key 00007. A number
// that does not fit the key: status letter J, message 1015 and false.
bool applyRunTextKeyScope(CKzComposite& model, RunValues& run);

// A scope the run changed after the report went into the model (the scope
// prompt): the content's bounds into the model's, as the report's reading
// puts them there, then applyRunDateScope.
void applyContentScopeToModel(CKzComposite& model, const doc::Scope& scope, const RunValues& run);

// ---- filter

// Compiles RI_FILTER (RI_QUERY O) into a temporary field entry of the model
// that then selects the records: 0, or 3122 (does not compile), 3123 (not
// logical), 3121 (no memory) after its message (" at offset n of
// RI_FILTER" with the compiler's text for a compile error).
int compileRunFilter(CKzComposite& model, const std::string& filter);
// The compiler's message texts by its error index (660 to 673; other
// indexes, and those without a text, that of index 0).
unsigned filterErrorTextId(int errorIndex);

}  // namespace kz::viewer
