// The report's own settings read through the library when an item is
// shown, the query dialog's lists, and the launcher's settings in the
// registry.
#include <gtest/gtest.h>

#include "launcher/item_runner.h"
#include "launcher/launcher_settings.h"
#include "launcher/saved_report_settings.h"
#include "platform/profile/registry.h"
#include "tests/launcher/recording_api.h"
#include "tests/support/test_support.h"

namespace kz::launcher {
namespace {

// A library whose report has n relations, a filter and a master index,
// and fields A, B and C.
class SavedApi : public test::RecordingApi {
public:
    int relations = 0;
    // One position serves both the relation list and the field list, so the two cannot be read in
    // turns. A call with isNext false starts over at 0.
    int next = 0;
    std::int16_t getMasterTableName(std::int32_t, std::string& t, int) override {
        // The text behind the NUL must not reach the settings; the test expects the bare path.
        t = std::string("/data/orders.dbf") + '\0' + "junk";
        return 1;
    }
    std::int16_t getFilter(std::int32_t, std::string& f, int) override {
        f = "CITY = \"Ashby\"";
        return 1;
    }
    std::int16_t getMasterIndexInfo(std::int32_t, std::string& file, char& type, std::string& tag) override {
        file = "/data/city.ndx";
        type = 'C';
        tag = "CITY";
        return 1;
    }
    std::int16_t getRelationInfo(std::int32_t, bool isNext, std::string& f, std::string& i, std::string& t,
                                 std::string& a) override {
        next = isNext ? next + 1 : 0;
        if (next >= relations) {
            pending_ = {'I', "end of the list"};
            return 0;
        }
        f = "rel" + std::to_string(next) + ".dbf";
        i = "";
        t = "";
        a = "R" + std::to_string(next);
        return 1;
    }
    std::int16_t getFieldName(std::int32_t, bool isNext, std::string& name) override {
        next = isNext ? next + 1 : 0;
        if (next >= 3) return 0;
        name = std::string(1, char('A' + next));
        return 1;
    }
};

TEST(SavedSettings, AnXbaseReportsSettingsAreReadAndItsRelationsCutAt21) {
    SavedApi api;
    api.relations = 25;
    // The same object stands for both of the runner's libraries, so it does not matter which one
    // an item's type selects.
    ItemRunner runner(api, api);
    SavedReportSettings s;
    EXPECT_EQ(GetReportSettings(runner, 7, s), "");
    EXPECT_EQ(s.MasterTable, "/data/orders.dbf");
    EXPECT_EQ(s.MasterIndex, "/data/city.ndx");
    EXPECT_EQ(s.IndexTag, "CITY");
    EXPECT_EQ(s.Filter, "CITY = \"Ashby\"");
    // Of the 25 relations offered the first 21 are kept, so the last one held is number 20.
    ASSERT_EQ(s.Relations.size(), 21u);
    EXPECT_EQ(s.Relations[20].Alias, "R20");
    // The settings object is used again on purpose: the 21 relations of the first reading must be
    // gone after a reading that finds none.
    api.relations = 0;
    GetReportSettings(runner, 7, s);
    EXPECT_TRUE(s.Relations.empty());
}

// A saved query the library cannot give back (too complex to be told as
// text) is no missing query: its words are kept for the query dialog.
TEST(SavedSettings, AFilterThatCannotBeReadKeepsTheLibrarysWords) {
    // Overrides getFilter once more so that one report can first refuse its filter and then give
    // it, while its other answers stay the same.
    struct TooComplex : SavedApi {
        bool refuse = true;
        std::int16_t getFilter(std::int32_t h, std::string& f, int size) override {
            if (!refuse) return SavedApi::getFilter(h, f, size);
            f.clear();
            pending_ = {'L', "Filter is too complex.  Simplify and try again"};
            return 0;
        }
    } api;
    ItemRunner runner(api, api);
    SavedReportSettings s;
    const std::string errors = GetReportSettings(runner, 7, s);
    // The returned text names the call that failed, for the error report; FilterError holds the
    // library's words alone, fit to be shown in the dialog.
    EXPECT_NE(errors.find(" getFilter"), std::string::npos) << errors;
    EXPECT_EQ(s.FilterError, "Filter is too complex.  Simplify and try again");
    // The same settings object is read again, now through the SQL reader. A success has to clear
    // the old refusal, or the dialog would go on showing it.
    api.refuse = false;
    EXPECT_EQ(GetReportSettingsSQL(runner, 7, s), "");
    EXPECT_EQ(s.FilterError, "");
}

// The lists depend on the type: an SQL item has ten operators and an Xbase item eight. Each usage
// pairs the shown words with the letter that stands for them.
TEST(SavedSettings, QueryListsFollowTheItemsType) {
    EXPECT_EQ(FillOperatorList(kTypeSql).size(), 10u);
    EXPECT_EQ(FillOperatorList(kTypeXbase).size(), 8u);
    const auto usage = FillUsageList(kTypeXbase);
    ASSERT_EQ(usage.size(), 5u);
    EXPECT_EQ(usage[1], (std::pair<std::string, char>{"Combine Queries (AND)", 'C'}));
    EXPECT_EQ(FillUsageList(kTypeSql)[3].first, "No Filter");
    EXPECT_EQ(queryNote(kTypeSql), "Make sure text values are surrounded by 'quotes' and date values by {braces}.");
}

TEST(SavedSettings, TheReportsFieldsFillTheList) {
    SavedApi api;
    ItemRunner runner(api, api);
    ReportItem item;
    item.ReportType = kTypeXbase;
    item.RI_REPORT = "r.kzd";
    // The null pointer says that the caller wants no error text.
    EXPECT_EQ(FillQueryFieldList(runner, item, nullptr), (std::vector<std::string>{"A", "B", "C"}));
    // Filling the list chooses the report for itself and ends it again, so no report stays chosen
    // in the runner.
    EXPECT_EQ(runner.ChosenReport, 0);
    api.handle = 0;
    // The error becomes pending while chooseReport is being recorded, so it is there when the
    // launcher sees the handle 0.
    api.errorAfter["chooseReport"] = {'L', "cannot read r.kzd"};
    std::string error;
    EXPECT_TRUE(FillQueryFieldList(runner, item, &error).empty());
    // The library's words come first, then a carriage return and the name of the function that
    // failed.
    EXPECT_EQ(error, "cannot read r.kzd\rFillQueryFieldList");
}

TEST(LauncherSettingsStore, DefaultsWithoutSettingsAndBackAsWritten) {
    kz::test::TempDir dir;
    // The store is a file in the test's own folder, which starts out without any settings.
    registry::Store store(dir / "registry.ini");
    LauncherSettings s = readLauncherSettings(store);
    EXPECT_EQ(s.IndexType, "NDX");
    EXPECT_EQ(s.IndexTypeCode, 4);
    EXPECT_EQ(s.LogViewer, "Notepad");
    EXPECT_FALSE(s.AutoPurgeLog);
    EXPECT_EQ(s.AutoPurgeLimit, 30000);
    EXPECT_EQ(s.AutoPurgeDownTo, 15000);
    EXPECT_TRUE(s.RecentSets.empty());
    EXPECT_EQ(s.WindowState, 0);
    // The code is left at 4 here and still reads back as 1: it follows from the type's name, which
    // is also returned in capitals.
    s.IndexType = "cdx";
    // A blank viewer counts as none and reads back as the default.
    s.LogViewer = "  ";
    s.RecentSets = {"/sets/a.set", "/sets/b.set"};
    s.AutoPurgeLog = true;
    ASSERT_TRUE(writeLauncherSettings(store, s));
    const LauncherSettings back = readLauncherSettings(store);
    EXPECT_EQ(back.IndexType, "CDX");
    EXPECT_EQ(back.IndexTypeCode, 1);
    EXPECT_EQ(back.LogViewer, "Notepad");
    EXPECT_TRUE(back.AutoPurgeLog);
    EXPECT_EQ(back.RecentSets, s.RecentSets);

    // A shorter list written over a longer one reads back as it is.
    s.RecentSets = {"/sets/a.set", "/sets/b.set", "/sets/c.set"};
    ASSERT_TRUE(writeLauncherSettings(store, s));
    // Two of the three stored entries are now surplus; were they left in place, b.set and c.set
    // would turn up again behind the one written.
    s.RecentSets = {"/sets/c.set"};
    ASSERT_TRUE(writeLauncherSettings(store, s));
    EXPECT_EQ(readLauncherSettings(store).RecentSets, s.RecentSets);
}

}  // namespace
}  // namespace kz::launcher
