// The run status: its file name, the dBASE form byte for byte and as
// dbfread reads it, the text form as configparser reads it, and the
// checkpoints.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/test_support.h"
#include "viewer/run_status.h"
#include "viewer/viewer_exit.h"

namespace kz::test {
namespace {

using namespace kz::viewer;

// Stderr is merged into out.txt, so a Python traceback ends up both in the failure message and in
// the returned text. A nonzero exit is recorded with EXPECT, because a function that returns a
// string cannot use ASSERT; the text is still returned. The paths stand in single quotes on the
// shell line, so dir must not contain that character.
std::string runPython(const std::filesystem::path& dir, const std::string& script) {
    writeFile(dir / "check.py", script);
    const std::string out = (dir / "out.txt").string();
    const std::string cmd = "/usr/bin/python3 '" + (dir / "check.py").string() + "' > '" + out + "' 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << readFile(out);
    return readFile(out);
}

TEST(RunStatus, FileNames) {
    TempDir dir;
    std::filesystem::create_directory(dir / "out");
    StatusNameInputs in;
    // The two folders differ so that the result shows which one was used. The same inputs object
    // is reused down the test, so every expectation depends on the assignments made before it.
    in.startupFolder = "/start";
    in.linkFolder = "/link";
    in.mode = RunMode::Interactive;
    EXPECT_EQ(statusFileName(in), "/link/KZUNOUT.DBF");  // no argument at all
    in.hadArguments = true;
    in.mode = RunMode::ControlTable;
    EXPECT_EQ(statusFileName(in), "/start/KZUNOUT.DBF");
    in.mode = RunMode::TextControlFile;
    EXPECT_EQ(statusFileName(in), "/start/kzdrun.out");
    in.oSwitch = "result";
    EXPECT_EQ(statusFileName(in), "/start/result");  // text form: no extension added
    in.mode = RunMode::ControlTable;
    EXPECT_EQ(statusFileName(in), "/start/result.DBF");
    in.oSwitch = (dir / "out").string() + "/";  // an existing folder
    EXPECT_EQ(statusFileName(in), (dir / "out" / "KZUNOUT.DBF").string());
    // The name is absolute and already has an extension, in lower case: neither the startup folder
    // nor a second .DBF is added.
    in.oSwitch = (dir / "given.dbf").string();
    EXPECT_EQ(statusFileName(in), (dir / "given.dbf").string());
    // oSwitch still holds given.dbf at this point, so the expected name also shows that this mode
    // ignores the switch.
    in.mode = RunMode::PrintReport;  // /N always writes beside the link folder
    EXPECT_EQ(statusFileName(in), "/link/KZUNOUT.DBF");
}

TEST(RunStatus, LineBreaksAreFlattened) {
    EXPECT_EQ(flattenLineBreaks("Cannot open control file\r\nx.txt"), "Cannot open control file x.txt");
    // A pair in either order, CR LF above or LF CR here, gives one space, while a lone LF or CR
    // gives one of its own.
    EXPECT_EQ(flattenLineBreaks("a\nb\rc\n\rd"), "a b c d");
    // A long text is not cut, and a break at the very end still becomes a space instead of being
    // dropped.
    EXPECT_EQ(flattenLineBreaks(std::string(600, 'x') + "\n"), std::string(600, 'x') + " ");
}

TEST(RunStatus, DbaseFormAfterAReportFromRecordThree) {
    TempDir dir;
    RunValues run;
    run.controlRecordNumber = 3;
    const std::string file = (dir / "KZUNOUT.DBF").string();
    {
        // The inner block ends the life of status before the file is read back.
        RunStatus status(run, nullptr);
        status.setForm(StatusForm::Dbase);
        status.setFileName(file);
        status.open();
        for (int p = 1; p <= 12; ++p) status.pageEvent(p);
        status.reportEvent();
        status.finish();
    }
    const std::string bytes = readFile(file);
    // 194 bytes of header, one record of 98 bytes and the end mark: 194 + 98 + 1 = 293.
    ASSERT_EQ(bytes.size(), 293u);
    EXPECT_EQ(bytes.substr(0, 1), std::string(1, '\x03'));
    // The record count, low byte first. The length 4 is passed because the string would otherwise
    // stop at its first zero byte.
    EXPECT_EQ(bytes.substr(4, 4), std::string("\x01\0\0\0", 4));
    // The header length, low byte first: 32 bytes, five field descriptors of 32, the 0x0D mark and
    // one more byte, 32 + 160 + 1 + 1 = 194. The casts matter where char is signed: 194 would be
    // read as a negative number.
    EXPECT_EQ(static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8, 194);
    // The record length: the deletion flag and the fields of 1, 80, 2, 9 and 5 characters, 1 + 97
    // = 98.
    EXPECT_EQ(static_cast<unsigned char>(bytes[10]), 98);
    EXPECT_EQ(bytes.substr(32, 11), std::string("RO_ECODE\0\0\0", 11));
    // The mark that ends the descriptors comes right after them, at 32 + 5 * 32 = 192.
    EXPECT_EQ(bytes[192], '\x0D');
    // The leading blank is the deletion flag of a live record. Numbers are right-aligned in their
    // fields, and the empty message is 80 blanks.
    EXPECT_EQ(bytes.substr(194, 98), " N" + std::string(80, ' ') + " 1" + "       12" + "    3");
    EXPECT_EQ(bytes[292], '\x1A');
    const std::string out = runPython(dir.path(),
                                      "import dbfread\n"
                                      "t = dbfread.DBF(r'" +
                                          file +
                                          "')\n"
                                          "for r in t: print(dict(r))\n");
    // dbfread strips the blanks that fill a character field, so the 80 blanks of the message read
    // as an empty string, and the numeric fields come back as integers.
    EXPECT_EQ(out, "{'RO_ECODE': 'N', 'RO_EMSG': '', 'RO_REPORTS': 1, 'RO_PAGES': 12, 'RO_RIRECNO': 3}\n");
}

TEST(RunStatus, TextFormAndItsCheckpoints) {
    TempDir dir;
    RunValues run;
    run.controlRecordNumber = 2;
    const std::string file = (dir / "kzdrun.out").string();
    // The test goes on changing run after this line and expects the later writes to show it, so
    // status has to work on this object and not on a copy; run must therefore outlive it.
    RunStatus status(run, nullptr);
    status.setForm(StatusForm::Text);
    status.setFileName(file);
    status.open();
    // Opening the text form already creates the file, with nothing in it until the first event
    // that writes.
    EXPECT_EQ(readFile(file), "");
    status.reportEvent();
    const std::string afterReport = readFile(file);
    EXPECT_EQ(afterReport,
              "[KZD Runtime output]\r\nRO_ECODE=N\r\nRO_EMSG=\r\nRO_REPORTS=1\r\nRO_PAGES=0\r\nRO_RIRECNO=2\r\n");
    // Checkpoint R: a page leaves the whole last status in place.
    status.pageEvent(1);
    EXPECT_EQ(readFile(file), afterReport);
    // Checkpoint P: each page rewrites it.
    run.checkpoint = 'P';
    status.pageEvent(2);
    // The line end is part of the search, so that a count such as 20 cannot pass for 2.
    EXPECT_NE(readFile(file).find("RO_PAGES=2\r\n"), std::string::npos);
    status.pageEvent(0);  // a page the report does not count
    EXPECT_NE(readFile(file).find("RO_PAGES=0\r\n"), std::string::npos);
    // A message with a line break stays on its line.
    run.statusLetter = 'R';
    run.pickLetter = '?';
    status.report("Cannot open control file\nnightly.txt");
    // If the line break stayed in the message, nightly.txt would stand on a line of its own
    // without a delimiter. configparser rejects such a line, and runPython would report the failed
    // script. Setting optionxform to str keeps the option names from being lowered.
    const std::string out = runPython(dir.path(),
                                      "import configparser\n"
                                      "c = configparser.ConfigParser()\n"
                                      "c.optionxform = str\n"
                                      "c.read(r'" +
                                          file +
                                          "')\n"
                                          "s = c['KZD Runtime output']\n"
                                          "print(s['RO_ECODE'], s['RO_EMSG'], s['RO_REPORTS'], s['RO_PAGES'])\n");
    // The page count ends at 3, matching the three page events 1, 2 and 0, although the checkpoint
    // written at the last of them showed 0.
    EXPECT_EQ(out, "R Cannot open control file nightly.txt 1 3\n");
}

TEST(RunStatus, AStatusThatCannotBeWrittenEndsTheViewerWithOne) {
    TempDir dir;
    RunValues run;
    RunStatus text(run, nullptr);
    text.setForm(StatusForm::Text);
    // The folder "missing" is never created, so the file cannot be created either.
    text.setFileName((dir / "missing" / "kzdrun.out").string());
    try {
        text.open();
        // Reached when open() returns normally. The try block is used instead of EXPECT_THROW
        // because the exit status inside the exception is checked too.
        FAIL();
    } catch (const ViewerExit& e) {
        EXPECT_EQ(e.status(), ExitStatus::StatusLost);
    }
    // The dBASE form stays closed: the first report ends the viewer.
    RunStatus dbase(run, nullptr);
    dbase.setForm(StatusForm::Dbase);
    dbase.setFileName((dir / "missing" / "KZUNOUT.DBF").string());
    EXPECT_NO_THROW(dbase.open());
    EXPECT_THROW(dbase.reportEvent(), ViewerExit);
}

}  // namespace
}  // namespace kz::test
