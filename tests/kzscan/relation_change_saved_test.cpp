// Relations added, changed and deleted through the record model, saved by
// our writer and read back by kzscan: the listing shows the report as it
// was left.
#include <gtest/gtest.h>

#include <sstream>

#include "document/kz_doc.h"
#include "model/composite.h"
#include "programs/kzscan/scan_report.h"
#include "tests/support/test_support.h"
#include "xbase/xbase_tables.h"

namespace kz {
namespace {

// Builds a report over STUDENT in a record model tied to a document, joins ENROLL and then
// CLASSES, deletes a duplicate join and edits the remaining one. The document saves the result,
// and the inner block ends before the scan, so the listing can draw only on the saved file. Each
// join needs the one before it, because its link field is looked up in the slot that join
// returned.
TEST(RelationChangeSaved, KzscanListsTheChangedRelationsAfterReopening) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    const auto data = test::sharedFixture("xbase/codebase/DATA");
    test::TempDir dir;
    const auto report = dir / "changed.kzd";
    {
        CKzComposite model;
        XbaseTables& tables = XbaseTables::attach(model);
        CKzDoc doc;
        doc.SetRecordModel(&model, nullptr);
        model.host = &doc;
        doc.NewEmptyReport();
        std::string master = (data / "STUDENT.DBF").string();
        int slot = -1;
        ASSERT_EQ(tables.mfopen(master, slot, true, "STUDENT"), EngineError::Ok);
        // Gives a borrowed pointer to an entry the model owns, or null when that slot has no field
        // of that name.
        auto field = [&](int table, const char* name) -> FieldEntry* {
            for (auto& f : model.fields)
                if (f->tableSlot == table && f->name == name) return f.get();
            return nullptr;
        };
        auto add = [&](const char* table, const char* alias, FieldEntry* link, const char* index, const char* tag,
                       std::uint8_t type) {
            RelationRequest r;
            r.tablePath = (data / (std::string(table) + ".DBF")).string();
            r.alias = alias;
            r.linkField = link;
            r.indexPath = (data / index).string();
            r.tag = tag;
            r.type = type;
            // A fatal ASSERT works only in a function returning void, so this lambda records the
            // failure and leaves the caller to test the slot.
            EXPECT_EQ(model.AddRelation(r), EngineError::Ok) << table;
            if (r.newSlot >= 0) model.Slot(r.newSlot)->tableNumber = static_cast<std::uint8_t>(r.newSlot);
            return r.newSlot;
        };
        const int enroll = add("ENROLL", "ENROLL", field(0, "ID"), "ENROLL.CDX", "ENR_ID", kRelationScan);
        ASSERT_GE(enroll, 0);
        add("CLASSES", "CLASSES", field(enroll, "C_CODE_TAG"), "CLASSES.CDX", "CODE_TAG", kRelationExact);
        // A third relation comes and goes again.
        add("CLASSES", "CLASS2", field(enroll, "C_CODE_TAG"), "CLASSES.CDX", "CODE_TAG", kRelationExact);
        std::uint32_t lost = 0;
        // DeleteRelation takes no argument, so the relation to delete is named here and the check
        // has to come first.
        ASSERT_EQ(model.CheckRelationDelete(model.FindRelationByAlias("CLASS2"), lost), EngineError::Ok);
        model.DeleteRelation();

        // The look-up of CLASSES now ends the report when nothing matches.
        RelationRequest r;
        const int classes = model.FindRelationByAlias("CLASSES");
        // Filling the request from the existing relation first means that only its failure rule
        // differs when it is applied.
        ASSERT_EQ(model.GetRelation(r, classes), 0);
        r.failure = kRelationFailTerminate;
        ASSERT_EQ(model.CheckRelationChange(r, classes, lost), EngineError::Ok);
        bool changed = false;
        ASSERT_EQ(model.ApplyRelationChange(r, changed), EngineError::Ok);
        EXPECT_TRUE(changed);
        ASSERT_EQ(doc.SaveReportFile(report), Outcome::Done);
        doc.SetRecordModel(nullptr, nullptr);
    }
    ScanOptions options;
    options.relations = true;
    std::ostringstream out, errors;
    ASSERT_EQ(scanReport(report, options, out, errors), 0) << errors.str();
    std::vector<std::string> got;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) got.push_back(line);
    // Two lines for each relation, a summary and a sentence; had CLASS2 survived, there would be
    // more than four.
    ASSERT_EQ(got.size(), 4u) << out.str();
    EXPECT_EQ(got[0], "1 scan(STUDENT-->ID, ENROLL : ENR_ID, blank)");
    // The tab before "terminate" is part of the listing, since getline splits at newlines only.
    EXPECT_EQ(got[2], "2 lookup(ENROLL-->C_CODE_TAG, CLASSES : CODE_TAG, full,\tterminate)");
    EXPECT_EQ(got[3],
              "  For each ENROLL record, use the C_CODE_TAG field to look up the matching CLASSES table record using "
              "the CODE_TAG index tag. If no record is found,\tterminate the report. ");
}

}  // namespace
}  // namespace kz
