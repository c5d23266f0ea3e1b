// Preferences: OK writes every key of [Preferences] and hands the choice
// back; a settings file that cannot be written is told and the dialog
// stays open with nothing changed; Cancel changes nothing.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QRadioButton>

#include "dialogs/settings/preferences_dialog.h"
#include "dialogs_test_support.h"
#include "platform/dialogs/message_sink.h"

namespace kz::settings {
namespace {

TEST(PreferencesDialog, OkWritesTheKeysAndAFileThatCannotBeWrittenIsTold) {
    fields::test::useSourceTemplates();
    kz::test::TempDir dir;
    const std::string path = (dir.path() / "kzd.ini").string();
    const SettingsFile ini(path);
    Preferences p;
    const auto choose = [](QDialog* d) {
        qobject_cast<QRadioButton*>(ui::dialogItem(d, 203))->click();  // Blank Report
        qobject_cast<QRadioButton*>(ui::dialogItem(d, 215))->click();  // Both
        qobject_cast<QCheckBox*>(ui::dialogItem(d, 207))->click();     // no vertical scroll bar
        qobject_cast<QCheckBox*>(ui::dialogItem(d, 1070))->click();    // sorted names
    };
    fields::test::whenModal("DRRPref", [&](QDialog* d) {
        choose(d);
        fields::test::click(d, 2);
    });
    EXPECT_FALSE(runPreferencesDialog(nullptr, p, ini, true));
    EXPECT_EQ(p, Preferences{});

    fields::test::whenModal("DRRPref", [&](QDialog* d) {
        choose(d);
        fields::test::click(d, 1);
    });
    ASSERT_TRUE(runPreferencesDialog(nullptr, p, ini, true));
    EXPECT_EQ(p.fileNew, 3);
    EXPECT_EQ(p.fieldLists, 2);
    EXPECT_FALSE(p.verticalScrollBar);
    EXPECT_TRUE(p.sortFieldNames);
    EXPECT_EQ(ini.getInt("Preferences", "FileNew", -1), 3);
    EXPECT_EQ(ini.getInt("Preferences", "FieldLists", -1), 2);
    EXPECT_EQ(ini.getInt("Preferences", "ScrBarVt", -1), 0);
    EXPECT_EQ(ini.getInt("Preferences", "SortFieldNames", -1), 1);
    EXPECT_EQ(ini.getInt("Preferences", "MemoEd", -1), 1);

    // A settings file no one can write, the superuser included: its folder is a file.
    kz::test::writeFile(dir.path() / "plain", "x");
    const SettingsFile unwritable((dir.path() / "plain" / "kzd.ini").string());
    std::vector<std::string> told;
    const MessageHandler previous = setMessageHandler([&told](int, std::string_view text) {
        told.emplace_back(text);
        return kIdOk;
    });
    const Preferences before = p;
    fields::test::whenModal("DRRPref", [](QDialog* d) {
        qobject_cast<QRadioButton*>(ui::dialogItem(d, 200))->click();
        fields::test::click(d, 1);
        EXPECT_TRUE(d->isVisible());
        fields::test::click(d, 2);
    });
    EXPECT_FALSE(runPreferencesDialog(nullptr, p, unwritable, true));
    setMessageHandler(previous);
    EXPECT_EQ(p, before);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "Error writing to program initialization file");
}

}  // namespace
}  // namespace kz::settings
