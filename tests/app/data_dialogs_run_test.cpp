// The Database menu's dialogs end to end over the shared fixture tables: a
// report of STUDENT related to ENROLL (a scan) and ENROLL to CLASSES (a
// look-up) in the Relations dialog, a two-line query written in the query
// editor, and a sort with its group order (Group Order opened from Sort
// Order); saved, opened again and exported to CSV. The
// rows equal the same join, filter and order computed by SQLite over the
// tables as python3-dbfread reads them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "app/kz_app.h"
#include "dialogs/data/group_order_dialog.h"
#include "dialogs/data/query_list_dialog.h"
#include "dialogs/data/relations.h"
#include "dialogs/data/relations_dialog.h"
#include "dialogs/data/sort_order_dialog.h"
#include "document/kz_doc.h"
#include "export/export_run.h"
#include "export/kz_export.h"
#include "export/library_export_host.h"
#include "model/composite.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_sink.h"
#include "platform/ui/template_dialog.h"
#include "tests/app/app_fixture.h"
#include "tests/app/dialog_driving.h"
#include "tests/support/csv_rows.h"
#include "tests/support/scripted_file_dialogs.h"

namespace kz {
namespace {

using test::choose;
using test::control;
using test::press;
using test::type;
using test::whenUp;

// A relation filled in the Relate dialog: link field, table, index, tag.
void relate(QDialog* d, const char* link, const char* tag, bool scan) {
    // The two file buttons take their paths from the scripted file dialogs, table first and index
    // second, so each call uses up two answers. The tag comes after the index it belongs to.
    choose(d, data::kIdRelLinkField, link);
    press(d, data::kIdRelTable);
    press(d, data::kIdRelIndex);
    choose(d, data::kIdRelTag, tag);
    // The click goes near the top left corner, where the button's indicator is, because the middle
    // of a wide radio button can lie outside the part that reacts to the mouse.
    if (scan) QTest::mouseClick(control<QRadioButton>(d, data::kIdRelScan), Qt::LeftButton, {}, QPoint(6, 6));
    press(d, 1);
}

// Takes the folder of the tables and the file to write as its arguments. A numeric field that
// can't be parsed becomes NULL, which fails both comparisons of the where clause. The inner joins
// give one row for each matching enrolment, so a student can appear more than once.
constexpr const char* kOracle = R"(
import sqlite3, sys
from dbfread import DBF, FieldParser

class Lenient(FieldParser):
    def parseN(self, field, data):
        try:
            return super().parseN(field, data)
        except ValueError:
            return None

db = sqlite3.connect(':memory:')
for name in ('STUDENT', 'ENROLL', 'CLASSES'):
    table = DBF(sys.argv[1] + '/' + name + '.DBF', parserclass=Lenient)
    cols = [f.name for f in table.fields]
    db.execute('create table %s (%s)' % (name, ','.join(cols)))
    db.executemany('insert into %s values (%s)' % (name, ','.join('?' * len(cols))),
                   [tuple(r[c] for c in cols) for r in table])
rows = db.execute('''select s.ID, s.L_NAME from STUDENT s
                     join ENROLL e on e.STU_ID_TAG = s.ID
                     join CLASSES c on c.CODE = e.C_CODE_TAG
                     where s.AGE > 24 and c.MAX_ATTEND >= 150
                     order by s.L_NAME''').fetchall()
with open(sys.argv[2], 'w') as out:
    for i, name in rows:
        out.write('%d,%s\n' % (i, name.strip()))
)";

TEST(DataDialogsRun, RelationsQueryAndGroupsSetInTheirDialogsPrintTheJoinedRows) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    test::ProgramFolder folder;
    folder.install(test::moduleDir() / "kzcsvx.so", "kzcsvx.so");
    const std::filesystem::path data = test::sharedFixture("xbase/codebase/DATA");
    // The report works on copies in the test's own folder. The two related tables bring their CDX
    // files, which the Relate dialog asks for; STUDENT is the master and needs none here.
    for (const char* f : {"STUDENT.DBF", "ENROLL.DBF", "ENROLL.CDX", "CLASSES.DBF", "CLASSES.CDX"})
        std::filesystem::copy_file(data / f, folder.root / f);
    // Only ID and L_NAME are put on the report, and they become the CSV's columns. AGE and
    // MAX_ATTEND are used by the query without being printed.
    test::writeFile(folder.root / "students.spt",
                    "[Report]\nMasterTable=STUDENT.DBF\nReportName=Students\n\n"
                    "[Record]\nNumField=ID,F,0.3,,,8,0,0\nCharField=L_NAME,F,1.5\n");
    const std::filesystem::path report = folder.root / "students.kzd";
    ASSERT_NO_FATAL_FAILURE(test::runKzsample(folder.root / "students.spt", report));
    ui::addTemplateFolder((test::sourceFile("resources") / "ui").string());
    std::vector<std::string> messages;
    // Messages are kept and answered with OK, so none waits for a user. The last one explains a
    // failed step, and the list must still be empty once the dialogs are done.
    const MessageHandler oldMessages = setMessageHandler([&](int, std::string_view t) {
        messages.emplace_back(t);
        return int(kIdOk);
    });

    {
        // This block ends the first program before a second one opens the saved report.
        CKzApp app(ProgramKind{}, folder.binFolder());
        ASSERT_TRUE(app.InitInstance({report.string()}));
        CKzDoc& doc = *app.document();
        CKzComposite& model = *doc.RecordModel();
        fields::EditorSettings settings;

        // Relations: ENROLL by the student's ID, CLASSES by ENROLL's code.
        ScriptedFileDialogs files;
        // The order matters: table and index for the first relation, then table and index for the
        // second, as the nested dialogs ask for them.
        files.answers = {(folder.root / "ENROLL.DBF").string(), (folder.root / "ENROLL.CDX").string(),
                         (folder.root / "CLASSES.DBF").string(), (folder.root / "CLASSES.CDX").string()};
        FileDialogs* oldFiles = setFileDialogs(&files);
        // Each handler is set before the press that brings up its dialog, since that press may not
        // return until the dialog is closed. The steps run from the outside in: ENROLL is related,
        // button 202 of the list starts another relation, CLASSES is related, and the list is then
        // closed.
        whenUp("DRelate", [&](QDialog* d) {
            whenUp("DRel", [&](QDialog* rel) {
                whenUp("DRelate", [&](QDialog* d2) {
                    whenUp("DRel", [](QDialog* rel2) { press(rel2, 2); });
                    relate(d2, "C_CODE_TAG", "CODE_TAG", false);
                });
                press(rel, 202);
            });
            relate(d, "ID", "ENR_ID", true);
        });
        EXPECT_TRUE(data::runRelationsDialog(nullptr, doc, model, settings));
        // The scripted answers are local to this block, so the former dialogs are put back before
        // they go.
        setFileDialogs(oldFiles);
        // CLASSES can be found only if the second relation was made too.
        ASSERT_NE(model.FindTableByAlias("CLASSES"), nullptr) << (messages.empty() ? "" : messages.back());

        // The query: a master field and a field of the looked-up table.
        whenUp("DQEdit", [&](QDialog* e) {
            choose(e, 214, "AGE");
            choose(e, 204, "greater than");
            type(e, 1079, "24");
            whenUp("DQList", [&](QDialog* list) {
                whenUp("DQEdit", [&](QDialog* e2) {
                    choose(e2, 214, "MAX_ATTEND");
                    choose(e2, 204, "greater than or equal to");
                    type(e2, 1079, "150");
                    press(e2, 1);
                });
                press(list, 202);
                // Item 1 is the second line, as items count from 0. It carries the "and" that
                // joins it to the first condition.
                EXPECT_EQ(control<QListWidget>(list, 200)->item(1)->text().toStdString(),
                          "and CLASSES->MAX_ATTEND is greater than or equal to 150");
                press(list, 1);
            });
            press(e, 1);
        });
        EXPECT_TRUE(data::runQueryListDialog(nullptr, &doc, model, {}));

        // Sorted by the last name, and grouped by it in Group Order opened
        // from the Sort Order dialog.
        whenUp("DSort", [](QDialog* d) {
            choose(d, 200, "L_NAME");
            whenUp("DGroup", [](QDialog* g) {
                EXPECT_EQ(control<QComboBox>(g, 200)->currentText().toStdString(), "L_NAME");
                whenUp("DSort", [](QDialog* sort) { press(sort, 1); });
                press(g, 1);
            });
            press(d, 227);
        });
        EXPECT_TRUE(data::runSortOrderDialog(nullptr, doc, settings.lists));
        // The sort and the group both store the field's index in the model, so one lookup serves
        // for both checks.
        const int name = model.GetFieldIndex(model.FindFieldByName("L_NAME"));
        EXPECT_EQ(doc.sortFields[0], name);
        EXPECT_EQ(doc.groups[0].field, name);
        EXPECT_EQ(messages, std::vector<std::string>{});
        ASSERT_EQ(doc.SaveReportFile(report), Outcome::Done);
        doc.modified = false;
    }

    // Opened again and exported as a text data file.
    CKzApp app(ProgramKind{}, folder.binFolder());
    // This program knows the report only from its file, so the relations, query and sort have to
    // survive the save for the rows to match.
    ASSERT_TRUE(app.InitInstance({report.string()}));
    CKzDoc& doc = *app.document();
    CKzExport& x = *doc.Export();
    x.exportType = 6;
    const std::filesystem::path csv = folder.root / "students.csv";
    x.SetOutputFileName(csv.string());
    LibraryExportHost host(doc, app.settings().libraries(), false);
    ASSERT_EQ(DoExport(x, host, 0, 1), 1) << (messages.empty() ? "" : messages.back());

    const std::filesystem::path expected = folder.root / "expected.csv";
    test::writeFile(folder.root / "oracle.py", kOracle);
    // The paths are quoted for the shell, and a script that fails gives a status other than 0,
    // which stops the test before its output is read.
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + (folder.root / "oracle.py").string() + "' '" +
                           folder.root.path().string() + "' '" + expected.string() + "'")
                              .c_str()),
              0);
    const std::vector<std::string> want = test::csvRows(test::readFile(expected));
    // Without this check, a join that found nothing would match an export with no rows.
    EXPECT_FALSE(want.empty());
    std::vector<std::string> got = test::csvRows(test::readFile(csv));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), "ID,L_NAME");
    // The export starts with a line of field names that the script doesn't write, so it is
    // dropped. The comparison that follows covers the order of the rows as well as their content.
    got.erase(got.begin());
    EXPECT_EQ(got, want);
    // The handler writes into the local list of messages, so it is replaced before that list goes
    // away.
    setMessageHandler(oldMessages);
}

}  // namespace
}  // namespace kz
