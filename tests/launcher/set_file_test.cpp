// The report-set file: the golden version 2.0 file written and read back,
// the old 1.2 form, values the plain form cannot carry, the reader's
// errors, stored passwords and the safe replace.
#include <sys/stat.h>

#include <cstring>

#include <gtest/gtest.h>

#include "launcher/set_file.h"
#include "launcher/set_value_escape.h"
#include "platform/files/file_ops.h"
#include "tests/launcher/example_set.h"
#include "tests/support/test_support.h"

namespace kz::launcher {
namespace {

using Outcome = SetReadResult::Outcome;

// The result is compared byte for byte with the writer's text, so the example file must keep its
// \r\n line ends and its padding blanks; an editor or checkout that changes line ends would break
// the tests.
std::string golden(const std::string& name) {
    return kz::test::readFile(kz::test::sourceFile("tests/launcher/data/" + name));
}

// Uses EXPECT because a fatal ASSERT needs a function that returns void. A failed read is
// therefore reported with its error, but the set is still returned, and a caller that indexes
// Items relies on the read having worked.
ReportSet readBack(const std::string& text) {
    ReportSet set;
    const SetReadResult r = readSetText(text, set);
    EXPECT_EQ(r.outcome, Outcome::Read) << r.error;
    return set;
}

// Writer and reader are each held against the stored file, not only against each other, so a
// change made alike in both still shows up here.
TEST(SetFile, TheExampleIsWrittenByteForByteAndReadsBackTheSame) {
    const ReportSet set = test::exampleSet();
    EXPECT_EQ(writeSetText(set), golden("example.set"));
    ReportSet back = readBack(golden("example.set"));
    EXPECT_EQ(back.Items, set.Items);
    EXPECT_EQ(back.TimerDate, "03/14/03");
    EXPECT_EQ(back.TimerTime, "06:30 pm");
    EXPECT_EQ(back.Instructions, set.Instructions);
    EXPECT_EQ(back.DisplayInstructions, 'Y');
    EXPECT_TRUE(back.StorePasswords);
}

TEST(SetFile, AnEmptySetIsTheHeaderAndSetEnd) {
    ReportSet set;
    const std::string text = writeSetText(set);
    // Keys are padded with blanks to a multiple of 14 columns: "TimerDate::" has 11 characters and
    // gets 3 blanks, while "Instructions::" already fills 14 and goes on to 28. SetEnd is padded
    // too, but has no marker and no line break after it.
    EXPECT_EQ(text,
              "FileVersion:: Version 2.0\r\nTimerDate::   \r\nTimerTime::   \r\nInstructions::              \r\n"
              "DisplayInstructions::       N\r\nSetEnd        ");
    EXPECT_EQ(readBack(text).ItemCount(), 0);
}

TEST(SetFile, ALineBreakAfterSetEndOrNoSetEndReadsTheSame) {
    const std::string text = golden("example.set");
    // Cuts before the line break too, so the last item's last line ends with the text itself. The
    // third variant then closes that line with a bare \n, which the reader has to take as well as
    // \r\n.
    const std::string noEnd = text.substr(0, text.rfind("\r\nSetEnd"));
    for (const std::string& variant : {text + "\r\n", noEnd, noEnd + "\n"})
        EXPECT_EQ(readBack(variant).Items, test::exampleSet().Items);
}

// The set may hold a date or time as typed; the writer brings it to two digits per part and a
// 12-hour clock, so 3/4/2003 becomes 03/04/03 and 18:05 becomes 06:05 pm.
TEST(SetFile, TypedDatesAndTimesAreWrittenInTheirStoredForm) {
    ReportSet set;
    set.TimerDate = "3/4/2003";
    set.TimerTime = "18:05";
    const std::string text = writeSetText(set);
    EXPECT_NE(text.find("TimerDate::   03/04/03\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("TimerTime::   06:05 pm\r\n"), std::string::npos) << text;
}

TEST(SetFile, ValuesThePlainFormCannotCarryRoundTripInTheEscapedForm) {
    // Nearly every value clashes with the line layout: "::" is the marker, a colon at either end
    // can run into one, outer blanks look like padding, and \r\n ends the line. "50% off" is the
    // counterexample that stays plain.
    const std::vector<std::string> values = {"a::b",    "  leading",    "trailing  ", "ends with:", ":starts",
                                             "50% off", "two\r\nlines", "C:\\X::",    " "};
    for (const std::string& v : values) {
        ReportSet set;
        ReportItem it;
        it.RI_REPORT = v;
        it.ReportType = kTypeXbase;
        it.Description = v;
        it.RI_FILTER = v;
        it.RI_QUERY = 'O';
        it.RI_SCOPE = 'S';
        // The prefix gives the entry a first field with visible text even when v is a lone blank.
        it.Relations[0] = {"A" + v, v, v, v};
        // Slot 1 is chosen because relations and joins share one row of slots and are packed on
        // reading: with one relation in slot 0, the join lands in slot 1 again and can be compared
        // in place.
        it.Joins[1] = {"J" + v, v};
        it.Parameters[0] = {"P" + v, v};
        set.Items = {it};
        set.Instructions = "x" + v + "x";
        const std::string text = writeSetText(set);
        // A '%' alone needs no escaped form.
        EXPECT_EQ(text.find("FileVersion:: Version 2.0\r\nEscapes::     %\r\n") == 0, needsEscape(v)) << v;
        const ReportSet back = readBack(text);
        // Has to be fatal, since the checks below index Items[0].
        ASSERT_EQ(back.ItemCount(), 1) << v;
        EXPECT_EQ(back.Items[0].RI_REPORT, v);
        EXPECT_EQ(back.Items[0].Description, v);
        EXPECT_EQ(back.Items[0].RI_FILTER, v);
        EXPECT_EQ(back.Items[0].Relations[0], it.Relations[0]);
        // The join in slot 1 comes back packed after the relation.
        EXPECT_EQ(back.Items[0].Joins[1], it.Joins[1]);
        EXPECT_EQ(back.Items[0].Parameters[0], it.Parameters[0]);
        EXPECT_EQ(back.Instructions, set.Instructions);
    }
}

TEST(SetFile, APlainSetHasNoEscapesAndAnOldFilesPercentStandsAsItIs) {
    EXPECT_EQ(golden("example.set").find("Escapes::"), std::string::npos);
    const ReportSet old = readBack(golden("old-1.2-sql.set"));
    // Without an Escapes line a '%' is an ordinary character. Decoding it anyway would damage SQL
    // patterns such as this one.
    EXPECT_EQ(old.Items[0].RI_FILTER, "NAME LIKE 'A%'");
    // Written back, the '%' alone needs no escaped form either.
    EXPECT_EQ(writeSetText(old).find("Escapes::"), std::string::npos);
}

TEST(SetFile, AnOldSqlSetReadsEveryItemAsSqlAndIsSavedAsVersionTwo) {
    ReportSet set;
    const SetReadResult r = readSetText(golden("old-1.2-sql.set"), set);
    ASSERT_EQ(r.outcome, Outcome::Read) << r.error;
    EXPECT_EQ(r.versionText, "1.2 SQL");
    // The type comes from the version text and applies to the whole file, which is why both items
    // below are SQL.
    EXPECT_EQ(r.oldReportType, kTypeSql);
    EXPECT_EQ(oldFormatMessage(r.versionText),
              "This file was created using Batchstart Launcher 1.2 SQL.\r\n\r\nIf you save it, it will be saved in "
              "version 2.x format.");
    ASSERT_EQ(set.ItemCount(), 2);
    EXPECT_EQ(set.Items[0].ReportType, kTypeSql);
    EXPECT_EQ(set.Items[1].ReportType, kTypeSql);
    EXPECT_EQ(set.Items[0].RI_OUTFILE, "C:\\OUT\\CUST.CSV");
    EXPECT_EQ(set.Items[0].RI_PRINTER, 'F');
    // -1 stands for a page that is not set.
    EXPECT_EQ(set.Items[0].RI_BEGPAGE, -1);
    EXPECT_TRUE(set.Items[0].RI_DISPERR);
    EXPECT_FALSE(set.Items[0].RI_STATUS);
    EXPECT_EQ(set.Items[0].Joins[0], (JoinEntry{"ORD", "ORDERS_OLD"}));
    const std::string text = writeSetText(set);
    // rfind with start position 0 can match only at the very beginning, so this is a "starts with"
    // test.
    EXPECT_EQ(text.rfind("FileVersion:: Version 2.0\r\n", 0), 0u);
    std::size_t types = 0;
    // Steps on by one character, not by the length of the match, because the pattern both begins
    // and ends with \r\n and two neighbouring matches could share that line break.
    for (std::size_t at = 0; (at = text.find("\r\nReportType::SQL\r\n", at)) != std::string::npos; ++at) ++types;
    EXPECT_EQ(types, 2u);
    // Pages not set are not written.
    EXPECT_EQ(text.find("RI_BEGPAGE"), text.rfind("RI_BEGPAGE"));
}

TEST(SetFile, AnUnknownVersionReadsNothing) {
    ReportSet set;
    for (const std::string& text : {std::string("FileVersion:: Version 3.0\r\nRI_REPORT:: X"), std::string("junk")}) {
        const SetReadResult r = readSetText(text, set);
        EXPECT_EQ(r.outcome, Outcome::Unrecognized) << text;
        EXPECT_EQ(set.ItemCount(), 0);
    }
    // Empty text is a failed read, not an unknown version; callers can tell the two outcomes
    // apart.
    EXPECT_EQ(readSetText("", set).outcome, Outcome::Failed);
}

TEST(SetFile, ABadLineFailsTheReadAndLeavesTheSetEmpty) {
    const std::string head = "FileVersion:: Version 2.0\r\n";
    const std::string item = "RI_REPORT::   R\r\nReportType::Xbase\r\n";
    std::string tooMany = head + item;
    // Five relations and four joins make nine entries, one more than the eight slots they share.
    // Neither kind alone goes over the limit, so only a common count catches this.
    for (int i = 0; i < 5; ++i) tooMany += "Relation::    R" + std::to_string(i) + "::F::I::T\r\n";
    for (int i = 0; i < 4; ++i) tooMany += "Join::        J" + std::to_string(i) + "::T\r\n";
    std::string parameters = head + item;
    // P0 to P10 are eleven parameters; ten is the most an item takes.
    for (int i = 0; i < 11; ++i) parameters += "Parameter::   P" + std::to_string(i) + "::v\r\n";
    // Apart from the first case, each text starts with a valid header and item, so the added lines
    // alone cause the failure. In the first case RI_LIBRARY comes before RI_REPORT, the line that
    // opens an item, and so belongs to none.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"an item key before the first item", head + "RI_LIBRARY::  L\r\n" + item},
        {"a page that is no number", head + item + "RI_BEGPAGE::  one\r\n"},
        {"a Boolean that is none", head + item + "RI_DISPERR::  maybe\r\n"},
        {"an empty scope letter", head + item + "RI_SCOPE::\r\n"},
        {"an empty filter usage", head + item + "RI_QUERY::    \r\n"},
        {"a copies count beyond 32 bits", head + item + "RI_COPIES::   99999999999\r\n"},
        {"a ninth relation or join", tooMany},
        {"an eleventh parameter", parameters},
    };
    for (const auto& c : cases) {
        ReportSet set;
        const SetReadResult r = readSetText(c.text, set);
        EXPECT_EQ(r.outcome, Outcome::Failed) << c.name;
        EXPECT_FALSE(r.error.empty()) << c.name;
        EXPECT_EQ(set.ItemCount(), 0) << c.name;
    }
    // The ninth line fails; eight are fine.
    ReportSet set;
    // Cutting at the last "Join::" drops J3. R0 to R4 then fill slots 0 to 4 and J0 to J2 fill 5
    // to 7, which puts J2 in the last slot.
    EXPECT_EQ(readSetText(tooMany.substr(0, tooMany.rfind("Join::")), set).outcome, Outcome::Read);
    EXPECT_EQ(set.Items[0].Joins[7].Alias, "J2");
}

// The file's lines carry no slot number, so gaps between entries are lost: slot 3 comes back as
// slot 0, and parameter 4 as parameter 0. Code that keeps a slot index across a save and a read
// would point at the wrong entry.
TEST(SetFile, ARelationInALaterSlotReadsBackIntoTheFirst) {
    ReportSet set;
    ReportItem it;
    it.RI_REPORT = "R";
    it.ReportType = kTypeXbase;
    it.Relations[3] = {"C", "c.dbf", "c.ndx", "T"};
    it.Parameters[4] = {"N", "v"};
    set.Items = {it};
    const ReportSet back = readBack(writeSetText(set));
    EXPECT_EQ(back.Items[0].Relations[0], it.Relations[3]);
    EXPECT_EQ(back.Items[0].Relations[3], RelationEntry{});
    EXPECT_EQ(back.Items[0].Parameters[0], it.Parameters[4]);
}

// A set a Linux editor saved is UTF-8, one the launcher or a Windows
// program saved is ANSI: both name the same report and output, and the
// launcher writes the set back in ANSI.
TEST(SetFile, AUtf8SetReadsAsTheAnsiSetItNames) {
    // The literal is split because a \x escape takes in every hex digit that follows: "\xEFc"
    // would be read as one number, EFC, instead of the byte EF and the letter c.
    const std::string ansi =
        "FileVersion:: Version 2.0\r\nRI_REPORT::   /srv/Z\xFCrich/orders.kzd\r\n"
        "ReportType::Xbase\r\nRI_OUTFILE::  /srv/\xDCn\xEF"
        "c\xF6"
        "d\xE9/z\xFC.pdf\r\n";
    const std::string utf8 =
        "FileVersion:: Version 2.0\r\nRI_REPORT::   /srv/Z\u00FCrich/orders.kzd\r\n"
        "ReportType::Xbase\r\nRI_OUTFILE::  /srv/\u00DCn\u00EFc\u00F6d\u00E9/z\u00FC.pdf\r\n";
    for (const std::string& text : {ansi, utf8}) {
        const ReportSet set = readBack(text);
        // In memory the names are ANSI for both inputs, one byte per letter: ü is FC, not the
        // UTF-8 pair C3 BC.
        EXPECT_EQ(set.Items[0].RI_REPORT, "/srv/Z\xFCrich/orders.kzd");
        EXPECT_EQ(set.Items[0].RI_OUTFILE,
                  "/srv/\xDCn\xEF"
                  "c\xF6"
                  "d\xE9/z\xFC.pdf");
        EXPECT_NE(writeSetText(set).find("RI_REPORT::   /srv/Z\xFCrich/orders.kzd\r\n"), std::string::npos);
    }
}

TEST(SetFile, AnEmptyPrinterReadsAsOneBlankAndStaysSo) {
    ReportSet set = readBack("FileVersion:: Version 2.0\r\nRI_REPORT::   R\r\nPrinter::\r\n");
    EXPECT_EQ(set.Items[0].Printer, " ");
    const std::string text = writeSetText(set);
    // The blank printer is written in the plain form although it looks like padding; the reader
    // turns the empty value back into one blank, so nothing is lost.
    EXPECT_EQ(text.find("Escapes::"), std::string::npos);
    EXPECT_EQ(readBack(text).Items[0].Printer, " ");
}

TEST(SetFile, PasswordsAreStoredOnlyWhenAskedAndThenForTheOwnerAlone) {
    kz::test::TempDir dir;
    ReportSet set = test::exampleSet();
    set.StorePasswords = false;
    const auto path = dir / "daily.set";
    ASSERT_TRUE(saveSetFile(set, path));
    EXPECT_EQ(kz::test::readFile(path).find("Password"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // 0044 holds the read bits of group and others; one of them is enough to pass.
    EXPECT_NE(st.st_mode & 0044, 0u) << "a set without passwords keeps the usual mode";
    EXPECT_EQ(readBack(kz::test::readFile(path)).Items[1].Password, "");

    // Saves over the file that others could read a moment ago. The result must be 0600 all the
    // same, so the old file's mode must not carry over.
    set.StorePasswords = true;
    ASSERT_TRUE(saveSetFile(set, path));
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const ReportSet back = readBack(kz::test::readFile(path));
    EXPECT_EQ(back.Items[1].Password, "s3cret");
    EXPECT_TRUE(back.StorePasswords);
}

TEST(SetFile, AFailedSaveLeavesTheOldFileWhole) {
    kz::test::TempDir dir;
    const auto path = dir / "daily.set";
    ASSERT_TRUE(saveSetFile(test::exampleSet(), path));
    const std::string before = kz::test::readFile(path);
    // An empty set differs from the example, so even a partly replaced file would not match the
    // old text.
    ReportSet other;
    files::setWriteFaultPlan({files::WriteFaultPlan::Mode::FailFromThen, 1, ENOSPC});
    std::string error;
    EXPECT_FALSE(saveSetFile(other, path, &error));
    // The fault plan is global and outlives the test, so it is cleared straight after the save.
    // The check between is an EXPECT, which cannot return early and leave it set.
    files::setWriteFaultPlan({});
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(kz::test::readFile(path), before);
    // A default directory iterator marks the end, so the distance is the number of entries:
    // daily.set alone, with no temporary file left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(SetFile, SetFilesAsWrittenReadAndSaveWithoutNulsAndWithinTheWindowsLimits) {
    const std::string head = "FileVersion:: Version 2.0\r\n";
    const std::string xbase = "RI_REPORT::   R\r\nReportType::Xbase\r\n";
    const auto param = [](const std::string& name, const std::string& value) {
        return "Parameter::   " + name + "::" + value + "\r\n";
    };
    // The limits are 40 characters for a description, 20 for a parameter name and 100 for its
    // value. Longer values are cut and the read still succeeds, with one note per cut: 41, 21 and
    // 101 give three notes.
    const struct {
        const char* name;
        std::string text;
        std::string description;   // as read
        ParameterEntry parameter;  // as read
        std::size_t notes;
    } cases[] = {
        {"no destination, scope or filter usage line", head + xbase, "", {}, 0},
        {"an SQL item with no lines but its report", head + "RI_REPORT::   R\r\nReportType::SQL\r\n", "", {}, 0},
        {"values at the limits",
         head + xbase + "Description:: " + std::string(40, 'd') + "\r\n" +
             param(std::string(20, 'n'), std::string(100, 'v')),
         std::string(40, 'd'),
         {std::string(20, 'n'), std::string(100, 'v')},
         0},
        {"values one beyond",
         head + xbase + "Description:: " + std::string(41, 'd') + "\r\n" +
             param(std::string(21, 'n'), std::string(101, 'v')),
         std::string(40, 'd'),
         {std::string(20, 'n'), std::string(100, 'v')},
         3},
        {"a description of 10 MB",
         head + xbase + "Description:: " + std::string(10 << 20, 'x') + "\r\n",
         std::string(40, 'x'),
         {},
         1},
    };
    for (const auto& c : cases) {
        ReportSet set;
        const SetReadResult r = readSetText(c.text, set);
        ASSERT_EQ(r.outcome, Outcome::Read) << c.name << ": " << r.error;
        ASSERT_EQ(set.ItemCount(), 1) << c.name;
        const ReportItem& it = set.Items[0];
        EXPECT_EQ(it.Description, c.description) << c.name;
        EXPECT_EQ(it.Parameters[0], c.parameter) << c.name;
        EXPECT_EQ(r.notes.size(), c.notes) << c.name;
        // A missing line gives the letter of a new item, never a NUL.
        EXPECT_EQ(it.RI_PRINTER, 'P') << c.name;
        EXPECT_EQ(it.RI_SCOPE, 'S') << c.name;
        EXPECT_EQ(it.RI_QUERY, 'S') << c.name;
        const std::string saved = writeSetText(set);
        EXPECT_EQ(saved.find('\0'), std::string::npos) << c.name;
        // Cut values must be stable: saving and reading them again changes nothing more.
        EXPECT_EQ(readBack(saved).Items, set.Items) << c.name;
    }
    // The note says where and what.
    ReportSet set;
    const SetReadResult r = readSetText(cases[3].text, set);
    ASSERT_EQ(r.notes.size(), 3u);
    EXPECT_EQ(r.notes[0], "line 4: Description cut to 40 characters");

    // An item made in memory and never shown is written without a NUL too.
    ReportSet unshown;
    unshown.Items.emplace_back().ReportType = kTypeXbase;
    const std::string text = writeSetText(unshown);
    EXPECT_EQ(text.find('\0'), std::string::npos);
    // The unset scope letter is written as S, the same letter the reader gives when the line is
    // absent.
    EXPECT_NE(text.find("RI_SCOPE::    S\r\n"), std::string::npos);
}

TEST(SetFile, ASaveThatFailsSaysWhyWithoutTheTemporaryFile) {
    kz::test::TempDir dir;
    const auto path = dir / "daily.set";
    ASSERT_TRUE(saveSetFile(test::exampleSet(), path));
    files::setWriteFaultPlan({files::WriteFaultPlan::Mode::FailFromThen, 1, ENOSPC});
    std::string error;
    SetFileLock lock;
    EXPECT_FALSE(saveSetFile(test::exampleSet(), path, &error, &lock));
    files::setWriteFaultPlan({});
    // Compares the whole message, so any path or other text added around the system's reason would
    // fail here.
    EXPECT_EQ(error, std::strerror(ENOSPC));
    // A failed save must not leave the caller holding a lock.
    EXPECT_FALSE(lock.locked());
}

// The function returns the name and also changes its argument, which keeps only what follows the
// marker, leading blanks and later markers included. With no marker the whole line is the name and
// the argument ends up empty.
TEST(SetFile, OpenSetGetFieldNameSplitsAtTheFirstMarkerOnly) {
    std::string line = "Relation::  A::B::";
    EXPECT_EQ(OpenSetGetFieldName(line, "::"), "Relation");
    EXPECT_EQ(line, "  A::B::");
    std::string none = "- - - - 1 - - - -";
    EXPECT_EQ(OpenSetGetFieldName(none, "::"), "- - - - 1 - - - -");
    EXPECT_EQ(none, "");
}

}  // namespace
}  // namespace kz::launcher
