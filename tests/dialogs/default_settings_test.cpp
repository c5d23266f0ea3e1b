// Default Settings' decisions: the stored paper found by its code, OK's
// checks in order (margins against the paper, the point size, the ruler
// spacings) with nothing stored before all pass, the paper code included,
// and the [Defaults] keys written.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "dialogs/settings/default_settings.h"
#include "dialogs/settings/default_settings_dialog.h"
#include "tests/dialogs/dialogs_test_support.h"
#include "tests/support/test_support.h"

namespace kz::settings {
namespace {

layout::PaperList papers(std::vector<PrinterPaper> reported) {
    layout::PaperList list;
    list.FillPaperSizeList(reported);
    return list;
}

TEST(DefaultSettings, StartsOnTheStoredPaperByItsCode) {
    DefaultSettings d;
    d.pgLM = 9;
    // Without names: no line for 70, so A4 is the second line, not the third.
    DefaultSettingsModel model(d, papers({{1, "", 0, 0}, {70, "", 0, 0}, {9, "", 0, 0}}), false);
    EXPECT_EQ(model.start().paper, 1);
    EXPECT_EQ(model.papers().lines()[1].name, "A4 210 x 297 mm");
    d.pgLM = 5;  // not listed: the first line
    EXPECT_EQ(model.start().paper, 0);
}

// The dialog with real keys: the margin and ruler spacing boxes take
// digits (a margin also its point); a letter goes nowhere.
TEST(DefaultSettingsDialog, NumberBoxesTakeOnlyDigits) {
    fields::test::useSourceTemplates();
    DefaultSettings d;
    d.pgLM = 1;
    DefaultSettingsModel model(d, papers({{1, "Letter", 2159, 2794}}), false);
    fields::test::whenModal("DGlobDef", [](QDialog* dlg) {
        const std::pair<int, const char*> typed[] = {
            {kIdDefTop, "1.25"}, {kIdDefRight, "0.5"}, {kIdDefHorizontal, "12"}, {kIdDefVertical, "8"}};
        const char* keys[] = {"1a.2x5", "0.b5", "1.2c", "q8"};
        for (std::size_t i = 0; i < std::size(typed); ++i) {
            auto* e = fields::test::at<QLineEdit>(dlg, typed[i].first);
            ASSERT_NE(e, nullptr) << typed[i].first;
            e->selectAll();
            QTest::keyClicks(e, keys[i]);
            EXPECT_EQ(e->text().toStdString(), typed[i].second) << typed[i].first;
        }
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    EXPECT_FALSE(runDefaultSettingsDialog(nullptr, model, {"Arial"}, true));
}

TEST(DefaultSettings, OkChecksEverythingBeforeStoringAnything) {
    struct Case {
        const char *top, *bottom, *points, *horizontal, *vertical;
        bool noPapers;
        unsigned message;
        int control;
    } cases[] = {
        {"5.50", "5.50", "12", "10", "6", false, 762, kIdDefTop},
        {"5.49", "5.50", "12", "10", "6", false, 0, 0},
        {"5.49", "5.50", "12", "10", "6", true, 0, 0},  // letter without a list
        {"5.50", "5.50", "12", "10", "6", true, 762, kIdDefTop},
        {"x", "0.50", "12", "10", "6", false, 647, kIdDefTop},
        {"0.50", "0.50", "3.9", "10", "6", false, 636, kIdDefPoints},
        {"0.50", "0.50", "500.1", "10", "6", false, 636, kIdDefPoints},
        {"0.50", "0.50", "", "10", "6", false, 636, kIdDefPoints},
        {"0.50", "0.50", "4", "10", "6", false, 0, 0},
        {"0.50", "0.50", "500", "10", "6", false, 0, 0},
        {"0.50", "0.50", "12", "3", "6", false, 608, kIdDefHorizontal},
        {"0.50", "0.50", "12", "10", "31", false, 608, kIdDefVertical},
    };
    for (const Case& c : cases) {
        DefaultSettings d;
        d.pgLM = 1;
        std::vector<PrinterPaper> reported;
        if (!c.noPapers) reported = {{1, "Letter", 2159, 2794}, {5, "Legal", 2159, 3556}};
        DefaultSettingsModel model(d, papers(reported), false);
        DefaultValues v = model.start();
        v.paper = c.noPapers ? -1 : 0;
        v.top = c.top, v.bottom = c.bottom, v.points = c.points, v.horizontal = c.horizontal, v.vertical = c.vertical;
        const auto refused = model.apply(v);
        EXPECT_EQ(refused ? refused->message : 0u, c.message) << c.top << " " << c.points << " " << c.horizontal;
        if (refused) {
            EXPECT_EQ(refused->control, c.control);
            EXPECT_EQ(d.pgLM, 1);
            EXPECT_EQ(d.topM, 50);
        }
    }
    EXPECT_EQ(refusalText({636, kIdDefPoints}), "Invalid point size:\nRange is 4 to 500 points");
}

TEST(DefaultSettings, OkStoresTheChoiceAndTheKeysAreWritten) {
    DefaultSettings d;
    DefaultSettingsModel model(d, papers({{1, "Letter", 2159, 2794}, {5, "Legal", 2159, 3556}}), false);
    DefaultValues v = model.start();
    v.paper = 1;
    v.top = "1.25";
    v.points = "10.5";
    v.trueText = "Yes!";
    v.colour = 9;
    ASSERT_FALSE(model.apply(v));
    EXPECT_EQ(d.pgLM, 5);
    EXPECT_EQ(d.topM, 125);
    EXPECT_EQ(d.pts, 105);
    EXPECT_EQ(d.logT, "Yes!");

    kz::test::TempDir dir;
    const SettingsFile ini((dir.path() / "kzd.ini").string());
    ASSERT_TRUE(SaveDefaultSettings(ini, d, true));
    EXPECT_EQ(ini.getInt("Defaults", "PgLM", 0), 5);
    EXPECT_EQ(ini.getInt("Defaults", "Pts", 0), 105);
    EXPECT_EQ(ini.getInt("Defaults", "Color", 0), 9);
    EXPECT_EQ(ini.getString("Defaults", "LogT", ""), "Yes!");
    SettingsProblems problems;
    EXPECT_EQ(readDefaultSettings(ini, Edition::Xbase, 1, problems).topM, 125);
}

// A margin's spin step: 0.10 of the unit each way, kept within 0.00 and
// 99.99; text that is no number, or a margin at the end, is left alone.
TEST(DefaultSettings, MarginSpinStepsByATenthWithinItsRange) {
    struct Case {
        const char* text;
        int direction;
        const char* written;  // nullptr: nothing written
    } cases[] = {
        {"0.50", 1, "0.60"},   {"0.50", -1, "0.40"}, {" 1.05", -1, "0.95"}, {"0.05", -1, "0.00"},
        {"0.00", -1, nullptr}, {"99.95", 1, "99.99"}, {"99.99", 1, nullptr}, {"abc", 1, nullptr},
        {"", -1, nullptr},     {"2", 1, "2.10"},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> next = stepMargin(c.text, c.direction);
        EXPECT_EQ(next.value_or("none"), c.written ? c.written : "none") << c.text << " " << c.direction;
    }
}

}  // namespace
}  // namespace kz::settings
