// The memo editor chosen in Options > Preferences reaches the open
// designer's record model at once: its memos end their lines by the choice
// ("Other" joins a carriage return and line feed like one line feed) in the
// next preview, not only after the next start.
#include <gtest/gtest.h>

#include <QDialog>

#include "app/main_frame.h"
#include "app/settings_commands.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "platform/ui/template_dialog.h"
#include "tests/app/designer_on_table.h"
#include "tests/app/dialog_driving.h"

namespace kz {
namespace {

TEST(MemoEditorPreference, TheChoiceReachesTheOpenRecordModel) {
    test::DesignerOnTable designer;
    ui::addTemplateFolder((test::sourceFile("resources") / "ui").string());
    ASSERT_NO_FATAL_FAILURE(designer.start(1000, 700));
    CKzComposite* model = designer.app->document()->RecordModel();
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(model->settings.memoEd);
    for (const int button : {211, 210}) {  // Other, then Xbase again
        test::whenUp("DRRPref", [button](QDialog* d) {
            test::click(d, button);
            test::click(d, 1);
        });
        designer.frame->commandAction(SettingsCommands::kCmdPreferences)->trigger();
        EXPECT_EQ(model->settings.memoEd, button == 210);
        EXPECT_EQ(designer.app->settings().ui.memoEd, button == 210 ? 1 : 0);
    }
}

}  // namespace
}  // namespace kz
