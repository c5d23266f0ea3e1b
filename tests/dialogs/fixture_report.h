#pragma once
// A new report over a table of the shared fixtures, loaded into its own
// record model with the Xbase tables: what the data dialogs' tests work on.
#include <gtest/gtest.h>

#include <filesystem>

#include "document/kz_doc.h"
#include "document/model_load.h"
#include "model/composite.h"
#include "xbase/xbase_tables.h"

namespace kz::data::test {

// The report's content made new with the table as its master, read where
// it stands (not from the report's folder).
inline void newReportOver(CKzDoc& doc, CKzComposite& model, const std::filesystem::path& table) {
    XbaseTables::attach(model);
    doc.NewEmptyReport();
    doc.content.masterPath = table.string();
    doc.content.masterInReportDir = false;
}

// The content loaded into the record model; the report unmodified.
inline void loadReport(CKzDoc& doc, CKzComposite& model) {
    ASSERT_EQ(doc::loadContentIntoModel(doc, model).outcome, Outcome::Done);
    doc.modified = false;
}

}  // namespace kz::data::test
