// Wizard start-up: the argument vector, the input file's run settings,
// field definitions and sample rows, the header comments and the work-file
// setting, under a "." and a "," locale.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/test_support.h"
#include "wizard/end_wizard.h"
#include "wizard/samples.h"
#include "wizard/script_writer.h"
#include "wizard/startup.h"

namespace kz::wiz {
namespace {

std::string inputFile(const std::string& system, int rows, bool skipThird = false) {
    std::string t = "[System]\r\n" + system + "\r\n[TableDef]\r\nNAME=0,25\r\nAMOUNT=1,8,2\r\nNOTES=4,10\r\n";
    for (int r = 1; r <= rows; ++r) {
        if (skipThird && r == 3) continue;
        t += "\r\n[Row" + std::to_string(r) + "]\r\nNAME=Name " + std::to_string(r) +
             "\r\nAMOUNT=" + std::to_string(r) + ".50\r\n";
    }
    return t;
}

TEST(WizardStartup, ArgumentsKeepTheirCaseAndSplitTheMasterPath) {
    WizardState s;
    s.appDir = "/opt/kz/";
    ParseCommandLine({"/tmp/Wiz/wzi1.tmp;", "/tmp/Wiz/wzo2.tmp;", "/data/Sales/Customer.dbf;"}, s);
    EXPECT_EQ(s.inputPath, "/tmp/Wiz/wzi1.tmp");
    EXPECT_EQ(s.scriptPath, "/tmp/Wiz/wzo2.tmp");
    EXPECT_EQ(s.masterDir, "/data/Sales/");
    EXPECT_EQ(s.masterFileName, "Customer.dbf");
    EXPECT_EQ(s.masterBaseName, "CUSTOMER");

    // The same paths written as one argument, as a command line does.
    WizardState one;
    ParseCommandLine({"/tmp/Wiz/wzi1.tmp;/tmp/Wiz/wzo2.tmp;/data/Sales/Customer.dbf;"}, one);
    EXPECT_EQ(one.inputPath, "/tmp/Wiz/wzi1.tmp");
    EXPECT_EQ(one.scriptPath, "/tmp/Wiz/wzo2.tmp");
    EXPECT_EQ(one.masterDir, "/data/Sales/");
    EXPECT_EQ(one.masterFileName, "Customer.dbf");
    EXPECT_EQ(one.masterBaseName, "CUSTOMER");

    WizardState none;
    none.appDir = "/opt/kz/";
    ParseCommandLine({}, none);
    EXPECT_EQ(none.scriptPath, "/opt/kz/kzscript.spt");
    EXPECT_EQ(none.inputPath, "/opt/kz/");
    WizardState bare;
    bare.appDir = "/opt/kz/";
    ParseCommandLine({"WIZ.INP"}, bare);
    EXPECT_EQ(bare.inputPath, "/opt/kz/WIZ.INP");
}

TEST(WizardStartup, ReadsSettingsFieldsAndSamplesUnderEitherSeparator) {
    for (const std::string sep : {".", ","}) {
        kz::test::TempDir dir;
        // The designer writes the page width with its own separator.
        kz::test::writeFile(dir / "in.txt",
                            inputFile("Product=0\r\nPitch=10\r\nPageWidth=8" + sep + "00\r\nWindow=4242\r\n", 4, true));
        StartupEnvironment env;
        env.appDir = dir.path().string();
        env.decimalSeparator = sep;
        env.designerSettings = (dir / "kzd.ini").string();
        WizardState s;
        ASSERT_EQ(StartWizard(s, {(dir / "in.txt").string(), (dir / "out.spt").string(), "/data/cust.dbf"}, env),
                  InputError::None);
        EXPECT_EQ(s.charsPerInch, 10);
        EXPECT_FLOAT_EQ(s.pageWidthInches, 8.0f);
        EXPECT_FLOAT_EQ(s.lineChars, 80.0f);
        EXPECT_EQ(s.designerWindow, 4242u);
        EXPECT_EQ(s.wizardTitle, "K&Z Xbase Report Wizard");
        EXPECT_EQ(s.masterDisplayName, "CUST");
        EXPECT_TRUE(s.deleteWorkFiles);
        ASSERT_EQ(s.fields.size(), 3u);
        EXPECT_EQ(s.fields[1].type, kTypeNumeric);
        EXPECT_EQ(s.fields[1].size, "8,2");
        EXPECT_EQ(s.numericFields, std::vector<std::string>{"AMOUNT"});
        // Rows 1, 2 and 4: the missing third ends the counting.
        EXPECT_EQ(s.lastSampleRow, 1);
        EXPECT_EQ(s.samples[0][1], "Name 2");
        EXPECT_EQ(s.samples[2][0], "");
        const std::vector<std::string> header = {
            "; Title: ",
            "; Command: " + (dir / "in.txt").string() + ";" + (dir / "out.spt").string() + ";/data/cust.dbf;",
            "; SFile: " + (dir / "out.spt").string(),
            "; IFile: " + (dir / "in.txt").string(),
            "; Product: KZD",
            "; CPI: 10",
            "; PageWidth: 8",
            "; Report Dictionary: 0"};
        EXPECT_EQ(s.headerComments, header);
    }
}

TEST(WizardStartup, TwentySampleRowsAtMostAndTheSqlEditionsName) {
    kz::test::TempDir dir;
    kz::test::writeFile(dir / "in.txt", inputFile("Product=1\r\nPitch=12\r\nPageWidth=7.50\r\nWindow=0\r\n", 25));
    kz::test::writeFile(dir / "kqd.ini", "[Special]\r\nSaveWizScript=1\r\n");
    StartupEnvironment env;
    env.appDir = dir.path().string();
    env.designerSettings = (dir / "kqd.ini").string();
    WizardState s;
    ASSERT_EQ(StartWizard(s, {(dir / "in.txt").string(), (dir / "out.spt").string(), "SALES.dbo.Orders"}, env),
              InputError::None);
    EXPECT_EQ(s.lastSampleRow, 19);
    EXPECT_EQ(s.samples[0][19], "Name 20");
    EXPECT_EQ(s.masterDisplayName, "Orders");
    EXPECT_EQ(s.wizardTitle, "K&Z SQL Report Wizard");
    EXPECT_FLOAT_EQ(s.lineChars, 90.0f);
    EXPECT_FALSE(s.deleteWorkFiles);
}

TEST(WizardStartup, AnInputFileWithoutTableDefEndsTheWizard) {
    kz::test::TempDir dir;
    kz::test::writeFile(dir / "in.txt", "[System]\r\nProduct=0\r\n");
    StartupEnvironment env;
    env.appDir = dir.path().string();
    WizardState s;
    EXPECT_EQ(StartWizard(s, {(dir / "in.txt").string(), (dir / "out.spt").string(), "/d/x.dbf"}, env),
              InputError::NoTableDef);
    // Definitions straight to the end of the file: no sample rows.
    kz::test::writeFile(dir / "defs.txt", "[System]\r\nProduct=0\r\n\r\n[TableDef]\r\nNAME=0,10");
    WizardState defs;
    ASSERT_EQ(StartWizard(defs, {(dir / "defs.txt").string(), (dir / "out.spt").string(), "/d/x.dbf"}, env),
              InputError::None);
    EXPECT_EQ(defs.fields.size(), 1u);
    EXPECT_EQ(defs.lastSampleRow, -1);
}

// The run settings the designer cannot have written are refused: the
// window reads 0 (the screen's centre), pitch and width keep their
// defaults; the order of the sample dates is the file's, month first when
// it does not say.
TEST(WizardStartup, RunSettingsBeyondTheirRangeAreRefused) {
    struct Case {
        const char* system;
        std::uint64_t window;
        int pitch;
        float width;
        const char* dateOrder;
    } const cases[] = {
        {"Window=4242\r\nPitch=10\r\nPageWidth=8.00\r\nDateOrder=DMY", 4242, 10, 8.0f, "DMY"},
        {"Window=18446744073709551615\r\nDateOrder=ymd", 18446744073709551615u, 12, 7.5f, "YMD"},
        {"Window=-1\r\nPitch=nan\r\nPageWidth=inf\r\nDateOrder=", 0, 12, 7.5f, "MDY"},
        {"Window=1e+20\r\nPitch=1e308\r\nPageWidth=-1e308\r\nDateOrder=DDMMYY", 0, 12, 7.5f, "MDY"},
        {"Window=99999999999999999999\r\nPitch=0\r\nPageWidth=0", 0, 12, 7.5f, "MDY"},
        {"Window=12abc\r\nPitch=-10\r\nPageWidth=1e30", 0, 12, 7.5f, "MDY"},
    };
    for (const Case& c : cases) {
        kz::test::TempDir dir;
        kz::test::writeFile(dir / "in.txt", inputFile(std::string("Product=0\r\n") + c.system + "\r\n", 1));
        StartupEnvironment env;
        env.appDir = dir.path().string();
        env.designerSettings = (dir / "kzd.ini").string();
        WizardState s;
        ASSERT_EQ(StartWizard(s, {(dir / "in.txt").string(), (dir / "out.spt").string(), "/d/x.dbf"}, env),
                  InputError::None)
            << c.system;
        EXPECT_EQ(s.designerWindow, c.window) << c.system;
        EXPECT_EQ(s.charsPerInch, c.pitch) << c.system;
        EXPECT_FLOAT_EQ(s.pageWidthInches, c.width) << c.system;
        EXPECT_EQ(s.dateOrder, c.dateOrder) << c.system;
    }
}

// Every argument reaches the script's lines (its comments, the master
// table): one that holds a line break is refused before anything is read.
TEST(WizardStartup, ALineBreakInAnArgumentIsRefused) {
    kz::test::TempDir dir;
    kz::test::writeFile(dir / "in.txt", inputFile("Product=0\r\n", 1));
    StartupEnvironment env;
    env.appDir = dir.path().string();
    for (const std::string master : {"/d/x.dbf\n[Record]\nCharField=NAME, F, 0.0", "/d/x\r.dbf"}) {
        WizardState s;
        EXPECT_EQ(StartWizard(s, {(dir / "in.txt").string(), (dir / "out.spt").string(), master}, env),
                  InputError::LineBreakInArguments);
        EXPECT_TRUE(s.headerComments.empty());
        EXPECT_TRUE(s.fields.empty());
    }
}

// An input that is no file the wizard can read is refused before anything
// else is read, at once (a pipe never blocks, a device is never read, a
// huge file is not taken in), with the file and the true cause named; the
// refused input is left where it was.
TEST(WizardStartup, AnInputThatIsNoReadableFileIsRefusedAndNamed) {
    kz::test::TempDir dir;
    const std::filesystem::path fifo = dir / "fifo.ini", huge = dir / "huge.ini", locked = dir / "locked.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Three gigabytes that take no room: a sparse file.
    kz::test::writeFile(huge, inputFile("Product=0\r\n", 1));
    std::filesystem::resize_file(huge, std::uintmax_t{3} << 30);
    kz::test::writeFile(locked, inputFile("Product=0\r\n", 1));
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    const bool root = ::geteuid() == 0;  // reads a file whatever its permissions
    struct Case {
        std::filesystem::path input;
        std::string cause;
    } const cases[] = {
        {dir.path(), " is not a file"},  {"/dev/zero", " is not a file"},
        {fifo, " is not a file"},        {huge, " is too large"},
        {locked, ": Permission denied"}, {dir / "none.ini", ": No such file or directory"},
    };
    for (const Case& c : cases) {
        if (root && c.input == locked) continue;
        StartupEnvironment env;
        env.appDir = dir.path().string();
        env.designerSettings = (dir / "kzd.ini").string();
        WizardState s;
        std::string why;
        EXPECT_EQ(StartWizard(s, {c.input.string(), (dir / "out.spt").string(), "/d/x.dbf"}, env, &why),
                  InputError::Unreadable)
            << c.input;
        EXPECT_NE(why.find(c.input.string()), std::string::npos) << why;
        EXPECT_NE(why.find(c.cause), std::string::npos) << why;
        EXPECT_TRUE(s.fields.empty());
        // What was refused is no work file of the wizard's (a device is not
        // even offered).
        if (c.input != "/dev/zero") EndWizardFiles(s, true);
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_EQ(std::filesystem::file_size(huge), std::uintmax_t{3} << 30);
    EXPECT_TRUE(std::filesystem::exists(locked));
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

// The input files the fuzzer found unsound: a date sample of one long run
// of digits, a window number below 0 or beyond any integer, pitch and page
// width not a number or out of range, a field type beyond an int either
// way. Read, previewed and written into a script, with the sanitizers
// watching.
TEST(WizardStartup, TheFuzzFindingsAreReadSoundly) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    // Start-up on a copy of the damaged fixture.
    auto startOn = [](const char* name, WizardState& s) {
        kz::test::TempDir dir;
        std::filesystem::copy_file(kz::test::sharedFixture(std::string("damaged/") + name), dir / "in.ini");
        StartupEnvironment env;
        env.appDir = dir.path().string();
        env.designerSettings = (dir / "kzd.ini").string();
        return StartWizard(s, {(dir / "in.ini").string(), (dir / "out.spt").string(), "/d/T.DBF"}, env);
    };
    for (const char* name :
         {"wizard-input-date-overflow.ini", "wizard-input-window-negative.ini", "wizard-input-window-huge.ini"}) {
        WizardState s;
        ASSERT_EQ(startOn(name, s), InputError::None) << name;
        EXPECT_EQ(s.designerWindow, 0u) << name;
        EXPECT_GT(s.charsPerInch, 0) << name;
        EXPECT_GT(s.pageWidthInches, 0.0f) << name;
        EXPECT_LE(s.pageWidthInches, 1000.0f) << name;
        // The date samples are all 20240102: one distinct value.
        EXPECT_EQ(SortPreviewValues(s, "DUE", 7), std::vector<std::string>{"20240102"}) << name;
        ColumnReportChoices choices;
        choices.record = choices.pageHeader = true;
        for (std::size_t i = 0; i < s.fields.size() && i < choices.fields.size(); ++i)
            choices.fields[i] = choices.headings[i] = s.fields[i].name;
        EXPECT_NE(ColumnScript(s, choices).find("DateField=DUE"), std::string::npos) << name;
    }
    // A type code of 20 digits or below the smallest int is no type the
    // wizard knows: the field is read, compared as text and aligned as none.
    for (const char* name : {"wizard-input-type-huge.ini", "wizard-input-type-negative.ini"}) {
        WizardState s;
        ASSERT_EQ(startOn(name, s), InputError::None) << name;
        ASSERT_EQ(s.fields.size(), 1u) << name;
        EXPECT_TRUE(s.fields[0].type > kTypeTime || s.fields[0].type < kTypeCharacter) << name;
        EXPECT_TRUE(s.numericFields.empty()) << name;
        EXPECT_EQ(FieldAlignCode(s, "NAME"), "") << name;
        EXPECT_EQ(SortPreviewValues(s, "NAME", 7), std::vector<std::string>{"a"}) << name;
        ColumnReportChoices choices;
        choices.record = true;
        choices.fields[0] = choices.headings[0] = "NAME";
        // A field of no known kind gets no item, but a script is written.
        EXPECT_FALSE(ColumnScript(s, choices).empty()) << name;
    }
}

}  // namespace
}  // namespace kz::wiz
