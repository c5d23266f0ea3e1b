#pragma once
// After a report was read: its data part goes into the record model. The
// master table is opened, stored data fields are matched against the
// table's fields, calculations, totals and duplicates become field entries,
// stored field numbers become current positions, and every calculation,
// total condition and parameter validation is compiled by the expression
// compiler. Related tables and text-file sources are opened by the data
// engine's own readers of those records; their fields are matched when the
// tables are there.
#include <vector>

class CKzDoc;
namespace kz { class CKzComposite; }

namespace kz::doc {

struct ModelLoadResult {
    int code = 0;                        // 0 loaded, -1 failed (message shown) or abandoned
    std::vector<int> storedToCurrent;    // stored field number -> current position (-1 none)
    std::vector<int> uncompiled;         // calculations left without code
};

// The candidate paths of the master table are the report's folder with the
// stored file name (record 30 only) and the stored path itself.
// Empties the record model: tables closed and every field entry gone.
void clearRecordModel(kz::CKzComposite& model);

ModelLoadResult loadContentIntoModel(CKzDoc& doc, kz::CKzComposite& model);

// Before a save: the data part of the content is made again from the
// record model (master table, placed data fields, calculations, totals and
// duplicates with the field numbers of their current positions) and the
// placements; sort, group and band-line references are current positions.
void storeModelIntoContent(CKzDoc& doc, kz::CKzComposite& model);

}  // namespace kz::doc
