// kzd's preview and print of a report whose totals the totals pass cannot
// compute right (a report total of the cities' pre-processed totals): the
// run is refused with the rule's message before a record is read, and no
// preview shows.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/designer_print.h"
#include "app/kz_app.h"
#include "app/preview_window.h"
#include "document/kz_doc.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/test_hook.h"
#include "tests/app/app_fixture.h"

namespace kz {
namespace {

// Closes a preview as soon as one shows, noting that it did, until done.
struct PreviewWatch {
    bool shown = false;
    bool done = false;
};
void closeAnyPreview(const std::shared_ptr<PreviewWatch>& watch) {
    if (watch->done) return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* preview = dynamic_cast<PreviewWindow*>(w); preview && preview->isVisible()) {
            watch->shown = true;
            preview->action(kCmdClosePreview)->trigger();
        }
    }
    QTimer::singleShot(20, [watch] { closeAnyPreview(watch); });
}

TEST(PretotalsRefusedPreview, KzdsPreviewAndPrintSayTheRuleAndShowNothing) {
    test::ProgramFolder folder;
    ui::TestHook hook;
    ui::addTemplateFolder((test::sourceFile("resources") / "ui").string());
    std::filesystem::copy_file(test::sourceDir() / "samples" / "orders.dbf", folder.root / "orders.dbf");
    test::writeFile(folder.root / "cities.spt",
                    "[Report]\nMasterTable=orders.dbf\n[GroupHeader1]\nCharField=CITY,T,0,0,B\n"
                    "[Record]\nCharField=CUSTOMER,F,0.3\nNumField=AMOUNT,F,3.0,,,8,2,0\n"
                    "[GroupFooter1]\nCalcNum=CityTotal,F,4.5,0,,8,2,0,1,AMOUNT,1,E,F\n"
                    "[Summary]\nCalcNum=AllCities,F,4.5,0,,8,2,0,1,CityTotal,G,E,F\n"
                    "[Sort]\nSortField1=CITY\nGroupField1=CITY\n");
    const std::filesystem::path report = folder.root / "cities.kzd";
    ASSERT_NO_FATAL_FAILURE(test::runKzsample(folder.root / "cities.spt", report));

    CKzApp app({}, folder.binFolder());
    ASSERT_TRUE(app.InitInstance({report.string()}));
    CKzDoc* doc = app.document();
    ASSERT_TRUE(doc && doc->reportOpen);
    const std::vector<std::string> said{"Unsupported combination of pre-processed totals"};
    auto texts = [&hook] {
        std::vector<std::string> out;
        for (const auto& w : hook.shown()) out.push_back(w.text);
        return out;
    };
    hook.clear();
    const auto watch = std::make_shared<PreviewWatch>();
    closeAnyPreview(watch);
    EXPECT_FALSE(designerPreviewReport(*doc));
    watch->done = true;
    EXPECT_EQ(texts(), said);
    EXPECT_FALSE(watch->shown);
    // Printing straight away (no dialog) on the PDF printer says the same
    // before any job.
    doc->content.printer = doc::Printer{"K&Z PDF Export", "", "FILE:"};
    hook.clear();
    EXPECT_FALSE(designerPrintReport(*doc, false));
    EXPECT_EQ(texts(), said);
}

}  // namespace
}  // namespace kz
