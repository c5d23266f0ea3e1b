// The launcher's session without a window: opening, locking and saving
// sets, the caption and the recent list, running the set with its log,
// the cancel question, the schedule on a fake clock and the command line.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "launcher/launcher_session.h"
#include "launcher/launcher_text.h"
#include "launcher/set_file.h"
#include "platform/codepage/codepage.h"
#include "platform/codepage/outside_text.h"
#include "platform/files/file_ops.h"
#include "tests/launcher/example_set.h"
#include "tests/launcher/message_recorder.h"
#include "tests/launcher/recording_api.h"
#include "tests/support/test_support.h"

namespace kz::launcher {
namespace {

using test::MessageRecorder;

// The order of the members matters. The runner is built from the libraries and the clock, the
// session from the runner, the settings and the clock, so these come first. The recorder comes
// last and is destroyed first, giving the old message handler back while the session still exists.
struct Session : ::testing::Test {
    kz::test::TempDir dir;
    // Two recorders keep the calls to the Xbase library apart from those to the SQL library.
    test::RecordingApi xbase, sql;
    test::ScriptedClock clock;
    ItemRunner runner{xbase, sql, clock};
    LauncherSettings settings;
    LauncherSession session{runner, settings, clock};
    MessageRecorder messages;

    void SetUp() override {
        // One time is enough, since the clock repeats its last; log lines therefore start with
        // 12/16/26 unless a test changes the times.
        clock.times = {{2026, 12, 16, 9, 0, 0}};
        session.startLibraries(true, true);
    }
    std::string setFile(const std::string& name, const ReportSet& set) {
        const std::string path = (dir / name).string();
        // Saved past the session, whose own set, lock and recent list stay untouched. EXPECT is
        // used because ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(saveSetFile(set, path));
        return path;
    }
    // A set of items named by their reports, each to a CSV file.
    ReportSet setOf(std::initializer_list<const char*> reports) {
        ReportSet set;
        for (const char* r : reports) {
            ReportItem it;
            it.ReportType = kTypeXbase;
            it.RI_REPORT = r;
            it.Description = std::string("Report ") + r;
            it.RI_PRINTER = 'C';
            it.RI_OUTFILE = (dir / (std::string(r) + ".csv")).string();
            it.RI_QUERY = 'S';
            it.RI_SCOPE = 'S';
            set.Items.push_back(it);
        }
        return set;
    }
};

TEST_F(Session, ANewSetIsUntitledAndTheCaptionSaysWhatItIs) {
    EXPECT_EQ(session.caption(), "Untitled.set - Batchstart Launcher");
    session.EditionNote = "SQL Only";
    session.ReadOnlyMode = true;
    session.set.FilePath = "/sets/Daily.set";
    // The caption takes the file's name without its folder, then the read-only mark, then the
    // edition note.
    EXPECT_EQ(session.caption(), "Daily.set - Batchstart Launcher (Read Only) - SQL Only");
}

TEST_F(Session, OpeningAMissingSetChangesNothing) {
    session.set.Items.resize(2);
    // The result is true although nothing was opened; what tells a missing file is the message and
    // the unchanged set.
    EXPECT_TRUE(session.OpenReportSet((dir / "none.set").string()));
    EXPECT_TRUE(messages.saw("none.set\r\nFile not found."));
    EXPECT_EQ(session.set.ItemCount(), 2);
}

TEST_F(Session, OpeningReadsTheSetSelectsTheFirstItemAndPutsItOnTop) {
    const std::string path = setFile("Daily.set", setOf({"a", "b"}));
    ASSERT_TRUE(session.OpenReportSet(path));
    EXPECT_EQ(session.set.ItemCount(), 2);
    EXPECT_EQ(session.set.CurrentItem, 0);
    EXPECT_FALSE(session.set.Changed);
    EXPECT_EQ(session.caption(), "Daily.set - Batchstart Launcher");
    EXPECT_EQ(settings.RecentSets, std::vector<std::string>{path});
    // Showing the item chose its report and ended it again.
    EXPECT_EQ(xbase.callsNamed("endReport").size(), xbase.callsNamed("chooseReport").size());
    EXPECT_EQ(runner.ChosenReport, 0);
}

TEST_F(Session, ASetHeldByAnotherLauncherOpensReadOnlyAndSaveOffersSaveAs) {
    const std::string path = setFile("Daily.set", setOf({"a"}));
    kz::test::ChildHolder other([&] {
        // Static, because a local lock would be destroyed as soon as the callback returns, and the
        // child has to hold it while the test goes on.
        static SetFileLock lock;
        return lock.OpenAndLockFile(path);
    });
    ASSERT_TRUE(other.held());
    ASSERT_TRUE(session.OpenReportSet(path));
    EXPECT_TRUE(messages.saw("This file is locked or currently open by another user.\rOpening read-only."));
    EXPECT_EQ(session.caption(), "Daily.set - Batchstart Launcher (Read Only)");
    session.set.Changed = true;
    // No answer is queued, so the recorder replies Cancel to this box and the save ends there.
    session.FileSave();  // Cancel
    EXPECT_TRUE(messages.saw("Daily.set is read only.\r\n\r\nWould you like to save it under a different name?"));
    // OK and Cancel under the information icon, without Help.
    EXPECT_EQ(messages.boxes.back().type, kMsgOkCancel);
    EXPECT_EQ(messages.boxes.back().look.iconType, kMsgInformation);
    EXPECT_FALSE(messages.boxes.back().look.help);
    // Saving over it is refused and leaves the file as it was.
    const std::string before = kz::test::readFile(path);
    // The set is emptied first so that a save that went through would show as a changed file.
    session.set.Items.clear();
    EXPECT_FALSE(session.SaveSet(path));
    EXPECT_TRUE(messages.saw("Unable to open file. It may be read-only or in use by someone else."));
    EXPECT_EQ(kz::test::readFile(path), before);
}

TEST_F(Session, AnOpenSetIsLockedUntilTheNextSetAndSavingKeepsTheLock) {
    const std::string path = setFile("Daily.set", setOf({"a"}));
    ASSERT_TRUE(session.OpenReportSet(path));
    // The lock asked about here is the session's own; lockedByOther sees it as another launcher
    // would.
    EXPECT_TRUE(SetFileLock::lockedByOther(path));
    session.set.Items[0].Description = "changed";
    ASSERT_TRUE(session.SaveSet(path));
    // A save puts a new file under the set's name, so the lock has to pass to that file.
    // SetFileLockTest below shows the steps.
    EXPECT_TRUE(SetFileLock::lockedByOther(path));
    ReportSet back;
    readSetText(kz::test::readFile(path), back);
    EXPECT_EQ(back.Items[0].Description, "changed");
    // Starting a new set gives up the old one, which others may then open for writing.
    session.NewSet();
    EXPECT_FALSE(SetFileLock::lockedByOther(path));
}

TEST_F(Session, ASaveThatFailsNamesTheSetAndKeepsItLocked) {
    const std::string path = setFile("Daily.set", setOf({"a"}));
    ASSERT_TRUE(session.OpenReportSet(path));
    const std::string before = kz::test::readFile(path);
    session.set.Items[0].Description = "changed";
    session.set.Changed = true;
    // The disk full at the flush, after the new file was written.
    files::setWriteFaultPlan({files::WriteFaultPlan::Mode::FailFromThen, 2, ENOSPC});
    EXPECT_FALSE(session.SaveSet(path));
    // The fault plan stays in force until it is replaced, so it is taken back at once: the second
    // save below has to succeed.
    files::setWriteFaultPlan({});
    EXPECT_TRUE(messages.saw("The report set " + path + " could not be saved: No space left on device."))
        << messages.texts().back();
    // The old file is still whole, and the set still counts as changed, so the edit is not taken
    // for saved.
    EXPECT_EQ(kz::test::readFile(path), before);
    EXPECT_TRUE(session.set.Changed);
    // Nobody else took the set meanwhile: it is still this launcher's.
    EXPECT_TRUE(SetFileLock::lockedByOther(path));
    ASSERT_TRUE(session.SaveSet(path));
    EXPECT_TRUE(SetFileLock::lockedByOther(path));
    // The set is the one file in the folder: neither the failed save nor the good one left its
    // temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A lock belongs to the file and not to its name. Locking the new file while the old lock is still
// held leaves no moment after the rename in which another launcher could take the set.
TEST(SetFileLockTest, TheNewFileIsLockedBeforeItTakesTheSetsName) {
    kz::test::TempDir dir;
    const auto path = dir / "Daily.set", temp = dir / ".Daily.set.tmp";
    kz::test::writeFile(path, "old");
    kz::test::writeFile(temp, "new");
    SetFileLock lock;
    ASSERT_TRUE(lock.OpenAndLockFile(path));
    ASSERT_TRUE(lock.lockReplacement(temp));
    EXPECT_TRUE(SetFileLock::lockedByOther(temp));
    std::filesystem::rename(temp, path);
    // The name now leads to the new file, which is locked already, before the lock object has been
    // told of the change.
    EXPECT_TRUE(SetFileLock::lockedByOther(path));
    // From here the second lock is the set's lock, and close() releases it.
    lock.takeReplacement();
    EXPECT_TRUE(lock.holds(path));
    EXPECT_TRUE(SetFileLock::lockedByOther(path));
    lock.close();
    EXPECT_FALSE(SetFileLock::lockedByOther(path));
}

// Runs check where file modes count: as the user nobody when the tests run
// as root. Its answer.
bool whereModesCount(const std::function<bool()>& check) {
    // File modes do not stop root, so as root the check would find everything writable.
    if (::geteuid() != 0) return check();
    const pid_t pid = ::fork();
    // What the check changes in the child is lost to the parent, failed expectations included.
    // That is why it returns a bool, which travels back as the exit status.
    if (pid == 0) {
        // The group goes first, since after setuid the process may no longer change it. The child
        // leaves through _exit so that it runs no destructors and does not remove the folder the
        // parent still uses.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that was killed or could not change its user counts as a failed check.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(Session, AReadOnlySetOrFolderIsCalledWhatItIs) {
    const std::string readOnly = setFile("ReadOnly.set", setOf({"a"}));
    const std::string inFolder = setFile("Folder.set", setOf({"a"}));
    ::chmod(readOnly.c_str(), 0444);
    ::chmod(dir.path().c_str(), 0555);
    if (::geteuid() == 0) {
        // nobody may read the folder and write the one set, not the folder.
        ::chmod(dir.path().c_str(), 0755);
        // Given to nobody, so that the set itself can be written while its folder cannot.
        ASSERT_EQ(::chown(inFolder.c_str(), 65534, 65534), 0);
    }
    EXPECT_TRUE(whereModesCount([&] {
        // This recorder takes the messages over for the length of the check and hands them back to
        // the fixture's one at its end.
        MessageRecorder seen;
        const bool opened = session.OpenReportSet(readOnly) && session.ReadOnlyMode;
        return opened && seen.saw("This file cannot be written.\rOpening read-only.") &&
               !seen.saw("locked or currently open by another user");
    }));
    // The set opens for writing because its own mode allows it. Saving then fails because no new
    // file can be made in the folder, and the message has to name the set and not the temporary
    // file.
    EXPECT_TRUE(whereModesCount([&] {
        MessageRecorder seen;
        if (!session.OpenReportSet(inFolder) || session.ReadOnlyMode) return false;
        session.set.Changed = true;
        return !session.SaveSet(inFolder) &&
               seen.saw("The report set " + inFolder + " could not be saved: Permission denied.") && !seen.saw(".tmp");
    }));
    ::chmod(dir.path().c_str(), 0700);
}

TEST_F(Session, BadAndUnknownFilesLeaveAnEmptyUntitledSet) {
    // The bad value stands in the third line, and the message counts lines from one.
    kz::test::writeFile(dir / "bad.set", "FileVersion:: Version 2.0\r\nRI_REPORT:: R\r\nRI_COPIES:: many\r\n");
    kz::test::writeFile(dir / "new.set", "FileVersion:: Version 9.0\r\n");
    EXPECT_FALSE(session.OpenReportSet((dir / "bad.set").string()));
    EXPECT_TRUE(messages.saw("Error opening file.\r\nline 3: not a number: many"));
    // An unknown version is told by a message and returns true, whereas the file that cannot be
    // parsed above returns false.
    EXPECT_TRUE(session.OpenReportSet((dir / "new.set").string()));
    EXPECT_TRUE(messages.saw("Unrecognized file format."));
    EXPECT_EQ(session.set.ItemCount(), 0);
    EXPECT_TRUE(session.set.isUntitled());
}

TEST_F(Session, TheRecentListKeepsEightNewestFirstWithoutDuplicates) {
    std::vector<std::string> paths;
    for (int i = 0; i < 10; ++i) paths.push_back(setFile("set" + std::to_string(i) + ".set", setOf({"a"})));
    for (const auto& p : paths) ASSERT_TRUE(session.OpenReportSet(p));
    // Ten sets were opened and eight are kept, set9 down to set2.
    ASSERT_EQ(settings.RecentSets.size(), 8u);
    EXPECT_EQ(settings.RecentSets.front(), paths[9]);
    // Paths are compared without regard to case: the capital form of set7 replaces the old entry
    // and moves to the front, and the count stays at eight.
    UpdateFileListArray(settings.RecentSets, codepage::upper(paths[7]));
    EXPECT_EQ(settings.RecentSets.size(), 8u);
    EXPECT_EQ(settings.RecentSets.front(), codepage::upper(paths[7]));
    settings.ReportSetPath = dir.path().string();
    // set9 is now second. A set in the current set folder is listed by its name alone; otherwise
    // its path is shortened to 40 characters.
    EXPECT_EQ(session.recentMenuEntries()[1], "&2 set9.set");
    settings.ReportSetPath = "/elsewhere";
    EXPECT_EQ(session.recentMenuEntries()[1], ShortenPath(paths[9], 40).insert(0, "&2 "));
}

TEST_F(Session, LogsOfSetsWithPointsInTheirNamesStayApart) {
    // The log takes the set's name with just the last extension replaced. Cutting at the first
    // point would give both sets the same log.
    EXPECT_EQ(LogFileName("/sets/Daily.set"), "/sets/Daily.log");
    EXPECT_EQ(LogFileName("/sets/Daily.old.set"), "/sets/Daily.old.log");
}

// View > Log starts the log viewer of the settings on the set's log: the
// program gets the log's path as its one argument, also when the setting
// carries arguments of its own.
TEST_F(Session, TheLogViewerGetsTheLogAfterItsOwnArguments) {
    const std::string path = setFile("Daily.set", setOf({"a"}));
    kz::test::writeFile(dir / "Daily.log", "a line\r\n");
    const std::filesystem::path viewer = dir / "viewer";
    const std::filesystem::path seen = dir / "seen.txt";
    // The script writes each argument followed by a bar, first to a .part file. The rename makes
    // seen.txt appear complete, so the wait below cannot read half of it.
    kz::test::writeFile(viewer, "#!/bin/sh\nprintf '%s|' \"$@\" > '" + seen.string() + ".part'\nmv '" + seen.string() +
                                    ".part' '" + seen.string() + "'\n");
    ASSERT_EQ(::chmod(viewer.c_str(), 0700), 0);
    ASSERT_TRUE(session.OpenReportSet(path));
    for (const std::string& setting : {viewer.string(), viewer.string() + " -r"}) {
        SCOPED_TRACE(setting);
        // Without this the second round would find the first round's file and not wait.
        std::filesystem::remove(seen);
        settings.LogViewer = setting;
        session.OpenLogFile();
        // The viewer is a process of its own, so the test waits for its file, for about five
        // seconds at most.
        for (int i = 0; i < 500 && !std::filesystem::exists(seen); ++i) ::usleep(10000);
        const std::string expected = (setting == viewer.string() ? "" : "-r|") + (dir / "Daily.log").string() + "|";
        EXPECT_EQ(kz::test::readFile(seen), expected);
    }
    EXPECT_TRUE(messages.texts().empty()) << testing::PrintToString(messages.texts());
}

TEST_F(Session, ARunLogsAGoodAndAFailedItemAndGoesOnAfterTheFailure) {
    xbase.failing["b"] = 'R';
    const std::string path = setFile("Daily.set", setOf({"a", "b", "c"}));
    ASSERT_TRUE(session.OpenReportSet(path));
    const SetRunOutcome out = session.RunSet();
    // The failed item counts as run, so three ran and one of them failed.
    EXPECT_EQ(out.ran, 3);
    EXPECT_EQ(out.failed, 1);
    const std::string log = kz::test::readFile(dir / "Daily.log");
    // rfind from position 0 tests the beginning of the log, which opens with an empty line and the
    // set's full path.
    EXPECT_EQ(log.rfind("\r\nSet=" + path + "\r\n", 0), 0u) << log;
    EXPECT_NE(log.find("Report a // Lo= // Hi= // Q= // Parameters:  //Output: C "), std::string::npos) << log;
    EXPECT_NE(log.find("Report b // Lo="), std::string::npos) << log;
    EXPECT_NE(log.find("\r\n!! Report could not complete: failed in the viewer\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Report c // Lo="), std::string::npos) << log;
    EXPECT_TRUE(messages.saw("Errors occurred.\r\n\r\nView log file?"));
}

// A set in a folder named with accents, whose item is named with them
// too: the menu, the caption and the log hold every name as the report
// files do (Windows-1252), the set's own path included, so that the log
// reads in one encoding throughout.
TEST_F(Session, NamesWithAccentsAreShownAndLoggedInOneEncoding) {
    std::filesystem::create_directories(dir / "Z\u00FCrich");
    ReportSet set = setOf({"a"});
    // The text is split because a hex escape would take the following c as one more digit.
    set.Items[0].Description =
        "B\xFC"
        "cher";
    const std::string path = setFile("Z\u00FCrich/\u00DCn\u00EFc\u00F6d\u00E9.set", set);
    ASSERT_TRUE(session.OpenReportSet(path));
    // The same path in Windows-1252, one byte for each accented letter: U+00FC becomes FC.
    const std::string ansiPath = dir.path().string() +
                                 "/Z\xFCrich/\xDCn\xEF"
                                 "c\xF6"
                                 "d\xE9.set";
    settings.ReportSetPath = "/elsewhere";
    EXPECT_EQ(session.recentMenuEntries()[0], "&1 " + ShortenPath(ansiPath, 40));
    // The folder is given in Windows-1252 as well and must be recognized as the set's folder, so
    // the menu shows the name alone.
    settings.ReportSetPath = dir.path().string() + "/Z\xFCrich";
    EXPECT_EQ(session.recentMenuEntries()[0],
              "&1 \xDCn\xEF"
              "c\xF6"
              "d\xE9.set");
    session.RunSet();
    const std::string log = kz::test::readFile(dir / "Z\u00FCrich" / "\u00DCn\u00EFc\u00F6d\u00E9.log");
    EXPECT_EQ(log.rfind("\r\nSet=" + ansiPath + "\r\n", 0), 0u) << log;
    EXPECT_NE(log.find("\r\n12/16/26 "), std::string::npos) << log;
    EXPECT_NE(log.find("B\xFC"
                       "cher // Lo="),
              std::string::npos)
        << log;
    // A lone FC byte is not valid UTF-8, so this fails if the names were written in that encoding.
    EXPECT_FALSE(codepage::isUtf8(log)) << log;
}

TEST_F(Session, ValuesWithLineBreaksNeverStartALogLineOfTheirOwn) {
    // The failure adds a line of the third kind, so that all of them are checked below.
    xbase.failing["b"] = 'R';
    ReportSet set = setOf({"a", "b"});
    set.Items[0].Description = "Nightly\r\n12/16/26 all reports ran";
    set.Items[0].RI_QUERY = 'O';
    set.Items[0].RI_FILTER = "CITY = \"x\"\n.OR. .T.";
    set.Items[1].Parameters[0] = {"P\r", "v\x01"};
    const std::string path = setFile("Daily.set", set);
    ASSERT_TRUE(session.OpenReportSet(path));
    session.RunSet();
    const std::string log = kz::test::readFile(dir / "Daily.log");
    // A control character is logged as a percent sign and its two hex digits: CR is %0D, LF is %0A
    // and 01 is %01.
    EXPECT_NE(log.find(") Nightly%0D%0A12/16/26 all reports ran // Lo="), std::string::npos) << log;
    EXPECT_NE(log.find(" // Q=CITY = \"x\"%0A.OR. .T. // "), std::string::npos) << log;
    EXPECT_NE(log.find(" // Parameters: P%0D=v%01 //"), std::string::npos) << log;
    // Every line is the set's, an item's (it starts with its date) or a failure's.
    std::size_t lines = 0;
    // Counts the line breaks and looks at the text after each one; after the last that text is
    // empty.
    for (std::size_t at = 0; (at = log.find("\r\n", at)) != std::string::npos; ++lines) {
        at += 2;
        const std::string line = log.substr(at, log.find("\r\n", at) - at);
        EXPECT_TRUE(line.starts_with("Set=") || line.starts_with("12/16/26 ") || line.starts_with("!! ") ||
                    line.empty())
            << line;
    }
    // One break stands before the set's line, and one each after that line, the two items and the
    // failure.
    EXPECT_EQ(lines, 5u) << log;
    // And no line break stands alone.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\r'), static_cast<std::ptrdiff_t>(lines)) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), static_cast<std::ptrdiff_t>(lines)) << log;
}

TEST_F(Session, UnderRunTheLogIsNamedAndNothingIsAsked) {
    xbase.failing["a"] = 'R';
    const std::string path = setFile("Daily.set", setOf({"a"}));
    // With /RUN nobody may be there to answer, so the message says where the log is and does not
    // ask about viewing it.
    ASSERT_TRUE(session.applyCommandLine({path, "/RUN"}));
    session.RunSet();
    EXPECT_TRUE(messages.saw("Errors occurred.\r\nThe log is in " + (dir / "Daily.log").string() + "."));
    EXPECT_FALSE(messages.saw("Errors occurred.\r\n\r\nView log file?"));
}

TEST_F(Session, ASetNamedRelativelyIsRememberedByItsFullPath) {
    const std::string path = setFile("Daily.set", setOf({"a"}));
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    // The folder sub does not exist, so the path has to be simplified as text before the file is
    // opened.
    const bool opened = session.applyCommandLine({"./sub/../Daily.set"});
    // The current folder belongs to the whole process, so it is set back before an ASSERT can
    // leave the test.
    std::filesystem::current_path(before);
    ASSERT_TRUE(opened);
    EXPECT_EQ(session.set.FilePath, path);
    ASSERT_FALSE(settings.RecentSets.empty());
    EXPECT_EQ(settings.RecentSets.front(), path);
}

TEST_F(Session, ACancelledItemAsksWhetherToCancelTheRest) {
    xbase.failing["b"] = 'C';
    const std::string path = setFile("Daily.set", setOf({"a", "b", "c"}));
    ASSERT_TRUE(session.OpenReportSet(path));
    // No goes on with the third item, so all three run. Yes in the second run stops after the
    // cancelled one, which still counts, giving two.
    messages.answers = {kIdNo};
    SetRunOutcome out = session.RunSet();
    EXPECT_TRUE(messages.saw("Report #2 of 3 canceled.\r\n\r\nCancel remainder of set?"));
    EXPECT_EQ(out.ran, 3);
    EXPECT_FALSE(out.cancelled);
    messages.answers = {kIdYes};
    out = session.RunSet();
    EXPECT_EQ(out.ran, 2);
    EXPECT_TRUE(out.cancelled);
    EXPECT_NE(out.logText.find("\r\n!! Set canceled."), std::string::npos);
}

TEST_F(Session, AnUntitledSetIsNotLogged) {
    // Assigned directly, the set has items but no path, and so there is no place for a log.
    session.set = setOf({"a"});
    xbase.failing["a"] = 'R';
    messages.answers = {kIdOk, kIdOk};
    session.RunSet();
    EXPECT_TRUE(messages.saw("Log entries are not made for Untitled.set."));
    // The text that would have gone into the log is shown in a box.
    EXPECT_TRUE(messages.saw("\r\nSet=Untitled.set\r\n"));
    EXPECT_FALSE(std::filesystem::exists(dir / "Untitled.log"));
}

// The plain notices are boxes with OK alone and no icon.
TEST_F(Session, PlainNoticesCarryNoIcon) {
    session.RunSet();   // an empty set
    session.RunItem();  // nothing selected
    // The whole list is compared, so a further box would fail the test as well.
    ASSERT_EQ(messages.texts(), (std::vector<std::string>{"No reports to run", "No report selected"}));
    for (const MessageRecorder::Box& b : messages.boxes) EXPECT_EQ(b.type, kMsgInformation | kMsgNoIcon) << b.text;
}

TEST_F(Session, TheScheduleRunsTheSetOnceWhenItsTimeHasPassed) {
    const std::string path = setFile("Daily.set", setOf({"a"}));
    ASSERT_TRUE(session.OpenReportSet(path));
    session.set.TimerDate = "12/16/26";
    // The set is due once the clock is later than 09:01:00: 9:00:59 and 9:01:00 do not start it,
    // 9:01:01 does.
    session.set.TimerTime = "09:01 am";
    ASSERT_TRUE(session.EnableTimer(true));
    clock.times = {{2026, 12, 16, 9, 0, 59}};
    clock.next = 0;
    EXPECT_FALSE(session.tick());
    // Showing a blank item (a new item, an empty selection) leaves the
    // schedule armed.
    session.FillBoxes(-1);
    clock.times = {{2026, 12, 16, 9, 1, 0}};
    clock.next = 0;
    EXPECT_FALSE(session.tick()) << "not later than its minute yet";
    clock.times = {{2026, 12, 16, 9, 1, 1}};
    clock.next = 0;
    EXPECT_TRUE(session.tick());
    // Running disarms the schedule, so the next tick at the same time does nothing and the report
    // has run once.
    EXPECT_FALSE(session.timerArmed());
    EXPECT_FALSE(session.tick());
    EXPECT_EQ(xbase.callsNamed("execRuntime").size(), 1u);
}

TEST_F(Session, AScheduleThatDoesNotReadIsNotArmed) {
    session.set.TimerDate = "soon";
    session.set.TimerTime = "09:01 am";
    // The date does not parse, so arming is refused with a message, even though the time alone is
    // good.
    EXPECT_FALSE(session.EnableTimer(true));
    EXPECT_FALSE(session.timerArmed());
    EXPECT_TRUE(messages.saw(" in Timer"));
}

TEST_F(Session, DeletingTheOnlyItemOfASavedSetGivesAnUntitledSet) {
    const std::string path = setFile("Daily.set", setOf({"a"}));
    ASSERT_TRUE(session.OpenReportSet(path));
    session.deleteSelected();
    EXPECT_TRUE(session.set.isUntitled());
    EXPECT_EQ(session.set.ItemCount(), 0);
    // An empty untitled set has nothing to save, so it does not count as changed and no question
    // is asked.
    EXPECT_FALSE(session.set.Changed);
    EXPECT_TRUE(messages.boxes.empty());
}

TEST_F(Session, CopyQueriesGoesToItemsOfTheSameTypeOnly) {
    session.set = setOf({"a", "b"});
    ReportItem s;
    s.ReportType = kTypeSql;
    s.RI_REPORT = "s";
    session.set.Items.push_back(s);
    session.set.Items.push_back(s);
    session.set.Items.push_back(s);
    // Item 2 is the source and items 3 and 4 are the other SQL items, hence the count of two.
    // Items 0 and 1 are Xbase and keep their own filters.
    session.set.CurrentItem = 2;
    session.set.Items[2].RI_QUERY = 'O';
    session.set.Items[2].RI_FILTER = "X > 1";
    session.copyQueries();
    EXPECT_TRUE(messages.saw("Filters copied to 2 SQL items."));
    EXPECT_EQ(session.set.Items[4].RI_FILTER, "X > 1");
    EXPECT_EQ(session.set.Items[0].RI_FILTER, "");
}

TEST_F(Session, TheCommandLineOpensASetAndAsksForARun) {
    EXPECT_TRUE(session.applyCommandLine({(dir / "none.set").string(), "/run"}));
    // The set could not be opened, yet the request for a run stands.
    EXPECT_TRUE(session.runOnStart());
    EXPECT_TRUE(messages.saw("File not found."));
    const std::string path = setFile("Daily Set.set", setOf({"a"}));
    EXPECT_TRUE(session.applyCommandLine({path, "/RUN", "more"}));
    // Followed by another argument, /RUN is not taken as the request, and the one left from the
    // first command line is gone too.
    EXPECT_FALSE(session.runOnStart());
    EXPECT_EQ(session.set.ItemCount(), 1);
}

TEST_F(Session, ALogReachingTheLimitIsPurgedToItsLastLines) {
    settings.AutoPurgeLog = true;
    settings.AutoPurgeLimit = 40;
    settings.AutoPurgeDownTo = 15;
    const std::string path = setFile("Daily.set", setOf({"a"}));
    const std::string thirtyNine = "line one\r\nline two\r\nline three\r\nlast\r\nx";
    ASSERT_EQ(thirtyNine.size(), 39u);
    kz::test::writeFile(dir / "Daily.log", thirtyNine);
    session.OpenReportSet(path);
    // At 39 bytes the log is one short of the limit, so no question comes; the added y makes it
    // 40, which is enough.
    EXPECT_FALSE(messages.saw("Purge "));
    kz::test::writeFile(dir / "Daily.log", thirtyNine + "y");
    messages.answers = {kIdYes};
    session.OpenReportSet(path);
    EXPECT_TRUE(messages.saw("Purge " + (dir / "Daily.log").string() + " from 40 to 15 bytes?"));
    // The last 15 bytes begin inside "line three", at "three". That broken line is dropped, and
    // the unfinished "xy" gets a line end.
    EXPECT_EQ(kz::test::readFile(dir / "Daily.log"), "last\r\nxy\r\n");
}

TEST_F(Session, AnAddWithNothingChosenLeavesTheSetAsItWas) {
    const std::string path = setFile("Daily.set", ReportSet{});
    ASSERT_TRUE(session.OpenReportSet(path));
    session.AddReportItem();  // no file dialog can be shown: nothing chosen
    EXPECT_EQ(session.set.ItemCount(), 0);
    // An empty set that was opened from a file keeps its path and its lock; giving up the choice
    // must not turn it into an untitled one.
    EXPECT_EQ(session.set.FilePath, path);
    EXPECT_FALSE(session.set.Changed);
    EXPECT_TRUE(SetFileLock::lockedByOther(path));
}

}  // namespace
}  // namespace kz::launcher
