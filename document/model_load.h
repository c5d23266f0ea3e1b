#pragma once
// After a report was read: its data part goes into the record model. The
// master table is opened, stored data fields are matched against the
// table's fields, calculations, totals and duplicates become field entries,
// stored field numbers become current positions, and every calculation,
// total condition and parameter validation is compiled by the expression
// compiler. Related tables are opened into new slots with their link
// fields (a placeholder when the field is gone) and the text file is
// attached through the record model's text-file change; the fields placed
// from them are matched in their own tables. The query code stays with the
// content; its field numbers are remapped through queryService().
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "document/outcome.h"
#include "document/report_data.h"

namespace kz {
class CKzDoc;
class CKzComposite;
}  // namespace kz

namespace kz::doc {

// The query's compiled code holds field numbers as they were at the save.
// The query code's owner installs remapFields to turn them into current
// positions (storedToCurrent[stored], -1 for a field gone); false means a
// field of the query is gone and the query must be edited. Until it is
// installed the code is kept as stored.
struct QueryService {
    std::function<bool(std::vector<std::uint8_t>& code, const std::vector<int>& storedToCurrent)> remapFields;
};
QueryService& queryService();

struct ModelLoadResult {
    kz::Outcome outcome = kz::Outcome::Done;  // Failed: a message said why
    std::vector<int> storedToCurrent;         // stored field number -> current position (-1 none)
    std::vector<int> uncompiled;              // calculations left without code
};

// Files the report names are found again where they moved: each stored
// path is mapped (drive, share, backslashes, any letter case) and tried
// beside the report, as stored, beside the master table and in the data
// directory, indexes also under the default index extension; what is
// nowhere goes to the document's file locator (the user's turn).
// Empties the record model: tables closed and every field entry gone.
void clearRecordModel(kz::CKzComposite& model);

ModelLoadResult loadContentIntoModel(CKzDoc& doc, kz::CKzComposite& model);

// Before a save: the data part of the content is made again from the
// record model (master table, placed data fields, calculations, totals and
// duplicates with the field numbers of their current positions) and the
// placements; sort, group and band-line references are current positions.
void storeModelIntoContent(CKzDoc& doc, kz::CKzComposite& model);

// The layout of each field entry as the report stands now, by entry: the
// stored layout of a report read from a file, with the placements of fields
// placed since (a new or instant report not saved yet) laid over it as a
// save would store them.
std::vector<std::pair<const void*, PlacedEntry>> currentEntryLayouts(const CKzDoc& doc, const kz::CKzComposite& model);

}  // namespace kz::doc
