// The Relate dialog's OK over real tables and a compound index: each
// refusal with its message and the control it focuses, the model as it
// was; a new scan relation, its edit, and a record-number look-up.
#include "dialogs/data/relations.h"
#include "dialogs/data/relations_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include "dialogs_test_support.h"
#include "document/kz_doc.h"
#include "document/model_load.h"
#include "expr/definitions/field_definition.h"
#include "model/composite.h"
#include "model/data_dictionary.h"
#include "model/relation_change.h"
#include "model/table_slot.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_sink.h"
#include "platform/ui/text.h"
#include "xbase/xbase_tables.h"
#include "tests/dialogs/fixture_report.h"
#include "tests/dialogs/recorded_launches.h"
#include "tests/support/scripted_file_dialogs.h"

namespace kz::data::test {
namespace {

using fields::test::at;
using fields::test::click;
using fields::test::useSourceTemplates;
using fields::test::whenModal;

// Stands in for the user: keeps each error text in order for the test to compare, and agrees to
// every question about dependents.
struct Prompts : fields::CalcPrompts {
    std::vector<std::string> errors;
    void error(std::string_view message) override { errors.emplace_back(message); }
    bool confirmDependents(const fields::DependencyQuestion&) override { return true; }
};

// Each test starts from a fresh report over STUDENT.DBF, which takes slot 0 as the master table.
// The first related table therefore lands in slot 1, and an empty slot 1 means that no relation
// was added.
struct RelateOk : ::testing::Test {
    CKzDoc doc;
    CKzComposite model;
    Prompts prompts;
    std::filesystem::path data;
    MessageHandler oldMessages;

    void SetUp() override {
        // Comes first, so a skipped test leaves oldMessages empty; TearDown runs even then and
        // checks for that.
        KZ_SKIP_WITHOUT_SHARED_FIXTURES();
        // Messages are answered with OK at once, so none waits for a user. The handler returned is
        // the one to put back.
        oldMessages = setMessageHandler([](int, std::string_view) { return int(kIdOk); });
        data = kz::test::sharedFixture("xbase/codebase/DATA");
        newReportOver(doc, model, data / "STUDENT.DBF");
        // loadReport can fail with assertions of its own, which end only that function. The
        // wrapper stops the set-up too, so no test goes on with a half-loaded model.
        ASSERT_NO_FATAL_FAILURE(loadReport(doc, model));
    }
    void TearDown() override {
        if (oldMessages) setMessageHandler(oldMessages);
    }
    int field(const char* name) { return model.GetFieldIndex(model.FindFieldByName(name)); }
    // A form that OK accepts as it stands: the student's ID looked up through tag ENR_ID of
    // ENROLL.CDX, as a scan. Tests change one thing in it, so that a refusal can come only from
    // that change. The alias is left empty.
    RelateForm enrolment() {
        RelateForm f;
        f.linkField = field("ID");
        f.tablePath = (data / "ENROLL.DBF").string();
        f.indexPath = (data / "ENROLL.CDX").string();
        f.tag = "ENR_ID";
        f.type = kRelationScan;
        return f;
    }
};

TEST_F(RelateOk, RefusalsNameTheirControlAndAddNothing) {
    // Each row spoils a valid form in one way. ID is numeric, so any partial match on it is
    // refused; the two rows about the length itself therefore link from F_NAME, where "0" and "ab"
    // get as far as the length check. "STUDENT" is a duplicate because the master table already
    // has that alias.
    const struct Case {
        std::function<void(RelateForm&)> change;
        const char* message;
        int focus;
    } cases[] = {
        {[](RelateForm& f) { f.tablePath.clear(); }, "You must select a related table", kIdRelTable},
        {[](RelateForm& f) { f.tablePath += ".gone"; }, "Invalid related table pathname", kIdRelTable},
        {[](RelateForm& f) { f.linkField = -1; }, "You must select a field name", kIdRelLinkField},
        {[](RelateForm& f) {
             f.partial = true;
             f.partialText = "3";
         },
         "Partial match not allowed on numeric field", kIdRelLinkField},
        {[this](RelateForm& f) {
             f.linkField = field("F_NAME");
             f.partial = true;
             f.partialText = "0";
         },
         "Invalid partial length value", kIdRelPartialLength},
        {[this](RelateForm& f) {
             f.linkField = field("F_NAME");
             f.partial = true;
             f.partialText = "ab";
         },
         "Invalid partial length value", kIdRelPartialLength},
        {[](RelateForm& f) { f.indexPath.clear(); }, "Index file required", kIdRelIndex},
        {[](RelateForm& f) { f.indexPath += ".gone"; }, "Invalid index file pathname", kIdRelIndex},
        {[](RelateForm& f) { f.alias = "A-B"; }, "Invalid alias", kIdRelAlias},
        {[](RelateForm& f) { f.alias = "STUDENT"; }, "Duplicate alias", kIdRelAlias},
    };
    for (const Case& c : cases) {
        // The prompts are shared by all rows, so the errors of the row before are dropped first.
        prompts.errors.clear();
        RelateForm f = enrolment();
        c.change(f);
        // The last text but one is empty for a new relation; the edits in the other tests pass the
        // related table's present alias there.
        const RelateOkResult r = relateOk(doc, model, f, "", prompts);
        EXPECT_FALSE(r.accepted) << c.message;
        EXPECT_EQ(r.focus, c.focus) << c.message;
        // Comparing the whole list also proves that a refusal gives exactly one message.
        EXPECT_EQ(prompts.errors, std::vector<std::string>{c.message});
        EXPECT_EQ(model.Slot(1), nullptr) << c.message;
        EXPECT_FALSE(doc.modified) << c.message;
    }
}

TEST_F(RelateOk, AScanRelationIsAddedAndEditedAndARecordNumberLinkNeedsNoIndex) {
    RelateForm f = enrolment();
    // The form is changed by the call as well: what OK settles on, such as the alias, is written
    // back into it.
    RelateOkResult r = relateOk(doc, model, f, "", prompts);
    ASSERT_TRUE(r.accepted) << (prompts.errors.empty() ? "" : prompts.errors.front());
    EXPECT_EQ(f.alias, "ENROLL");  // the file's name when none was typed
    ASSERT_NE(model.Slot(1), nullptr);
    EXPECT_EQ(model.Slot(1)->tagName, "ENR_ID");
    EXPECT_NE(model.Slot(1)->relationFlags & kRelScan, 0);
    std::string line;
    // 0 is success here, as with GetRelation below.
    EXPECT_EQ(model.FormatRelation(1, line), 0);
    EXPECT_NE(model.FindFieldByName("MARK"), nullptr);
    EXPECT_TRUE(doc.modified);

    // Edited: the failure action changes, the table stays.
    RelationRequest now;
    ASSERT_EQ(model.GetRelation(now, 1), 0);
    // The form set no failure action, so this is the default. The edit below has to move away from
    // it to prove anything.
    EXPECT_EQ(now.failure, kRelationFailBlank);
    RelateForm e = enrolment();
    // The slot of the relation being edited. Its own alias is then no duplicate, although the
    // model already holds it.
    e.edited = 1;
    e.alias = "ENROLL";
    e.failure = kRelationFailSkip;
    r = relateOk(doc, model, e, "ENROLL", prompts);
    ASSERT_TRUE(r.accepted) << (prompts.errors.empty() ? "" : prompts.errors.front());
    ASSERT_EQ(model.GetRelation(now, 1), 0);
    EXPECT_EQ(now.failure, kRelationFailSkip);

    RelateForm byNumber;
    byNumber.linkField = model.GetFieldIndex(model.FindFieldByName("AGE"));
    byNumber.tablePath = (data / "CLASSES.DBF").string();
    byNumber.recordLink = true;
    // The path names no real index. With an ordinary link it would be checked and refused; a
    // record-number link drops it instead, and the form comes back with the path empty.
    byNumber.indexPath = "ignored.cdx";
    r = relateOk(doc, model, byNumber, "", prompts);
    ASSERT_TRUE(r.accepted) << (prompts.errors.empty() ? "" : prompts.errors.front());
    EXPECT_TRUE(byNumber.indexPath.empty());
    EXPECT_NE(model.FindTableByAlias("CLASSES"), nullptr);
}

// A report made without a master table has nothing to relate from: a
// relation from a calculation is refused with the text that says so, and no
// table is opened.
TEST_F(RelateOk, WithoutAMasterTableTheRefusalSaysSo) {
    // A document and model of their own, because the fixture's already have a master table.
    CKzDoc bare;
    CKzComposite none;
    // The new model needs its table support attached before the report is loaded into it.
    XbaseTables::attach(none);
    bare.NewEmptyReport();
    ASSERT_NO_FATAL_FAILURE(loadReport(bare, none));
    // A calculation is the one kind of field this report can offer, since it has no table.
    // Preparing checks the definition and returns 0 when it is sound; only applying puts it into
    // the model, after which req.entry has an index to link from.
    expr::FieldDefinitionRequest req;
    req.kind = expr::DefCalculation;
    req.name = "ONE";
    req.expression = "1";
    int affected = 0;
    ASSERT_EQ(expr::prepareFieldDefinition(none, req, affected), 0);
    expr::applyFieldDefinition(none, req);
    RelateForm f;
    f.linkField = none.GetFieldIndex(req.entry);
    f.tablePath = (data / "CLASSES.DBF").string();
    f.recordLink = true;
    const RelateOkResult r = relateOk(bare, none, f, "", prompts);
    EXPECT_FALSE(r.accepted);
    EXPECT_EQ(prompts.errors, std::vector<std::string>{"No master table specified"});
    // Both slot and alias are checked, so CLASSES was not taken in as the master table either.
    EXPECT_EQ(none.Slot(0), nullptr);
    EXPECT_EQ(none.FindTableByAlias("CLASSES"), nullptr);
}

TEST_F(RelateOk, TheRelationsDialogStartsWithNewAndRelatesThroughItsControls) {
    useSourceTemplates();
    ScriptedFileDialogs files;
    // The answers are used up in order: the first file dialog gets the table, the second the
    // index.
    files.answers = {(data / "ENROLL.DBF").string(), (data / "ENROLL.CDX").string()};
    // The scripted dialogs are a local object, so the former ones must be put back before the test
    // ends.
    FileDialogs* old = setFileDialogs(&files);
    fields::EditorSettings settings;
    // The master table alone: New comes up at once; its Cancel closes Relations.
    whenModal("DRelate", [](QDialog* d) {
        EXPECT_EQ(ui::fromQt(d->windowTitle()), "New Relation");
        click(d, 2);
    });
    // False means that the relations were left as they were.
    EXPECT_FALSE(runRelationsDialog(nullptr, doc, model, settings));
    EXPECT_EQ(model.Slot(1), nullptr);

    std::vector<std::string> lines;
    whenModal("DRelate", [&, this](QDialog* d) {
        auto* link = at<QComboBox>(d, kIdRelLinkField);
        // The entry's text and its data must lead to the same row: the list shows the field with
        // its table's alias, and stores the field's index.
        EXPECT_EQ(link->findText("ID (STUDENT)"), link->findData(field("ID")));
        link->setCurrentIndex(link->findData(field("ID")));
        // Qt sends activated only for a user's choice, not for setCurrentIndex. Without this
        // signal the dialog would not react to the new field.
        Q_EMIT link->activated(link->currentIndex());
        // Opens the scripted file dialog. The table chosen there also fills in the alias, checked
        // next.
        click(d, kIdRelTable);
        EXPECT_EQ(ui::fromQt(at<QLineEdit>(d, kIdRelAlias)->text()), "ENROLL");
        click(d, kIdRelIndex);
        auto* tag = at<QComboBox>(d, kIdRelTag);
        // The tags can be chosen only once an index file is known, so the index comes before the
        // tag.
        EXPECT_TRUE(tag->isEnabled());
        tag->setCurrentIndex(tag->findText("ENR_ID"));
        Q_EMIT tag->activated(tag->currentIndex());
        // The click goes near the left edge, where the button's indicator is.
        QTest::mouseClick(at<QRadioButton>(d, kIdRelScan), Qt::LeftButton, {}, QPoint(6, 6));
        // Has to be registered before OK is clicked below, because the Relations list comes up
        // after that click.
        whenModal("DRel", [&](QDialog* rel) {
            auto* list = at<QListWidget>(rel, 200);
            for (int i = 0; i < list->count(); ++i) lines.push_back(ui::fromQt(list->item(i)->text()));
            // The description reads as one text: no tab, no gap of blanks.
            const QString description = at<QLabel>(rel, 205)->text();
            EXPECT_FALSE(description.isEmpty());
            EXPECT_FALSE(description.contains('\t')) << ui::fromQt(description);
            EXPECT_FALSE(description.contains(QStringLiteral("  "))) << ui::fromQt(description);
            EXPECT_TRUE(at<QLabel>(rel, 205)->wordWrap());
            click(rel, 2);
        });
        // OK of the Relate dialog; the Relations list then shows the one new relation.
        click(d, 1);
    });
    EXPECT_TRUE(runRelationsDialog(nullptr, doc, model, settings));
    setFileDialogs(old);
    EXPECT_EQ(files.titles(), (std::vector<std::string>{"Related Table", "Related Index"}));
    EXPECT_EQ(lines.size(), 1u);
    ASSERT_NE(model.Slot(1), nullptr);
    EXPECT_EQ(model.Slot(1)->tagName, "ENR_ID");
    EXPECT_NE(model.Slot(1)->relationFlags & kRelScan, 0);
    EXPECT_TRUE(doc.modified);
}

// "Re&cord # Link" forces the exact look-up and greys the index choices,
// and stays there to be cleared again, which gives them back.
TEST_F(RelateOk, RecordNumberLinkCanBeClearedAgain) {
    useSourceTemplates();
    whenModal("DRelate", [this](QDialog* d) {
        auto* link = at<QComboBox>(d, kIdRelLinkField);
        link->setCurrentIndex(link->findData(field("ID")));
        Q_EMIT link->activated(link->currentIndex());
        // Scan is chosen first, so that the exact look-up seen below was brought about by the
        // record-number link.
        QTest::mouseClick(at<QRadioButton>(d, kIdRelScan), Qt::LeftButton, {}, QPoint(6, 6));
        auto* byNumber = at<QCheckBox>(d, kIdRelRecordLink);
        QTest::mouseClick(byNumber, Qt::LeftButton, {}, QPoint(6, byNumber->height() / 2));
        EXPECT_TRUE(byNumber->isChecked());
        EXPECT_TRUE(at<QRadioButton>(d, kIdRelExact)->isChecked());
        for (int id : {int(kIdRelScan), int(kIdRelApproximate), int(kIdRelIndex), int(kIdRelTandem)})
            EXPECT_FALSE(ui::dialogItem(d, id)->isEnabled()) << id;
        EXPECT_TRUE(byNumber->isEnabled());
        QTest::mouseClick(byNumber, Qt::LeftButton, {}, QPoint(6, byNumber->height() / 2));
        EXPECT_FALSE(byNumber->isChecked());
        for (int id : {int(kIdRelScan), int(kIdRelApproximate), int(kIdRelIndex), int(kIdRelTandem)})
            EXPECT_TRUE(ui::dialogItem(d, id)->isEnabled()) << id;
        click(d, 2);
    });
    EXPECT_FALSE(runRelationsDialog(nullptr, doc, model, fields::EditorSettings{}));
}

// "&Join Help" comes with the Dictionary option once a linking field and
// a table are chosen; its OK starts the table-links viewer on the two
// tables' file names, its Cancel starts nothing.
TEST_F(RelateOk, JoinHelpAsksThenStartsTheTableLinksViewer) {
    useSourceTemplates();
    kz::test::TempDir dictionary;
    // A small file under the program's name is enough, as the launcher only records the start and
    // runs nothing.
    kz::test::writeFile(dictionary.path() / "joinscope.exe", "#!/bin/sh\n");
    std::filesystem::permissions(dictionary.path() / "joinscope.exe", std::filesystem::perms::owner_all);
    kz::test::RecordedLaunches launches;
    DataDictionarySettings settings;
    settings.enabled = true;
    settings.folder = dictionary.path();
    // Runs the dialog first without the Dictionary option and then with it. The launches are kept
    // across both passes, so the single start expected at the end also proves that the first pass
    // made none.
    for (const bool option : {false, true}) {
        settings.dictionaryOption = option;
        // Lives for one pass only, so the document's pointer to it is cleared before the pass
        // ends.
        DataDictionaryUpkeep upkeep(model, settings, launches);
        doc.dataDictionary = &upkeep;
        ScriptedFileDialogs files;
        files.answers = {(data / "ENROLL.DBF").string()};
        FileDialogs* old = setFileDialogs(&files);
        std::vector<std::string> questions;
        // The handler reads this by reference, which lets the steps in the dialog change the
        // answer from Cancel to OK between two clicks.
        int answer = kIdCancel;
        setMessageHandler([&](int, std::string_view t) {
            questions.emplace_back(t);
            return answer;
        });
        whenModal("DRelate", [&, this](QDialog* d) {
            auto* link = at<QComboBox>(d, kIdRelLinkField);
            link->setCurrentIndex(link->findData(field("ID")));
            Q_EMIT link->activated(link->currentIndex());
            // Disabled in both passes, as no table is chosen yet. After the table is chosen, the
            // option alone decides.
            EXPECT_FALSE(ui::dialogItem(d, kIdRelJoinHelp)->isEnabled());
            click(d, kIdRelTable);
            EXPECT_EQ(ui::dialogItem(d, kIdRelJoinHelp)->isEnabled(), option);
            if (option) {
                // Answered with Cancel, so it asks but starts nothing. The second click is
                // answered with OK and gives the one start, which makes two questions in all.
                click(d, kIdRelJoinHelp);
                answer = kIdOk;
                click(d, kIdRelJoinHelp);
            }
            click(d, 2);
        });
        EXPECT_FALSE(runRelationsDialog(nullptr, doc, model, fields::EditorSettings{}));
        setFileDialogs(old);
        doc.dataDictionary = nullptr;
        if (option) {
            EXPECT_EQ(questions.size(), 2u);
            EXPECT_EQ(questions.front(),
                      "Do you want to view a report showing how these tables have been linked in other reports?");
        }
    }
    ASSERT_EQ(launches.started.size(), 1u);
    // The viewer gets bare file names without folders, the master table's before the related
    // one's.
    EXPECT_EQ(launches.started[0], (std::vector<std::string>{"joinscope.exe", "STUDENT.DBF", "ENROLL.DBF"}));
    EXPECT_EQ(model.Slot(1), nullptr);
}

// One OK of the Relate dialog tells the data dictionary of the related
// table once: its fields, then its index (a new relation, a changed one and
// one left as it was alike).
TEST_F(RelateOk, EachOkTellsTheDataDictionaryOnce) {
    kz::test::TempDir dictionary;
    // Both programs must be found in the dictionary's folder, and they are made executable for
    // that.
    for (const char* p : {"parvel", "parkin"}) {
        kz::test::writeFile(dictionary.path() / p, "#!/bin/sh\n");
        std::filesystem::permissions(dictionary.path() / p, std::filesystem::perms::owner_all);
    }
    kz::test::RecordedLaunches launches;
    DataDictionarySettings settings;
    settings.enabled = true;
    settings.dictionaryOption = true;
    settings.folder = dictionary.path();
    DataDictionaryUpkeep upkeep(model, settings, launches);
    doc.dataDictionary = &upkeep;
    // The model reports to its document, as in the designer.
    ModelHost* oldHost = model.host;
    model.host = &doc;
    // Returns the programs started since the last call and empties the record, so that each check
    // below sees the starts of one OK alone.
    auto programs = [&] {
        std::vector<std::string> names;
        for (const auto& call : launches.started) names.push_back(call.front());
        launches.started.clear();
        return names;
    };
    const std::vector<std::string> once{"parvel", "parkin"};

    RelateForm f = enrolment();
    ASSERT_TRUE(relateOk(doc, model, f, "", prompts).accepted);
    EXPECT_EQ(programs(), once);
    RelateForm changed = enrolment();
    changed.edited = 1;
    changed.alias = "ENROLL";
    changed.failure = kRelationFailSkip;
    ASSERT_TRUE(relateOk(doc, model, changed, "ENROLL", prompts).accepted);
    EXPECT_EQ(programs(), once);
    // The same form a second time changes nothing in the relation, yet the dictionary is still
    // told.
    ASSERT_TRUE(relateOk(doc, model, changed, "ENROLL", prompts).accepted);
    EXPECT_EQ(programs(), once);
    // Upkeep is local to this test, so the document lets go of it before it is destroyed.
    doc.dataDictionary = nullptr;
    model.host = oldHost;
}

// Closes the Calculated Fields list once it is up again; nothing when the
// Relate dialog is up first.
void closeListWhenUp() {
    // Looks again on each turn of the event loop. While another dialog such as the editor is on
    // top, it schedules itself once more; it ends when it has closed the list, or when the Relate
    // dialog is on top and there is no list left to close.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (d && d->objectName() == "DEdFld") {
            click(d, 2);
            return;
        }
        if (!d || d->objectName() != "DRelate") closeListWhenUp();
    });
}

// "Calc..." opens the Calculated Fields list over the Relate dialog; a
// calculation made there is offered as a linking field when it comes
// back, the field chosen before stays chosen, and no field keeps the
// list's work mark.
TEST_F(RelateOk, CalcOpensTheCalculationsAndTheirNewFieldsCanLink) {
    useSourceTemplates();
    // Stays -1 if the editor never comes up, which the ASSERT_GE after the dialog catches.
    int made = -1;
    whenModal("DRelate", [&, this](QDialog* d) {
        auto* link = at<QComboBox>(d, kIdRelLinkField);
        link->setCurrentIndex(link->findData(field("ID")));
        Q_EMIT link->activated(link->currentIndex());
        EXPECT_TRUE(ui::dialogItem(d, kIdRelCalc)->isEnabled());
        // With no calculations yet the list opens its editor at once.
        whenModal("DCalcUDF", [&](QDialog* editor) {
            // A calculation made as the editor's OK makes it.
            expr::FieldDefinitionRequest req;
            req.kind = expr::DefCalculation;
            req.name = "NEXT_ID";
            req.expression = "ID + 1";
            int affected = 0;
            ASSERT_EQ(expr::prepareFieldDefinition(model, req, affected), 0);
            expr::applyFieldDefinition(model, req);
            made = model.GetFieldIndex(req.entry);
            // Sets the mark by hand, so that the loop at the end of the test has one to find if
            // the list does not clear it.
            req.entry->fieldFlags |= kFfMarked;
            // Scheduled before the editor is closed, because the list takes over as soon as the
            // editor is gone.
            closeListWhenUp();
            // Cancel is enough: the calculation has already been put into the model directly.
            click(editor, 2);
        });
        click(d, kIdRelCalc);
        EXPECT_EQ(link->currentData().toInt(), field("ID"));
        // findData gives -1 for a field that is not offered, so 0 or more means the new
        // calculation is in the list.
        EXPECT_GE(link->findData(made), 0);
        click(d, 2);
    });
    EXPECT_FALSE(runRelationsDialog(nullptr, doc, model, fields::EditorSettings{}));
    ASSERT_GE(made, 0);
    for (std::uint32_t i = 0; i < model.fieldCount(); ++i)
        EXPECT_EQ(model.GetFieldEntry(int(i))->fieldFlags & kFfMarked, 0u);
}

// Numbers and dates have to match in full, which is the rule behind the refusal of a partial match
// on ID. A plain text field may match in part. Memo fields, and fields with the use flag set
// below, are not offered for linking at all.
TEST(RelateChoices, LinkFieldsAndFullMatch) {
    FieldEntry number, date, text, memo, gone;
    number.name = date.name = text.name = memo.name = gone.name = "F";
    number.fieldFlags = kFfNumeric;
    date.fieldFlags = kFfDate;
    memo.fieldFlags = kFfMemo;
    gone.useFlags = 0x100;
    EXPECT_TRUE(linkNeedsFullMatch(number));
    EXPECT_TRUE(linkNeedsFullMatch(date));
    EXPECT_FALSE(linkNeedsFullMatch(text));
    EXPECT_TRUE(isLinkFieldCandidate(text));
    EXPECT_FALSE(isLinkFieldCandidate(memo));
    EXPECT_FALSE(isLinkFieldCandidate(gone));
}

}  // namespace
}  // namespace kz::data::test
