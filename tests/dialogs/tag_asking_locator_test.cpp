// A report whose related index lost its saved tag, read in a designer: the
// reader's question is "DGetTag" in its "File Open" form, with the tags of
// the real compound index, the status text shown while it is open; a tag
// chosen there is used, and an index whose tags cannot be read leaves
// nothing to choose.
#include "dialogs/fields/tag_asking_locator.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>

#include "dialogs_test_support.h"
#include "document/kz_doc.h"
#include "document/model_load.h"
#include "model/composite.h"
#include "model/table_slot.h"
#include "platform/dialogs/message_sink.h"
#include "platform/ui/text.h"
#include "xbase/xbase_tables.h"

namespace kz::fields::test {
namespace {

// Keeps the status texts in the order they were shown, so a test can look at the question while
// the form is open and at the last text after the read has ended.
struct RecordingLocator : TagAskingFileLocator {
    using TagAskingFileLocator::TagAskingFileLocator;
    std::vector<std::string> statuses;
    void showStatus(const std::string& text) override { statuses.push_back(text); }
};

// The document holds field flags in their stored form, so the type and the in-use flag are joined
// first and then converted together.
doc::PlacedEntry storedField(std::uint32_t number, std::uint32_t type) {
    doc::PlacedEntry e;
    e.field.number = number;
    e.field.flags = doc::fieldFlagsToStored(type | kFfUsed);
    return e;
}

// The locator is built from the model, so it has to be declared after it. The document gets a
// plain pointer to the locator, which therefore has to live as long as the reads do.
struct ReadWithMissingTag : ::testing::Test {
    CKzDoc doc;
    CKzComposite model;
    RecordingLocator locator{model};
    MessageHandler oldMessages;
    std::vector<std::string> messages;

    void SetUp() override {
        KZ_SKIP_WITHOUT_SHARED_FIXTURES();
        useSourceTemplates();
        // Answering OK at once keeps a message from waiting for a user, and the kept texts explain
        // a read that fails unexpectedly.
        oldMessages = setMessageHandler([this](int, std::string_view t) {
            messages.emplace_back(t);
            return int(kIdOk);
        });
        XbaseTables::attach(model);
        const auto data = kz::test::sharedFixture("xbase/codebase/DATA");
        doc.NewEmptyReport();
        doc.fileLocator = &locator;
        auto& c = doc.content;
        c.masterPath = (data / "STUDENT.DBF").string();
        c.masterInReportDir = false;
        doc::RelatedTableItem rel;
        rel.table = 1;
        rel.flags = 0x80 | 0x20;  // scan, blank on no match
        rel.linkType = kFfNumeric;
        rel.linkField = "ID";
        rel.path = (data / "ENROLL.DBF").string();
        rel.indexPath = (data / "ENROLL.CDX").string();
        // ENROLL.CDX has no tag of this name, which is what makes the read stop and ask.
        rel.tag = "GONE_TAG";
        rel.alias = "ENROLL";
        c.items.push_back({doc::DataFieldItem{storedField(0, kFfNumeric), "ID"}});
        c.items.push_back({rel});
    }
    void TearDown() override {
        // TearDown also runs when SetUp skipped early. The handler is then still empty and must
        // not be installed.
        if (oldMessages) setMessageHandler(oldMessages);
    }
};

TEST_F(ReadWithMissingTag, TheTagChosenInFileOpenIsUsed) {
    std::vector<std::string> offered;
    // The answer has to be set up before the read starts, because the form is modal and the read
    // does not return until it is closed.
    whenModal("DGetTag", [&](QDialog* d) {
        EXPECT_EQ(ui::fromQt(d->windowTitle()), "File Open");
        EXPECT_EQ(ui::fromQt(qobject_cast<QLabel*>(ui::dialogItem(d, 201))->text()), "ENROLL.CDX");
        auto* box = qobject_cast<QComboBox*>(ui::dialogItem(d, 200));
        EXPECT_TRUE(box->isEnabled());
        for (int i = 0; i < box->count(); ++i) offered.push_back(ui::fromQt(box->itemText(i)));
        // The question is on the status line while it is open.
        EXPECT_EQ(locator.statuses, std::vector<std::string>{"Saved tag name is missing: 'GONE_TAG' of 'ENROLL.CDX'"});
        box->setCurrentText("ENR_ID");
        click(d, 1);
    });
    const auto res = doc::loadContentIntoModel(doc, model);
    ASSERT_EQ(res.outcome, Outcome::Done) << (messages.empty() ? "" : messages.back());
    EXPECT_NE(std::find(offered.begin(), offered.end(), "ENR_ID"), offered.end());
    EXPECT_EQ(locator.statuses.back(), "");
    ASSERT_NE(model.Slot(1), nullptr);
    EXPECT_EQ(model.Slot(1)->tagName, "ENR_ID");
    EXPECT_TRUE(model.source().hasIndex(1));
    EXPECT_TRUE(doc.modified);
}

// The master index's saved tag is asked for the same way.
TEST_F(ReadWithMissingTag, TheMasterIndexTagIsChosenAgainToo) {
    auto& c = doc.content;
    // SetUp put the relation last. Without it, the master index is the one place where a tag is
    // missing, so the form opens for that index alone.
    c.items.pop_back();  // no relation
    c.index.path = kz::test::sharedFixture("xbase/codebase/DATA/STUDENT.CDX").string();
    c.index.tag = "GONE_TAG";
    c.index.keyType = 'N';
    whenModal("DGetTag", [](QDialog* d) {
        auto* box = qobject_cast<QComboBox*>(ui::dialogItem(d, 200));
        box->setCurrentText("STU_ID");
        click(d, 1);
    });
    const auto res = doc::loadContentIntoModel(doc, model);
    ASSERT_EQ(res.outcome, Outcome::Done) << (messages.empty() ? "" : messages.back());
    EXPECT_EQ(locator.statuses.front(), "Saved tag name is missing: 'GONE_TAG' of 'STUDENT.CDX'");
    // The chosen tag replaces the missing one in the content itself, and the document counts as
    // modified, so a later save can keep the choice.
    EXPECT_EQ(c.index.tag, std::optional<std::string>("STU_ID"));
    EXPECT_TRUE(model.source().hasIndex(0));
    EXPECT_TRUE(doc.modified);
}

// Cancel makes the whole read fail, but the user has just given that answer, so no message may
// follow it.
TEST_F(ReadWithMissingTag, CancelEndsTheReadQuietly) {
    whenModal("DGetTag", [](QDialog* d) { click(d, 2); });
    EXPECT_EQ(doc::loadContentIntoModel(doc, model).outcome, Outcome::Failed);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ReadWithMissingTag, UnreadableTagsLeaveTheBoxDisabledAndOkChoosesNone) {
    const std::string notAnIndex = kz::test::sharedFixture("xbase/codebase/DATA/ENROLL.DBF").string();
    whenModal("DGetTag", [](QDialog* d) {
        EXPECT_FALSE(ui::dialogItem(d, 200)->isEnabled());
        click(d, 1);
    });
    // A table is passed where an index is expected, so no tags can be read. OK still returns a
    // value holding an empty tag, not an empty optional.
    EXPECT_EQ(locator.chooseIndexTag(notAnIndex, "GONE_TAG", "gone"), std::optional<std::string>(""));
}

}  // namespace
}  // namespace kz::fields::test
