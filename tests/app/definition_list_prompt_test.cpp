// Calculations > Calculated Field and Total Field in the running designer:
// the status bar describes the definition selected in the list, follows
// the selection, and is cleared when the list closes.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/kz_app.h"
#include "app/main_frame.h"
#include "app/status_prompt.h"
#include "document/kz_doc.h"
#include "expr/definitions/field_definition.h"
#include "model/composite.h"
#include "platform/ui/test_hook.h"
#include "tests/app/designer_on_report.h"
#include "tests/app/dialog_driving.h"

namespace {

using kz::test::control;
using kz::test::whenUp;

// Adds two calculations to the sample report, then opens each of two definition lists by its frame
// command and checks the first status pane against fieldListPrompt for the field lines it clicks.
// The dialog handler is registered before the command is triggered and fills two parallel vectors,
// which are compared once the trigger returns. Escape closes each list, after which the pane must
// be empty.
TEST(DefinitionListsInTheDesigner, TheSelectedDefinitionIsDescribedUntilTheListCloses) {
    kz::test::DesignerOnSampleReport designer;
    ASSERT_NO_FATAL_FAILURE(designer.open());
    const auto& app = designer.app;
    kz::CMainFrame* frame = designer.frame;
    kz::CKzDoc& doc = *designer.doc;
    kz::CKzComposite& model = *designer.model;
    for (const auto& [name, expression] : {std::pair{"QTY2", "QTY*2"}, std::pair{"QTY3", "QTY*3"}}) {
        kz::expr::FieldDefinitionRequest req;
        req.name = name;
        req.expression = expression;
        int affected = 0;
        // A nonzero result ends the test here, before the request reaches the model.
        ASSERT_EQ(kz::expr::prepareFieldDefinition(model, req, affected), 0);
        kz::expr::applyFieldDefinition(model, req);
    }
    const auto shown = [frame] { return frame->statusPaneText(0).toStdString(); };
    // The sample's totals and the two calculations above.
    const struct {
        int command;
        const char* dialog;
    } lists[] = {{30700, "DEdFld"}, {30710, "DEdFldTOT"}};
    for (const auto& l : lists) {
        SCOPED_TRACE(l.dialog);
        std::vector<std::string> expected, seen;
        whenUp(l.dialog, [&](QDialog* d) {
            QApplication::setActiveWindow(d);
            auto* list = control<QListWidget>(d, 401);
            // Rows run from the bottom up, so expected.front() belongs to the lowest field line
            // and expected.back() to the highest.
            for (int row = list->count() - 1; row >= 0; --row) {
                QListWidgetItem* line = list->item(row);
                const int field = model.GetFieldIndex(model.FindFieldByName(line->text().trimmed().toStdString()));
                if (field < 0) continue;  // a table's heading
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(line).center());
                expected.push_back(fieldListPrompt(doc, model, field, app->settings().ui));
                // Read right after the click, while this line is still the selected one.
                seen.push_back(shown());
            }
            QTest::keyClick(d, Qt::Key_Escape);
        });
        frame->commandAction(l.command)->trigger();
        // If the handler never ran, both vectors would be empty and compare equal; the minimum of
        // two also gives the next check distinct lines to compare.
        ASSERT_GE(expected.size(), 2U);
        // Without this, one constant text on both sides would pass as following the selection.
        EXPECT_NE(expected.front(), expected.back());
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(shown(), "");
    }
}

}  // namespace
