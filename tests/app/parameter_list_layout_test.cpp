// Calculations > Parameter Field in the running designer: the status bar
// describes the parameter selected in the list until the list closes, and
// a placed parameter deleted there leaves the layout at once.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>

#include "app/calculation_layout.h"
#include "app/kz_app.h"
#include "app/main_frame.h"
#include "app/status_prompt.h"
#include "design/design_session.h"
#include "design/view/design_view.h"
#include "document/kz_doc.h"
#include "expr/definitions/field_definition.h"
#include "model/composite.h"
#include "platform/ui/test_hook.h"
#include "tests/app/designer_on_report.h"
#include "tests/app/dialog_driving.h"

namespace {

using kz::test::click;
using kz::test::control;
using kz::test::whenUp;

// The dialog steps are queued before the command starts the list, and what they see is kept in
// locals that are compared once the list has closed.
TEST(ParameterListInTheDesigner, TheSelectedParameterIsDescribedAndADeletedOneLeavesTheLayout) {
    kz::test::DesignerOnSampleReport designer;
    ASSERT_NO_FATAL_FAILURE(designer.open());
    const auto& app = designer.app;
    kz::CMainFrame* frame = designer.frame;
    kz::CKzDoc& doc = *designer.doc;
    kz::CKzComposite& model = *designer.model;
    // Defines a parameter without its dialog. A result of 0 from the prepare step means the
    // definition was accepted; the entry then gets its prompt order and a default-filled record in
    // the document. The returned field index is what the layout and the prompt text look it up by.
    const auto define = [&](const char* name, const char* value, int order) {
        kz::expr::FieldDefinitionRequest req;
        req.kind = kz::expr::DefParameter;
        req.name = name;
        req.expression = value;
        int affected = 0;
        EXPECT_EQ(kz::expr::prepareFieldDefinition(model, req, affected), 0);
        kz::expr::applyFieldDefinition(model, req);
        req.entry->promptOrder = order;
        doc.entryParameters.emplace_back(req.entry, kz::doc::ParameterData{});
        return model.GetFieldIndex(req.entry);
    };
    const int town = define("TOWN", "'Oslo'", 0);
    const int least = define("LEAST", "5", 1);
    kz::design::DesignSession& session = frame->DesignView()->session();
    // Only LEAST is placed, and it is found in the layout first, so its absence later can only
    // come from the deletion.
    ASSERT_TRUE(kz::CalculationLayout(*frame).insertFieldAtCursor(least, 8));
    ASSERT_GE(session.layout().find({kz::design::Source::Field, least}), 0);
    const auto promptOf = [&](int field) { return fieldListPrompt(doc, model, field, app->settings().ui); };
    // Both texts are taken while both parameters exist. They must differ, or the status bar checks
    // could not tell which line is selected.
    const std::string townPrompt = promptOf(town), leastPrompt = promptOf(least);
    ASSERT_FALSE(townPrompt.empty());
    ASSERT_NE(townPrompt, leastPrompt);

    std::string opened, chosen, afterDelete;
    const auto shown = [frame] { return frame->statusPaneText(0).toStdString(); };
    // Starts true so that the test fails if the dialog steps never run.
    bool drawnAfterDelete = true;
    whenUp("DParamFld", [&](QDialog* d) {
        QApplication::setActiveWindow(d);
        opened = shown();
        auto* list = control<QListWidget>(d, 1044);
        // Row 1 is LEAST, given order 1 after TOWN's 0. An item view takes its mouse events on the
        // viewport, not on the list widget itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        chosen = shown();
        click(d, 1035);  // Delete
        // Looked up while the list is still open, so a layout updated only on closing would fail.
        drawnAfterDelete = session.layout().find({kz::design::Source::Field, least}) >= 0;
        afterDelete = shown();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    frame->commandAction(32808)->trigger();
    EXPECT_EQ(opened, townPrompt);
    EXPECT_EQ(chosen, leastPrompt);
    EXPECT_FALSE(drawnAfterDelete);
    EXPECT_EQ(afterDelete, townPrompt);  // the one left is selected
    EXPECT_EQ(shown(), "");
}

}  // namespace
