/*
 * Runs report libraries through their whole life on real files in temporary directories: a library
 * keeps record streams in chains of fixed-size cells, and a directory gives the first cell of each
 * named entry. The helpers save, read back and list entries through CKzDoc, and the tests then
 * check creation, damage, the size limit, sharing between processes and copying. Errors are kept
 * in the CKzDoc object, so they are read right after the call that failed. Directory nodes
 * returned by a search or a listing belong to the caller, who gives them back through
 * FreeLibraryDirectory.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/dialogs/message_sink.h"
#include "document/kz_doc.h"
#include "document/library_file.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A small record stream: header, one data record of n bytes, end.
Bytes entryBytes(std::size_t n, std::uint8_t seed) {
    // Each record starts with a two-byte type and a two-byte length, low byte first. Here type 1
    // has length 17, so the header record takes 21 bytes.
    Bytes b = {1, 0, 17, 0, 8, 1, 0xEA, 0x07, 12, 13, 10, 11, 12, 'W', 'i', 'n', 'd', 'o', 'w', 's', 0};
    b.push_back(103);
    b.push_back(0);
    // The length is split low byte first: 3000 is stored as 184 and 11, since 11 * 256 + 184 =
    // 3000. The whole stream is then 21 + 4 + n + 4 bytes, the sum the tests use for their
    // buffers.
    b.push_back(static_cast<std::uint8_t>(n));
    b.push_back(static_cast<std::uint8_t>(n >> 8));
    for (std::size_t i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(seed + i));
    // The end record has type 2 and length 0.
    b.insert(b.end(), {2, 0, 0, 0});
    return b;
}

// The save order: new chain written completely, then the directory switched.
bool saveEntry(CKzDoc& doc, LibraryFile* lib, const std::string& name, const Bytes& content) {
    LibraryDirNode* old = doc.FindLibraryEntry(lib, name);
    // A null result is fine only when the reason is an unused name. With any other error the
    // directory couldn't be searched, and saving would risk adding a second entry of the same
    // name.
    if (!old && doc.LibraryError() != kLibNoSuchName) return false;
    // Cell number 0 means that no chain could be started.
    const std::uint32_t chain = doc.NewLibraryChain(lib);
    if (!chain) return false;
    // The write returns non-zero on failure. The directory hasn't been touched by then, so giving
    // back the new chain leaves the entry as it was.
    if (doc.WriteLibraryStream(lib, content.size(), content.data(), true, false)) {
        doc.FreeLibraryChain(lib, chain);
        return false;
    }
    LibraryDirNode node;
    node.name = name;
    node.firstCell = chain;
    bool ok;
    if (old) {
        // The order matters: the directory points to the new chain before the old one is freed. If
        // the switch fails, the && keeps the old chain, which the directory still names.
        ok = doc.SetLibraryEntryStart(lib, &node) == 0 && doc.FreeLibraryChain(lib, old->firstCell) == 0;
    } else {
        ok = doc.AddLibraryEntry(lib, &node) == 0;
    }
    doc.FreeLibraryDirectory(old);
    return ok;
}

// Returns exactly n bytes of an entry. A missing name and a failed read both give an empty vector,
// so comparing with the expected bytes catches either.
Bytes readEntry(CKzDoc& doc, LibraryFile* lib, const std::string& name, std::size_t n) {
    LibraryDirNode* node = doc.FindLibraryEntry(lib, name);
    if (!node) return {};
    // The library has one stream position, so it must be put on the entry's first cell before
    // reading.
    doc.RewindLibraryStream(lib, node->firstCell);
    Bytes b(n);
    const int r = doc.ReadLibraryStream(lib, n, b.data());
    doc.FreeLibraryDirectory(node);
    return r ? Bytes{} : b;
}

// Copies the names before the list is released. An empty library and a failed read look the same
// here, so a caller who needs to tell them apart checks LibraryError.
std::vector<std::string> listNames(CKzDoc& doc, LibraryFile* lib) {
    std::vector<std::string> names;
    LibraryDirNode* list = doc.ReadLibraryDirectory(lib);
    for (auto* n = list; n; n = n->next) names.push_back(n->name);
    doc.FreeLibraryDirectory(list);
    return names;
}

}  // namespace

TEST(Library, ManyEntriesSaveListReplaceDeleteReopen) {
    kz::test::TempDir dir;
    const auto path = dir / "reports.qv5";
    CKzDoc doc;
    // Small and large cells give chains of very different length. Three bytes of a cell are its
    // link, so the 1576 bytes of entry 119 take 55 cells of 32 bytes but only 4 of 512.
    for (int cellSize : {32, 512}) {
        fs::remove(path);
        std::uint16_t format = 5;
        LibraryFile* lib = doc.OpenLibraryFile(path, kLibShareDenyWrite, kLibReadWrite, &format, cellSize);
        ASSERT_NE(lib, nullptr) << doc.LibraryError();
        // The sizes run from no data at all to 1547 bytes, and the seed differs for each entry, so
        // bytes read from another entry's chain would not match.
        for (int i = 0; i < 120; ++i)
            ASSERT_TRUE(saveEntry(doc, lib, "Report " + std::to_string(i),
                                  entryBytes(static_cast<std::size_t>(i) * 13, static_cast<std::uint8_t>(i))))
                << i << " " << doc.GetLibraryErrorText();
        EXPECT_EQ(listNames(doc, lib).size(), 120u);
        // Names match without regard to case; a name in use is refused.
        EXPECT_EQ(readEntry(doc, lib, "REPORT 7", entryBytes(91, 7).size()), entryBytes(91, 7));
        LibraryDirNode dupNode;
        dupNode.name = "report 3";
        dupNode.firstCell = 1;
        EXPECT_EQ(doc.AddLibraryEntry(lib, &dupNode), 1);
        EXPECT_EQ(doc.LibraryError(), kLibNameInUse);
        // Replace one entry with a longer content.
        ASSERT_TRUE(saveEntry(doc, lib, "Report 5", entryBytes(3000, 99)));
        // Delete every third entry; the directory keeps no deleted record.
        for (int i = 0; i < 120; i += 3) {
            LibraryDirNode node;
            node.name = "Report " + std::to_string(i);
            ASSERT_EQ(doc.DeleteLibraryEntry(lib, &node), 0) << doc.GetLibraryErrorText();
        }
        EXPECT_EQ(listNames(doc, lib).size(), 80u);
        EXPECT_EQ(doc.LibraryDeletedSeen(), 0);
        doc.CloseLibraryFile(lib);

        format = 0;
        // The file's own cell size counts for an existing library: 512 is passed here even when
        // the file was made with cells of 32. The format is likewise filled in from the file,
        // which is why it starts at 0.
        lib = doc.OpenLibraryFile(path, kLibShareDenyWrite, kLibRead, &format, 512);
        ASSERT_NE(lib, nullptr);
        EXPECT_EQ(format, 5);
        auto names = listNames(doc, lib);
        EXPECT_EQ(names.size(), 80u);
        // The list follows the order of saving, and Report 0 is gone. The longer content given to
        // Report 5 didn't move its name.
        EXPECT_EQ(names.front(), "Report 1");
        EXPECT_EQ(readEntry(doc, lib, "Report 5", entryBytes(3000, 99).size()), entryBytes(3000, 99));
        EXPECT_EQ(readEntry(doc, lib, "Report 119", entryBytes(119 * 13, 119).size()), entryBytes(119 * 13, 119));
        EXPECT_EQ(doc.FindLibraryEntry(lib, "Report 3"), nullptr);
        EXPECT_EQ(doc.LibraryError(), kLibNoSuchName);
        // One byte past the end of the chain.
        LibraryDirNode* n = doc.FindLibraryEntry(lib, "Report 1");
        ASSERT_NE(n, nullptr);
        doc.RewindLibraryStream(lib, n->firstCell);
        const std::size_t cell = cellSize - 3;
        // Rounds the entry's 42 bytes up to whole cells. With cells of 32 bytes, 29 are usable, so
        // the chain holds 58 bytes. Reading up to there would succeed, because the unused rest of
        // the last cell counts too; byte 59 needs a third cell.
        const std::size_t chainBytes = ((21 + 4 + 13 + 4) + cell - 1) / cell * cell;
        Bytes big(chainBytes + 1);
        EXPECT_EQ(doc.ReadLibraryStream(lib, big.size(), big.data()), 1);
        EXPECT_EQ(doc.LibraryError(), kLibEndOfChain);
        doc.FreeLibraryDirectory(n);
        doc.CloseLibraryFile(lib);
    }
}

TEST(Library, NewFilesAndHeaders) {
    kz::test::TempDir dir;
    CKzDoc doc;
    struct Case {
        int wanted;
        std::uint16_t cell;
        std::uintmax_t size;
    };
    // The wanted size goes down to a power of two and is kept between 32 and 512, so 255 gives
    // 128. A new file has two cells and is filled up to whole blocks of 512: two cells of 64 make
    // 512 bytes, two of 512 make 1024.
    for (const Case c : {Case{100, 64, 512}, Case{600, 512, 1024}, Case{31, 32, 512}, Case{255, 128, 512}}) {
        const auto path = dir / ("n" + std::to_string(c.wanted) + ".qv5");
        LibraryFile* lib = doc.OpenOrCreateLibraryFile(path, kLibShareDenyWrite, nullptr, 5, c.wanted);
        ASSERT_NE(lib, nullptr);
        EXPECT_EQ(lib->cellSize, c.cell);
        doc.CloseLibraryFile(lib);
        EXPECT_EQ(fs::file_size(path), c.size) << c.wanted;
        // Creating never replaces a library. The second attempt fails, and the separate open
        // reason tells why.
        EXPECT_EQ(doc.OpenOrCreateLibraryFile(path, kLibShareDenyWrite, nullptr, 5, c.wanted), nullptr);
        EXPECT_EQ(lastLibraryOpenReason(), LibraryOpenReason::AlreadyExists);
    }
    // A zero-length file: a new library when writing, an error when reading.
    const auto empty = dir / "empty.qv5";
    kz::test::writeFile(empty, "");
    EXPECT_EQ(doc.OpenLibraryFile(empty, kLibShareDenyWrite, kLibRead, nullptr, 512), nullptr);
    EXPECT_EQ(doc.LibraryError(), kLibReadFailed);
    std::uint16_t format = 5;
    LibraryFile* lib = doc.OpenLibraryFile(empty, kLibShareDenyWrite, kLibReadWrite, &format, 512);
    ASSERT_NE(lib, nullptr);
    EXPECT_TRUE(listNames(doc, lib).empty());
    // The empty list alone could also mean a failed read; error 0 shows that the new directory was
    // readable.
    EXPECT_EQ(doc.LibraryError(), 0);
    doc.CloseLibraryFile(lib);
    // A file without the magic byte.
    const auto junk = dir / "junk.qv5";
    kz::test::writeFile(junk, std::string(1024, '\x07'));
    EXPECT_EQ(doc.OpenLibraryFile(junk, kLibShareDenyWrite, kLibRead, nullptr, 512), nullptr);
    EXPECT_EQ(doc.LibraryError(), kLibBadRevision);
    EXPECT_EQ(doc.GetLibraryErrorText(), "Library error (invalid file revision)");
    doc.SetLibraryError(kLibBadCell);
    // A code without a text of its own is shown by its number.
    EXPECT_EQ(doc.GetLibraryErrorText(), "Library error (100)");
}

TEST(Library, DamagedFilesGiveErrors) {
    kz::test::TempDir dir;
    const auto path = dir / "d.qv5";
    CKzDoc doc;
    {
        LibraryFile* lib = doc.OpenOrCreateLibraryFile(path, kLibShareDenyWrite, nullptr, 5, 64);
        ASSERT_TRUE(saveEntry(doc, lib, "A", entryBytes(500, 1)));
        doc.CloseLibraryFile(lib);
    }
    const std::string good = kz::test::readFile(path);
    // Writes the given bytes over the library, opens it and reads each entry, returning the first
    // error or 0. Each damaged copy starts from the good bytes, so one case doesn't carry over
    // into the next.
    auto tryRead = [&](const std::string& bytes) {
        kz::test::writeFile(path, bytes);
        LibraryFile* lib = doc.OpenLibraryFile(path, kLibShareDenyWrite, kLibRead, nullptr, 64);
        if (!lib) return doc.LibraryError();
        int err = 0;
        LibraryDirNode* list = doc.ReadLibraryDirectory(lib);
        // An empty directory also gives a null list, so the error code decides and not the
        // pointer.
        if (!list) err = doc.LibraryError();
        for (auto* n = list; n && !err; n = n->next) {
            doc.RewindLibraryStream(lib, n->firstCell);
            Bytes b(21 + 4 + 500 + 4);
            if (doc.ReadLibraryStream(lib, b.size(), b.data())) err = doc.LibraryError();
        }
        doc.FreeLibraryDirectory(list);
        doc.CloseLibraryFile(lib);
        return err;
    };
    EXPECT_EQ(tryRead(good), 0);
    std::string longName = good;
    // Cell 1 holds the directory. Its first three bytes are the link, and the third byte of the
    // record after it is the length of the name, at offset 69.
    longName[64 + 3 + 2] = static_cast<char>(81);  // directory record: name longer than 80
    EXPECT_EQ(tryRead(longName), kLibBadDirectory);
    // The entry's first cell (2) links to itself: deleting it walks the
    // chain, finds the loop and changes nothing.
    std::string loop = good;
    // The link is the first three bytes of a cell, so for cell 2 with cells of 64 it begins at
    // offset 128.
    loop[2 * 64 + 0] = 0;
    loop[2 * 64 + 1] = 2;
    loop[2 * 64 + 2] = 0;
    kz::test::writeFile(path, loop);
    {
        LibraryFile* lib = doc.OpenLibraryFile(path, kLibShareDenyWrite, kLibReadWrite, nullptr, 64);
        ASSERT_NE(lib, nullptr);
        LibraryDirNode node;
        node.name = "A";
        EXPECT_EQ(doc.DeleteLibraryEntry(lib, &node), 1);
        EXPECT_EQ(doc.LibraryError(), kLibBadCell);
        doc.CloseLibraryFile(lib);
    }
    // The file is the same byte for byte, so the whole chain is checked before anything is freed.
    // Freeing cells during the walk would leave the file half changed.
    EXPECT_EQ(kz::test::readFile(path), loop);
    std::string outOfRange = good;
    outOfRange[2 * 64 + 0] = 0x7F;  // a link beyond the cell count
    EXPECT_EQ(tryRead(outOfRange), kLibBadCell);
    std::string lying = good;
    lying[17] = static_cast<char>(0xFF);  // block count beyond the file
    EXPECT_EQ(tryRead(lying), kLibBadRevision);
}

TEST(Library, RefusesToGrowPast32MiB) {
    kz::test::TempDir dir;
    const auto path = dir / "full.qv5";
    CKzDoc doc;
    {
        LibraryFile* lib = doc.OpenOrCreateLibraryFile(path, kLibShareDenyWrite, nullptr, 5, 512);
        ASSERT_NE(lib, nullptr);
        doc.CloseLibraryFile(lib);
    }
    // Make it a (sparse) file of 65535 blocks with every cell in use.
    {
        int fd = ::open(path.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        // Extending the file adds a hole that reads as zeros and takes almost no disk space. 65535
        // blocks of 512 are 33553920 bytes, one block short of 32 MiB.
        ASSERT_EQ(ftruncate(fd, 65535LL * 512), 0);
        std::uint8_t head[32];
        ASSERT_EQ(pread(fd, head, 32, 0), 32);
        // A cell of 512 bytes fills one block, so the cell count equals the block count. The
        // header keeps the cells in four bytes at offset 13 and the blocks in two bytes at 17,
        // where 65535 is the largest value that fits.
        const std::uint32_t cells = 65535;
        std::memcpy(head + 13, &cells, 4);
        head[17] = 0xFF;
        head[18] = 0xFF;
        ASSERT_EQ(pwrite(fd, head, 32, 0), 32);
        ::close(fd);
    }
    const auto before = kz::test::readFile(path).substr(0, 1024);
    LibraryFile* lib = doc.OpenLibraryFile(path, kLibShareDenyWrite, kLibReadWrite, nullptr, 512);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(doc.NewLibraryChain(lib), 0u);
    EXPECT_EQ(doc.LibraryError(), kLibTooBig);
    EXPECT_NE(doc.GetLibraryErrorText().find("32 MB"), std::string::npos);
    doc.CloseLibraryFile(lib);
    EXPECT_EQ(fs::file_size(path), 65535ull * 512);
    // The refused growth must leave the header and the directory as they were, not only the file's
    // size.
    EXPECT_EQ(kz::test::readFile(path).substr(0, 1024), before);
}

TEST(Library, TwoProgramsAreKeptApart) {
    kz::test::TempDir dir;
    const auto path = dir / "shared.qv5";
    CKzDoc doc;
    doc.CloseLibraryFile(doc.OpenOrCreateLibraryFile(path, kLibShareDenyWrite, nullptr, 5, 512));
    CKzDoc otherDoc;  // used in the child only
    LibraryFile* otherLib = nullptr;
    // The first function runs in a child process and the second when it is released. The pointer
    // is therefore set in the child's memory only, and this process must not use it.
    kz::test::ChildHolder other(
        [&] {
            return (otherLib = otherDoc.OpenLibraryFile(path, kLibShareDenyWrite, kLibReadWrite, nullptr, 512)) !=
                   nullptr;
        },
        [&] { otherDoc.CloseLibraryFile(otherLib); });
    ASSERT_TRUE(other.held());
    EXPECT_EQ(doc.OpenLibraryFile(path, kLibShareDenyWrite, kLibReadWrite, nullptr, 512), nullptr);
    EXPECT_EQ(doc.LibraryError(), kLibCannotOpen);
    EXPECT_EQ(lastLibraryOpenReason(), LibraryOpenReason::AccessDenied);
    // Asking only to read is refused as well while the other program has the library open.
    EXPECT_EQ(doc.OpenLibraryFile(path, kLibShareDenyWrite, kLibRead, nullptr, 512), nullptr);
    other.release();
    LibraryFile* lib = doc.OpenLibraryFile(path, kLibShareDenyWrite, kLibReadWrite, nullptr, 512);
    EXPECT_NE(lib, nullptr);
    doc.CloseLibraryFile(lib);
}

TEST(Library, CopyAsksBeforeOverwriting) {
    kz::test::TempDir dir;
    CKzDoc doc;
    LibraryFile* src = doc.OpenOrCreateLibraryFile(dir / "a.qv5", kLibShareDenyWrite, nullptr, 5, 128);
    ASSERT_TRUE(saveEntry(doc, src, "Sales", entryBytes(2500, 3)));
    LibraryFile* dst = doc.OpenOrCreateLibraryFile(dir / "b.qv5", kLibShareDenyWrite, nullptr, 5, 128);
    ASSERT_TRUE(saveEntry(doc, dst, "Target", entryBytes(10, 9)));
    // The copy gets its target as a path and opens it itself, so this handle is closed first.
    doc.CloseLibraryFile(dst);

    std::vector<std::string> asked;
    int answer = kz::kIdNo;
    // The handler reads the answer by reference, so changing the variable later changes the reply.
    // It also refers to locals of this test, so the previous handler must be back in place before
    // they go out of scope.
    auto old = kz::setMessageHandler([&](int, std::string_view text) {
        asked.emplace_back(text);
        return answer;
    });
    // Unlike the calls that return 0 for success, the copy returns 1 when the report was written
    // and 0 when it was refused or failed.
    EXPECT_EQ(doc.CopyLibraryEntry(src, dir / "b.qv5", "Sales", "New"), 1);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(doc.CopyLibraryEntry(src, dir / "b.qv5", "sales", "target"), 0);
    ASSERT_EQ(asked.size(), 1u);
    // The stored entry is found without regard to case, but the question shows the name as the
    // caller wrote it.
    EXPECT_EQ(asked[0], "Overwrite existing 'target' report?");
    answer = kz::kIdYes;
    EXPECT_EQ(doc.CopyLibraryEntry(src, dir / "b.qv5", "Sales", "Target"), 1);
    EXPECT_EQ(doc.CopyLibraryEntry(src, dir / "b.qv5", "Missing", "X"), 0);
    EXPECT_EQ(asked.back(), "Library error (no such name) writing report");
    kz::setMessageHandler(old);
    doc.CloseLibraryFile(src);

    dst = doc.OpenLibraryFile(dir / "b.qv5", kLibShareDenyWrite, kLibRead, nullptr, 128);
    ASSERT_NE(dst, nullptr);
    EXPECT_EQ(readEntry(doc, dst, "New", 21 + 4 + 2500 + 4), entryBytes(2500, 3));
    // The old target had only 39 bytes, so reading all 2529 shows that its chain was replaced and
    // not just overwritten.
    EXPECT_EQ(readEntry(doc, dst, "Target", 21 + 4 + 2500 + 4), entryBytes(2500, 3));
    doc.CloseLibraryFile(dst);
}
