#pragma once
// The master index and its scope as the record model holds them, written
// into the report's content for the save: the index file and tag, the key
// type and length, the bounds in the form the file keeps for the key type
// (record numbers, raw key bytes or a number's text) and the fields the
// bounds are taken from.
#include "document/report_data.h"

namespace kz {
class CKzComposite;
}  // namespace kz

namespace kz::doc {

// Fills c.index and c.scope from the model's master slot and scope. The
// bound fields are stored as field numbers, which the save writes as the
// model's positions.
void storeMasterIndexAndScope(ReportContent& c, const kz::CKzComposite& model);

}  // namespace kz::doc
