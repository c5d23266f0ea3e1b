// Records read at random during a pass: read through a mapping of the file,
// a change by another program seen at the next look, a file cut short
// between two looks read as it now is, and ranges another program locks
// still guarded; reads in file order by read calls, never through the
// mapping.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

#include "tests/support/test_support.h"
#include "xbase/pass_reads.h"

namespace kz::test {
namespace {

struct GuardScope {
    ReadGuard saved = readGuard();
    ~GuardScope() { readGuard() = saved; }
};

// A file of 10,000 bytes, byte i being 'a' + i % 26, with a second open of
// it that writes and locks as another program would.
struct SharedFile {
    TempDir dir;
    std::string path;
    int otherFd = -1;
    XbFile file;
    SharedFile() {
        path = (dir / "table.dbf").string();
        std::string bytes(10000, ' ');
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
        writeFile(path, bytes);
        otherFd = ::open(path.c_str(), O_RDWR);
        file.openRead(path);
    }
    ~SharedFile() { ::close(otherFd); }
    void otherWrites(std::int64_t at, const std::string& text) const {
        ASSERT_EQ(::pwrite(otherFd, text.data(), text.size(), at), static_cast<ssize_t>(text.size()));
    }
    void otherCuts(std::int64_t length) const { ASSERT_EQ(::ftruncate(otherFd, length), 0); }
    void otherLocks(std::int64_t at, std::int64_t length, bool on) const {
        struct flock fl {};
        fl.l_type = on ? F_WRLCK : F_UNLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = at;
        fl.l_len = length;
        ASSERT_EQ(::fcntl(otherFd, F_OFD_SETLK, &fl), 0);
    }
};

std::string readText(PassReads& reads, XbFile& file, std::int64_t at, std::size_t count) {
    std::string out(count, '\0');
    const std::int64_t got = reads.read(file, at, out.data(), count);
    if (got < 0) return "<failed>";
    out.resize(static_cast<std::size_t>(got));
    return out;
}

std::string readInOrder(PassReads& reads, XbFile& file, std::int64_t at, std::size_t count) {
    std::string out(count, '\0');
    const std::int64_t got = reads.readInOrder(file, at, out.data(), count);
    if (got < 0) return "<failed>";
    out.resize(static_cast<std::size_t>(got));
    return out;
}

// Whether the process maps the file at path (its line in /proc/self/maps).
bool mapped(const std::string& path) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.size() >= path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0) return true;
    return false;
}

void waitForTheNextLook() { std::this_thread::sleep_for(PassReads::kRecheck + std::chrono::milliseconds(20)); }

TEST(PassReads, ReadsAcrossBlocksAndStopsAtTheEnd) {
    SharedFile f;
    PassReads reads;
    reads.beginPass();
    // Within a block, across the first block's end, and cut by the file's end.
    EXPECT_EQ(readText(reads, f.file, 26, 3), "abc");
    EXPECT_EQ(readText(reads, f.file, 4094, 4), "mnop");
    EXPECT_EQ(readText(reads, f.file, 9998, 10), "op");
    EXPECT_EQ(readText(reads, f.file, 20000, 4), "");
    reads.endPass();
    EXPECT_EQ(readText(reads, f.file, 9998, 10), "op");
}

TEST(PassReads, AChangeByAnotherProgramIsSeenAtTheNextLook) {
    SharedFile f;
    PassReads reads;
    reads.beginPass();
    EXPECT_EQ(readText(reads, f.file, 52, 4), "abcd");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a later change time
    f.otherWrites(50, "XYZW");
    waitForTheNextLook();
    EXPECT_EQ(readText(reads, f.file, 52, 4), "ZWcd");
    // Outside a pass every read goes to the file.
    reads.endPass();
    f.otherWrites(52, "QQ");
    EXPECT_EQ(readText(reads, f.file, 52, 4), "QQcd");
}

TEST(PassReads, AFileCutShortBetweenTwoLooksIsReadAsItNowIs) {
    SharedFile f;
    PassReads reads;
    reads.beginPass();
    EXPECT_EQ(readText(reads, f.file, 9000, 4), "efgh");
    // Cut before the next look: the mapped pages past the new end are gone,
    // and reading them is no fault but the file's answer.
    f.otherCuts(6000);
    EXPECT_EQ(readText(reads, f.file, 9000, 4), "");
    EXPECT_EQ(readText(reads, f.file, 8190, 20), "");
    EXPECT_EQ(readText(reads, f.file, 5998, 4), "st");
    EXPECT_EQ(readText(reads, f.file, 26, 3), "abc");
    reads.endPass();
}

TEST(PassReads, ARangeAnotherProgramLocksIsStillGuarded) {
    GuardScope scope;
    SharedFile f;
    int asked = 0;
    readGuard().mode = ReadGuard::kAsk;
    readGuard().askRetry = [&](std::string_view) {
        ++asked;
        return false;  // Cancel
    };
    PassReads reads;
    f.otherLocks(5000, 100, true);
    reads.beginPass();
    EXPECT_EQ(readText(reads, f.file, 5050, 10), "<failed>");
    EXPECT_EQ(asked, 1);
    // Outside the locked range the file reads while the lock lasts.
    EXPECT_EQ(readText(reads, f.file, 26, 3), "abc");
    // A lock taken during the pass is seen at the next look at the latest.
    f.otherLocks(5000, 100, false);
    waitForTheNextLook();
    EXPECT_EQ(readText(reads, f.file, 5050, 2), "gh");
    f.otherLocks(5000, 100, true);
    waitForTheNextLook();
    EXPECT_EQ(readText(reads, f.file, 5050, 10), "<failed>");
    EXPECT_EQ(asked, 2);
}

TEST(PassReads, ReadsInFileOrderGoToTheFileAndMapNothing) {
    SharedFile f;
    PassReads reads;
    reads.beginPass();
    EXPECT_EQ(readInOrder(reads, f.file, 26, 3), "abc");
    EXPECT_EQ(readInOrder(reads, f.file, 9998, 10), "op");
    EXPECT_EQ(readInOrder(reads, f.file, 20000, 4), "");
    // A change by another program is read at once: each read is the file's.
    f.otherWrites(26, "XYZ");
    EXPECT_EQ(readInOrder(reads, f.file, 26, 3), "XYZ");
    EXPECT_FALSE(mapped(f.path));
    // A read at random maps the file; the pass's end lets the mapping go.
    EXPECT_EQ(readText(reads, f.file, 52, 3), "abc");
    EXPECT_TRUE(mapped(f.path));
    reads.endPass();
    EXPECT_FALSE(mapped(f.path));
    EXPECT_EQ(readInOrder(reads, f.file, 26, 3), "XYZ");
}

TEST(PassReads, ReadsInFileOrderOfALockedRangeAreGuarded) {
    GuardScope scope;
    SharedFile f;
    int asked = 0;
    readGuard().mode = ReadGuard::kAsk;
    readGuard().askRetry = [&](std::string_view) {
        ++asked;
        return false;  // Cancel
    };
    PassReads reads;
    f.otherLocks(5000, 100, true);
    reads.beginPass();
    EXPECT_EQ(readInOrder(reads, f.file, 5050, 10), "<failed>");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(readInOrder(reads, f.file, 26, 3), "abc");
    // Unlocked, the range reads; the guarded read asks for its own range.
    f.otherLocks(5000, 100, false);
    EXPECT_EQ(readInOrder(reads, f.file, 5050, 2), "gh");
    EXPECT_EQ(asked, 1);
    reads.endPass();
}

}  // namespace
}  // namespace kz::test
