// The launcher dialogs' decisions without widgets, as tables: the
// destination table and its checks, the schedule's checks on a clock that
// stands still, the settings' validation order, the page numbers and the
// parameter slots, the copy counters, the scope display, the query rows'
// scrolling, the master table texts and the override lists' slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/launcher/copy_settings.h"
#include "dialogs/launcher/destination.h"
#include "dialogs/launcher/launcher_settings_model.h"
#include "dialogs/launcher/master_table_model.h"
#include "dialogs/launcher/override_list.h"
#include "dialogs/launcher/pages_parameters.h"
#include "dialogs/launcher/query_model.h"
#include "dialogs/launcher/relations_model.h"
#include "dialogs/launcher/scope_model.h"
#include "dialogs/launcher/small_windows.h"
#include "dialogs/launcher/timer_model.h"

namespace kz::launcher {
namespace {

// The defaults give an item with no scope values and usage 'S'. Every item built here is named
// "R", so a test that needs reports told apart has to change RI_REPORT itself.
ReportItem xbaseItem(const std::string& low = "", const std::string& high = "", char scope = 'S') {
    ReportItem item;
    item.ReportType = kTypeXbase;
    item.RI_REPORT = "R";
    item.RI_LOSCOPE = low;
    item.RI_HISCOPE = high;
    item.RI_SCOPE = scope;
    return item;
}

TEST(LauncherDestination, LettersFiltersAndTheOutputFileCheck) {
    EXPECT_EQ(destinationIndexOf('P'), 0);
    // A blank is a real letter of the table and stands for printing to a file, so it must not be
    // treated like 0 or 'Z', which fall back to index 0.
    EXPECT_EQ(destinationIndexOf(' '), kPrintToFileIndex);
    EXPECT_EQ(destinationIndexOf('?'), 10);
    EXPECT_EQ(destinationIndexOf(0), 0);  // no letter of the table: "Printer"
    EXPECT_EQ(destinationIndexOf('Z'), 0);
    struct Case {
        char letter;
        const char* extension;
        bool allFiles;
    };
    const Case cases[] = {{'C', "txt", false}, {'+', "", true}, {'?', "", true}, {' ', "", true}, {'W', "xls", false}};
    for (const Case& c : cases) {
        // With no current file to take a folder from, the dialog starts in the folder given as the
        // last argument.
        const auto setup = outputFileDialogSetup("", destinationIndexOf(c.letter), "", "/exports");
        EXPECT_EQ(setup.extension, c.extension) << c.letter;
        // Searching backwards from position 0 can only match at the start, so this is a
        // starts-with test. The prefix runs on into a second entry that also begins with "All".
        EXPECT_EQ(setup.filter.rfind("All files (*.*)|*.*|All", 0) == 0, c.allFiles) << c.letter;
        EXPECT_EQ(setup.folder, "/exports");
    }
    // The padded path is trimmed and split into folder and name. The PDF printer decides the
    // extension and the first filter, yet the name in the box stays a.txt.
    const auto pdf = outputFileDialogSetup(" /out/a.txt ", destinationIndexOf('T'), kPdfPrinter, "/exports");
    EXPECT_EQ(pdf.extension, "pdf");
    EXPECT_EQ(pdf.filter.rfind("Adobe Acrobat Files (*.PDF)", 0), 0u);
    EXPECT_EQ(pdf.folder, "/out");
    EXPECT_EQ(pdf.name, "a.txt");

    ReportItem item;
    // The returned optional holds a refusal message, so an empty one means the values were stored.
    // Printing to a file needs a file name, and blanks alone do not count as one.
    EXPECT_TRUE(storeDestination(item, destinationIndexOf(' '), "  ", "").has_value());
    EXPECT_EQ(item.RI_PRINTER, 0);  // refused: nothing stored
    EXPECT_FALSE(storeDestination(item, destinationIndexOf('?'), "", "lp1"));
    EXPECT_EQ(item.RI_PRINTER, '?');
    // The same item is used again after the store that passed "lp1", so the empty Printer below
    // shows that no printer name is left from it. The file name is stored trimmed.
    EXPECT_FALSE(storeDestination(item, destinationIndexOf('X'), " /o/t.dbf ", ""));
    EXPECT_EQ(item.RI_OUTFILE, "/o/t.dbf");
    EXPECT_EQ(item.Printer, "");
}

TEST(LauncherDestination, ThePdfPrinterIsListedOnce) {
    // The PDF printer stands at the head of the expected list and the other two follow in
    // alphabetical order, although the input has neither order.
    EXPECT_EQ(destinationPrinterList({"zeta", kPdfPrinter, "alpha"}),
              (std::vector<std::string>{kPdfPrinter, "alpha", "zeta"}));
}

struct StillClock : LocalClock {
    LocalDateTime at;
    LocalDateTime now() const override { return at; }
};

TEST(LauncherTimer, SetTimerChecksInTheirOrder) {
    // The 15 seconds matter: the time box has no seconds, so 10:30 am means 10:30:00 and already
    // lies behind this moment.
    const LocalDateTime now{{2026, 12, 16}, 10, 30, 15};
    struct Case {
        const char* date;
        const char* time;
        TimerCheck check;
    };
    // Each row with two faults expects the one that is checked first. The time is weighed only on
    // the current day: 11:00 pm yesterday fails by its date, and 01:00 am tomorrow passes although
    // the clock already shows 10:30.
    const Case cases[] = {
        {"", "10:00 am", TimerCheck::InvalidDate},
        {"10:30 am", "", TimerCheck::InvalidDate},  // a time in the date box: the date is looked at first
        {"tomorrow", "junk", TimerCheck::InvalidDate},
        {"12/16/2026", "", TimerCheck::InvalidTime},
        {"12/16/2026", "later", TimerCheck::InvalidTime},
        {"12/15/2026", "11:00 pm", TimerCheck::DatePassed},
        {"12/16/2026", "10:29 am", TimerCheck::TimePassed},
        {"12/16/2026", "10:30 am", TimerCheck::TimePassed},  // the copied time: seconds have gone by
        {"12/16/2026", "10:31 am", TimerCheck::Set},
        {"12/17/26", "01:00 am", TimerCheck::Set},
    };
    for (const Case& c : cases) EXPECT_EQ(checkTimer(c.date, c.time, now), c.check) << c.date << " " << c.time;
    // On the full minute the chosen time equals the current one, and equal does not count as
    // passed.
    EXPECT_EQ(checkTimer("12/16/2026", "10:30 am", {{2026, 12, 16}, 10, 30, 0}), TimerCheck::Set);
    EXPECT_STREQ(timerCheckMessage(TimerCheck::TimePassed), "The selected time has already passed.");
}

TEST(LauncherTimer, SteppingAndThePatterns) {
    // Steps are whole hours and wrap around midnight in both directions. Only the time text comes
    // back, so the date box does not move with it.
    EXPECT_EQ(adjustTime("11:30 pm", 1), "12:30 am");
    EXPECT_EQ(adjustTime("12:10 am", -1), "11:10 pm");
    // An empty box is valid and stays empty, while text that is not a time gives an empty
    // optional. Callers have to keep the two apart.
    EXPECT_EQ(adjustTime("", 1), "");
    EXPECT_FALSE(adjustTime("soon", 1));
    EXPECT_EQ(adjustDate("12/31/2026", 1, 2026), "01/01/2027");
    // The two-digit year 28 is read as 2028, a leap year, so the day before March 1 is February
    // 29.
    EXPECT_EQ(adjustDate("3/1/28", -1, 2026), "02/29/2028");
    EXPECT_EQ(adjustDate("", -1, 2026), "");
    // A day the month does not have is refused; it is not rolled over into March.
    EXPECT_FALSE(adjustDate("02/30/2026", 1, 2026));
    EXPECT_EQ(dialogDateOf("1/2/27", 2026), "01/02/2027");
    EXPECT_EQ(dialogTimeOf("9:05pm"), "09:05 pm");
    // Seconds are cut off, not rounded: 0:07:59 shows as 12:07 am. This is why a time copied from
    // the clock can already have passed when it is checked.
    EXPECT_EQ(clockText({{2026, 3, 4}, 0, 7, 59}), "03/04/2026 12:07 am");
}

TEST(LauncherFileSettings, ChecksInTheirOrder) {
    // Only "/here" exists for the check, so the outcome does not depend on the disk of the machine
    // that runs the test.
    const auto exists = [](const std::string& path) { return path == "/here"; };
    struct Case {
        const char* limit;
        const char* downTo;
        std::array<const char*, 4> folders;
        FileSettingsCheck::Step step;
        int folder;
    };
    using S = FileSettingsCheck::Step;
    // The numbers are judged before the folders: the second row has two bad numbers and a missing
    // folder, and reports the limit. Decimals and negative values pass, but the lower value must
    // be strictly smaller than the limit. Empty folder boxes are skipped, so in the last row the
    // first missing folder is index 2. The index is -1 whenever no folder is to blame.
    const Case cases[] = {
        {"30000", "15000", {"", "", "", ""}, S::Store, -1},
        {"x", "y", {"/nowhere", "", "", ""}, S::LimitNotNumber, -1},
        {"30000", "", {"", "", "", ""}, S::DownToNotNumber, -1},
        {"30000", "30000", {"", "", "", ""}, S::DownToNotSmaller, -1},
        {"99999999999", "1", {"", "", "", ""}, S::OutOfRange, -1},
        {" 1000.4 ", "-5", {"  /here ", "", "", ""}, S::Store, -1},
        {"3", "2", {"/a", "/b", "", ""}, S::MissingFolder, 0},
        {"3", "2", {"/here", "", "/c", "/d"}, S::MissingFolder, 2},
    };
    for (const Case& c : cases) {
        FileSettingsForm form;
        for (std::size_t i = 0; i < 4; ++i) form.folders[i] = c.folders[i];
        form.purgeLimit = c.limit;
        form.purgeDownTo = c.downTo;
        // The check trims the form's folders in place, so the form must be a variable of its own,
        // built anew for every row.
        const FileSettingsCheck check = checkFileSettings(form, exists);
        EXPECT_EQ(check.step, c.step) << c.limit << " " << c.folders[0];
        EXPECT_EQ(check.folder, c.folder) << c.limit << " " << c.folders[0];
        // The folder boxes are trimmed whatever stops the store.
        for (const std::string& f : form.folders) EXPECT_EQ(f, trimmedText(f));
    }
    EXPECT_EQ(missingFolderQuestion(1), "Library direcory does not exist.\r\n\r\nClose file settings anyway?");
}

TEST(LauncherFileSettings, IndexTypeCutToThreeAndItsCode) {
    // One settings object runs through the three stores, so the code 1 seen after the second store
    // is the one the first store left there.
    LauncherSettings s;
    FileSettingsForm form = fileSettingsFormOf(s);
    // The text is cut to three characters before it is looked up, which is how "CDXX" still finds
    // the code of "CDX".
    form.indexType = "CDXX";
    storeFileSettings(form, s);
    EXPECT_EQ(s.IndexType, "CDX");
    EXPECT_EQ(s.IndexTypeCode, 1);
    form.indexType = "ntx";
    storeFileSettings(form, s);
    EXPECT_EQ(s.IndexType, "ntx");
    EXPECT_EQ(s.IndexTypeCode, 1);  // unchanged: not one of the names as listed
    // A shorter text is filled up with blanks to the same width of three.
    form.indexType = "N";
    storeFileSettings(form, s);
    EXPECT_EQ(s.IndexType, "N  ");
}

TEST(LauncherPages, TheNumberAtTheStartOfABox) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    };
    // Text without a leading number counts as 0, and halves are rounded away from zero, so 2.5
    // gives 3 and -2.5 gives -3. The largest 32-bit value is still accepted; one more gives an
    // empty optional instead of wrapping around.
    const Case cases[] = {{"", 0},
                          {"3 copies", 3},
                          {"words", 0},
                          {"  -2", -2},
                          {"2.5", 3},
                          {"-2.5", -3},
                          {"2147483647", 2147483647},
                          {"2147483648", std::nullopt},
                          {"+7x", 7}};
    for (const Case& c : cases) EXPECT_EQ(leadingNumber(c.text), c.value) << c.text;
    // Zero is shown as an empty box, and an empty box reads back as 0, so the value survives the
    // round trip. Negative numbers are shown as they are.
    EXPECT_EQ(pageBoxText(0), "");
    EXPECT_EQ(pageBoxText(-1), "-1");
}

TEST(LauncherParameters, BlankNamesDroppedAndTheSlotsClosedUp) {
    ReportItem item;
    EXPECT_EQ(parameterRowsOf(item).size(), 1u);  // one empty row
    // A row counts as blank by its trimmed name, and its value is lost with it. Names and values
    // that are kept are stored untrimmed, so " B" keeps its space, and an empty value does not
    // drop a row. Five rows therefore end up in slots 0 to 2.
    storeParameterRows({{"A", "1"}, {"   ", "lost"}, {" B", " 2 "}, {"", "x"}, {"C", ""}}, item);
    EXPECT_EQ(item.Parameters[0], (ParameterEntry{"A", "1"}));
    EXPECT_EQ(item.Parameters[1], (ParameterEntry{" B", " 2 "}));
    EXPECT_EQ(item.Parameters[2], (ParameterEntry{"C", ""}));
    EXPECT_EQ(item.Parameters[3], ParameterEntry{});
    // The extra empty row appears only when the item has no parameters; here there are exactly the
    // three stored ones.
    EXPECT_EQ(parameterRowsOf(item).size(), 3u);
}

TEST(LauncherCopy, ScopeCountersAndRefusal) {
    ReportSet set;
    // Item 0 is the source of the copies. The others differ in usage, in type (item 3 becomes SQL
    // below) and in report name (item 4), so each copy target picks a different set. The values
    // carry over from one copy to the next, and the later counts depend on this order.
    set.Items = {xbaseItem("1", "9", 'O'), xbaseItem("", "", 'S'), xbaseItem("1", "", 'O'), xbaseItem("1", "", 'S'),
                 xbaseItem("", "", 'S')};
    set.Items[3].ReportType = kTypeSql;
    set.Items[4].RI_REPORT = "R3";
    set.CurrentItem = 0;
    // Only item 2 also has usage 'O', and the current item is not counted, which makes 1.
    CopyOutcome outcome = copyScope(set, ScopeCopyTarget::OverrideUsage, "", noItemReportAccess());
    EXPECT_EQ(outcome.message, "Scope copied to 1 report items.");
    EXPECT_EQ(set.Items[2].RI_HISCOPE, "9");
    EXPECT_EQ(set.Items[1].RI_LOSCOPE, "");
    // Items 1, 2 and 4 are counted. Item 2 already has these values from the copy before, so the
    // counter tells how many items were written, not how many changed. The usage letter is copied
    // along with the values.
    outcome = copyScope(set, ScopeCopyTarget::AllXbase, "", noItemReportAccess());
    EXPECT_EQ(outcome.message, "Scope copied to 3 report items.");
    EXPECT_EQ(set.Items[1].RI_SCOPE, 'O');
    EXPECT_EQ(set.Items[3].RI_HISCOPE, "");  // SQL items are never touched

    // Same master index: item 1 by its own master, the others by their reports.
    struct Indexes : ItemReportAccess {
        std::string masterIndexOf(ReportItem& item) override {
            // The blanks around the name make sure that index names are trimmed before they are
            // compared.
            return item.RI_REPORT == "R3" ? "other.ndx" : "  idx.ndx ";
        }
    } access;
    set.Items[1].RI_MASTER = "idx.ndx";
    set.Items[0].RI_LOSCOPE = "5";
    // Item 1 matches by its own RI_MASTER and item 2 by the index of report "R". Item 4 has
    // another index and keeps the "1" of the previous copy; item 3 would match by its report but
    // is SQL.
    outcome = copyScope(set, ScopeCopyTarget::SameMasterIndex, "idx.ndx", access);
    EXPECT_EQ(outcome.message, "Scope copied to 2 report items.");
    EXPECT_EQ(set.Items[2].RI_LOSCOPE, "5");
    EXPECT_EQ(set.Items[4].RI_LOSCOPE, "1");

    // The 'O' target needs a current item that itself has usage 'O'. Otherwise nothing is copied,
    // and the outcome carries the reason with done left false.
    set.CurrentItem = 1;
    set.Items[1].RI_SCOPE = 'S';
    outcome = copyScope(set, ScopeCopyTarget::OverrideUsage, "", noItemReportAccess());
    EXPECT_FALSE(outcome.done);
    EXPECT_EQ(outcome.message, "This feature is only available \r\nwhen 'Override Report Setting'\r\nis selected.");

    ReportSet one;
    one.Items = {xbaseItem()};
    one.CurrentItem = 0;
    // Here the current item has usage 'S' and the copy is still not refused: the usage condition
    // belongs to the other target. With no second item the count is 0.
    EXPECT_EQ(copyScope(one, ScopeCopyTarget::AllXbase, "", noItemReportAccess()).message,
              "Scope copied to 0 report items.");
    // Replace works whatever the usage, on Xbase items only.
    EXPECT_EQ(replaceScopeValues(set, "1", "A", "9", "Z"), "1 low scope and \r\n4 high scope values changed");
    // At this point the low values are 5, 5, 5, 1, 1 and the high values 9, 9, 9, empty, 9. Item 3
    // is SQL, so only item 4 matches low "1", and items 0, 1, 2 and 4 match high "9". The current
    // item is included, unlike in a copy.
    EXPECT_EQ(set.Items[4].RI_LOSCOPE, "A");
    EXPECT_EQ(set.Items[3].RI_LOSCOPE, "1");
    // Empty From boxes match empty values, the current item's among them.
    EXPECT_EQ(replaceScopeValues(one, "", "L", "", "H"), "1 low scope and \r\n1 high scope values changed");
}

TEST(LauncherCopy, ParametersByNameAndTheLimit) {
    ReportSet set;
    set.Items.resize(3);
    set.Items[0].Parameters[0] = {"Year", "2026"};
    set.Items[0].Parameters[1] = {"Region", "North"};
    set.Items[1].Parameters[0] = {"YEAR", "1999"};
    // This fills all ten slots with names the source does not have, so nothing can be overwritten
    // or added in item 2.
    for (int i = 0; i < 10; ++i) set.Items[2].Parameters[static_cast<std::size_t>(i)] = {"P" + std::to_string(i), "v"};
    set.CurrentItem = 0;
    // Names match regardless of letter case, and the target keeps its own spelling: YEAR gets the
    // value 2026. This target only overwrites, so Region is counted as 0 and no slot is added to
    // item 1.
    EXPECT_EQ(copyParameters(set, ParameterCopyTarget::SameParameters),
              "Parameter copy results:\r\n\r\nYear- 1\r\nRegion- 0\r\n");
    EXPECT_EQ(set.Items[1].Parameters[0], (ParameterEntry{"YEAR", "2026"}));
    EXPECT_EQ(set.Items[1].Parameters[1], ParameterEntry{});
    // Copying to all items also adds missing names in the next free slot. Item 1 takes Region this
    // way, while item 2 is full and refuses both, which gives the 1 behind each name.
    EXPECT_EQ(copyParameters(set, ParameterCopyTarget::AllItems),
              "Parameter copy results:\r\n\r\nYear: 1 not copied\r\nRegion: 1 not copied\r\n"
              "\r\nSome parameters not copied because the limit of 10 was exceeded.");
    EXPECT_EQ(set.Items[1].Parameters[1], (ParameterEntry{"Region", "North"}));
    set.Items.pop_back();
    EXPECT_EQ(copyParameters(set, ParameterCopyTarget::AllItems), "Parameter copy results:\r\n\r\nAll copied.");
}

TEST(LauncherScope, SavedScopeShownAndUsage) {
    using P = std::pair<std::string, std::string>;
    // Without a master index, 1 to 2147483647 is treated as no scope and shown as dashes. With an
    // index the same two values are shown as they are. Each side is judged by itself, so a blank
    // low value can stand beside a real high one.
    EXPECT_EQ(savedScopeDisplay("1", "2147483647", ""), (P{"---", "---"}));
    EXPECT_EQ(savedScopeDisplay("1", "2147483647", "ix.ndx"), (P{"1", "2147483647"}));
    EXPECT_EQ(savedScopeDisplay(" ", "Z", " "), (P{"---", "Z"}));
    EXPECT_EQ(scopeUsageIndex('O'), 1);
    EXPECT_FALSE(scopeUsageIndex(0));
    // While no usage is chosen the boxes stay open, yet storing without one is refused below and
    // leaves the item untouched.
    EXPECT_TRUE(scopeBoxesEnabled(std::nullopt));
    EXPECT_FALSE(scopeBoxesEnabled(2));
    ReportItem item;
    EXPECT_FALSE(storeScope(item, std::nullopt, "a", "b"));
    EXPECT_EQ(item.RI_LOSCOPE, "");
    // Index 2 stores the letter 'E', and the values are kept with their blanks. They are stored
    // even though this usage disables the boxes.
    EXPECT_TRUE(storeScope(item, 2, " a", "b "));
    EXPECT_EQ(item.RI_SCOPE, 'E');
    EXPECT_EQ(item.RI_LOSCOPE, " a");
}

TEST(LauncherQuery, UsageModesScrollAndStore) {
    EXPECT_EQ(queryUsageIndex(0, kTypeXbase), 0);
    EXPECT_EQ(queryUsageIndex('?', kTypeSql), 4);
    EXPECT_EQ(savedFilterDisplay("  "), "(None)");
    // Usage 'S' hides the query whatever the advanced flag says; for 'C' and 'O' the flag chooses
    // between rows and free text.
    EXPECT_EQ(queryMode('S', true), QueryMode::Hidden);
    EXPECT_EQ(queryMode('C', false), QueryMode::Rows);
    EXPECT_EQ(queryMode('O', true), QueryMode::Advanced);
    // The form's sizes: three rows of 360 fit in 1245; a fourth scrolls to 2.
    const QueryScroll three = scrollAfterAdd(3, 1245, 360);
    EXPECT_FALSE(three.enabled);
    // Four rows need 1440 of the 1245 available, so the bar is switched on, where three rows
    // needed 1080. Its value goes straight to the maximum, the end where the new row is.
    const QueryScroll four = scrollAfterAdd(4, 1245, 360);
    EXPECT_TRUE(four.enabled);
    EXPECT_EQ(four.maximum, 2);
    EXPECT_EQ(four.value, 2);

    ReportItem item;
    // As with the destination, a returned text means refusal. Having no rows at all is refused,
    // and so is empty advanced text; neither attempt touches RI_QUERY.
    EXPECT_TRUE(storeQuery(item, 'O', false, "", {}).has_value());
    EXPECT_TRUE(storeQuery(item, 'C', true, "", {}).has_value());
    EXPECT_EQ(item.RI_QUERY, 0);
    // One row that was never filled in is accepted, unlike an empty list, and gives an empty
    // filter.
    EXPECT_FALSE(storeQuery(item, 'C', false, "", {FilterRow{}}));
    EXPECT_EQ(item.RI_FILTER, "");
    EXPECT_FALSE(storeQuery(item, 'O', true, "   ", {}));
    EXPECT_EQ(item.AdvancedFilter, 1);
    // Usage 'S' still stores its rows, although the query is hidden in that mode. Field, operator
    // and value are joined with single blanks.
    EXPECT_FALSE(storeQuery(item, 'S', false, "", {{"CITY", false, "=", "'X'"}}));
    EXPECT_EQ(item.RI_QUERY, 'S');
    EXPECT_EQ(item.RI_FILTER, "CITY = 'X'");
    // A query as long as a run can hand over is taken; one longer is
    // refused, saying so, and the item keeps what it had.
    EXPECT_FALSE(storeQuery(item, 'O', true, std::string(1999, 'A'), {}));
    EXPECT_EQ(item.RI_FILTER.size(), 1999u);
    const auto refused = storeQuery(item, 'C', true, std::string(2000, 'A'), {});
    // The test has to stop here if there is no message, because the next check reads the
    // optional's content.
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(*refused,
              "The query is 2000 characters long; a query can hold at most 1999 characters. Please shorten it.");
    EXPECT_EQ(item.RI_FILTER.size(), 1999u);
}

TEST(LauncherMasterTable, TextsStartsAndStore) {
    EXPECT_EQ(shortenPath("/short/path.dbf", 50), "/short/path.dbf");
    const std::string longPath = "/home/reports/data/archive/2026/quarter/four/orders-final.dbf";
    // The 61 characters are cut by keeping the first three, then dots, then as many whole folders
    // from the end as fit. That makes 6 + 43 = 49; taking in /data as well would give 54.
    const std::string shown = shortenPath(longPath, 50);
    EXPECT_LT(shown.size(), 50u);
    EXPECT_EQ(shown, "/ho.../archive/2026/quarter/four/orders-final.dbf");
    SavedReportSettings saved;
    saved.MasterTable = "/d/m.dbf";
    saved.MasterIndex = "/d/m.ndx";
    EXPECT_EQ(savedMasterInfoText(saved), "Master Table = /d/m.dbf\nIndex = /d/m.ndx");
    saved.IndexTag = "T1";
    EXPECT_EQ(savedMasterInfoText(saved), "Master Table = /d/m.dbf\nIndex = /d/m.ndx\nTag = T1");
    EXPECT_EQ(masterTableStart("", saved, "/data").folder, "/d");
    EXPECT_EQ(masterTableStart("", {}, "/data").folder, "/data");
    // The name used before comes first. Without one, the dialog opens in the folder of the chosen
    // table, /t, and not in that of the saved index.
    EXPECT_EQ(masterIndexStart("", "/t/x.dbf", saved, "/data", "prev.ndx").name, "prev.ndx");
    EXPECT_EQ(masterIndexStart("", "/t/x.dbf", saved, "/data", "").folder, "/t");
    // An index below the given folder is shortened to its name, with letter case ignored in the
    // comparison; one from elsewhere keeps its full path.
    EXPECT_EQ(chosenIndexText("/D/Sub/a.cdx", "/d/sub/"), "a.cdx");
    EXPECT_EQ(chosenIndexText("/e/a.cdx", "/d/sub"), "/e/a.cdx");

    ReportItem item;
    // A tag without an index type is refused, while a missing type alone does no harm.
    EXPECT_EQ(storeMasterInfo(item, "", "", "T", 0), std::optional<std::string>(kNoIndexTypeMessage));
    EXPECT_FALSE(storeMasterInfo(item, "", "", "", 0));
    EXPECT_FALSE(storeMasterInfo(item, longPath, "a.cdx", "T", 'C'));
    // The item gets the full path; the shortened form is only for display.
    EXPECT_EQ(item.RI_MASTER, longPath);
    EXPECT_EQ(item.MasterIndexType, 'C');

    item.ReportType = kTypeSql;
    saved.DataSource = "Saved";
    // The item's own data source wins, and the saved one fills in only while the item has none.
    EXPECT_EQ(masterDataSource(item, saved), "Saved");
    item.DataSource = "Own";
    EXPECT_EQ(masterDataSource(item, saved), "Own");
}

TEST(LauncherOverrides, DroppedRemovedAndTheLimit) {
    std::array<RelationEntry, kRelationSlots> item{};
    item[0] = {"A", "/d/a.dbf", "/d/a.CDX", "T1"};
    item[1] = {"GONE", "/d/g.dbf", "", ""};
    item[2] = {" C ", "/d/c.dbf", "/d/c.ntx", "T3"};
    item[3] = {"b", "/d/b.dbf", "", ""};
    OverrideList<RelationEntry> list = loadOverrides(item, {"A", "B", "C", " ", "D"});
    EXPECT_EQ(list.aliases, (std::vector<std::string>{"A", "B", "C"}));  // up to the first blank alias
    EXPECT_EQ(list.dropped, (std::vector<std::string>{"GONE", "b"}));    // letter case counts
    // Each slot gives, per alias of the report, the position in the working list, or -1 for no
    // override. The blanks around " C " do not prevent a match, and since GONE and b were dropped,
    // C moves up to position 1.
    EXPECT_EQ(list.slots, (std::vector<int>{0, -1, 1}));
    EXPECT_EQ(relationIndexCell(*list.overrideOf(0)), "a.CDX / T1");
    // The tag T3 is stored but not shown for this .ntx index, whereas the .CDX one above shows its
    // tag.
    EXPECT_EQ(relationIndexCell(*list.overrideOf(2)), "c.ntx");

    // The alias may be left empty in the entry: the list fills in the one of the given row, as the
    // stored "B" shows below. A new override goes to the end of the working list.
    EXPECT_TRUE(list.set(1, {{}, "", "/d/b.ndx", ""}));  // only an index: stored, empty file cell
    EXPECT_EQ(list.slots[1], 2);
    EXPECT_EQ(relationFileCell(*list.overrideOf(1)), "");
    list.remove(0);
    // Removing closes the gap in the working list, so every position behind the removed one has to
    // drop by one: C from 1 to 0 and B from 2 to 1.
    EXPECT_EQ(list.slots, (std::vector<int>{-1, 1, 0}));
    std::array<RelationEntry, kRelationSlots> stored{};
    list.storeInto(stored);
    EXPECT_EQ(stored[0].Alias, " C ");
    EXPECT_EQ(stored[1].Alias, "B");
    EXPECT_EQ(stored[2], RelationEntry{});

    std::array<JoinEntry, kJoinSlots> joins{};
    std::vector<std::string> aliases;
    for (int i = 0; i < 9; ++i) aliases.push_back("J" + std::to_string(i));
    for (std::size_t i = 0; i < 8; ++i) joins[i] = {aliases[i], "t"};
    OverrideList<JoinEntry> full = loadOverrides(joins, aliases);
    // Eight overrides fill the list, so a ninth alias is turned away and nothing is added.
    // Replacing an existing override still works at the limit, because it needs no new slot.
    EXPECT_FALSE(full.set(8, {{}, "ninth"}));
    EXPECT_EQ(full.work.size(), 8u);
    EXPECT_TRUE(full.set(3, {{}, "other"}));
    EXPECT_EQ(full.work[3].RelatedTable, "other");

    std::vector<std::string> many;
    for (int i = 0; i < 25; ++i) many.push_back("R" + std::to_string(i));
    // The alias list is cut at 21 entries even when more are offered.
    EXPECT_EQ(loadOverrides(std::array<RelationEntry, kRelationSlots>{}, many).aliases.size(), 21u);
    EXPECT_EQ(savedRelationLine({"A", "/d/a.dbf", "/d/a.ndx", ""}), "Saved relation: /d/a.dbf//d/a.ndx");
    EXPECT_EQ(savedRelationLine({"A", "f", "i", "T"}), "Saved relation: f/i  Tag=T");
}

TEST(LauncherSmallWindows, InstructionsLinesAndThePawsWalk) {
    // The outer blanks are trimmed, but the closing separator still becomes a line break. On the
    // way back, a break with or without a carriage return gives one separator.
    EXPECT_EQ(instructionsText("  one||two|| "), "one\ntwo\n");
    EXPECT_EQ(storedInstructions("one\r\ntwo\nthree"), "one||two||three");
    EXPECT_EQ(storedInstructions(instructionsText("a||b")), "a||b");
    // From 184 pixels (2760 twips) below the frame's top it leaves after 11 steps.
    int steps = 0;
    // The loop has no limit of its own and ends only when pawWalks says no. Each step goes 40 to
    // the right and 20 up, so place 9 is at top 4 and place 10 at -16. Places 0 to 9 are counted,
    // which makes 10; left is only 410 by then, well short of 1000.
    for (int s = 0;; ++s) {
        const auto [left, top] = pawPlace(10, 184, s);
        if (!pawWalks(left, top, 1000)) break;
        ++steps;
    }
    EXPECT_EQ(steps, 10);
    EXPECT_EQ(pawPlace(10, 184, 1), (std::pair<int, int>{50, 164}));
}

}  // namespace
}  // namespace kz::launcher
