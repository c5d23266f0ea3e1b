// Engine error codes and their messages; guarded reads of locked ranges.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "platform/dialogs/message_sink.h"
#include "model/composite.h"
#include "tests/support/test_support.h"

namespace kz::test {
namespace {

// Collects the text of each message shown while it lives and answers kIdOk, so no test waits for a
// user. The installed handler captures this, so a Recorder must stay where it was built. The
// destructor puts the previous handler back, which means nested recorders have to end in reverse
// order.
struct Recorder {
    std::vector<std::string> texts;
    MessageHandler old;
    Recorder() {
        old = setMessageHandler([this](int, std::string_view t) {
            texts.emplace_back(t);
            return static_cast<int>(kIdOk);
        });
    }
    ~Recorder() { setMessageHandler(old); }
};

TEST(EngineMessages, TextsAndArguments) {
    CKzComposite m;
    EXPECT_EQ(m.GetEngineErrorText(EngineError::NotDatabase), "Not a database file");
    EXPECT_EQ(m.GetEngineErrorText(EngineError::NoFileHandles), "Insufficient file handles");
    EXPECT_EQ(m.GetEngineErrorText(EngineError::QueryRunningTotal),
              "Cannot query on running total if any totals are pre-processed");
    // A code without its own text names the failing table, and without one
    // is worded without a gap.
    TableSlot orders;
    orders.alias = "ORDERS";
    m.engine.errorTable = &orders;
    EXPECT_EQ(m.GetEngineErrorText(EngineError::TableReadError), "Cannot read ORDERS database");
    m.engine.errorTable = nullptr;
    EXPECT_EQ(m.GetEngineErrorText(EngineError::TableReadError), "Cannot read database");
    // Data is never taken as a format.
    orders.alias = "%s%n%d";
    // An alias full of conversion marks has to come out verbatim, as inserted text and not as part
    // of the pattern.
    m.engine.errorTable = &orders;
    EXPECT_EQ(m.GetEngineErrorText(EngineError::TableReadError), "Cannot read %s%n%d database");
    // Each code without a text of its own takes its own name: none for
    // failures that are no table's, the file for a missing pass file.
    EXPECT_EQ(m.GetEngineErrorText(EngineError::NoFileHandle), "Cannot read database");
    // errorTable still points at the slot with the odd alias, so its absence from the text shows
    // that these codes pass over it.
    EXPECT_EQ(m.GetEngineErrorText(EngineError::CalcFailed), "Cannot read database");
    EXPECT_EQ(m.GetEngineErrorText(EngineError::QueryCompile), "Cannot read database");
    // The whole path is stored, but this text carries only its last component.
    m.engine.passFileName = "/tmp/work/KZD1A2B.SOR";
    EXPECT_EQ(m.GetEngineErrorText(EngineError::PassFileMissing), "Cannot read KZD1A2B.SOR database");
    // passFileName is still set, yet this code names the table: the code decides which name is
    // used, not which names happen to be filled in.
    EXPECT_EQ(m.GetEngineErrorText(EngineError::IndexTagMissing), "Cannot read %s%n%d database");
    // The memo-file text names the table whose open failed.
    EXPECT_EQ(m.GetEngineErrorText(EngineError::CannotOpenMemo), "Cannot open memo file for");
    m.engine.failedOpenName = "CUST.DBF";
    EXPECT_EQ(m.GetEngineErrorText(EngineError::CannotOpenMemo), "Cannot open memo file for CUST.DBF");
    // An empty table has wording of its own, since a range from 1 to 0 would make no sense.
    m.engine.masterRecordCount = 0;
    EXPECT_EQ(m.GetEngineErrorText(EngineError::RecordScopeRange),
              "Cannot apply record number scope to empty master table");
    m.engine.masterRecordCount = 250;
    EXPECT_EQ(m.GetEngineErrorText(EngineError::RecordScopeRange), "Record number scope must be between 1 and 250");
    m.engine.maxMatchLength = 12;
    EXPECT_EQ(m.GetEngineErrorText(EngineError::MatchLength), "Match length must be between 1 and 12");
}

TEST(EngineMessages, SilentCodesShowNothing) {
    Recorder r;
    CKzComposite m;
    for (EngineError code : {EngineError::Stopped, EngineError::NoMoreRecords, EngineError::NotRaised3097,
                             EngineError::IndexKind8, EngineError::TotalsSortSetup}) {
        EXPECT_TRUE(m.GetEngineErrorText(code).empty()) << code;
        EXPECT_EQ(m.ShowEngineErrorFor(nullptr, code), 0) << code;
        m.ShowEngineError(code);
        EXPECT_EQ(m.ShowRunError(code), 0);
    }
    EXPECT_TRUE(r.texts.empty());
    // A code that does have a text proves the recorder was listening, so the emptiness checked
    // above means something.
    m.ShowEngineError(EngineError::CannotOpenMemo);
    ASSERT_EQ(r.texts.size(), 1u);
    EXPECT_EQ(r.texts[0], "Cannot open memo file for");
}

TEST(EngineMessages, UnrecoverableOpenErrors) {
    for (EngineError code :
         {EngineError::NotDatabase, EngineError::UnknownFieldType, EngineError::CannotOpenMemo,
          EngineError::NoFileHandles, EngineError::InvalidIndex, EngineError::NoMemory, EngineError::InternalSetup})
        EXPECT_TRUE(CKzComposite::IsUnrecoverableOpenError(code)) << code;
    // A table, index or text file that cannot be opened counts as recoverable, while a memo file
    // that cannot be opened does not.
    for (EngineError code : {EngineError::CannotOpenTable, EngineError::CannotOpenIndex, EngineError::CannotOpenText})
        EXPECT_FALSE(CKzComposite::IsUnrecoverableOpenError(code)) << code;
}

TEST(EngineMessages, RunErrorGivesTheLinkContext) {
    Recorder r;
    CKzComposite m;
    m.tables[0] = std::make_unique<TableSlot>();
    m.tables[0]->alias = "CUST";
    m.tables[1] = std::make_unique<TableSlot>();
    m.tables[1]->alias = "ORD";
    FieldEntry* link = m.AddFieldEntry();
    link->name = "CUSTNO";
    link->tableSlot = 0;
    // linkField is an index into the field entries in the order they were added: 0 is CUSTNO, and
    // 1 will be KEY.
    m.tables[1]->linkField = 0;
    m.engine.errorTable = m.tables[1].get();
    // The document formats the link field's value.
    struct Host : ModelHost {
        std::string formatFieldValue(const FieldEntry&) override { return "C-17"; }
    } host;
    // The model gets the address of a local, so host has to stay alive through every ShowRunError
    // call below.
    m.host = &host;
    m.ShowRunError(EngineError::LookupFailure);
    FieldEntry* calc = m.AddFieldEntry();
    calc->name = "KEY";
    // This slot value stands for no table, so the field is shown as plain KEY, without an alias
    // and arrow.
    calc->tableSlot = kClassAfterTables;
    m.tables[1]->linkField = 1;
    m.ShowRunError(EngineError::ScanFailure);
    // For a missing pass file the run error shows the full path and leaves out the link context,
    // although errorTable is still set.
    m.engine.passFileName = "/tmp/run.SOR";
    m.ShowRunError(EngineError::PassFileMissing);
    ASSERT_EQ(r.texts.size(), 3u);
    EXPECT_EQ(r.texts[0], "Look-up failure\nLink field: CUST->CUSTNO\nRelated file alias: ORD\nData: C-17");
    EXPECT_EQ(r.texts[1], "Scan failure\nLink field: KEY\nRelated file alias: ORD\nData: C-17");
    EXPECT_EQ(r.texts[2], "Cannot find file '/tmp/run.SOR'");

    // The viewer: one line, with the linking table's record number.
    m.engine.viewerMessages = true;
    m.tables[1]->linkField = 0;
    m.tables[0]->recordNumber = 42;
    m.ShowRunError(EngineError::LookupFailure);
    // KEY belongs to no table, so there is no record number to give and the "record 42" part drops
    // out.
    m.tables[1]->linkField = 1;
    m.ShowRunError(EngineError::GroupScanFailure);
    ASSERT_EQ(r.texts.size(), 5u);
    EXPECT_EQ(r.texts[3], "Look-up failure from CUST->CUSTNO record 42 into ORD");
    EXPECT_EQ(r.texts[4], "Group scan failure from KEY into ORD");
}

TEST(EngineMessages, SortStatusTitles) {
    CKzComposite m;
    std::vector<std::string> titles;
    auto set = [&](std::string_view t) { titles.emplace_back(t); };
    for (int phase : {0, 1, 2, 3, 4}) m.ShowSortStatus(phase, true, set);
    // With the flag false, phase 0 reads "Reading" where the loop's first call gave "Sorting".
    m.ShowSortStatus(0, false, set);
    EXPECT_EQ(titles, (std::vector<std::string>{"Sorting", "Sorting Totals", "Totaling", "Merging", "Merging Totals",
                                                "Reading"}));
}

// A write lock held by another open of the file on the range read.
struct LockedFile {
    TempDir dir;
    std::string path;
    int lockFd = -1;
    LockedFile() {
        path = (dir / "data.dbf").string();
        writeFile(path, std::string(100, 'a'));
        lockFd = ::open(path.c_str(), O_RDWR);
        lock(true);
    }
    // Closing the descriptor also drops the lock. The folder, being a member, is removed only
    // after this body has run.
    ~LockedFile() { ::close(lockFd); }
    // Covers bytes 10 to 29. It returns void because gtest's fatal assertions cannot be used
    // directly in a constructor.
    void lock(bool on) {
        struct flock fl {};
        fl.l_type = on ? F_WRLCK : F_UNLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = 10;
        fl.l_len = 20;
        // An open-file-description lock conflicts with other opens even within one process. An
        // ordinary F_SETLK lock belongs to the process and would not hold up the test's own reads.
        ASSERT_EQ(::fcntl(lockFd, F_OFD_SETLK, &fl), 0);
    }
};

// Restores the shared read guard even when an ASSERT leaves the test early. Without it, callbacks
// that capture a finished test's locals would stay installed.
struct GuardScope {
    ReadGuard saved = readGuard();
    ~GuardScope() { readGuard() = saved; }
};

TEST(GuardedRead, DesignerAsksUntilTheLockIsGone) {
    GuardScope scope;
    LockedFile f;
    XbFile file;
    ASSERT_TRUE(file.openRead(f.path));
    std::vector<std::string> asked;
    readGuard().mode = ReadGuard::kAsk;
    readGuard().askRetry = [&](std::string_view name) {
        asked.emplace_back(name);
        // The first retry still meets the lock; the second question releases it, so the third
        // attempt reads all 40 bytes.
        if (asked.size() == 2) f.lock(false);
        return true;
    };
    char buf[40];
    ASSERT_TRUE(file.seek(0));
    EXPECT_EQ(zread(file, buf, 40), 40);
    EXPECT_EQ(asked, (std::vector<std::string>{"data.dbf", "data.dbf"}));

    f.lock(true);
    readGuard().askRetry = [](std::string_view) { return false; };  // Cancel
    // Bytes 5 to 14 overlap the lock from byte 10 on, so the whole read fails instead of returning
    // the five free bytes.
    ASSERT_TRUE(file.seek(5));
    EXPECT_EQ(zread(file, buf, 10), -1);
    EXPECT_TRUE(file.isOpen());
    // A range outside the lock reads at once.
    ASSERT_TRUE(file.seek(40));
    // The cancelling callback is still installed, so a full count shows that no question was
    // asked.
    EXPECT_EQ(zread(file, buf, 10), 10);
}

TEST(GuardedRead, ViewerWaitsThenGivesUp) {
    GuardScope scope;
    LockedFile f;
    XbFile file;
    ASSERT_TRUE(file.openRead(f.path));
    int pauses = 0, pumps = 0;
    readGuard().mode = ReadGuard::kWait;
    readGuard().pauseOneSecond = [&] { ++pauses; };
    readGuard().pumpOne = [&] {
        ++pumps;
        return false;
    };
    char buf[40];
    ASSERT_TRUE(file.seek(0));
    {
        Recorder said;
        EXPECT_EQ(zread(file, buf, 40), -1);
        EXPECT_EQ(said.texts.size(), 1u);  // what it waited for, and how long
    }
    EXPECT_EQ(pauses, 300);  // 60 waits of five one-second pauses
    EXPECT_EQ(pumps, 300);
    // The user cancels during the third pause: the wait ends there, the
    // cancel having said why.
    pauses = pumps = 0;
    // Returning true means cancel. Three pauses are expected below because each pause comes before
    // its pump.
    readGuard().pumpOne = [&] { return ++pumps == 3; };
    ASSERT_TRUE(file.seek(0));
    {
        Recorder said;
        EXPECT_EQ(zread(file, buf, 40), -1);
        EXPECT_TRUE(said.texts.empty());
    }
    EXPECT_EQ(pauses, 3);
    pauses = 0;
    readGuard().pauseOneSecond = [&] {
        // Released in the seventh pause, inside the second round of five. The read is tried again
        // only when a round ends, hence ten pauses. The pump callback cannot cancel here, as its
        // count is already past 3.
        if (++pauses == 7) f.lock(false);
    };
    ASSERT_TRUE(file.seek(0));
    EXPECT_EQ(zread(file, buf, 40), 40);
    EXPECT_EQ(pauses, 10);
}

TEST(GuardedRead, EndOfFileAndClosedFiles) {
    TempDir dir;
    writeFile(dir / "f", "abc");
    XbFile file;
    ASSERT_TRUE(file.openRead((dir / "f").string()));
    char buf[10];
    ASSERT_TRUE(file.seek(1));
    // Two bytes remain after offset 1, so the count is short; at the end it is 0, and -1 is kept
    // for failure.
    EXPECT_EQ(zread(file, buf, 10), 2);
    EXPECT_EQ(zread(file, buf, 10), 0);
    file.close();
    EXPECT_EQ(zread(file, buf, 10), -1);
    // POSIX lets a directory be opened read-only, so openRead has to refuse it itself.
    EXPECT_FALSE(file.openRead(dir.path().string()));  // a folder is no file
}

}  // namespace
}  // namespace kz::test
