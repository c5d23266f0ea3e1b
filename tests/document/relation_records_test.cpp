// Relations read back from a report over tables written by another
// program: a saved tag gone from its index file is chosen again, once.
#include <gtest/gtest.h>

#include "document/file_locator.h"
#include "document/kz_doc.h"
#include "document/model_load.h"
#include "model/composite.h"
#include "model/table_slot.h"
#include "model/tandem.h"
#include "tests/document/doc_test_support.h"
#include "tests/support/test_support.h"
#include "xbase/tandem_build.h"
#include "xbase/xbase_tables.h"

using namespace kz::doc;

namespace {

// Answers the tag question from a script and records the status texts.
struct TagScript : FileLocator {
    // Used up from the front, one for each question. An empty list, like an empty optional in it,
    // means that no tag was chosen.
    std::vector<std::optional<std::string>> answers;
    std::vector<std::string> statuses;
    std::optional<std::string> chooseIndexTag(const std::string&, const std::string&,
                                              const std::string& status) override {
        // Recorded before the answer is looked up, so a question that gets no answer is counted
        // too.
        statuses.push_back(status);
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
};

// A field as the report content holds it: the flags pass through fieldFlagsToStored, with the used
// bit added to the type.
PlacedEntry stored(std::uint32_t number, std::uint32_t type) {
    PlacedEntry e;
    e.field.number = number;
    e.field.flags = fieldFlagsToStored(type | kz::kFfUsed);
    return e;
}

// A report over STUDENT with one relation to ENROLL, linked by the numeric field ID. As set up,
// the relation names a tag its index file lacks, so a read that keeps it has to ask the script.
// Each test alters the relation or the answers first, then attaches the xBase tables to a new
// model and loads the content into it.
struct RelationRecords : ::testing::Test {
    kz::doctest::MessageRecorder recorder;
    kz::CKzDoc doc;
    // Bound to a member of doc, so it has to be declared after doc.
    ReportContent& c = doc.content;
    TagScript script;

    void SetUp() override {
        KZ_SKIP_WITHOUT_SHARED_FIXTURES();
        const auto data = kz::test::sharedFixture("xbase/codebase/DATA");
        doc.NewEmptyReport();
        doc.fileLocator = &script;
        c.masterPath = (data / "STUDENT.DBF").string();
        c.masterInReportDir = false;
        RelatedTableItem rel;
        rel.table = 1;
        rel.flags = 0x80 | 0x20;  // scan, blank on no match
        rel.linkTable = 0;
        rel.linkType = kz::kFfNumeric;
        rel.linkField = "ID";
        rel.path = (data / "ENROLL.DBF").string();
        rel.indexPath = (data / "ENROLL.CDX").string();
        rel.tag = "GONE_TAG";
        rel.alias = "ENROLL";
        c.items.push_back({DataFieldItem{stored(0, kz::kFfNumeric), "ID"}});
        // The relation stays the last item: the tests reach it through items.back().
        c.items.push_back({rel});
    }
};

}  // namespace

TEST_F(RelationRecords, AMissingTagIsChosenAgainOnce) {
    script.answers = {std::string("ENR_ID")};
    kz::CKzComposite model;
    kz::XbaseTables::attach(model);
    const auto res = loadContentIntoModel(doc, model);
    ASSERT_EQ(res.outcome, kz::Outcome::Done) << (recorder.texts.empty() ? "" : recorder.texts.back());
    // An ASSERT, because the next line indexes the first status.
    ASSERT_EQ(script.statuses.size(), 1u);
    EXPECT_EQ(script.statuses[0], "Saved tag name is missing: 'GONE_TAG' of 'ENROLL.CDX'");
    const kz::TableSlot* enroll = model.Slot(1);
    ASSERT_NE(enroll, nullptr);
    EXPECT_EQ(enroll->tagName, "ENR_ID");
    EXPECT_TRUE(model.source().hasIndex(1));
    // The chosen tag replaces the saved one, so the read itself leaves the report changed.
    EXPECT_TRUE(doc.modified);
}

TEST_F(RelationRecords, AnIndexMovedFromItsSavedFolderIsFoundBesideItsTable) {
    auto& rel = std::get<RelatedTableItem>(c.items.back().item);
    // Only the file name can still match here; the folder has to come from the relation's table
    // path. The tag is a real one, so no question is expected.
    rel.indexPath = "C:\\MOVED\\ENROLL.CDX";
    rel.tag = "ENR_ID";
    kz::CKzComposite model;
    kz::XbaseTables::attach(model);
    const auto res = loadContentIntoModel(doc, model);
    ASSERT_EQ(res.outcome, kz::Outcome::Done) << (recorder.texts.empty() ? "" : recorder.texts.back());
    EXPECT_TRUE(script.statuses.empty());
    const kz::TableSlot* enroll = model.Slot(1);
    ASSERT_NE(enroll, nullptr);
    EXPECT_EQ(std::filesystem::path(enroll->indexPath), kz::test::sharedFixture("xbase/codebase/DATA") / "ENROLL.CDX");
    EXPECT_TRUE(model.source().hasIndex(1));
}

TEST_F(RelationRecords, NoTagChosenEndsTheReadQuietly) {
    // The script holds no answers, so the one question returns nothing and the load fails there.
    kz::CKzComposite model;
    kz::XbaseTables::attach(model);
    EXPECT_EQ(loadContentIntoModel(doc, model).outcome, kz::Outcome::Failed);
    EXPECT_EQ(script.statuses.size(), 1u);
    // A second wrong answer is not asked again: the read fails with the message.
    script.answers = {std::string("NOSUCH")};
    // Both records are emptied so that the counts below belong to the second read alone.
    script.statuses.clear();
    recorder.texts.clear();
    kz::CKzComposite again;
    kz::XbaseTables::attach(again);
    EXPECT_EQ(loadContentIntoModel(doc, again).outcome, kz::Outcome::Failed);
    EXPECT_EQ(script.statuses.size(), 1u);
    EXPECT_EQ(recorder.texts.size(), 1u);
}

// A Tandem relation: its index is made anew in the private work folder
// under the alias, the file left there by an earlier read deleted first.
struct TandemRecords : RelationRecords {
    void SetUp() override {
        RelationRecords::SetUp();
        // A skip in the base SetUp returns from that function only. Without this check the code
        // below would go on to use a relation that was never added.
        if (IsSkipped()) return;
        auto& rel = std::get<RelatedTableItem>(c.items.back().item);
        // The relation now has a key expression in place of a tag. This key is one that cannot be
        // built; a test that needs a working index sets its own.
        rel.tag.reset();
        rel.tandemKey = "NOSUCHFIELD+1";
    }
    RelatedTableItem& relation() { return std::get<RelatedTableItem>(c.items.back().item); }
};

TEST_F(TandemRecords, AnIndexThatCannotBeMadeEndsTheReadNamingFileAndKey) {
    const auto path = kz::TandemIndexPath(std::string_view("ENROLL"));
    ASSERT_TRUE(path);
    // Planted under the name the read will use, so the last check shows both that the old file was
    // deleted and that the failed attempt left none behind.
    kz::test::writeFile(*path, "left by an earlier read");
    kz::CKzComposite model;
    kz::XbaseTables::attach(model);
    EXPECT_EQ(loadContentIntoModel(doc, model).outcome, kz::Outcome::Failed);
    ASSERT_FALSE(recorder.texts.empty());
    EXPECT_EQ(recorder.texts.back(),
              "Unable to create Tandem file " + path->string() + ", Key Expression: NOSUCHFIELD+1");
    EXPECT_FALSE(std::filesystem::exists(*path));
}

// Works in two steps: the load creates the index file and puts its path in the slot in place of
// the saved ENROLL.CDX, then BuildTandemIndexes fills it. The file is therefore checked before the
// build, and the open index after it.
TEST_F(TandemRecords, AMissingIndexIsMadeAndThenFilledByTheBuild) {
    // Its own alias: the test beside it expects ENROLL's file gone, and
    // tests run at once share the work folder.
    relation().alias = "ENROLLED";
    relation().tandemKey = "STU_ID_TAG";
    const auto path = kz::TandemIndexPath(std::string_view("ENROLLED"));
    ASSERT_TRUE(path);
    kz::CKzComposite model;
    kz::XbaseTables::attach(model);
    const auto res = loadContentIntoModel(doc, model);
    ASSERT_EQ(res.outcome, kz::Outcome::Done) << (recorder.texts.empty() ? "" : recorder.texts.back());
    EXPECT_EQ(model.Slot(1)->indexPath, path->string());
    EXPECT_TRUE(std::filesystem::exists(*path));
    EXPECT_TRUE(kz::BuildTandemIndexes(model));
    EXPECT_TRUE(model.source().hasIndex(1));
    std::error_code ec;
    // The error code form does not throw, so a file that cannot be removed does not fail the test.
    std::filesystem::remove(*path, ec);
}

// Joined to the work folder, "../x" would name a file outside it. The load has to fail instead,
// and the message shows the alias as it was given, not a path.
TEST_F(TandemRecords, AnAliasThatIsNoPlainNameNamesNoFile) {
    relation().alias = "../x";
    kz::CKzComposite model;
    kz::XbaseTables::attach(model);
    EXPECT_EQ(loadContentIntoModel(doc, model).outcome, kz::Outcome::Failed);
    ASSERT_FALSE(recorder.texts.empty());
    EXPECT_NE(recorder.texts.back().find("Unable to create Tandem file ../x"), std::string::npos)
        << recorder.texts.back();
}

TEST_F(RelationRecords, TheTablesFieldsCarryTheNewFieldMark) {
    // The fixture's saved tag is still the missing one, so the load needs this answer to get
    // through.
    script.answers = {std::string("ENR_ID")};
    kz::CKzComposite model;
    kz::XbaseTables::attach(model);
    ASSERT_EQ(loadContentIntoModel(doc, model).outcome, kz::Outcome::Done);
    int marked = 0;
    for (const auto& f : model.fields) {
        if (f->tableSlot == 1) {
            EXPECT_TRUE(f->newFieldMark) << f->name;
        }
        if (f->newFieldMark) ++marked;
    }
    // The loop checks only fields of slot 1 and would pass if there were none; a count above zero
    // shows that at least one field was marked.
    EXPECT_GT(marked, 0);
}
