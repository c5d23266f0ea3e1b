/*
 * Checks the compound file writer and reader against each other, against outside programs and
 * against damaged input. Trees filled by pattern() are written to a temporary folder or built in
 * memory, read back and mostly compared by expectEqual(). Other tests patch a freshly built image
 * with put32(), so their offsets rest on the layout the writer produces. The rest cover a write
 * that fails part-way, refused names and locks held by another process.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/storage/compound_file.h"
#include "platform/storage/summary_info.h"
#include "tests/support/test_support.h"

using namespace kz::storage;
namespace fs = std::filesystem;

namespace {

// The i >> 9 term tells neighbouring 512-byte sectors apart: 7 * 512 is a multiple of 256, so
// without it every sector would hold the same bytes and a mixed-up chain would still compare
// equal.
Bytes pattern(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 9));
    return b;
}

// Sizes fall on both sides of the 4096-byte cut-off and of the 64-byte mini sector: S0 is empty,
// Deep leaves one byte of a mini sector unused, and S19 has 703 bytes, which need eleven.
Element sampleTree() {
    Element root;
    root.isStorage = true;
    root.stream("Contents").data = pattern(5000, 1);  // regular sectors
    root.stream("Small").data = pattern(100, 2);      // mini stream
    root.stream("Empty");
    auto& sub = root.storage("Embedding 1");
    sub.clsid[0] = 0x42;
    sub.stream("\001Ole").data = pattern(20, 3);
    sub.stream("CONTENTS").data = pattern(4096, 4);  // exactly the cut-off: regular
    sub.storage("Nested").stream("Deep").data = pattern(63, 5);
    for (int i = 0; i < 20; ++i)
        root.stream("S" + std::to_string(i)).data = pattern(static_cast<std::size_t>(i) * 37, 6);
    return root;
}

// Children are matched by name, so a different sibling order passes. A failed ASSERT leaves only
// the current call; the callers above go on with their next child.
void expectEqual(const Element& a, const Element& b) {
    ASSERT_EQ(a.isStorage, b.isStorage) << a.name;
    EXPECT_EQ(a.data, b.data) << a.name;
    EXPECT_EQ(a.clsid, b.clsid) << a.name;
    ASSERT_EQ(a.children.size(), b.children.size()) << a.name;
    for (const auto& c : a.children) {
        const Element* other = b.find(c.name);
        ASSERT_NE(other, nullptr) << c.name;
        expectEqual(c, *other);
    }
}

std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// Little-endian, as the format stores its numbers; b must already reach at + 3, since nothing
// grows it.
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

TEST(CompoundFile, WriteReadRoundTrip) {
    kz::test::TempDir dir;
    const auto path = dir / "r.kzd";
    const Element root = sampleTree();
    std::string error;
    ASSERT_TRUE(writeCompoundFile(path, root, &error)) << error;
    EXPECT_TRUE(isCompoundFile(path));
    auto back = readCompoundFile(path, &error);
    ASSERT_TRUE(back) << error;
    expectEqual(root, *back);
}

TEST(CompoundFile, LargeFileUsesDifat) {
    // More than 109 FAT sectors: the FAT list continues in DIFAT sectors.
    Element root;
    root.isStorage = true;
    // 8 MiB is 16384 sectors of 512 bytes and a FAT sector lists 128 of them, so the stream alone
    // needs 128 FAT sectors.
    root.stream("Big").data = pattern(8 * 1024 * 1024, 9);
    std::string error;
    auto bytes = buildCompoundFile(root, &error);
    ASSERT_TRUE(bytes) << error;
    // The count is a 32-bit field at offset 72; its low half is enough here, as one DIFAT sector
    // lists 127 more FAT sectors.
    std::uint32_t difatCount = (*bytes)[72] | ((*bytes)[73] << 8);
    EXPECT_GT(difatCount, 0u);
    auto back = parseCompoundFile(bytes->data(), bytes->size(), &error);
    ASSERT_TRUE(back) << error;
    expectEqual(root, *back);
}

TEST(CompoundFile, OutsideToolsReadIt) {
    kz::test::TempDir dir;
    const auto path = dir / "r.kzd";
    Element root = sampleTree();
    SummaryProperties props;
    props.title = "Sales by Region";
    props.author = "ADMIN";
    props.subject = "Q3";
    props.keywords = "sales";
    props.revision = "3";
    props.created = props.lastSaved = currentFileTime();
    root.stream(kSummaryStreamName).data = encodeSummary(props);
    ASSERT_TRUE(writeCompoundFile(path, root));

    EXPECT_NE(run("file -b '" + path.string() + "'").find("Composite Document File"), std::string::npos);
    const std::string script =
        "import olefile,sys\n"
        "o=olefile.OleFileIO(sys.argv[1])\n"
        "print(sorted('/'.join(e) for e in o.listdir(streams=True,storages=False)))\n"
        "m=o.get_metadata()\n"
        "print(m.title.decode(), m.author.decode(), m.subject.decode(), m.revision_number.decode(), "
        "m.creating_application.decode())\n"
        "print(len(o.openstream('Contents').read()), o.openstream('Embedding 1/Nested/Deep').read()[:3].hex())\n";
    const auto scriptPath = dir / "check.py";
    kz::test::writeFile(scriptPath, script);
    const std::string out = run("/usr/bin/python3 '" + scriptPath.string() + "' '" + path.string() + "' 2>&1");
    EXPECT_NE(out.find("'Embedding 1/Nested/Deep'"), std::string::npos) << out;
    EXPECT_NE(out.find("'\\x05SummaryInformation'"), std::string::npos) << out;
    EXPECT_NE(out.find("Sales by Region ADMIN Q3 3 K&Z"), std::string::npos) << out;
    // The length of Contents, then 5, 5 + 7 and 5 + 14 in hex, the start of pattern(63, 5).
    EXPECT_NE(out.find("5000 050c13"), std::string::npos) << out;
}

TEST(CompoundFile, HostileFilesGiveErrors) {
    Element root;
    root.isStorage = true;
    root.stream("Contents").data = pattern(9000, 1);
    root.stream("Small").data = pattern(100, 2);
    const Bytes good = *buildCompoundFile(root);
    // Layout of what we write: directory sector 0, mini FAT 1, mini stream 2,
    // "Contents" from sector 3, FAT at the end.
    const std::uint32_t fatSector = good[76] | (good[77] << 8);
    // Sector n starts at 512 * (n + 1) because the header fills the first 512 bytes. Contents
    // takes 18 sectors, 3 to 20, so setting FAT entry 4 to 3 makes its chain run 3, 4, 3 without
    // end.
    const std::size_t fatAt = 512 * (fatSector + 1);

    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
    };
    // Directory entries are 128 bytes, so 512 + 128 is entry 1. Offset 68 in it is the left
    // sibling, which the directory loop points back at entry 1 itself, and 120 is the stream size.
    const Case cases[] = {
        {"truncated header", [](Bytes& b) { b.resize(300); }},
        {"bad signature", [](Bytes& b) { b[0] = 0; }},
        {"cut stream", [](Bytes& b) { b.resize(b.size() - 4096); }},
        {"FAT loop", [&](Bytes& b) { put32(b, fatAt + 4 * 4, 3); }},
        {"sector out of range", [&](Bytes& b) { put32(b, fatAt + 4 * 4, 0x00FFFFF0); }},
        {"huge stream size", [](Bytes& b) { put32(b, 512 + 128 + 120, 0xFFFFFFF0); }},
        {"directory loop", [](Bytes& b) { put32(b, 512 + 128 + 68, 1); }},
        {"FAT count beyond file", [](Bytes& b) { put32(b, 44, 0x7FFFFFFF); }},
        {"bad first FAT sector", [](Bytes& b) { put32(b, 76, 0x00100000); }},
        {"mini chain loop",
         [&](Bytes& b) {
             // Small is the only stream under the cut-off, so its two mini sectors come first;
             // entry 0 set to 0 makes the first follow itself.
             const std::uint32_t miniFat = b[60] | (b[61] << 8);
             put32(b, 512 * (miniFat + 1), 0);
         }},
    };
    for (const auto& c : cases) {
        Bytes bad = good;
        c.damage(bad);
        std::string error;
        auto r = parseCompoundFile(bad.data(), bad.size(), &error);
        EXPECT_FALSE(r) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(CompoundFile, FailedWriteLeavesOldFile) {
    kz::test::TempDir dir;
    const auto path = dir / "r.kzd";
    Element small;
    small.isStorage = true;
    small.stream("Contents").data = pattern(10, 1);
    ASSERT_TRUE(writeCompoundFile(path, small));
    const std::string before = kz::test::readFile(path);

    Element big;
    big.isStorage = true;
    big.stream("Contents").data = pattern(200000, 2);
    // The limit is set in a child because it would otherwise bind the later tests of this process
    // too.
    const pid_t pid = fork();
    if (pid == 0) {
        // A file-size limit makes the write fail half-way.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim {
            8192, 8192
        };
        // 200000 bytes run past 8192. With SIGXFSZ ignored the write returns an error; otherwise
        // the signal would end the child and WIFEXITED would be false.
        setrlimit(RLIMIT_FSIZE, &lim);
        std::string error;
        const bool ok = writeCompoundFile(path, big, &error);
        // _exit skips the destructors and exit handlers copied from the parent. Code 1 means
        // failed with a message, 2 failed without one, 0 written; only 1 passes.
        _exit(ok ? 0 : (error.empty() ? 2 : 1));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(kz::test::readFile(path), before);
    int files = 0;
    for (auto& e : fs::directory_iterator(dir.path())) (void)e, ++files;
    EXPECT_EQ(files, 1);  // no temporary file left behind
}

TEST(CompoundFile, NamesAreCheckedBeforeWriting) {
    Element root;
    root.isStorage = true;
    // A directory entry has room for 32 UTF-16 units including the closing zero, so 32 characters
    // is the shortest length refused.
    root.stream(std::string(32, 'x'));
    std::string error;
    EXPECT_FALSE(buildCompoundFile(root, &error));
    EXPECT_NE(error.find("31"), std::string::npos);
    Element dup;
    dup.isStorage = true;
    // Names that differ only in case clash within one storage. Pushing into children directly
    // keeps stream() out of the test.
    dup.children.push_back(Element{"abc", false, {}, {}, {}});
    dup.children.push_back(Element{"ABC", false, {}, {}, {}});
    EXPECT_FALSE(buildCompoundFile(dup, &error));
}

TEST(CompoundFile, LocksSeenByOthers) {
    kz::test::TempDir dir;
    const auto path = dir / "r.kzd";
    kz::test::writeFile(path, "x");
    EXPECT_FALSE(isFileLockedElsewhere(path));
    {
        FileLock own;  // this program's own lock does not count
        ASSERT_TRUE(own.acquire(path, false));
        EXPECT_FALSE(isFileLockedElsewhere(path));
    }
    FileLock lock;  // taken in the child only
    // The lock is taken in another process, so unlike own above it must be reported.
    kz::test::ChildHolder other([&] { return lock.acquire(path, false); });
    ASSERT_TRUE(other.held());
    EXPECT_TRUE(isFileLockedElsewhere(path));
    other.release();
    EXPECT_FALSE(isFileLockedElsewhere(path));
}

TEST(CompoundFile, SiblingListOfAnotherWriterIsRead) {
    // Some writers keep a storage's children as one long chain of right
    // siblings instead of a balanced tree; the reader takes it whole.
    Element root;
    root.isStorage = true;
    const int n = 300;
    for (int i = 0; i < n; ++i)
        root.stream("S" + std::to_string(1000 + i)).data = pattern(70, static_cast<std::uint8_t>(i));
    Bytes bytes = *buildCompoundFile(root);
    const std::uint32_t dirSector = bytes[48] | (bytes[49] << 8);
    const std::size_t dirAt = 512 * (dirSector + 1);  // the directory is written in one run of sectors
    put32(bytes, dirAt + 76, 1);
    for (int i = 1; i <= n; ++i) {
        // Offset 68 is the left sibling, cleared to none, and 72 the right one: entry 1 leads to 2
        // and so on up to 300, which ends the chain. Entry 0 is the root, whose child field was
        // set to 1 above.
        put32(bytes, dirAt + 128 * i + 68, 0xFFFFFFFF);
        put32(bytes, dirAt + 128 * i + 72, i < n ? static_cast<std::uint32_t>(i + 1) : 0xFFFFFFFF);
    }
    std::string error;
    auto back = parseCompoundFile(bytes.data(), bytes.size(), &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->children.size(), static_cast<std::size_t>(n));
}
