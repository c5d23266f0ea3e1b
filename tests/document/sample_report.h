#pragma once
// A small report with an object of each common kind, filled in memory and not
// yet saved: the document tests start from it and the fuzz seeds are written
// from it.
#include "document/kz_doc.h"
#include "document/repio.h"

namespace kz::doctest {

inline void fillSampleReport(CKzDoc& doc) {
    using namespace kz::doc;
    doc.NewEmptyReport();
    doc.content.masterPath = "ORDERS.DBF";
    doc.content.fontFaces = {"Arial"};
    PlacedEntry e;
    e.layout.line = 1;
    e.field.number = 0;
    doc.content.items.push_back({DataFieldItem{e, "ORDERNO"}});
    doc.content.items.push_back({CalculationItem{e, 253, "TAX", "the tax", "AMOUNT*0.2", std::nullopt}});
    doc.bandLines[0].band = kBandPageHeader;
    doc.bandLines[1].band = kBandRecord;
    doc.bandLines[2].band = kBandPageFooter;
    doc.UpdateLastBandLine();
    // Settings a report always has (zero reads back as one).
    doc.settings[kz::kRsRecordOptions] = 1;
    doc.settings[kz::kRsRecordCopies] = 1;
    doc.settings[kz::kRsColumnsAcross] = 1;
    doc.RepIO()->summary.title = "Orders";
    doc.RepIO()->summary.comments = "All orders";
}

}  // namespace kz::doctest
