// Tandem relations from the Relate dialog: the table's fields as the key
// editor lists them, an index built by Edit Key that the relation then
// reads through, and every way out of Edit Key (cancel during the build, a
// key that cannot be evaluated, a bad alias) leaving the index file, the
// relation and the saved report as they were.
#include "dialogs/data/tandem_key.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <algorithm>
#include <cstdlib>

#include "dialogs/data/relations.h"
#include "dialogs/data/relations_dialog.h"
#include "dialogs/fields/calc_editor_dialog.h"
#include "dialogs_test_support.h"
#include "document/kz_doc.h"
#include "document/model_load.h"
#include "document/report_codec.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "model/relation_change.h"
#include "model/table_slot.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_sink.h"
#include "platform/files/file_ops.h"
#include "platform/ui/text.h"
#include "xbase/xbase_tables.h"
#include "tests/dialogs/fixture_report.h"
#include "tests/support/scripted_file_dialogs.h"

namespace kz::data::test {
namespace {

using fields::test::at;
using fields::test::click;
using fields::test::useSourceTemplates;
using fields::test::whenModal;

// A table header with these fields and no records.
std::string tableHeader(const std::vector<std::tuple<const char*, char, int, int>>& fields) {
    // The fixed part of the header is 32 bytes and each field adds 32 more. For the ten fields of
    // the first test the header length is 32 + 320 + 1 = 353, or 0x161, stored low byte first as
    // 0x61, 0x01. The record count stays zero.
    std::string h(32, '\0');
    h[0] = 0x03;
    // A record starts with its deletion flag, so the width begins at one. The ten fields of the
    // first test add up to 85, giving 86.
    int record = 1;
    for (const auto& [name, type, width, decimals] : fields) {
        std::string d(32, '\0');
        // Exactly as many bytes are replaced as the name has, so the descriptor stays 32 bytes
        // long and the rest of the name area stays zero.
        d.replace(0, std::string(name).size(), name);
        d[11] = type;
        d[16] = static_cast<char>(width);
        d[17] = static_cast<char>(decimals);
        h += d;
        record += width;
    }
    h += '\x0D';
    // The length is taken after the terminator is added, because the terminator counts as part of
    // the header. The end-of-file mark added on return does not.
    const auto length = h.size();
    h[8] = static_cast<char>(length & 0xFF);
    h[9] = static_cast<char>(length >> 8);
    h[10] = static_cast<char>(record & 0xFF);
    h[11] = static_cast<char>(record >> 8);
    return h + '\x1A';
}

TEST(TandemKey, TableFieldsAreListedByTypeWithoutMemos) {
    kz::test::TempDir dir;
    kz::test::writeFile(dir / "T.DBF", tableHeader({{"NAME", 'C', 20, 0},
                                                    {"AMOUNT", 'N', 7, 2},
                                                    {"QTY", 'N', 5, 0},
                                                    {"DUE", 'D', 8, 0},
                                                    {"PAID", 'L', 1, 0},
                                                    {"NOTES", 'M', 10, 0},
                                                    {"PRICE", 'Y', 8, 4},
                                                    {"STAMP", 'T', 8, 0},
                                                    {"RATE", 'B', 8, 2},
                                                    {"PHOTO", 'G', 10, 0}}));
    // A plain numeric width counts the decimal point, so AMOUNT with width 7 and 2 decimals is
    // listed as 7 - 2 - 1 = 4 places before the point, while QTY without decimals keeps its 5.
    // PRICE is listed with its width unchanged, and RATE shows no decimals. NOTES is left out as a
    // memo, but PHOTO, whose type is not known to the list, still gets a line.
    EXPECT_EQ(tableFieldLines((dir / "T.DBF").string()),
              (std::vector<std::string>{"NAME (Char/ 20)", "AMOUNT (Numeric/ 4.2)", "QTY (Numeric/ 5.0)",
                                        "DUE (Date/ 8)", "PAID (Logical)", "PRICE (Currency/ 8.4)",
                                        "STAMP (Datetime/ 8)", "RATE (Double/ 8)", "PHOTO (Unknown/ 10)"}));
    // Three bytes are too few for a header. A table cut short gives no list at all, the same as a
    // missing file, instead of an empty one.
    kz::test::writeFile(dir / "SHORT.DBF", "\x03\x7D\x01");
    EXPECT_EQ(tableFieldLines((dir / "SHORT.DBF").string()), std::nullopt);
    EXPECT_EQ(tableFieldLines((dir / "GONE.DBF").string()), std::nullopt);
}

// Dependents are always confirmed, so a refusal in these tests comes from the key, the alias or
// the build and not from this question.
struct Prompts : fields::CalcPrompts {
    std::vector<std::string> errors;
    void error(std::string_view message) override { errors.emplace_back(message); }
    bool confirmDependents(const fields::DependencyQuestion&) override { return true; }
};

// Edit Key answered by a script: the key typed, and a progress that
// cancels once the record counted reaches cancelAt.
struct ScriptedKey : TandemKeyHost, TandemProgress {
    std::string key;
    std::uint32_t cancelAt = 0;
    std::vector<std::string> lines;
    std::string offered;
    std::uint32_t counted = 0;
    // The field lines and the expression offered are kept before the expression is overwritten. An
    // empty key stands for Cancel in the editor and leaves the expression untouched.
    bool editKey(std::string& expression, const std::vector<std::string>& fieldLines) override {
        lines = fieldLines;
        offered = expression;
        if (key.empty()) return false;
        expression = key;
        return true;
    }
    TandemProgress& progress() override { return *this; }
    bool recordRead(std::uint32_t current, std::uint32_t) override {
        counted = current;
        // Zero means the build is never cancelled. With 10, records 1 to 9 go on and the tenth
        // asks to stop, so counted is left at 10.
        return cancelAt != 0 && current >= cancelAt;
    }
};

// The temporary folder is declared first and so is destroyed last, after the model and document
// that may still refer to files in it.
struct TandemRelation : ::testing::Test {
    kz::test::TempDir dir;
    CKzDoc doc;
    CKzComposite model;
    Prompts prompts;
    std::filesystem::path data;
    MessageHandler oldMessages;
    std::string savedRuntime;
    bool hadRuntime = false;

    void SetUp() override {
        KZ_SKIP_WITHOUT_SHARED_FIXTURES();
        // The old value is kept together with a flag, since a variable set to an empty string has
        // to be told apart from one that was not set at all when it is put back.
        if (const char* r = std::getenv("XDG_RUNTIME_DIR")) savedRuntime = r, hadRuntime = true;
        std::filesystem::create_directories(dir / "run");
        // The runtime folder must belong to its user alone, so the folder standing in for it gets
        // mode 0700.
        std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
        // Messages from the sink and errors from the prompts go into one list, so a test can
        // compare everything the user would have been told, whichever way it came.
        oldMessages = setMessageHandler([this](int, std::string_view m) {
            prompts.errors.emplace_back(m);
            return int(kIdOk);
        });
        data = kz::test::sharedFixture("xbase/codebase/DATA");
        newReportOver(doc, model, data / "STUDENT.DBF");
        ASSERT_NO_FATAL_FAILURE(loadReport(doc, model));
    }
    void TearDown() override {
        // Record access ends before the environment is put back and before the temporary folder
        // goes away.
        model.EndRecordAccess();
        if (oldMessages) setMessageHandler(oldMessages);
        if (hadRuntime)
            ::setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    std::filesystem::path work() const { return *files::privateWorkFolder(); }
    int field(const char* name) { return model.GetFieldIndex(model.FindFieldByName(name)); }
    // The relation without any index: a scan from the student's ID into ENROLL. The caller adds
    // either an index with its tag or the Tandem settings.
    RelateForm enrolment() {
        RelateForm f;
        f.linkField = field("ID");
        f.tablePath = (data / "ENROLL.DBF").string();
        f.type = kRelationScan;
        return f;
    }
    // Zero asks for a new relation. A positive number is the table slot being edited, so 1 reaches
    // the first related table.
    RelateForm tandemEnrolment(int edited) {
        RelateForm f = enrolment();
        f.edited = edited;
        f.alias = "ENROLL";
        f.tandem = true;
        return f;
    }
    // Every composite record as "student id:class code".
    std::vector<std::string> rows() {
        // Access left open by an earlier step is ended first. The fields are then marked as used
        // and the evaluation order is built from them before access is prepared, as the tests read
        // fields that no report line uses.
        model.EndRecordAccess();
        for (auto& f : model.fields) f->fieldFlags |= kFfUsed;
        EXPECT_EQ(model.BuildEvaluationOrder(), nullptr);
        EXPECT_EQ(model.PrepareRecordAccess(0), EngineError::Ok);
        EXPECT_EQ(model.RewindToScopeStart(), 0);
        std::vector<std::string> out;
        EngineError r = EngineError::Ok;
        // The last result is handed back to the next read. A rejected record is skipped but still
        // uses up a turn, and the limit of 500 stops a read that would not end: the result is then
        // not NoMoreRecords, and the check after the loop fails.
        for (int guard = 0; guard < 500; ++guard) {
            r = model.mfrdnext(nullptr, r);
            if (r == EngineError::RecordRejected) continue;
            if (r != EngineError::Ok) break;
            const FieldEntry* id = model.GetFieldEntry(field("ID"));
            const FieldEntry* code = model.GetFieldEntry(field("C_CODE_TAG"));
            out.push_back(std::to_string(static_cast<long>(id->numberValue())) + ":" + std::string(code->textValue()));
        }
        EXPECT_EQ(r, EngineError::NoMoreRecords);
        model.EndRecordAccess();
        return out;
    }
};

TEST_F(TandemRelation, AnIndexBuiltByEditKeyLinksTheRelationAsTheTablesOwnIndexDoes) {
    // The table's own index gives the rows that the built index has to reproduce, in the same
    // order.
    RelateForm byIndex = enrolment();
    byIndex.indexPath = (data / "ENROLL.CDX").string();
    byIndex.tag = "ENR_ID";
    ASSERT_TRUE(relateOk(doc, model, byIndex, "", prompts).accepted) << ::testing::PrintToString(prompts.errors);
    const std::vector<std::string> expected = rows();
    ASSERT_EQ(expected.size(), 54u);

    // Turned into a Tandem relation: OK builds the key first.
    ScriptedKey host;
    // Typed in lower case on purpose: the relation must end up holding the key in upper case.
    host.key = "stu_id_tag";
    RelateForm tandem = tandemEnrolment(1);
    const RelateOkResult r = relateOk(doc, model, tandem, "ENROLL", prompts, host);
    ASSERT_TRUE(r.accepted) << ::testing::PrintToString(prompts.errors);
    EXPECT_EQ(host.lines,
              (std::vector<std::string>{"STU_ID_TAG (Numeric/ 6.0)", "C_CODE_TAG (Char/ 8)", "MARK (Numeric/ 3.2)"}));
    // The count is of ENROLL records read for the build. It differs from the 54 rows, which leave
    // out enrolments without a student and include students without an enrolment.
    EXPECT_EQ(host.counted, 51u);
    const TableSlot& slot = *model.Slot(1);
    // The index is built in the private work folder under the alias, not beside the shared table.
    EXPECT_EQ(slot.indexPath, (work() / "ENROLL.kzx").string());
    EXPECT_EQ(slot.tandem, kTandemIndex);
    EXPECT_EQ(slot.tandemKey, "STU_ID_TAG");
    std::vector<std::string> got = rows();
    EXPECT_EQ(got, expected);

    // Edit Key again starts from the key the index holds.
    RelateForm again = tandemEnrolment(1);
    // The form itself carries no key here, so what the editor is offered has to come from the
    // existing relation.
    host.key = "STU_ID_TAG";
    EXPECT_TRUE(editTandemKey(model, again, host, prompts).built);
    EXPECT_EQ(host.offered, "STU_ID_TAG");
}

TEST_F(TandemRelation, EveryWayOutOfEditKeyKeepsTheIndexAndTheRelation) {
    ScriptedKey host;
    host.key = "STU_ID_TAG";
    RelateForm first = tandemEnrolment(0);
    ASSERT_TRUE(relateOk(doc, model, first, "", prompts, host).accepted) << ::testing::PrintToString(prompts.errors);
    const std::filesystem::path index = work() / "ENROLL.kzx";
    // The whole file is kept, so that even a rebuild which ended in an index of the same name
    // would show up as a difference.
    const std::string built = kz::test::readFile(index);
    ASSERT_FALSE(built.empty());
    prompts.errors.clear();

    // An empty key cancels in the editor, and a cancelAt of zero lets the build run to its end.
    // The focus is the control the dialog should return to: the Edit Key button when the key is at
    // fault, the alias box when the alias is.
    const struct Case {
        const char* what;
        std::string key;
        std::uint32_t cancelAt;
        const char* alias;
        std::vector<std::string> messages;
        int focus;
    } cases[] = {
        {"cancelled in the editor", "", 0, "ENROLL", {"Must build User Index Expression"}, kIdRelEditKey},
        {"cancelled during the build", "C_CODE_TAG", 10, "ENROLL", {"Must build User Index Expression"}, kIdRelEditKey},
        {"a key that cannot be evaluated",
         "NOSUCH+",
         0,
         "ENROLL",
         {"Cannot create database index file"},
         kIdRelEditKey},
        {"an alias that names no file", "C_CODE_TAG", 0, "A-B", {"Invalid alias"}, kIdRelAlias},
        {"another table's alias", "C_CODE_TAG", 0, "STUDENT", {"Duplicate alias"}, kIdRelAlias},
    };
    for (const Case& c : cases) {
        prompts.errors.clear();
        host.key = c.key;
        host.cancelAt = c.cancelAt;
        RelateForm f = tandemEnrolment(1);
        f.alias = c.alias;
        // The form carries a key different from the one the index was built with, so a refusal
        // that copied the form into the relation would be seen in the slot.
        f.tandemKey = "C_CODE_TAG";
        const RelateOkResult r = relateOk(doc, model, f, "ENROLL", prompts, host);
        EXPECT_FALSE(r.accepted) << c.what;
        EXPECT_EQ(r.focus, c.focus) << c.what;
        EXPECT_EQ(prompts.errors, c.messages) << c.what;
        // The form must not name an index either, or the next OK could take the refused build for
        // a finished one.
        EXPECT_TRUE(f.indexPath.empty()) << c.what;
        EXPECT_EQ(kz::test::readFile(index), built) << c.what;
        EXPECT_EQ(model.Slot(1)->tandemKey, "STU_ID_TAG") << c.what;
        EXPECT_EQ(model.Slot(1)->indexPath, index.string()) << c.what;
    }
    // The counter is not reset between the cases. It still shows the cancelled build's tenth
    // record, so the cases after it were refused without counting through the table, which would
    // have left 51.
    EXPECT_EQ(host.counted, 10u);
}

// The bytes the report would be saved as (its header's time held still).
doc::Bytes reportBytes(CKzDoc& doc, CKzComposite& model) {
    // The model is written to the content before the tables are stored, and only then is the
    // content copied. The header is cleared in that copy, so the document keeps its own.
    doc::storeModelIntoContent(doc, model);
    doc.StoreTablesToContent();
    doc::ReportContent c = doc.content;
    c.header = {};
    return doc::encodeReport(c, doc::Encoding::Storage, nullptr);
}

TEST_F(TandemRelation, TheRelateDialogBuildsTheKeyItsUserWritesAndItsCancelKeepsTheReport) {
    useSourceTemplates();
    ScriptedFileDialogs files;
    // One answer is enough: the table button is the one control clicked here that asks for a file.
    files.answers = {(data / "ENROLL.DBF").string()};
    FileDialogs* old = setFileDialogs(&files);
    fields::EditorSettings settings;
    std::vector<std::string> status;
    settings.status = [&status](std::string_view t) { status.emplace_back(t); };

    // New: the link field, the table, Tandem, and the key picked from the
    // table's fields in the editor.
    whenModal("DRelate", [&, this](QDialog* d) {
        // The first run has no relation to list, so the Relate form comes up directly. Its answer
        // is set before the run, as the run does not return until the dialogs are closed.
        auto* link = at<QComboBox>(d, kIdRelLinkField);
        link->setCurrentIndex(link->findData(field("ID")));
        // Qt sends this signal for a user's choice but not when the index is set from code, so it
        // is sent by hand to let the dialog take the link field.
        Q_EMIT link->activated(link->currentIndex());
        click(d, kIdRelTable);
        EXPECT_FALSE(at<QWidget>(d, kIdRelEditKey)->isEnabled());
        // The click goes near the left edge, where the box is. The middle of a wide check box can
        // lie beyond the part that reacts to the mouse.
        QTest::mouseClick(at<QCheckBox>(d, kIdRelTandem), Qt::LeftButton, {}, QPoint(6, 6));
        EXPECT_TRUE(at<QWidget>(d, kIdRelEditKey)->isEnabled());
        // Tandem brings its own index, so choosing an index or linking by record number is shut
        // off while Edit Key opens up.
        EXPECT_FALSE(at<QWidget>(d, kIdRelIndex)->isEnabled());
        EXPECT_FALSE(at<QWidget>(d, kIdRelRecordLink)->isEnabled());
        whenModal("DCalcUDF", [&](QDialog* e) {
            EXPECT_EQ(ui::fromQt(e->windowTitle()), "Define Index Expression");
            auto* list = at<QListWidget>(e, 200);
            ASSERT_EQ(list->count(), 3);
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Home);
            EXPECT_EQ(status.back(), "STU_ID_TAG (Numeric/ 6.0)");
            // The list line shows type and width too, but just the field name may go into the
            // expression.
            click(e, 206);
            EXPECT_EQ(ui::fromQt(at<QPlainTextEdit>(e, 202)->toPlainText()), "STU_ID_TAG");
            click(e, 1);
        });
        click(d, kIdRelEditKey);
        EXPECT_EQ(ui::fromQt(at<QLabel>(d, kIdRelIndexName)->text()), "ENROLL.kzx");
        EXPECT_EQ(ui::fromQt(at<QLineEdit>(d, kIdRelKey)->text()), "STU_ID_TAG");
        QTest::mouseClick(at<QRadioButton>(d, kIdRelScan), Qt::LeftButton, {}, QPoint(6, 6));
        // Accepting the form leads on to the list of relations, so the answer that closes that
        // list must be waiting before OK is clicked.
        whenModal("DRel", [](QDialog* rel) { click(rel, 2); });
        click(d, 1);
    });
    EXPECT_TRUE(runRelationsDialog(nullptr, doc, model, settings)) << ::testing::PrintToString(prompts.errors);
    // The scripted dialogs are a local object, so the old ones go back before the first check that
    // could leave the test early.
    setFileDialogs(old);
    ASSERT_NE(model.Slot(1), nullptr);
    EXPECT_EQ(model.Slot(1)->tandemKey, "STU_ID_TAG");
    // The 46 enrolments of students, and a line for each of the 8 without one.
    EXPECT_EQ(rows().size(), 54u);

    // Edited: a new key is built, then the Relate dialog is cancelled.
    const doc::Bytes saved = reportBytes(doc, model);
    // With a relation present the list comes up first, and its button 203 opens the form for
    // editing. Each inner answer is set just before the click that needs it.
    whenModal("DRel", [&](QDialog* rel) {
        whenModal("DRelate", [&](QDialog* d) {
            EXPECT_TRUE(at<QCheckBox>(d, kIdRelTandem)->isChecked());
            EXPECT_EQ(ui::fromQt(at<QLineEdit>(d, kIdRelKey)->text()), "STU_ID_TAG");
            whenModal("DCalcUDF", [](QDialog* e) {
                auto* text = at<QPlainTextEdit>(e, 202);
                // The editor opens with the existing key, so it is selected for the typing to
                // replace it and not add to it.
                text->selectAll();
                QTest::keyClicks(text, "c_code_tag");
                click(e, 1);
            });
            click(d, kIdRelEditKey);
            // The form already shows the new key, while the relation must keep the old one until
            // the form is accepted.
            EXPECT_EQ(ui::fromQt(at<QLineEdit>(d, kIdRelKey)->text()), "C_CODE_TAG");
            whenModal("DRel", [](QDialog* rel2) { click(rel2, 2); });
            // Cancel goes back to the list of relations, which needs its own answer to close.
            click(d, 2);
        });
        click(rel, 203);
    });
    runRelationsDialog(nullptr, doc, model, settings);
    EXPECT_EQ(model.Slot(1)->tandemKey, "STU_ID_TAG");
    EXPECT_EQ(reportBytes(doc, model), saved);
}

}  // namespace
}  // namespace kz::data::test
