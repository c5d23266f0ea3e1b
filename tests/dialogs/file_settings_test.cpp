// File Settings: folders without their trailing separator (a root keeps
// it), extensions of three characters, missing folders in one question
// whose Cancel keeps the dialog open, and the settings file's keys, a
// file that cannot be written telling so.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <filesystem>

#include "dialogs/settings/file_settings.h"
#include "dialogs/settings/file_settings_dialog.h"
#include "dialogs_test_support.h"
#include "platform/dialogs/message_helpers.h"
#include "platform/dialogs/message_sink.h"

namespace kz::settings {
namespace {

TEST(FileSettings, FoldersLoseTheirSeparatorAndMissingOnesAreListed) {
    // A separator is dropped only where the path still names the same folder without it. "/",
    // "C:\" and the share root "\\server\share\" therefore keep theirs, while a folder below them
    // such as "C:\DATA\" loses it. An empty path stays empty.
    struct Case {
        const char* typed;
        const char* kept;
    } cases[] = {{"/data/", "/data"},
                 {"/", "/"},
                 {"C:\\", "C:\\"},
                 {"C:\\DATA\\", "C:\\DATA"},
                 {"\\\\server\\share\\", "\\\\server\\share\\"},
                 {"\\\\server\\share\\dir\\", "\\\\server\\share\\dir"},
                 {"", ""}};
    for (const Case& c : cases) EXPECT_EQ(withoutTrailingSeparator(c.typed), c.kept) << c.typed;

    // The folders stand in the order data, library, image, template, followed by the extensions.
    // The four-character "CDXX" is there to be cut to "CDX".
    FileSettings s{"/data/", "/reports", "/missing/pictures/", "", "CDXX", "TXT", "BMP"};
    exchangeFileSettings(s);
    EXPECT_EQ(s.indExt, "CDX");
    // Knows the folders only without a trailing separator, so "/data/" counts as found only if it
    // was trimmed before the question is put.
    const auto exists = [](const std::string& f) { return f == "/data" || f == "/reports"; };
    // 648 stands for the image folder. The empty template folder is not reported, although this
    // test function would deny it too.
    EXPECT_EQ(CheckFolders(s, exists), (std::vector<unsigned>{648}));
    EXPECT_EQ(s.dataDir, "/data");
    EXPECT_EQ(s.imgDir, "/missing/pictures");
    s.libDir = "/nowhere";
    EXPECT_EQ(CheckFolders(s, exists), (std::vector<unsigned>{634, 648}));
    // The SQL edition has no data folder to check.
    s.dataDir = "/nowhere";
    // The data folder is now missing as well, yet the list equals the one before: the last
    // argument leaves it out.
    EXPECT_EQ(CheckFolders(s, exists, true), (std::vector<unsigned>{634, 648}));
    // The closing bar ends the last entry and adds no empty one.
    EXPECT_EQ(FillExtensionList("TXT|PRN|"), (std::vector<std::string>{"TXT", "PRN"}));
}

TEST(FileSettings, TheKeysAreWrittenAndAReadOnlyFileIsTold) {
    kz::test::TempDir dir;
    const std::string path = (dir.path() / "kzd.ini").string();
    SettingsFile ini(path);
    const FileSettings s{"/data", "/reports", "/pictures", "/templates", "CDX", "TXT", "BMP"};
    ASSERT_TRUE(SaveFileSettings(ini, s, {"/zb/dictfld.dbf", "/zb/dictfld.cdx"}));
    EXPECT_EQ(ini.getString("Defaults", "DataDir", ""), "/data");
    EXPECT_EQ(ini.getString("Data Dictionary", "DataDict", ""), "/zb/dictfld.dbf");
    EXPECT_EQ(ini.getString("Data Dictionary", "DataDictIndex", ""), "/zb/dictfld.cdx");
    EXPECT_EQ(ini.getString("Defaults", "TemplateDir", ""), "/templates");
    EXPECT_EQ(ini.getString("Defaults", "IndExt", ""), "CDX");
    // A second file, so that no key of the first save can be found here.
    const SettingsFile sqlIni((dir.path() / "kqd.ini").string());
    ASSERT_TRUE(SaveFileSettings(sqlIni, s, {"/zb/dictfld.dbf", "/zb/dictfld.cdx"}, true));
    // The default "none" comes back only when the key is absent; an empty default could not tell
    // that from a key saved empty.
    EXPECT_EQ(sqlIni.getString("Defaults", "DataDir", "none"), "none");
    EXPECT_EQ(sqlIni.getString("Data Dictionary", "DataDict", ""), "/zb/dictfld.dbf");
    EXPECT_EQ(sqlIni.getString("Defaults", "LibDir", ""), "/reports");
    // A settings file no one can write, the superuser included: its folder is a file.
    kz::test::writeFile(dir.path() / "plain", "x");
    EXPECT_FALSE(SaveFileSettings(SettingsFile((dir.path() / "plain" / "kzd.ini").string()), s, {}));
}

TEST(FileSettingsDialog, TwoMissingFoldersGiveOneQuestionWhoseCancelKeepsTheDialog) {
    fields::test::useSourceTemplates();
    std::vector<std::string> asked;
    // Answers Cancel to the first question and OK to later ones. It holds a reference to the local
    // list, so the previous handler must be back before the test ends.
    const MessageHandler previous = setMessageHandler([&asked](int, std::string_view text) {
        asked.emplace_back(text);
        return asked.size() == 1 ? kIdCancel : kIdOk;
    });
    FileSettings s{"/data", "", "", "", "CDX", "TXT", "BMP"};
    // Set up before the dialog runs, because the run call below does not return until the dialog
    // closes.
    fields::test::whenModal("D134", [](QDialog* d) {
        auto* data = qobject_cast<QLineEdit*>(ui::dialogItem(d, 1120));
        data->setText("/no/such/data/");
        qobject_cast<QLineEdit*>(ui::dialogItem(d, 1126))->setText("/no/such/templates");
        auto* index = qobject_cast<QComboBox*>(ui::dialogItem(d, 1123));
        EXPECT_GE(index->findText("NTX"), 0);
        index->setEditText("MDX");
        fields::test::click(d, 1);
        // Cancel in the question: still open, the separator already gone.
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(data->text(), "/no/such/data");
        // The same folders are asked about again; this time the answer is OK and the dialog
        // closes.
        fields::test::click(d, 1);
    });
    EXPECT_TRUE(runFileSettingsDialog(nullptr, s, {}, [](const std::string&) { return false; }));
    setMessageHandler(previous);
    // One question for each click on OK, not one for each missing folder.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], "Data directory does not exist\r\nTemplate directory does not exist");
    EXPECT_EQ(s.dataDir, "/no/such/data");
    EXPECT_EQ(s.indExt, "MDX");

    // Every folder exists in this run, so Cancel alone decides the result, and the settings must
    // equal this copy.
    FileSettings unchanged = s;
    fields::test::whenModal("D134", [](QDialog* d) { fields::test::click(d, 2); });
    EXPECT_FALSE(runFileSettingsDialog(nullptr, s, {}, [](const std::string&) { return true; }));
    EXPECT_EQ(s, unchanged);
}

}  // namespace
}  // namespace kz::settings
