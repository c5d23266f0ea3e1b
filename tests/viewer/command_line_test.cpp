// The viewer's command line: run modes, record numbers, switch values and
// the switches it refuses.
#include <gtest/gtest.h>

#include "viewer/viewer_command_line.h"
#include "viewer/viewer_strings.h"

namespace kz::viewer {
namespace {

// Names ending in .kzd stand for report files here.
bool reportFile(std::string_view p) { return p.size() > 4 && p.substr(p.size() - 4) == ".kzd"; }

// For lines that must be accepted. The check is EXPECT, so after a refusal the test goes on with
// whatever the parser had filled in by then, and the failure prints the command line. reportFile
// looks at the name alone, so the files named in these tests need not exist on disk.
ViewerCommandLine parse(std::string_view text) {
    ViewerCommandLine cl;
    auto refused = parseViewerCommandLine(text, cl, reportFile);
    EXPECT_FALSE(refused) << text;
    return cl;
}

// The mode follows from the text and from the predicate's answer: "control.dbf" is a control table
// since reportFile says no to it, "sales.kzd" a report since it says yes. The endings .kzs and
// .txt mark a text control file in either case of letters, as NIGHTLY.TXT shows.
TEST(ViewerCommandLine, ChoosesTheRunMode) {
    struct Case {
        const char* line;
        RunMode mode;
    };
    const Case cases[] = {
        {"", RunMode::Interactive},
        {"control.dbf", RunMode::ControlTable},
        {"control.dbf 3 7", RunMode::ControlTable},
        {"/Tjobs.txt", RunMode::TextControlFile},
        {"/HIid /HSnames", RunMode::TextControlFile},
        {"nightly.kzs", RunMode::TextControlFile},
        {"NIGHTLY.TXT", RunMode::TextControlFile},
        {"@jobs.lst", RunMode::CommandFile},
        {"sales.kzd", RunMode::ReportAlone},
        {"my sales report.kzd", RunMode::ReportAlone},
        {"/Nsales.kzd", RunMode::PrintReport},
        {"/Fsales.kzd", RunMode::FaxReport},
    };
    for (const Case& c : cases) EXPECT_EQ(parse(c.line).mode, c.mode) << c.line;
}

// The SQL viewer names its report with /X: run once to the screen, or
// printed when /N stands before or after it.
TEST(ViewerCommandLine, TheSqlViewersReportSwitch) {
    struct Case {
        const char* line;
        RunMode mode;
    };
    // The names end in .kqd, which reportFile does not accept, so the report can be found through
    // /X alone. The two orders of /N and /X must agree, which means the mode cannot be settled by
    // the first switch read.
    const Case cases[] = {
        {"/Xsales.kqd", RunMode::ReportAlone},
        {"/Xsales.kqd /N", RunMode::PrintReport},
        {"/N /Xsales.kqd", RunMode::PrintReport},
    };
    for (const Case& c : cases) {
        ViewerCommandLine cl;
        // The last argument, true, selects the SQL viewer's reading of /X. Without it the same
        // switch takes an index extension, as /XNTX does in the next test.
        EXPECT_FALSE(parseViewerCommandLine(c.line, cl, reportFile, true)) << c.line;
        EXPECT_EQ(cl.mode, c.mode) << c.line;
        EXPECT_EQ(cl.reportName, "sales.kqd") << c.line;
    }
}

TEST(ViewerCommandLine, TakesValuesNumbersAndJoinedNames) {
    // Three words parted by blanks come back as one name with its blanks kept.
    ViewerCommandLine cl = parse("my sales report.kzd");
    EXPECT_EQ(cl.reportName, "my sales report.kzd");

    // Switches may stand before and after the control table, and the numbers still belong to the
    // table: 3 and 7 go to records in the order given. A value follows its switch without a blank,
    // so /WN leaves "N" and /EO leaves "O".
    cl = parse("/Ostatus control.dbf 3 7 /Dc:\\data /XNTX /WN /EO /B /H");
    EXPECT_EQ(cl.controlTable, "control.dbf");
    EXPECT_EQ(cl.records, (std::vector<std::uint32_t>{3, 7}));
    EXPECT_EQ(cl.statusFile, "status");
    EXPECT_EQ(cl.dataDir, "c:\\data");
    EXPECT_EQ(cl.indexExt, "NTX");
    EXPECT_EQ(cl.allowWrites, "N");
    EXPECT_EQ(cl.memoEditor, "O");
    EXPECT_TRUE(cl.noSplash);
    EXPECT_TRUE(cl.noBlankReport);

    // A number after a text control file is ignored.
    cl = parse("/Tjobs.txt 5");
    // The whole of cl was replaced by the new parse, so an empty list means the 5 was dropped, not
    // that 3 and 7 were cleared.
    EXPECT_TRUE(cl.records.empty());
    EXPECT_EQ(cl.controlFile, "jobs.txt");

    cl = parse("/HSshared /HI42 /HO /HL0x0407");
    EXPECT_EQ(cl.conversationNames, "shared");
    EXPECT_EQ(cl.conversationId, "42");
    EXPECT_TRUE(cl.statusToFile);
    // Both conversation names are present, yet with /HO on the line the viewer is not in
    // conversation mode.
    EXPECT_FALSE(cl.conversationMode());
    // The number is read as in C: 0x0407 is hexadecimal, 010 is octal and gives 8, and a bare /HL
    // gives 0.
    EXPECT_EQ(cl.languageId, 0x0407u);
    EXPECT_EQ(parse("/HL").languageId, 0u);
    EXPECT_EQ(parse("/HL010").languageId, 8u);
    EXPECT_EQ(parse("/ALaddon.so").addOnLibrary, "addon.so");
    // A later /F wins.
    EXPECT_EQ(parse("/Fa.kzd /Fb.kzd").reportName, "b.kzd");
}

// A refusal carries a message and the switch it names, or 0 where the message names none. /T and @
// both supply the control source, so the second of them is a duplicate, reported under the later
// one's name: "/Tjobs.txt @more.lst" names the command file, "@a.lst /Tb.txt" the text control
// file.
TEST(ViewerCommandLine, RefusesDuplicatesAndStrayArguments) {
    struct Case {
        const char* line;
        unsigned message;
        unsigned switchName;
    };
    const Case cases[] = {
        {"/Oa /Ob", kStrDuplicateSwitch, kStrSwitchStatusFile},
        {"/Tjobs.txt @more.lst", kStrDuplicateSwitch, kStrSwitchCommandFile},
        {"@a.lst @b.lst", kStrDuplicateSwitch, kStrSwitchCommandFile},
        {"/Ta.txt /Tb.txt", kStrDuplicateSwitch, kStrSwitchTextControlFile},
        {"@a.lst /Tb.txt", kStrDuplicateSwitch, kStrSwitchTextControlFile},
        {"/Da /Db", kStrDuplicateSwitch, kStrSwitchDatabaseDirectory},
        {"/EO /EY", kStrDuplicateSwitch, kStrSwitchMemoEditor},
        {"/WY /WN", kStrDuplicateSwitch, kStrSwitchAllowWrites},
        {"/XNTX /XNDX", kStrDuplicateSwitch, kStrSwitchIndexExtension},
        {"/Ia /Ib", kStrBadImageDirectory, 0},
        {"/Ra /Rb", kStrBadReportLibrary, 0},
        {"/Tjobs.txt control.dbf", kStrBadArgument, 0},
        {"control.dbf other.dbf", kStrBadArgument, 0},
        {"control.dbf @a.lst", kStrBadArgument, 0},
        {"control.dbf /HIid", kStrBadArgument, 0},
        {"/B /B", kStrBadArgument, 0},
        {"/H /H", kStrBadArgument, 0},
        {"/HX", kStrBadArgument, 0},
        {"/Aaddon.so", kStrBadArgument, 0},
        {"/Z", kStrBadArgument, 0},
        {"--help", kStrBadArgument, 0},
        {"/Tjobs.txt -v", kStrBadArgument, 0},
        // The conversation's names are made from these texts.
        {"/HI../x /HSa", kStrBadArgument, 0},
        {"/HIa /HSa/b", kStrBadArgument, 0},
        {"/HI /HSa", kStrBadArgument, 0},
    };
    for (const Case& c : cases) {
        ViewerCommandLine cl;
        auto refused = parseViewerCommandLine(c.line, cl, reportFile);
        // ASSERT, because refused is dereferenced below and must hold a refusal. One accepted line
        // therefore ends the test, and the cases after it are not run.
        ASSERT_TRUE(refused) << c.line;
        EXPECT_EQ(refused->messageId, c.message) << c.line;
        EXPECT_EQ(refused->switchNameId, c.switchName) << c.line;
    }
}

}  // namespace
}  // namespace kz::viewer
