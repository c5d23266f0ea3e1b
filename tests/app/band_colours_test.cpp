// The band strip's colours follow the preference "Colored Bands/&Preview":
// on, each band line is painted in its band's colour; turned off in
// Options > Preferences, the strip is light gray at once, and a selected
// line still shows the highlight.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include "app/main_frame.h"
#include "app/settings_commands.h"
#include "design/view/design_view.h"
#include "document/kz_doc.h"
#include "platform/ui/template_dialog.h"
#include "tests/app/designer_on_table.h"
#include "tests/app/dialog_driving.h"

namespace kz {
namespace {

TEST(BandColours, TheStripIsLightGrayWithColoredBandsOff) {
    test::DesignerOnTable designer;
    ui::addTemplateFolder((test::sourceFile("resources") / "ui").string());
    ASSERT_NO_FATAL_FAILURE(designer.start(1000, 700));
    ASSERT_NO_FATAL_FAILURE(designer.newReport("id201"));  // Instant Report
    design::DesignView* view = designer.frame->DesignView();
    ASSERT_NE(view, nullptr);
    auto* strip = view->findChild<QWidget*>("bandView");
    ASSERT_NE(strip, nullptr);
    design::DesignSession& s = view->session();
    const design::DesignLayout& layout = s.layout();

    // The record line and a line of another band, neither the cursor's.
    int record = -1, other = -1;
    for (int i = 0; i <= layout.lastLine(); ++i) {
        if (i == s.cursor().line) continue;
        if (layout.line(i).band == 60 && record < 0) record = i;
        if (layout.line(i).band != 60 && other < 0) other = i;
    }
    ASSERT_GE(record, 0);
    ASSERT_GE(other, 0);
    const auto colourAt = [&](int line) {
        const QImage shot = strip->grab().toImage();
        const qreal r = shot.devicePixelRatio();
        const int y = (layout.lineTop(line) + layout.lineBottom(line)) / 2;
        // Right of the band's name, left of the gutter.
        return QColor(shot.pixel(static_cast<int>((strip->width() - 16) * r), static_cast<int>(y * r)));
    };
    EXPECT_EQ(colourAt(record), QColor(224, 240, 208));
    EXPECT_NE(colourAt(other), QColor(192, 192, 192));

    // Off in Options > Preferences: gray at once, and written for the next start.
    test::whenUp("DRRPref", [](QDialog* d) {
        test::click(d, 208);
        test::click(d, 1);
    });
    designer.frame->commandAction(SettingsCommands::kCmdPreferences)->trigger();
    EXPECT_EQ(designer.app->settings().ui.bandClr, 0);
    EXPECT_EQ(colourAt(record), QColor(192, 192, 192));
    EXPECT_EQ(colourAt(other), QColor(192, 192, 192));

    // A line clicked in the strip is selected and shows the highlight.
    const QPoint onOther(4, (layout.lineTop(other) + layout.lineBottom(other)) / 2);
    QTest::mouseClick(strip, Qt::LeftButton, {}, onOther);
    ASSERT_TRUE(s.isLineSelected(other));
    EXPECT_EQ(colourAt(other), strip->palette().color(QPalette::Highlight));

    // On again: the band colours come back.
    test::whenUp("DRRPref", [](QDialog* d) {
        test::click(d, 208);
        test::click(d, 1);
    });
    designer.frame->commandAction(SettingsCommands::kCmdPreferences)->trigger();
    EXPECT_EQ(colourAt(record), QColor(224, 240, 208));
}

}  // namespace
}  // namespace kz
