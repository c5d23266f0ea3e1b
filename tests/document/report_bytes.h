#pragma once
// The bytes a report would be saved as, its header (and so its time) held
// still: what a dialog's Cancel must leave as they were.
#include "document/kz_doc.h"
#include "document/report_codec.h"

namespace kz::test {

inline doc::Bytes reportBytes(CKzDoc& doc) {
    doc.StoreFromModel();
    doc.StoreTablesToContent();
    doc::ReportContent c = doc.content;
    c.header = {};
    return doc::encodeReport(c, doc::Encoding::Storage, nullptr);
}

}  // namespace kz::test
