// The Master Table dialog's decisions and its OK over a real table and
// compound index: refusals point at their input and change nothing; an
// index with a numeric scope is applied; a new table that loses fields in
// use asks first, and a refusal there keeps the old table.
#include "dialogs/data/master_table.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "dialogs/data/master_table_dialog.h"
#include "dialogs/data/relations.h"
#include "dialogs_test_support.h"
#include "document/kz_doc.h"
#include "document/model_load.h"
#include "document/report_codec.h"
#include "model/composite.h"
#include "model/master_request.h"
#include "model/model_host.h"
#include "model/table_slot.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_sink.h"
#include "xbase/xbase_tables.h"
#include "tests/dialogs/fixture_report.h"
#include "tests/dialogs/recorded_launches.h"
#include "tests/support/scripted_file_dialogs.h"

namespace kz::data::test {
namespace {

// Exercises the Master Table OK on a report built over STUDENT.DBF, by calling masterTableOk
// directly and by driving the dialog. A test takes the model's current settings as its request,
// changes a few values and hands them to OK, then reads the model, the document and the recorded
// prompts to see what happened. The prompts stand in for the user: errors are kept as texts, and
// the question about dependent fields is kept and answered with goOn, which starts as a refusal.
// The doc and the model are shared within a test, so what one OK applied is the starting point of
// the next.
struct RecordingPrompts : fields::CalcPrompts {
    std::vector<std::string> errors;
    std::vector<fields::DependencyQuestion> questions;
    bool goOn = false;
    void error(std::string_view message) override { errors.emplace_back(message); }
    bool confirmDependents(const fields::DependencyQuestion& q) override {
        questions.push_back(q);
        return goOn;
    }
};

// Holds one report and its model for a test. The field ID is in use on the layout, which is what
// makes a change to a table without that field ask a question.
struct MasterTableOk : ::testing::Test {
    CKzDoc doc;
    CKzComposite model;
    RecordingPrompts prompts;
    std::filesystem::path data;
    MessageHandler oldMessages;

    // The skip comes before anything is installed. TearDown runs even after a skipped SetUp, so it
    // tests oldMessages before putting the handler back.
    void SetUp() override {
        KZ_SKIP_WITHOUT_SHARED_FIXTURES();
        // Answers each message with OK at once, so that no message box can hold up the run.
        oldMessages = setMessageHandler([](int, std::string_view) { return int(kIdOk); });
        data = kz::test::sharedFixture("xbase/codebase/DATA");
        newReportOver(doc, model, data / "STUDENT.DBF");
        // ID is placed on the layout: a table without it loses a field in use.
        doc::PlacedEntry e;
        e.field.number = 0;
        // The content holds flags in their stored form, so the model's flags are converted before
        // they go into the item. The item must be in the content before loadReport, which reads
        // the report from there.
        e.field.flags = doc::fieldFlagsToStored(kFfNumeric | kFfUsed);
        doc.content.items.push_back({doc::DataFieldItem{e, "ID"}});
        ASSERT_NO_FATAL_FAILURE(loadReport(doc, model));
    }
    void TearDown() override {
        if (oldMessages) setMessageHandler(oldMessages);
    }
    // Reads the settings the model has now. It serves both as a valid request to alter and as a
    // way to see what an earlier OK left behind.
    MasterTableRequest settings() {
        MasterTableRequest r;
        model.GetMasterTableSettings(r);
        return r;
    }
    // The request goes by reference because OK may write to it, as it does with an empty alias.
    // The numeric default matches the STU_ID key the tests use.
    MasterOkResult ok(MasterTableRequest& r, int dataType = kTypeNumeric) {
        return masterTableOk(doc, model, r, dataType, "STUDENT", prompts);
    }
};

TEST_F(MasterTableOk, RefusalsPointAtTheirInputAndChangeNothing) {
    const std::string master = model.Slot(0)->path;
    // One wrong input per row, with the message and the input that should get the focus. The
    // record numbers 0 and 19 lie just outside 1 to 18, one at each end; 5 and 2 are both in
    // range, so that row reaches the comparison of low with high. With an index the scope is a key
    // value instead, and "12abc" fails as a number.
    const struct Case {
        const char* table;
        const char* alias;
        const char* index;
        const char* low;
        const char* high;
        const char* message;
        int focus;
    } cases[] = {
        {"NOSUCH.DBF", "S", "", "", "", "Invalid master table pathname", kLocusTable},
        {"STUDENT.DBF", "S", "NOSUCH.CDX", "", "", "Invalid index file pathname", kLocusIndex},
        {"STUDENT.DBF", "A-B", "", "", "", "Invalid alias", kLocusAlias},
        // Record numbers: the table holds 18.
        {"STUDENT.DBF", "S", "", "0", "", "Record number scope must be between 1 and 18", kLocusLowScope},
        {"STUDENT.DBF", "S", "", "", "19", "Record number scope must be between 1 and 18", kLocusHighScope},
        {"STUDENT.DBF", "S", "", "5", "2", "Low value is greater than high value", kLocusLowScope},
        {"STUDENT.DBF", "S", "STUDENT.CDX", "12abc", "", "Invalid low scope", kLocusLowScope},
    };
    for (const Case& c : cases) {
        // The list must start empty because the check below compares it whole: exactly one message
        // per refusal, with no second one following.
        prompts.errors.clear();
        MasterTableRequest r = settings();
        r.tablePath = (data / c.table).string();
        r.alias = c.alias;
        // An empty index path means record number order, and then the tag is empty too. A row that
        // names an index gets STU_ID, so the tag is not what is refused.
        r.indexPath = *c.index ? (data / c.index).string() : "";
        r.tag = *c.index ? "STU_ID" : "";
        r.lowText = c.low;
        r.highText = c.high;
        const MasterOkResult res = ok(r);
        EXPECT_FALSE(res.accepted) << c.message;
        EXPECT_EQ(res.focus, c.focus) << c.message;
        EXPECT_EQ(prompts.errors, std::vector<std::string>{c.message});
        // The model is not rebuilt between rows, so a change that slipped through a refusal would
        // show here and also spoil the rows after it.
        EXPECT_EQ(model.Slot(0)->path, master);
        EXPECT_EQ(model.Slot(0)->alias, "STUDENT");
        EXPECT_FALSE(model.source().hasIndex(0));
        EXPECT_FALSE(doc.modified) << c.message;
    }
}

TEST_F(MasterTableOk, AnIndexWithANumericScopeIsApplied) {
    MasterTableRequest r = settings();
    r.alias.clear();  // OK fills the default alias first
    r.indexPath = (data / "STUDENT.CDX").string();
    r.tag = "STU_ID";
    r.lowText = "3";
    // The trailing blank is deliberate: "12 " must still be taken as the number 12.
    r.highText = "12 ";
    const MasterOkResult res = ok(r);
    // The error text is read only if there is one, since front() on an empty vector is undefined.
    ASSERT_TRUE(res.accepted) << (prompts.errors.empty() ? "" : prompts.errors.front());
    EXPECT_EQ(r.alias, "STUDENT");
    EXPECT_TRUE(model.source().hasIndex(0));
    EXPECT_EQ(model.Slot(0)->tagName, "STU_ID");
    EXPECT_EQ(model.scope.type, 'N');
    EXPECT_TRUE(doc.modified);
    const MasterTableRequest again = settings();
    EXPECT_EQ(again.lowText, "3");
    // The low four bits are compared, so other bits set in the key type do not matter here.
    EXPECT_EQ(again.keyType & 0xF, kKeyNumeric);
}

// Runs the same change twice, first with goOn false and then with it true, so the answer to the
// question is the one thing that differs.
TEST_F(MasterTableOk, ATableThatLosesFieldsInUseAsksAndARefusalKeepsTheOldOne) {
    MasterTableRequest r = settings();
    r.tablePath = (data / "CLASSES.DBF").string();
    r.alias = "CLASSES";
    MasterOkResult res = ok(r);
    EXPECT_FALSE(res.accepted);
    EXPECT_EQ(res.focus, kStayOnOk);
    // ASSERT rather than EXPECT, because the next line reads the first question and would run past
    // an empty list.
    ASSERT_EQ(prompts.questions.size(), 1u);
    EXPECT_EQ(prompts.questions[0].caption, "Master Table");
    EXPECT_EQ(std::filesystem::path(model.Slot(0)->path).filename(), "STUDENT.DBF");
    EXPECT_NE(model.FindFieldByName("ID"), nullptr);
    EXPECT_FALSE(doc.modified);

    prompts.goOn = true;
    // The request is read afresh, so nothing the refused OK may have written to it is carried into
    // the second try.
    r = settings();
    r.tablePath = (data / "CLASSES.DBF").string();
    r.alias = "CLASSES";
    res = ok(r);
    EXPECT_TRUE(res.accepted);
    EXPECT_EQ(std::filesystem::path(model.Slot(0)->path).filename(), "CLASSES.DBF");
    EXPECT_EQ(model.Slot(0)->alias, "CLASSES");
    EXPECT_NE(model.FindFieldByName("TITLE"), nullptr);
    EXPECT_TRUE(doc.modified);
}

// Through the dialog: a new table refused at the list of fields it would
// lose, then Cancel. The master index, its scope and the fields' own
// widths and formats are back, and the report saves as it did before.
TEST_F(MasterTableOk, ATableRefusedAtTheLostFieldsThenCancelLeavesTheReportAsItWas) {
    fields::test::useSourceTemplates();
    MasterTableRequest r = settings();
    r.indexPath = (data / "STUDENT.CDX").string();
    r.tag = "STU_ID";
    r.lowText = "3";
    r.highText = "12";
    // The index and scope are applied first, to give the dialog something that Cancel has to bring
    // back.
    ASSERT_TRUE(ok(r).accepted) << (prompts.errors.empty() ? "" : prompts.errors.front());
    FieldEntry* id = model.FindFieldByName("ID");
    ASSERT_NE(id, nullptr);
    // These values are set on the entry itself, so reading the field again from the table would
    // lose them.
    id->displayWidth = 7;
    id->decimals = 2;
    id->picture = 0x20;
    // The OK above marked the report as modified. Without this reset the last check could not tell
    // whether the dialog did so.
    doc.modified = false;
    // Encodes the report as a save would: the model and the tables are first stored into the
    // content, then a copy is encoded. The header is blanked in that copy, so it takes no part in
    // the comparison and doc.content keeps its own.
    const auto bytes = [this] {
        doc::storeModelIntoContent(doc, model);
        doc.StoreTablesToContent();
        doc::ReportContent c = doc.content;
        c.header = {};
        return doc::encodeReport(c, doc::Encoding::Storage, nullptr);
    };
    const doc::Bytes before = bytes();
    ScriptedFileDialogs files;
    files.answers = {(data / "CLASSES.DBF").string()};
    FileDialogs* oldFiles = setFileDialogs(&files);
    // The answer to "DDelCon" is set up before OK is clicked, because that click opens the list
    // and does not return until it is closed. Refusing there must leave the Master Table dialog
    // open, and the last click then cancels it.
    fields::test::whenModal("Database", [](QDialog* d) {
        fields::test::click(d, 214);
        fields::test::whenModal("DDelCon", [](QDialog* lost) { fields::test::click(lost, 2); });
        fields::test::click(d, 1);
        EXPECT_TRUE(d->isVisible());
        fields::test::click(d, 2);
    });
    EXPECT_FALSE(runMasterTableDialog(nullptr, doc, model, {}));
    setFileDialogs(oldFiles);
    EXPECT_TRUE(model.source().hasIndex(0));
    EXPECT_EQ(model.Slot(0)->tagName, "STU_ID");
    EXPECT_EQ(model.scope.type, 'N');
    const MasterTableRequest again = settings();
    EXPECT_EQ(again.lowText, "3");
    EXPECT_EQ(again.highText, "12");
    // Looked up again, as the pointer from before the dialog may not outlive a change of table.
    id = model.FindFieldByName("ID");
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->displayWidth, 7);
    EXPECT_EQ(id->picture, 0x20u);
    EXPECT_EQ(bytes(), before);
    EXPECT_FALSE(doc.modified);
}

TEST_F(MasterTableOk, TheFileDialogsNameTheFileTheyReplaceOnTheStatusBar) {
    // While Table... or Index... is open the status bar names the current
    // table or index (nothing in record number order), and it is cleared
    // when the file dialog closes.
    fields::test::useSourceTemplates();
    std::vector<std::string> status;
    // Notes the latest status text at the moment a file dialog is asked for, which is while it
    // counts as open. The marker for an empty list tells "no text was ever sent" from "an empty
    // text was sent".
    struct SeenFileDialogs : ScriptedFileDialogs {
        const std::vector<std::string>* status = nullptr;
        std::vector<std::string> seen;
        FileDialogAnswer ask(const FileDialogRequest& request) override {
            seen.push_back(status->empty() ? "(nothing shown)" : status->back());
            return ScriptedFileDialogs::ask(request);
        }
    } files;
    files.status = &status;
    // One answer for each click below, in order: Table... gets no file, Index... gets none, then
    // STUDENT.CDX, then none again. So the third question still finds no index to name, and the
    // fourth names the one just chosen, although the dialog has not been accepted.
    files.answers = {std::nullopt, std::nullopt, (data / "STUDENT.CDX").string(), std::nullopt};
    FileDialogs* oldFiles = setFileDialogs(&files);
    fields::EditorSettings settings;
    settings.status = [&status](std::string_view text) { status.emplace_back(text); };
    fields::test::whenModal("Database", [](QDialog* d) {
        for (int button : {214, 215, 215, 215}) fields::test::click(d, button);
        fields::test::click(d, 2);
    });
    EXPECT_FALSE(runMasterTableDialog(nullptr, doc, model, settings));
    setFileDialogs(oldFiles);
    ASSERT_EQ(files.seen.size(), 4u);
    EXPECT_EQ(std::filesystem::path(files.seen[0]).filename(), "STUDENT.DBF");
    EXPECT_EQ(files.seen[1], "");
    EXPECT_EQ(files.seen[2], "");
    EXPECT_EQ(std::filesystem::path(files.seen[3]).filename(), "STUDENT.CDX");
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.back(), "");
}

// "Clear Table" is off while a master field links a related table, a
// look-up as much as a scan.
TEST_F(MasterTableOk, ClearTableIsOffWhileAMasterFieldLinksATable) {
    fields::test::useSourceTemplates();
    // Opens the dialog, reads the state of the button and cancels, so asking changes nothing in
    // the report.
    auto clearTableEnabled = [this] {
        bool enabled = false;
        fields::test::whenModal("Database", [&](QDialog* d) {
            enabled = fields::test::at<QWidget>(d, 226)->isEnabled();
            fields::test::click(d, 2);
        });
        runMasterTableDialog(nullptr, doc, model, {});
        return enabled;
    };
    // Checked before a relation exists. It also proves that the dialog opens and the button is
    // read, as enabled starts out false.
    EXPECT_TRUE(clearTableEnabled());

    for (const int type : {kRelationExact, kRelationScan}) {
        RelateForm f;
        f.linkField = model.GetFieldIndex(model.FindFieldByName("ID"));
        f.tablePath = (data / "ENROLL.DBF").string();
        f.indexPath = (data / "ENROLL.CDX").string();
        f.tag = "ENR_ID";
        f.type = type;
        // The first round finds slot 1 empty and adds the relation; the second finds it filled and
        // edits that same relation, giving its alias as the old name.
        f.edited = model.Slot(1) ? 1 : 0;
        f.alias = "ENROLL";
        const RelateOkResult r = relateOk(doc, model, f, f.edited ? "ENROLL" : "", prompts);
        ASSERT_TRUE(r.accepted) << (prompts.errors.empty() ? "" : prompts.errors.front());
        EXPECT_FALSE(clearTableEnabled()) << "relation type " << type;
        // Neither mark may stay on the linking field once the relation is made and the dialog has
        // closed.
        EXPECT_EQ(model.FindFieldByName("ID")->fieldFlags & (kFfWorkMark | kFfMarked), 0u);
    }
}

// A changed master index reaches the data dictionary once: one field file
// and one index file, each with its one program start.
TEST_F(MasterTableOk, AChangeTellsTheDataDictionaryOnce) {
    kz::test::TempDir folder;
    // Puts two small scripts in the folder under the program names, with the owner's execute right
    // set.
    for (const char* program : {"parvel", "parkin"}) {
        kz::test::writeFile(folder.path() / program, "#!/bin/sh\n");
        std::filesystem::permissions(folder.path() / program, std::filesystem::perms::owner_all);
    }
    kz::test::RecordedLaunches launcher;
    DataDictionarySettings on;
    on.enabled = true;
    on.folder = folder.path();
    DataDictionaryUpkeep dictionary(model, on, launcher);
    doc.dataDictionary = &dictionary;
    model.host = &doc;  // as the designer joins them
    MasterTableRequest r = settings();
    r.indexPath = (data / "STUDENT.CDX").string();
    r.tag = "STU_ID";
    ASSERT_TRUE(ok(r).accepted) << (prompts.errors.empty() ? "" : prompts.errors.front());
    // The dictionary is local to this test while doc and model belong to the fixture, so both
    // links are undone before it is destroyed.
    doc.dataDictionary = nullptr;
    model.host = &noModelHost();
    std::vector<std::string> programs;
    // The first element of a call is the program. Comparing the whole list checks the order and
    // that neither one starts twice.
    for (const auto& call : launcher.started) programs.push_back(call.front());
    EXPECT_EQ(programs, (std::vector<std::string>{"parvel", "parkin"}));
}

TEST(MasterTableChoices, DataTypesHintsParametersAndDates) {
    EXPECT_EQ(keyTypeOfDataType(kTypeDate), kKeyDate);
    // The descending flag does not count as a type, so one type is left and it replaces the
    // numeric default.
    EXPECT_EQ(dataTypeOfKeyTypes(kKeyDateTime | kKeyDescending, kTypeNumeric), kTypeDateTime);
    EXPECT_EQ(dataTypeOfKeyTypes(kKeyNumeric | kKeyDate, kTypeCharacter), kTypeCharacter);  // two types: kept

    // Without an index the scope is record numbers, so the hint says numeric even though the data
    // type is a date, and the date pattern is not used.
    EXPECT_EQ(masterScopeHint(false, kTypeDate, false, "m/d/y"),
              "Enter numeric scope values.  Scope is in ascending order.");
    EXPECT_EQ(masterScopeHint(true, kTypeDate, true, "d.m.y"),
              "Enter date scope values d.m.y.  Scope is in descending order.");
    EXPECT_EQ(masterScopeHint(true, kTypeCharacter, false, ""),
              "Enter alphanumeric scope values.  Scope is in ascending order.");

    // The entry named text gets no type flag, and that is what makes it fit a character key below.
    FieldEntry number, date, logical, text;
    number.fieldFlags = kFfNumeric;
    date.fieldFlags = kFfDate;
    logical.fieldFlags = kFfLogical;
    EXPECT_TRUE(scopeParameterFits(number, 0));  // record numbers
    EXPECT_FALSE(scopeParameterFits(number, kKeyCharacter));
    EXPECT_TRUE(scopeParameterFits(date, kKeyDate));
    // A logical field fits neither type, even when the key allows both.
    EXPECT_FALSE(scopeParameterFits(logical, kKeyCharacter | kKeyNumeric));
    EXPECT_TRUE(scopeParameterFits(text, kKeyCharacter));

    DateTimeTextSettings mdy;
    std::string longer = "1/2/3", shorter = "1/2";
    // A short year is written out in full, here 3 as 2003 with 2026 as the current year. "1/2" has
    // no year to widen, so the call returns false and leaves the text alone.
    EXPECT_TRUE(widenScopeYear(longer, mdy, 2026));
    EXPECT_EQ(longer, "1/2/2003");
    EXPECT_FALSE(widenScopeYear(shorter, mdy, 2026));
    EXPECT_EQ(shorter, "1/2");
}

}  // namespace
}  // namespace kz::data::test
